// scenetool slideshow: its command line, the pictures it takes (scaled down
// when too large, refused with the file's name when not pictures), and the
// tool run as a user runs it, which writes nothing on an error.
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "document/scene_document.h"
#include "gfx/image_decode.h"
#include "scene_json.h"
#include "slideshow.h"

namespace scenetool {
namespace {

namespace fs = std::filesystem;

// Builds a picture file in memory, so the tests need no image files on disk. The pixels depend
// only on their index, so the same arguments describe the same picture each time.
std::vector<std::uint8_t> Encode(int w, int h, int channels, bool jpeg) {
  std::vector<std::uint8_t> pixels(std::size_t(w) * h * channels);
  // The cast keeps the low eight bits, which turns the rising values into a repeating ramp: index
  // 109 gives 254, and index 110 gives 256, stored as 0.
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i * 7 / 3);
  std::vector<std::uint8_t> out;
  // stb may hand over the file in several pieces, so each call adds to the end. The lambda
  // captures nothing because stb takes a plain function pointer; the vector comes in through ctx.
  auto append = [](void* ctx, void* data, int size) {
    auto* o = static_cast<std::vector<std::uint8_t>*>(ctx);
    o->insert(o->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  // The 80 is the JPEG quality. The PNG writer instead takes the bytes from one row to the next, w
  // * channels here because the rows are packed without padding.
  if (jpeg) stbi_write_jpg_to_func(append, &out, w, h, channels, pixels.data(), 80);
  else stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels);
  return out;
}

TEST(SlideshowArgs, WhatEachArgumentSetsAndWhatIsRefused) {
  SlideshowRequest r;
  std::string error;
  // Options stand between the pictures on purpose: a value such as x.ogg must go to its option and
  // not into the picture list, and a second --music adds to the first.
  ASSERT_TRUE(ParseSlideshowArgs({"b.jpg", "--music", "x.ogg", "a.png", "--hold", "4", "--fade", "0", "--music",
                                  "y.mp3", "c.bmp", "-o", "out.scr"},
                                 &r, &error))
      << error;
  EXPECT_EQ(r.pictures, (std::vector<std::string>{"b.jpg", "a.png", "c.bmp"})) << "pictures keep their order";
  EXPECT_EQ(r.music, (std::vector<std::string>{"x.ogg", "y.mp3"}));
  EXPECT_EQ(r.hold, 4u);
  EXPECT_EQ(r.fade, 0u);
  EXPECT_EQ(r.out, "out.scr");
  // The same request is parsed into again, so the values 4 and 0 from the first call must give way
  // to the defaults of 10 and 1.
  ASSERT_TRUE(ParseSlideshowArgs({"a.png", "-o", "o.scene"}, &r, &error));
  EXPECT_EQ(r.hold, 10u);
  EXPECT_EQ(r.fade, 1u);
  // Each case is refused for one reason, and error_part is the piece of the message that tells it.
  // A hold of 0 is out of range although a fade of 0 was accepted above, and the -1 after --fade
  // is read as its value, not as another option.
  struct Case {
    std::vector<std::string> args;
    const char* error_part;
  } bad[] = {
      {{"-o", "o.scene"}, "no pictures"},
      {{"a.png"}, "no output"},
      {{"a.png", "-o"}, "-o needs a value"},
      {{"a.png", "--hold", "0", "-o", "o"}, "1 to 86400"},
      {{"a.png", "--hold", "2.5", "-o", "o"}, "whole seconds"},
      {{"a.png", "--fade", "-1", "-o", "o"}, "whole seconds"},
      {{"a.png", "--fade", "99999999", "-o", "o"}, "whole seconds"},
      {{"a.png", "--loop", "-o", "o"}, "unknown option --loop"},
  };
  for (const auto& c : bad) {
    EXPECT_FALSE(ParseSlideshowArgs(c.args, &r, &error)) << c.error_part;
    // The error string is shared by all cases, so each refusal has to replace the text of the one
    // before.
    EXPECT_NE(error.find(c.error_part), std::string::npos) << error;
  }
}

TEST(SlidePictures, SmallPicturesStayAsTheyAre) {
  for (bool jpeg : {false, true}) {
    const auto bytes = Encode(64, 32, 3, jpeg);
    SlidePicture picture;
    std::string error;
    ASSERT_TRUE(PrepareSlidePicture("dir/photo.x", bytes, &picture, &error)) << error;
    // Equal bytes show that the file is passed through and not encoded again, which for a JPEG
    // would cost quality. The extension .x fits neither format, so the name cannot be what
    // decides.
    EXPECT_EQ(picture.bytes, bytes);
    EXPECT_EQ(picture.file_name, "photo.x");
    EXPECT_FALSE(picture.scaled);
  }
}

TEST(SlidePictures, LargerThanATextureIsScaledDownKeepingItsShape) {
  // The longer side becomes 8192 and the other follows in proportion, with the fraction dropped:
  // 30 * 8192 / 9000 is 27.3 and gives 27, 20 * 8192 / 8200 is 19.98 and gives 19.
  struct Case {
    int w, h, channels;
    int want_w, want_h;
    const char* name;
  } cases[] = {
      {9000, 30, 3, 8192, 27, "wide.jpg"},
      {20, 8200, 4, 19, 8192, "tall.png"},  // alpha stays, as PNG
  };
  for (const auto& c : cases) {
    SlidePicture picture;
    std::string error;
    // Both sources are encoded as PNG, even the one called wide.jpg; the name must come back
    // without its folder but otherwise unchanged.
    ASSERT_TRUE(PrepareSlidePicture(std::string("p/") + c.name, Encode(c.w, c.h, c.channels, false), &picture, &error))
        << error;
    EXPECT_TRUE(picture.scaled);
    EXPECT_EQ(picture.file_name, c.name);
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info_from_memory(picture.bytes.data(), static_cast<int>(picture.bytes.size()), &w, &h, &n));
    EXPECT_EQ(w, c.want_w) << c.name;
    EXPECT_EQ(h, c.want_h) << c.name;
    EXPECT_LE(static_cast<std::uint32_t>(std::max(w, h)), gfx::kMaxImageSide);
    EXPECT_EQ(n, c.channels) << c.name;
  }
}

TEST(SlidePictures, WhatIsNoPictureIsNamed) {
  auto png = Encode(16, 16, 3, false);
  // A PNG's signature and size header take 33 bytes, so a cut at 40 leaves the size readable.
  // Reading the header alone would accept this file; only decoding the pixels shows that it is no
  // use.
  std::vector<std::uint8_t> truncated(png.begin(), png.begin() + 40);
  std::vector<std::uint8_t> broken = png;
  // The image data starts at byte 41, so the header and the first compressed bytes stay whole and
  // the damage shows up only while unpacking.
  for (std::size_t i = 60; i < broken.size(); ++i) broken[i] = 0x5A;
  const std::string text = "just some notes\n";
  struct Case {
    std::vector<std::uint8_t> bytes;
    const char* what;
  } cases[] = {
      {{text.begin(), text.end()}, "text"},
      {{}, "empty"},
      {truncated, "truncated PNG"},
      {broken, "PNG with broken data"},
      {{'O', 'g', 'g', 'S', 0, 2, 0, 0}, "music"},
  };
  for (const auto& c : cases) {
    SlidePicture picture;
    std::string error;
    EXPECT_FALSE(PrepareSlidePicture("holiday/notes.jpg", c.bytes, &picture, &error)) << c.what;
    // rfind with position 0 matches only at the start of the string. The message must open with
    // the path as it was given, folder included, unlike file_name, which drops the folder.
    EXPECT_EQ(error.rfind("holiday/notes.jpg: not a picture", 0), 0u) << c.what << ": " << error;
  }
}

TEST(SlideshowMusic, KnowsTheFilesThePlayersPlay) {
  using namespace std::string_literals;
  // The s suffix on the literals keeps the zero bytes inside them; a plain C string would end at
  // the first one and lose the WAVE after the RIFF size.
  auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  EXPECT_TRUE(IsMusicFile(bytes("OggS\0\2"s)));
  EXPECT_TRUE(IsMusicFile(bytes("fLaC\0\0"s)));
  EXPECT_TRUE(IsMusicFile(bytes("ID3\3\0"s)));
  EXPECT_TRUE(IsMusicFile(bytes("RIFF\x24\0\0\0WAVEfmt "s)));
  // An MP3 without an ID3 tag starts directly with a frame header, whose leading set bits mark it.
  EXPECT_TRUE(IsMusicFile({0xFF, 0xFB, 0x90, 0x64}));
  // RIFF is a container for other formats too, so the type at byte 8 has to be checked as well.
  EXPECT_FALSE(IsMusicFile(bytes("RIFF\x24\0\0\0AVI LIST"s)));
  EXPECT_FALSE(IsMusicFile(bytes("just text"s)));
  EXPECT_FALSE(IsMusicFile({}));
}

// The tool as a user runs it.
class SlideshowTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test and process: ctest runs the cases side by side.
    folder = fs::path(::testing::TempDir()) /
             ("slideshow_tool_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
              "_" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    Write("c.png", Encode(40, 30, 3, false));
    Write("a.jpg", Encode(50, 20, 3, true));
    Write("b.png", Encode(30, 30, 4, false));
    // Twelve bytes, just the RIFF and WAVE marks without any samples, are enough for the tool to
    // take it as music.
    Write("song.wav", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'});
    Write("notes.txt", {'h', 'i'});
  }
  void TearDown() override { fs::remove_all(folder); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before
  // the tool reads it.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                          static_cast<std::streamsize>(bytes.size()));
  }
  // Runs the tool through the shell inside the test's folder, so arguments can use bare file
  // names, and returns its exit code. The cd affects only that shell. What the tool wrote to
  // stderr replaces the previous content of err.
  int Run(const std::string& args) {
    const std::string line = "cd " + folder.string() + " && " + SCENETOOL + " slideshow " + args + " 2>" +
                             (folder / "err.txt").string();
    const int status = std::system(line.c_str());
    std::ifstream in(folder / "err.txt");
    err.assign(std::istreambuf_iterator<char>(in), {});
    // system() returns a wait status, not the exit code itself, so the code has to be taken out of
    // it.
    return WEXITSTATUS(status);
  }
  fs::path folder;
  std::string err;
};

TEST_F(SlideshowTool, MakesADocumentOfThePicturesInTheirOrder) {
  ASSERT_EQ(Run("c.png a.jpg b.png --music song.wav --hold 3 --fade 2 -o show.scene"), 0) << err;
  std::ifstream in(folder / "show.scene", std::ios::binary);
  std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
  const Json dump = DumpDocument(bytes);
  const Json& slides = dump["root"]["slides"];
  ASSERT_EQ(slides.size(), 3u);
  // The order is not alphabetical, so a tool that sorted its pictures would fail here.
  const char* order[] = {"c.png", "a.jpg", "b.png"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slides[i]["layer"]["image"]["name"], order[i]);
    EXPECT_EQ(slides[i]["hold"], 3);
    EXPECT_EQ(slides[i]["fadeIn"], 2);
    EXPECT_EQ(slides[i]["fadeOut"], 2);
  }
  ASSERT_EQ(dump["root"]["audio"].size(), 1u);
  EXPECT_EQ(dump["root"]["audio"][0]["data"]["file_name"], "song.wav");
  EXPECT_EQ(dump["resources"]["RawImages"].size(), 3u);
  EXPECT_NO_THROW(LoadSceneDocument(bytes));
}

TEST_F(SlideshowTool, AFileThatIsNoPictureIsNamedAndNothingIsWritten) {
  struct Case {
    const char* args;
    const char* error_part;
  } cases[] = {
      {"a.jpg notes.txt b.png -o show.scene", "notes.txt: not a picture"},
      {"a.jpg missing.png -o show.scene", "missing.png"},
      {"a.jpg --music notes.txt -o show.scene", "notes.txt: not a music file"},
      {"a.jpg notes.txt -o show.scr", "notes.txt: not a picture"},
  };
  // The cases share one folder, so a file left by an earlier case would fail the later ones too.
  // The .partial name is checked so that an unfinished output does not stay behind either.
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.args;
    EXPECT_NE(err.find(c.error_part), std::string::npos) << c.args << ": " << err;
    EXPECT_FALSE(fs::exists(folder / "show.scene")) << c.args;
    EXPECT_FALSE(fs::exists(folder / "show.scr")) << c.args;
    EXPECT_FALSE(fs::exists(folder / "show.scene.partial")) << c.args;
  }
}

TEST_F(SlideshowTool, ASaverWithTheShowInside) {
  ASSERT_EQ(Run(std::string("a.jpg b.png --saver ") + TINY_DLL + " -o show.scr"), 0) << err;
  // This command does not go through Run and so starts in the test's own directory, which is why
  // both paths are given in full.
  ASSERT_EQ(std::system((std::string(SCENETOOL) + " dump " + (folder / "show.scr").string() + " > " +
                         (folder / "dump.json").string())
                            .c_str()),
            0);
  std::ifstream in(folder / "dump.json");
  const Json dump = Json::parse(in);
  EXPECT_EQ(dump["root"]["slides"].size(), 2u);
  // The second output has a new name because show.scr already exists from the first run.
  EXPECT_EQ(Run("a.jpg --saver missing.scr -o other.scr"), 1);
  EXPECT_NE(err.find("missing.scr"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(folder / "other.scr"));
}

}  // namespace
}  // namespace scenetool
