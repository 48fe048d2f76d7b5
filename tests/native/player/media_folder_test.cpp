// The installed default media as files: what the scene's own resources lack
// comes from the media folder, by TYPE-ID file names in a folder per
// library; what the scene's own resources have wins.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/memory/memory_module_resources.h"
#include "player/media_folder.h"

namespace player {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
std::string Text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

// Builds a small media folder on disk for each test: the program's own resources under "program",
// each library's under a folder with the library's name. Type and number recur across folders, so
// a lookup in the wrong one shows up as the wrong text.
class MediaFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder per test and process: ctest runs the cases side by side.
    folder = fs::path(::testing::TempDir()) /
             ("media_folder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
              std::to_string(getpid()));
    // Process numbers are reused, so a folder left by an aborted run is cleared first.
    fs::remove_all(folder);
    Write("program/DDS-2.png", "program picture");
    Write("shared_assets.dll/DDS-5.jpg", "layer picture");
    Write("shared_assets.dll/10-63.fxo", "effect");
    // The upper-case extension is deliberate: the lookup of 26 must still find this file.
    Write("shared_assets.dll/DDS-26.PNG", "shaft");
    Write("shared_assets.dll/DDS-27.png", "");  // empty: no resource
    Write("other.dll/DDS-5.jpg", "other library");
  }
  void TearDown() override { fs::remove_all(folder); }
  void Write(const std::string& name, const std::string& text) {
    // An output stream creates the file but not its folders.
    fs::create_directories((folder / name).parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // test reads it.
    std::ofstream(folder / name, std::ios::binary) << text;
  }
  fs::path folder;
};

TEST_F(MediaFolder, FindsEachResourceByTypeAndIdInItsLibrarysFolder) {
  // With no source of the scene's own, everything has to come from the folder.
  MediaFolderResources media(nullptr, folder);
  EXPECT_EQ(Text(media.ProgramResource(platform::kDdsResource, 2)), "program picture");
  // Number 5 exists only in the libraries' folders, and the program must not pick it up from
  // there.
  EXPECT_TRUE(media.ProgramResource(platform::kDdsResource, 5).empty());
  const platform::LibraryHandle shared = media.OpenLibrary(u"Shared_Assets.DLL");
  ASSERT_TRUE(shared);
  // Spelling the name in another case gives the same handle, not a second library.
  EXPECT_EQ(media.OpenLibrary(u"shared_assets.dll"), shared);
  struct Case {
    platform::ResourceType type;
    std::int64_t id;
    const char* text;
  } cases[] = {
      {platform::kDdsResource, 5, "layer picture"},
      {platform::kRcDataResource, 63, "effect"},
      {platform::kDdsResource, 63, ""},  // another type
      {platform::kDdsResource, 26, "shaft"},
      {platform::kDdsResource, 27, ""},
      {platform::kDdsResource, 2, ""},  // the program's, not the library's
      {platform::kDdsResource, 0, ""},
      {platform::kDdsResource, 70000, ""},
  };
  // A resource that is not found comes back empty, so "" in the table stands for not found.
  for (const auto& c : cases)
    EXPECT_EQ(Text(media.LibraryResource(shared, c.type, c.id)), c.text) << c.id;
  EXPECT_EQ(Text(media.LibraryResource(media.OpenLibrary(u"other.dll"), platform::kDdsResource, 5)),
            "other library");
  // Names are not followed as paths: "../shared_assets.dll" and "program/.." must open nothing,
  // and neither may the empty name, which would otherwise mean the media folder itself.
  for (const char16_t* name : {u"missing.dll", u"../shared_assets.dll", u"program/..", u""})
    EXPECT_FALSE(media.OpenLibrary(name)) << "a library the folder does not hold";
}

TEST_F(MediaFolder, TheScenesOwnResourcesWin) {
  auto own = std::make_unique<platform::MemoryModuleResources>();
  // Filled before the move below, which hands the source over to the media object. Both numbers
  // also exist in the folder, with other text, so the result tells which source answered.
  own->Program().Add(platform::kDdsResource, 2, Bytes("saver's own"));
  own->AddLibrary(u"shared_assets.dll").Add(platform::kDdsResource, 5, Bytes("beside the document"));
  MediaFolderResources media(std::move(own), folder);
  EXPECT_EQ(Text(media.ProgramResource(platform::kDdsResource, 2)), "saver's own");
  const platform::LibraryHandle shared = media.OpenLibrary(u"shared_assets.dll");
  EXPECT_EQ(Text(media.LibraryResource(shared, platform::kDdsResource, 5)), "beside the document");
  // A library the scene's source has stands for all of its resources.
  EXPECT_TRUE(media.LibraryResource(shared, platform::kRcDataResource, 63).empty());
  // The scene's source does not have this library, so the folder supplies it.
  EXPECT_EQ(Text(media.LibraryResource(media.OpenLibrary(u"other.dll"), platform::kDdsResource, 5)),
            "other library");
}

// With neither a source nor a folder, lookups come back empty and no library opens.
TEST_F(MediaFolder, NoFolderFindsNothing) {
  MediaFolderResources media(nullptr, {});
  EXPECT_TRUE(media.ProgramResource(platform::kDdsResource, 2).empty());
  EXPECT_FALSE(media.OpenLibrary(u"shared_assets.dll"));
}

}  // namespace
}  // namespace player
