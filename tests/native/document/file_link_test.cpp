// File links and their keys.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "byte_builder.h"
#include "document/file_link.h"

namespace {

TEST(FileLinks, AnEmptyStoredLinkReplacesTheWholeKey) {
  // Starting from a filled key shows that both parts are replaced. ReadString by itself keeps the
  // old text when the stored string is empty, which here would leave the library name in place.
  DS_ImageFileLink link(ResourceKey::FromLibrary(u"shared_assets.dll", 62));
  Bytes b;
  b.u8({0xFF, 0xFE, 0xFF, 0x00}).i64(0);
  ResourceBuffer buffer(b.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  ReadFileLink(r, link);
  // Four bytes for the empty name and eight for the stamp.
  EXPECT_EQ(buffer.cursor, 12u);
  EXPECT_EQ(link.key, ResourceKey());
}

TEST(FileLinks, StoredFormIsNameThenStamp) {
  DS_MeshFile link(ResourceKey::FromLibrary(u"shared_assets.dll", 103));
  DS_IOF_W w;
  FieldWriter writer(w);
  link.Transfer(writer, "mesh_");
  // The resource id 103 of a library key is written in the stamp's place, as a 64-bit value.
  EXPECT_EQ(w.bytes(), Bytes().str(u"shared_assets.dll").i64(103).data());

  DS_MeshFile copy = link;
  EXPECT_EQ(copy.key, link.key);
}

TEST(ResourceKeys, FormsFromLibraryFiles) {
  LibraryFile library_file;
  library_file.resource_id = 27;
  library_file.library_name = u"addon_pack.dll";
  // With a library name present, the resource id becomes the stamp and the file name plays no
  // part.
  EXPECT_EQ(ResourceKey::FromLibraryFile(library_file), ResourceKey(u"addon_pack.dll", 27));

  // A file of the document itself gets the generated form: its name and a
  // fresh value of the process-wide counter each time.
  LibraryFile generated;
  generated.file_name = u"noise.png";
  const ResourceKey a = ResourceKey::FromLibraryFile(generated);
  const ResourceKey b = ResourceKey::FromLibraryFile(generated);
  EXPECT_EQ(a.name, u"noise.png");
  EXPECT_EQ(b.name, u"noise.png");
  // Only the step between the two stamps is fixed. The counter is shared by the process, so its
  // starting value depends on what ran before.
  EXPECT_GT(a.stamp, 0);
  EXPECT_EQ(b.stamp, a.stamp + 1);
  EXPECT_NE(a, b);
}

TEST(ResourceKeys, PathFormUsesTheModificationTime) {
  // The block around the stream closes the file before its time is set, so that the write cannot
  // change the time again.
  const auto path = std::filesystem::temp_directory_path() / "glimmer_key_test.png";
  { std::ofstream(path) << "x"; }
  // The file clock may count from another epoch than the system clock, so the Unix seconds are
  // converted; the key's stamp must give the same seconds back.
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(1331467642)));
  std::filesystem::last_write_time(path, when);
  const ResourceKey key = ResourceKey::FromPath(path.u16string());
  EXPECT_EQ(key.name, path.u16string());
  EXPECT_EQ(key.stamp, 1331467642);
  std::filesystem::remove(path);
  // A missing file is no error: the key keeps the path and gets stamp 0.
  EXPECT_EQ(ResourceKey::FromPath(path.u16string()).stamp, 0);
}

TEST(ResourceKeys, SamePathWithDifferentTimesAreDifferentKeys) {
  EXPECT_NE(ResourceKey(u"C:\\a.png", 1), ResourceKey(u"C:\\a.png", 2));
  EXPECT_LT(ResourceKey(u"C:\\a.png", 1), ResourceKey(u"C:\\a.png", 2));
  // 'B' is 0x42 and 'a' is 0x61, so B sorts first although its stamp is larger.
  EXPECT_LT(ResourceKey(u"B", 9), ResourceKey(u"a", 0));  // names first, code unit order
}

TEST(ResourceKeys, LibraryNamesEndInDllWithoutRegardToCase) {
  const std::vector<std::pair<std::u16string, bool>> cases = {
      {u"shared_assets.dll", true}, {u"SHARED_ASSETS.DLL", true}, {u"pack.Dll", true},
      {u"C:\\Pictures\\a.png", false}, {u"dll", false}, {u"a.dll.png", false}, {u"", false},
  };
  for (const auto& [name, library] : cases) {
    EXPECT_EQ(ResourceKey(name, 0).IsLibraryName(), library) << std::string(name.begin(), name.end());
  }
}

}  // namespace

namespace {

TEST(ImageLinks, UndoControlIsFirstAndOnlySetKeyNotifies) {
  DS_ImageFileLink link(ResourceKey::FromLibrary(u"shared_assets.dll", 62));
  ASSERT_FALSE(link.Controls().empty());
  EXPECT_EQ(link.Controls().front(), &link.undo);
  // The shadow starts as the key the link was built with.
  EXPECT_EQ(link.undo.shadow, ResourceKey(u"shared_assets.dll", 62));

  // Reading stores the key directly: no control is told.
  Bytes b;
  b.str(u"C:\\a.png").i64(7);
  ResourceBuffer buffer(b.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  ReadFileLink(r, link);
  EXPECT_EQ(link.key, ResourceKey(u"C:\\a.png", 7));
  // The shadow now lags behind the key, and stays so until SetKey tells the controls.
  EXPECT_EQ(link.undo.shadow, ResourceKey(u"shared_assets.dll", 62));

  link.SetKey(ResourceKey(u"C:\\b.png", 8));
  EXPECT_EQ(link.undo.shadow, ResourceKey(u"C:\\b.png", 8));

  // A copy has the key and a fresh undo control of its own.
  DS_ImageFileLink copy = link;
  EXPECT_EQ(copy.key, link.key);
  ASSERT_EQ(copy.Controls().size(), 1u);
  // A memberwise copy of the list would still point at the original's undo control, and changes to
  // the copy would be recorded there.
  EXPECT_EQ(copy.Controls().front(), &copy.undo);
  EXPECT_EQ(copy.undo.param, &copy);
}

TEST(ImageLinks, UndoStepsBackToTheRecordedKey) {
  DS_ImageFileLink link(ResourceKey(u"a", 1));
  // Record comes before the change, since it is the key held at this moment that StepBack returns
  // to. Stepping back keeps the newer key for StepForward.
  link.undo.Record();
  link.SetKey(ResourceKey(u"b", 2));
  link.undo.StepBack();
  EXPECT_EQ(link.key, ResourceKey(u"a", 1));
  link.undo.StepForward();
  EXPECT_EQ(link.key, ResourceKey(u"b", 2));
}

}  // namespace
