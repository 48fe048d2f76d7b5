// The player headless, as a user runs it: a small two-slide document (a red
// picture, then a blue one, each twice as wide as high) through the whole
// program, screenshots read back and probed; and the errors it gives.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "player/options.h"
#include "player/player.h"
#include "player_documents.h"

namespace player {
namespace {

namespace fs = std::filesystem;
using namespace player::test;

class PlayerRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per test: ctest runs the tests side by side.
    folder = fs::path(::testing::TempDir()) /
             ("glimmer_player_run_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::create_directories(folder);
    document = (folder / "two_slides.dds").string();
    WriteDocument(document, Json::array({Slide("red.png", 1), Slide("blue.png", 2)}),
                  Json::array({Image("red.png", 1, SolidPng(64, 32, 255, 0, 0)),
                               Image("blue.png", 2, SolidPng(64, 32, 0, 0, 255))}));
    // No settings file of the user's is read: the saver's defaults hold.
    setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
  }

  void TearDown() override { fs::remove_all(folder); }

  // Runs the program with these options and reads its screenshot back.
  std::vector<std::uint8_t> Screenshot(const std::string& options, int* w, int* h) {
    std::vector<std::string> args;
    std::istringstream words(options + " --size 64x64 --screenshot " + (folder / "shot.png").string() + " " +
                             document);
    for (std::string word; words >> word;) args.push_back(word);
    PlayerOptions parsed;
    std::string error;
    EXPECT_TRUE(ParseOptions(args, &parsed, &error)) << error;
    std::ostringstream out, err;
    EXPECT_EQ(RunPlayer(parsed, out, err), kExitOk) << err.str();
    int n = 0;
    stbi_uc* p = stbi_load((folder / "shot.png").c_str(), w, h, &n, 3);
    std::vector<std::uint8_t> rgb;
    if (p) rgb.assign(p, p + std::size_t(*w) * *h * 3);
    stbi_image_free(p);
    return rgb;
  }

  fs::path folder;
  std::string document;
};

TEST_F(PlayerRun, SlideShowWithFadesFittedOrStretched) {
  // Slide one shows at 0 fully faded in, holds until 2, fades out until 3;
  // slide two fades in from the first frame after 3 and holds from about 4.
  struct Probe {
    int x, y;
    int r, g, b;
    int tolerance;
  };
  struct Case {
    const char* what;
    const char* options;
    std::vector<Probe> probes;
  } cases[] = {
      {"stretched (the saver's default)", "--at 0.5", {{32, 32, 255, 0, 0, 2}, {32, 1, 255, 0, 0, 2}}},
      {"fitted: black bars above and below", "--fit --at 0.5",
       {{32, 32, 255, 0, 0, 2}, {32, 4, 0, 0, 0, 2}, {32, 60, 0, 0, 0, 2}}},
      {"half way through the fade-out", "--at 2.5", {{32, 32, 128, 0, 0, 4}}},
      {"the second slide fading in", "--at 3.5", {{32, 32, 0, 0, 120, 20}}},
      {"the second slide in full", "--at 5", {{32, 32, 0, 0, 255, 2}}},
  };
  for (const auto& c : cases) {
    int w = 0, h = 0;
    const auto rgb = Screenshot(c.options, &w, &h);
    ASSERT_EQ(w, 64) << c.what;
    ASSERT_EQ(h, 64) << c.what;
    for (const Probe& p : c.probes) {
      const std::uint8_t* px = &rgb[(std::size_t(p.y) * w + p.x) * 3];
      EXPECT_NEAR(px[0], p.r, p.tolerance) << c.what << " at " << p.x << "," << p.y;
      EXPECT_NEAR(px[1], p.g, p.tolerance) << c.what << " at " << p.x << "," << p.y;
      EXPECT_NEAR(px[2], p.b, p.tolerance) << c.what << " at " << p.x << "," << p.y;
    }
  }
}

// The document's bytes with the slide count after the root's class name
// replaced by 2^31 - 1, far past the file's end.
std::vector<char> WithHugeSlideCount(std::vector<char> bytes) {
  std::string name;
  for (char c : std::string("DS_SlideShow_Light")) name += {c, '\0'};
  const auto at = std::search(bytes.begin(), bytes.end(), name.begin(), name.end());
  if (at == bytes.end()) return {};
  const std::size_t count = static_cast<std::size_t>(at - bytes.begin()) + name.size() + 4;  // after the version
  for (std::size_t i = 0; i < 4; ++i) bytes.at(count + i) = i < 3 ? '\xFF' : '\x7F';
  return bytes;
}

// Each input the player cannot show gives one line on standard error that
// says what is wrong, a non-zero exit, no screenshot and no temporary file.
TEST_F(PlayerRun, BadInputGivesOneClearMessageANonZeroExitAndWritesNothing) {
  const auto read = [](const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  const auto write = [&](const char* name, const std::vector<char>& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return (folder / name).string();
  };
  const std::vector<char> good = read(document);
  const std::vector<char> tiny_dll = read(TINY_DLL);
  fs::create_directories(folder / "a_folder.dds");
  const std::vector<char> huge_count = WithHugeSlideCount(good);
  ASSERT_FALSE(huge_count.empty());
  // With music, so that there is a temporary file to clean up.
  const std::string with_music = (folder / "with_music.dds").string();
  WriteDocument(with_music, Json::array({Slide("red.png", 1)}), Json::array({Image("red.png", 1, SolidPng(64, 32, 255, 0, 0))}),
                Json::array({Audio("C:\\Music\\song.wav")}));
  const std::string shot = (folder / "shot.png").string();
  struct Case {
    const char* what;
    std::string file, screenshot;
    std::vector<std::string> message;
  } cases[] = {
      {"a missing file", (folder / "missing.dds").string(), shot, {"cannot read the file"}},
      {"a folder", (folder / "a_folder.dds").string(), shot, {"cannot read the file"}},
      {"an empty file", write("empty.dds", {}), shot, {"empty"}},
      {"garbage", write("garbage.dds", std::vector<char>(300, '\x5A')), shot, {"(0x8200000B): "}},
      {"cut short inside its first picture", write("cut.dds", {good.begin(), good.begin() + 200}), shot,
       {"Could not load required media. (0x8200000B): ", " at offset "}},
      {"a saver cut short", write("cut.scr", {tiny_dll.begin(), tiny_dll.begin() + tiny_dll.size() / 3}), shot,
       {"not a readable Windows image"}},
      {"a saver whose document is not one", TINY_DLL, shot, {"(0x8200000B): "}},
      {"a saver without a document", NO_DOCUMENT_DLL, shot, {"carries no scene document"}},
      {"a count far past the end", write("huge.dds", huge_count), shot, {"(0x8200000B): "}},
      {"an output that cannot be written", with_music, (folder / "no_such_folder" / "shot.png").string(),
       {"cannot write"}},
  };
  const fs::path temp = folder / "tmp";
  fs::create_directories(temp);
  setenv("TMPDIR", temp.c_str(), 1);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--size", "64x64", "--screenshot", c.screenshot, c.file}, &options, &error));
    std::ostringstream out, err;
    EXPECT_NE(RunPlayer(options, out, err), kExitOk);
    const std::string text = err.str();
    for (const std::string& part : c.message) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << text;
    EXPECT_EQ(text.rfind("glimmerplayer: ", 0), 0u) << text;
    EXPECT_FALSE(fs::exists(c.screenshot));
    EXPECT_TRUE(fs::is_empty(temp));
  }
  unsetenv("TMPDIR");
}

TEST_F(PlayerRun, WithoutOpenGLItSaysSoPlainly) {
  // No EGL vendor library at all: the program itself, as a user starts it.
  const fs::path err = folder / "stderr.txt";
  const std::string command = "__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json " +
                              std::string(GLIMMERPLAYER) + " --screenshot " + (folder / "never.png").string() + " " +
                              document + " 2>" + err.string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), kExitNoDisplay);
  std::ifstream in(err);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("glimmerplayer: no OpenGL context: "), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(folder / "never.png"));
}

}  // namespace
}  // namespace player
