// The player headless, as a user runs it: a small two-slide document (a red
// picture, then a blue one, each twice as wide as high) through the whole
// program, screenshots read back and probed; and the errors it gives.
#include <gtest/gtest.h>
#include <stb/stb_image.h>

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

TEST_F(PlayerRun, DocumentsThatDoNotLoadSayWhereAndExitNonZero) {
  // The document cut short inside its first picture.
  std::ifstream in(document, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const fs::path cut = folder / "cut.dds";
  std::ofstream(cut, std::ios::binary).write(bytes.data(), 200);
  struct Case {
    std::string file;
    int exit_code;
    std::string message_part;
  } cases[] = {
      {cut.string(), kExitDocument, "Could not load required media. (0x8200000B): "},
      {cut.string(), kExitDocument, " at offset "},
      {(folder / "missing.dds").string(), kExitDocument, "cannot read the file"},
  };
  for (const auto& c : cases) {
    PlayerOptions options;
    std::string error;
    ASSERT_TRUE(ParseOptions({"--screenshot", (folder / "never.png").string(), c.file}, &options, &error));
    std::ostringstream out, err;
    EXPECT_EQ(RunPlayer(options, out, err), c.exit_code) << c.file;
    EXPECT_NE(err.str().find(c.message_part), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(folder / "never.png"));
  }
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
