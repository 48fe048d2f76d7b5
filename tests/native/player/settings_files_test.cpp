// The player's files: its settings file with the saver's names and
// defaults, its temporary folder, and resource libraries found on disk.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_settings.h"
#include "player/config_store.h"
#include "player/file_temp_files.h"
#include "platform/pe_file_resources.h"

namespace player {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, named after the running test so that tests running
// at the same time do not share files, and removes it afterwards.
class PlayerFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::path(::testing::TempDir()) /
             ("glimmer_player_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // A run that was killed before TearDown may have left files behind, and a leftover settings
    // file would spoil the checks that expect defaults.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }
  // A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
  // text comparison, not as an exception.
  std::string Read(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path folder;
};

TEST_F(PlayerFiles, SettingsFileKeepsTheSaversValues) {
  const fs::path path = folder / "glimmersaver" / "glimmerplayer.conf";
  // The store is made before its file or even the file's folder exists; that must count as having
  // no settings, not as an error.
  ConfigFileStore store(path);
  app::AppSettings defaults(store);
  EXPECT_TRUE(defaults.StretchSetting()) << "no file: the saver's default";
  EXPECT_EQ(defaults.ReadSoundSettings(), app::SoundSettings{});

  {
    std::ofstream(path.string(), std::ios::app);  // the folder does not exist yet: nothing written
  }
  app::AppSettings writer(store);
  // The folder is still missing at this point, so saving has to create it; otherwise Read below
  // returns an empty text.
  writer.SaveStretchSetting(false);
  writer.WriteSoundSettings({40, 70, true});
  const std::string text = Read(path);
  EXPECT_NE(text.find("StretchPicture=0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("SoundVolume=40\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MuteSound=1\n"), std::string::npos) << text;

  // A second AppSettings on the same store, so the values must come back through the store and not
  // out of the writer object.
  app::AppSettings reader(store);
  EXPECT_FALSE(reader.StretchSetting());
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(reader.ReadSoundSettings(), (app::SoundSettings{40, 70, true}));
}

TEST_F(PlayerFiles, SettingsFileKeepsWhatItDoesNotKnowAndSkipsBadValues) {
  const fs::path path = folder / "glimmerplayer.conf";
  // One line of each kind: a comment, spaces around the equals sign, a word where a number
  // belongs, a negative number and an unknown name.
  std::ofstream(path) << "# mine\nSoundVolume = 30\nMuteSound=yes\nSoundBalance=-4\nOther=thing\n";
  ConfigFileStore store(path);
  app::AppSettings settings(store);
  const app::SoundSettings sound = settings.ReadSoundSettings();
  EXPECT_EQ(sound.volume, 30u);
  EXPECT_FALSE(sound.muted) << "not a number: the default stays";
  // The -4 in the file is not taken or clamped to 0; the balance stays at its default of 50.
  EXPECT_EQ(sound.balance, 50u);
  settings.SaveStretchSetting(true);
  // Compared in full: saving one value appends one line and leaves the others as they were,
  // including the spaces and the values that were skipped on reading.
  EXPECT_EQ(Read(path), "# mine\nSoundVolume = 30\nMuteSound=yes\nSoundBalance=-4\nOther=thing\nStretchPicture=1\n");
}

TEST_F(PlayerFiles, TemporaryFilesTakePlainNamesOnlyAndGoWithTheirOwner) {
  // Declared outside the block so that the path can still be checked after the FileTempFiles
  // object is destroyed.
  fs::path written;
  {
    FileTempFiles files;
    const std::uint8_t bytes[] = {'R', 'I', 'F', 'F'};
    // An empty path is the refusal. A name with a directory in it could land outside the temporary
    // folder.
    EXPECT_TRUE(files.WriteTempFile(u"../escape.wav", bytes).empty());
    EXPECT_TRUE(files.WriteTempFile(u"sub/dir.wav", bytes).empty());
    written = fs::path(files.WriteTempFile(u"music.wav", bytes));
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.filename(), "music.wav");
    EXPECT_TRUE(files.FileExists(written.u16string()));
    EXPECT_FALSE(files.FileExists(u"C:\\Music\\music.wav"));
    EXPECT_EQ(Read(written), "RIFF");
  }
  EXPECT_FALSE(fs::exists(written)) << "the folder goes with the object";
}

TEST_F(PlayerFiles, LibrariesAreFoundBesideTheDocumentIgnoringCase) {
  // Copied under a spelling that no row uses exactly, so on a case-sensitive file system only a
  // search that ignores case finds it.
  fs::copy_file(TINY_DLL, folder / "Tiny.DLL");
  platform::PeFileModuleResources modules(nullptr, folder);
  EXPECT_TRUE(modules.ProgramResource(platform::kDdsResource, 107).empty()) << "no program image";
  struct Case {
    // The two names with a directory part would be found if that part were simply dropped, so they
    // check that such names are turned down whole.
    const char16_t* name;
    bool found;
  } cases[] = {{u"tiny.dll", true}, {u"TINY.dll", true}, {u"missing.dll", false},
               {u"../Tiny.DLL", false}, {u"sub/Tiny.DLL", false}, {u"", false}};
  for (const auto& c : cases) {
    platform::LibraryHandle library = modules.OpenLibrary(c.name);
    EXPECT_EQ(library != nullptr, c.found);
    if (!library) continue;
    const auto bytes = modules.LibraryResource(library, platform::kDdsResource, 107);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "document");
  }
}

}  // namespace
}  // namespace player
