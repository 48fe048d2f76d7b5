// scenetool's JSON forms: dump records what is stored, pack writes it back.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "document/scene_document.h"
#include "scene_json.h"
#include "shipped_layout.h"
#include "stand_in_classes.h"

namespace {

using scenetool::Json;

class SceneJson : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStandIns(); }
};

TEST_F(SceneJson, DumpShowsObjectsLevelsAndTablesAndPackRestoresTheBytes) {
  std::u16string image_path;
  const Bytes doc = BuildShippedLayout(image_path);
  const Json dump = scenetool::DumpDocument(doc.data());

  EXPECT_EQ(dump["header"], "QTZ v 4.0.0");
  const Json& root = dump["root"];
  EXPECT_EQ(root["class"], "DS_SlideShow_Light");
  EXPECT_EQ(root["version"], 1);
  // An object's own fields sit beside its class and version, while the next level down is nested
  // under base. That is why enabled_ and image_ are looked up at different depths.
  const Json& light = root["slides_"][0]["light_"];
  EXPECT_EQ(light["class"], "DS_FlameLight");
  EXPECT_EQ(light["enabled_"], 1);
  EXPECT_EQ(light["base"]["class"], "DS_2D_Light");
  EXPECT_EQ(light["base"]["version"], 2);
  EXPECT_EQ(light["base"]["image_"]["stamp"], 1331467642);

  const Json& resources = dump["resources"];
  EXPECT_EQ(resources["class"], "DS_DocResManager");
  EXPECT_EQ(resources["version"], 3);
  // An assertion, because the checks below index up to entry 8.
  ASSERT_EQ(resources["RawImages"].size(), 9u);
  const Json& first = resources["RawImages"][0];
  EXPECT_EQ(first["name"], "C:\\Pictures\\forest_01.png");
  EXPECT_EQ(first["files"][0]["resource_id"], 0);
  EXPECT_EQ(first["files"][0]["library"], "");
  EXPECT_EQ(first["files"][0]["size"], 38267);
  // The kind is information for the reader of the dump, taken from the first bytes of the data as
  // the FileKinds test shows.
  EXPECT_EQ(first["files"][0]["kind"], "PNG");
  EXPECT_EQ(resources["RawImages"][1]["files"][0]["kind"], "JPEG");
  EXPECT_EQ(resources["RawImages"][8]["files"][0]["library"], "shared_assets.dll");
  EXPECT_EQ(resources["RawImages"][8]["files"][0]["resource_id"], 103);
  EXPECT_EQ(resources["RawModels"][0]["files"][0]["kind"], "x mesh");
  EXPECT_EQ(resources["RawModels"][1]["files"][0]["kind"], "compiled effect");
  EXPECT_EQ(resources["GuidFiles"][0]["guid"], "{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}");
  EXPECT_EQ(resources["GuidFiles"][0]["file"]["kind"], "DDS");

  EXPECT_EQ(scenetool::PackDocument(Json::parse(dump.dump()), "."), doc.data());
}

TEST_F(SceneJson, WriterOutputRoundTripsThroughJson) {
  // A document made in memory: a butterfly with its four levels, strings
  // outside the basic plane, a stored empty string where the class has a
  // default, and floats that JSON cannot spell.
  SceneDocument document;
  auto show = std::make_unique<StandInSlideShow>();
  auto slide = std::make_unique<StandInSlide>();
  // NaN is unequal to itself, so this value can only be checked by comparing the written bytes, as
  // the end of the test does.
  slide->duration_ = std::nanf("");
  slide->light_ = std::make_unique<StandInLight>();
  // The character U+1F33B takes two UTF-16 units, D83C and DF3B, which must become one UTF-8
  // sequence in the JSON and split again on packing. The stamp is negative to test its sign.
  slide->light_->image_.key = ResourceKey(u"C:\\Bilder\\\U0001F33B.png", -5);
  auto butterfly = std::make_unique<StandInButterfly>();
  butterfly->display_name_ = u"";
  // Compares equal to 0.0f but has the sign bit set; losing the sign in the JSON would change the
  // bytes.
  butterfly->scale_ = -0.0f;
  butterfly->view_header_.class_name = u"SomethingElse";
  slide->constructors_.push_back(std::move(butterfly));
  auto second = std::make_unique<StandInButterfly>();
  // Half of a surrogate pair has no valid UTF-8 form, so plain conversion to JSON text would lose
  // it or fail; the bytes must still come back.
  second->display_name_ = std::u16string(1, char16_t(0xD800));  // a lone surrogate
  second->count_ = -1;
  slide->constructors_.push_back(std::move(second));
  show->slides_.push_back(std::move(slide));
  document.root = std::move(show);
  document.resources = std::make_unique<DS_DocResManager>();
  document.resources->FrameDurations[ResourceKey(u"anim", 1)] = {0.1f, std::numeric_limits<float>::infinity()};

  const std::vector<std::uint8_t> bytes = WriteSceneDocument(document);
  const Json dump = scenetool::DumpDocument(bytes);
  const Json& chain = dump["root"]["slides_"][0]["constructors_"][0];
  EXPECT_EQ(chain["class"], "DS_ButterflyConstructor");
  EXPECT_EQ(chain["base"]["class"], "DS_3D_Obj_Ctrl");
  EXPECT_EQ(chain["base"]["base"]["class"], "SomethingElse");
  EXPECT_EQ(chain["base"]["base"]["base"]["class"], "DS_ABObj_Constructor");
  EXPECT_EQ(chain["base"]["base"]["base"]["display_name_"], "");  // as stored, not the default
  // One byte comparison covers the special floats, the odd strings and the foreign level name
  // together.
  EXPECT_EQ(scenetool::PackDocument(Json::parse(dump.dump()), "."), bytes);
}

TEST_F(SceneJson, PackTakesDataFromFilesNextToTheManifest) {
  const auto dir = std::filesystem::temp_directory_path() / "glimmer_pack_test";
  std::filesystem::create_directories(dir);
  { std::ofstream(dir / "pic.png", std::ios::binary) << "\x89PNG-data"; }
  // The entry has a file field in place of embedded data. Its path is resolved against the
  // directory passed to PackDocument, while file_name is just the name stored in the document.
  const Json manifest = Json::parse(R"({
    "header": "QTZ v 4.0.0",
    "root": {"class": "DS_SlideShow_Light", "version": 1, "slides_": []},
    "resources": {"class": "DS_DocResManager", "version": 1,
      "RawImages": [{"name": "pic.png", "stamp": 1, "files": [
        {"resource_id": 0, "library": "", "file_name": "pic.png", "file": "pic.png"}]}],
      "FrameDurations": []}})");
  const auto bytes = scenetool::PackDocument(manifest, dir);
  SceneDocument document = ReadSceneDocument(bytes);
  // The key needs both name and stamp; at() throws if either was packed differently, instead of
  // adding an empty entry.
  const LibraryFile& file = document.resources->RawImages.at(ResourceKey(u"pic.png", 1)).at(0);
  // The escape ends before P, which is no hex digit, so nine bytes are compared: 0x89 and the
  // eight characters of PNG-data.
  EXPECT_EQ(std::string(file.bytes().begin(), file.bytes().end()), "\x89PNG-data");
  std::filesystem::remove_all(dir);
}

TEST_F(SceneJson, PackReportsWhereTheManifestIsWrong) {
  struct Case {
    const char* name;
    const char* json;
    const char* where;
  };
  // 4294967296 is 2 to the 32nd, one above the largest unsigned 32-bit value, so accepting it
  // would mean cutting it to 0. In the last two rows the message must be about the version,
  // although the class name is only x.
  const std::vector<Case> cases = {
      {"missing field", R"({"header": "", "root": {"class": "DS_SlideShow_Light", "version": 1}})", "slides_"},
      {"not an integer", R"({"header": "", "root": {"class": "x", "version": "one"}})", "version"},
      {"out of range", R"({"header": "", "root": {"class": "x", "version": 4294967296}})", "out of range"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      scenetool::PackDocument(Json::parse(c.json), ".");
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "packed";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.where), std::string::npos) << e.what();
    }
  }
  // The manifest is well formed here and only the class name is unknown. That gives the same error
  // type as reading such a document, with the name kept for the caller, so it stands apart from
  // the table of message texts.
  const Json unknown = Json::parse(R"({"header": "", "root": {"class": "DS_SlideShow_Light", "version": 1,
      "slides_": [{"class": "DS_Nothing", "version": 1}]}})");
  try {
    scenetool::PackDocument(unknown, ".");
    ADD_FAILURE() << "packed";
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.class_name(), u"DS_Nothing");
  }
}

TEST(FileKinds, FromTheFirstBytes) {
  // Empty data has a kind of its own, apart from unrecognised data. The TGA row is longer than a
  // signature because that format opens with none, so it has to be told by its header fields.
  const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> cases = {
      {{}, "empty"},
      {{0x89, 'P', 'N', 'G', 0x0D, 0x0A}, "PNG"},
      {{0xFF, 0xD8, 0xFF, 0xE0}, "JPEG"},
      {{'D', 'D', 'S', ' ', 0x7C}, "DDS"},
      {{'x', 'o', 'f', ' ', '0', '3'}, "x mesh"},
      {{0x01, 0x09, 0xFF, 0xFE, 0}, "compiled effect"},
      {std::vector<std::uint8_t>{'B', 'M', 0x36, 0, 0, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}, "BMP"},
      {{0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 0, 4, 0, 32, 8}, "TGA"},
      {{'h', 'e', 'l', 'l', 'o'}, "other"},
  };
  for (const auto& [bytes, kind] : cases) EXPECT_EQ(scenetool::FileKind(bytes), kind);
}

TEST(Base64, RoundTripsEveryLength) {
  std::vector<std::uint8_t> bytes;
  // On pass n the vector holds n bytes, so lengths 0 to 9 cover empty input and each remainder
  // modulo 3, which decides the padding. The values from 0xF0 up have the high bit set and would
  // show a signed char mistake.
  for (int n = 0; n < 10; ++n) {
    EXPECT_EQ(scenetool::Base64Decode(scenetool::Base64Encode(bytes)), bytes);
    bytes.push_back(static_cast<std::uint8_t>(0xF0 + n));
  }
  // The explicit lengths keep the terminating zero out. Three bytes fill four characters exactly;
  // two bytes fill three and need one padding sign.
  EXPECT_EQ(scenetool::Base64Encode({reinterpret_cast<const std::uint8_t*>("Man"), 3}), "TWFu");
  EXPECT_EQ(scenetool::Base64Encode({reinterpret_cast<const std::uint8_t*>("Ma"), 2}), "TWE=");
}

}  // namespace
