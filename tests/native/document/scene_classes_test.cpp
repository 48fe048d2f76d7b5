// Whole documents over the real scene classes: every registered class in one
// document, the document fixtures, and the bad-document rules over them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/text.h"
#include "document/scene_document.h"
#include "every_prefix.h"
#include "scene/slide_show.h"
#include "scene_json.h"

namespace {

namespace fs = std::filesystem;

// An absolute base from the build, so the fixtures are found whatever the working directory is.
// The update branch below writes to the same place.
const fs::path kFixtures = fs::path(GLIMMER_SOURCE_DIR) / "tests/fixtures/document";

// The callers below use two forms: id 0 with an empty library and a file name, or a nonzero id
// with a library name and no file name.
LibraryFile File(std::int32_t id, std::u16string library, std::vector<std::uint8_t> bytes, std::u16string name) {
  LibraryFile f;
  f.resource_id = id;
  f.library_name = std::move(library);
  f.SetData(bytes);
  f.file_name = std::move(name);
  return f;
}

// A document holding one slide per registered layer class, every registered
// constructor on the first slide, an audio entry and every resource table.
SceneDocument EveryClassDocument() {
  SceneDocument document;
  auto show = std::make_unique<DS_SlideShow_Light>();
  // Walking the registry instead of a fixed list brings a newly registered class into the round
  // trip without a change here.
  for (const auto& [name, create] : LightRegistry().entries()) {
    auto slide = std::make_unique<DS_SlideContainer>();
    slide->name.value = u"Slide " + name;
    std::unique_ptr<DS_IOF_Item> layer = create();
    // The factory returns the common base type, so ownership passes through release into the typed
    // pointer. The cast relies on the registry holding only classes of the light family.
    slide->layer.reset(dynamic_cast<DS_2D_Light*>(layer.release()));
    // True only for the first light, because the slide is appended at the end of the loop body.
    // That slide alone gets one constructor of each registered class, and the tests below look for
    // them at slides[0].
    if (show->slides.empty()) {
      for (const auto& [constructor_name, create_constructor] : ConstructorRegistry().entries()) {
        std::unique_ptr<DS_IOF_Item> c = create_constructor();
        slide->constructors.emplace_back(dynamic_cast<DS_ABObj_Constructor*>(c.release()));
      }
    }
    show->slides.push_back(std::move(slide));
  }
  auto audio = std::make_unique<DS_AudioFile>();
  // Cyrillic letters make the path depend on correct UTF-16 storage and on the UTF-8 form in the
  // JSON.
  audio->path = u"C:\\Музыка\\theme.mp3";
  audio->data.SetData(std::vector<std::uint8_t>{'I', 'D', '3', 3, 0});
  audio->data.file_name = u"theme.mp3";
  show->audio.push_back(std::move(audio));
  document.root = std::move(show);

  // The assignment yields the owning pointer, so m refers to the manager that the document now
  // holds.
  auto& m = *(document.resources = std::make_unique<DS_DocResManager>());
  // Only the opening bytes of a PNG: the data is stored and compared, never decoded here.
  const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0x0D};
  m.RawImages[ResourceKey(u"C:\\Pictures\\lake.png", 1331467642)] = {File(0, u"", png, u"C:\\Pictures\\lake.png")};
  m.RawImages[ResourceKey(u"shared_assets.dll", 6)] = {File(6, u"shared_assets.dll", png, u"")};
  // Two files share one key, and the durations on the next line use that same key with two values,
  // one for each file. 0.1f has no exact binary value, so the JSON must print enough digits to
  // restore the same bits.
  m.RawImages[ResourceKey(u"spark.png", 3)] = {File(0, u"", png, u"spark_0.png"), File(0, u"", png, u"spark_1.png")};
  m.FrameDurations[ResourceKey(u"spark.png", 3)] = {0.1f, 0.25f};
  m.RawModels[ResourceKey(u"shared_assets.dll", 68)] = {File(68, u"shared_assets.dll", {'x', 'o', 'f', ' '}, u"")};
  m.RawModels[ResourceKey(u"water.fxo", 2)] = {File(0, u"", {0x01, 0x09, 0xFF, 0xFE}, u"water.fxo")};
  GuidFile g;
  g.guid = u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}";
  g.name = u"mask";
  g.flag = 1;
  g.file.SetData(std::vector<std::uint8_t>{'D', 'D', 'S', ' '});
  // The table key repeats the GUID held in the entry, so both have to be set to the same text.
  m.GuidFiles[g.guid] = g;
  return document;
}

// A file that cannot be opened gives an empty vector, not an error; callers must check for that.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SceneClasses, EveryRegisteredClassRoundTripsInOneDocument) {
  SceneDocument document = EveryClassDocument();
  const std::vector<std::uint8_t> bytes = WriteSceneDocument(document);

  // Writing the fixture is a deliberate step: GLIMMER_UPDATE_FIXTURES=1.
  if (std::getenv("GLIMMER_UPDATE_FIXTURES") != nullptr) {
    fs::create_directories(kFixtures);
    std::ofstream(kFixtures / "every_class.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The smallest document: no slides, a version-1 manager with no tables.
    SceneDocument minimal;
    minimal.root = CreateSlideShow();
    minimal.resources = std::make_unique<DS_DocResManager>();
    // Has to be set before the write below, since the header's version is stored with the manager.
    minimal.resources->header_.version = 1;
    const std::vector<std::uint8_t> small = WriteSceneDocument(minimal);
    std::ofstream(kFixtures / "minimal.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(small.data()), static_cast<std::streamsize>(small.size()));
  }

  SceneDocument loaded = ReadSceneDocument(bytes);
  auto* show = dynamic_cast<DS_SlideShow_Light*>(loaded.root.get());
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->slides.size(), LightRegistry().entries().size());
  EXPECT_EQ(show->slides[0]->constructors.size(), ConstructorRegistry().entries().size());
  ASSERT_EQ(show->audio.size(), 1u);
  EXPECT_EQ(show->audio[0]->path, u"C:\\Музыка\\theme.mp3");
  // Four files were added, but the two spark frames lie under one key, which leaves three entries.
  EXPECT_EQ(loaded.resources->RawImages.size(), 3u);
  EXPECT_EQ(WriteSceneDocument(loaded), bytes);
  // Going through dump() and parse() tests the JSON as text, not just the tree in memory. The
  // directory argument serves only data that a manifest names as files.
  EXPECT_EQ(scenetool::PackDocument(scenetool::Json::parse(scenetool::DumpDocument(bytes).dump()), "."), bytes);
}

TEST(SceneClasses, DumpKeepsEachFieldWithItsOwnLevel) {
  // The sprite level stores its fields after its base (view) level; the dump
  // still shows them at the sprite level, and pack puts them back there.
  SceneDocument document = EveryClassDocument();
  const std::vector<std::uint8_t> bytes = WriteSceneDocument(document);
  const scenetool::Json dump = scenetool::DumpDocument(bytes);
  // Points into dump, so dump has to stay alive and unchanged while sprite is used.
  const scenetool::Json* sprite = nullptr;
  for (const scenetool::Json& item : dump["root"]["slides"][0]["constructors"]) {
    if (item["class"] == "DS_GodRayConstructor") sprite = &item["base"];
  }
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ((*sprite)["class"], "DS_BaseSpriteProp");
  EXPECT_TRUE(sprite->contains("count"));
  EXPECT_TRUE(sprite->contains("maxScale"));
  const scenetool::Json& view = (*sprite)["base"];
  EXPECT_EQ(view["class"], "DS_ViewObjCtrl");
  // Checking that the base levels lack the field rules out a dump that shows it in two places or
  // at the level written just before it.
  EXPECT_FALSE(view.contains("count"));
  EXPECT_FALSE(view["base"].contains("count"));
  EXPECT_EQ(scenetool::PackDocument(scenetool::Json::parse(dump.dump()), "."), bytes);
}

// Captures the header of an object's most-derived level and stops.
class FirstLevel : public FieldWriter {
 public:
  // A type of its own, so the catch in the test takes only this planned stop and lets real errors
  // from Transfer through.
  struct Done {};
  FirstLevel() : FieldWriter(sink_) {}
  void Level(std::u16string& name, std::int32_t&) override {
    class_name = name;
    // Leaves Transfer at the first header, before the fields of a default-made object are visited;
    // its children may be null, and writing those could throw.
    throw Done{};
  }
  std::u16string class_name;

 private:
  DS_IOF_W sink_;
};

// The complete set of stored class names, by registry.
TEST(SceneClasses, EveryNameOfTheTableIsRegistered) {
  // Written out by hand on purpose: a list taken from the registry could not show that a class had
  // dropped out of it.
  const std::vector<std::pair<const ClassRegistryBase&, std::vector<std::u16string>>> table = {
      {LightRegistry(),
       {u"DS_2D_Light", u"DS_FlameLight", u"DS_GlassBallLight", u"DS_MatrixCodeLight", u"FakeUndervater", u"FakeLake2D",
        u"DS_WaterRingLight"}},
      {SlideRegistry(), {u"DS_SlideContainer"}},
      {ConstructorRegistry(),
       {u"DS_GodRayConstructor", u"DS_SparkleConstructor", u"DS_FlowConstructor", u"DS_FishConstructor",
        u"DS_GhostConstructor", u"DS_FogConstructor", u"DS_LightingConstructor", u"DS_GrassConstructor",
        u"DS_RainConstructor", u"DS_StatObjConstructor", u"DS_FlowerConstructor", u"DS_BirdConstructor",
        u"DS_DischargeConstructor", u"DS_ButterflyConstructor", u"DS_ClockConstructor", u"DS_BackgroundCopy",
        u"DS_WavesFX", u"DS_LightFX", u"DS_PatternBrush", u"DS_PatternBrushC", u"DS_WaterFX", u"DS_MoveFX",
        u"DS_3D_in_2D_array_Constructor"}},
  };
  for (const auto& [registry, names] : table) {
    // Equal counts together with a successful lookup of each distinct name below mean that the
    // registry holds no names beyond the table.
    EXPECT_EQ(registry.entries().size(), names.size()) << registry.name();
    for (const auto& name : names) {
      const ClassRegistryBase::Factory create = registry.Find(name);
      EXPECT_NE(create, nullptr) << registry.name() << " lacks " << core::Utf16ToUtf8(name);
      // Skips the call of a null factory but goes on, so one run reports all missing names.
      if (create == nullptr) continue;
      // The registered name is the class's own most-derived stored name.
      std::unique_ptr<DS_IOF_Item> item = create();
      FirstLevel probe;
      try {
        item->Transfer(probe);
      } catch (const FirstLevel::Done&) {
      }
      const std::u16string written = probe.class_name;
      // If the two differed, a written object would carry a name under which the reader finds no
      // class, or the wrong one.
      EXPECT_EQ(written, name);
    }
  }
}

class DocumentFixtures : public ::testing::TestWithParam<std::string> {};

TEST_P(DocumentFixtures, LoadWriteBackDumpPackAndEveryPrefixFails) {
  const std::vector<std::uint8_t> bytes = ReadBytes(kFixtures / GetParam());
  // Stops here when the fixture is missing or unreadable, before the reader reports a less clear
  // error.
  ASSERT_FALSE(bytes.empty());
  SceneDocument document = ReadSceneDocument(bytes);
  EXPECT_EQ(WriteSceneDocument(document), bytes);
  EXPECT_EQ(scenetool::PackDocument(scenetool::Json::parse(scenetool::DumpDocument(bytes).dump()), "."), bytes);
  // A document cut short must fail at whatever length, so no tail of the format may be optional.
  ExpectEveryProperPrefixFails(bytes, [](auto prefix) { ReadSceneDocument(prefix); });
}

// Names are relative to kFixtures. Both files come from the update branch of
// EveryRegisteredClassRoundTripsInOneDocument.
INSTANTIATE_TEST_SUITE_P(Fixtures, DocumentFixtures, ::testing::Values("every_class.bin", "minimal.bin"));

}  // namespace
