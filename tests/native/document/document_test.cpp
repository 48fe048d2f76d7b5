// The document as a whole: loader order, the resource manager's record and
// the bad-document rules.

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "core/scene_context.h"
#include "document/scene_document.h"
#include "every_prefix.h"
#include "shipped_layout.h"
#include "stand_in_classes.h"

namespace {

// The one code that the malformed documents below must report, whatever is wrong with them.
constexpr std::uint32_t kMissingMedia = 0x8200000B;

class ShippedLayout : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterStandIns();
    doc_ = BuildShippedLayout(image_path_);
  }

  Bytes doc_;
  // Shared with the builder, so that the load test can compare it with the key read for the
  // light's image.
  std::u16string image_path_;
};

TEST_F(ShippedLayout, LoadsIntoTheTablesAndWritesBackByteForByte) {
  SceneDocument document = ReadSceneDocument(doc_.data());
  EXPECT_EQ(document.header, u"QTZ v 4.0.0");
  // The root is held through a base pointer. The cast and the ASSERTs after it guard the
  // dereferences that follow.
  auto* show = dynamic_cast<StandInSlideShow*>(document.root.get());
  ASSERT_NE(show, nullptr);
  ASSERT_EQ(show->slides_.size(), 1u);
  ASSERT_NE(show->slides_[0]->light_, nullptr);
  EXPECT_EQ(show->slides_[0]->light_->image_.key, ResourceKey(image_path_, 1331467642));

  DS_DocResManager& manager = *document.resources;
  EXPECT_EQ(manager.header_.version, 3);
  ASSERT_EQ(manager.RawImages.size(), 9u);
  // Tables are ordered by key, so the first entry has the smallest name. Its empty library name
  // and id 0 mark a file carried by the document itself.
  const LibraryFile& first = manager.RawImages.begin()->second.at(0);
  EXPECT_EQ(first.resource_id, 0);
  EXPECT_EQ(first.library_name, u"");
  ASSERT_EQ(first.size(), 38267u);
  // Bytes 0 and 3 of the PNG signature 89 50 4E 47, checked to show that the block starts at the
  // right place.
  EXPECT_EQ(first.data()[0], 0x89);
  EXPECT_EQ(first.data()[3], 0x47);
  EXPECT_EQ(manager.RawImages.at(ResourceKey(u"shared_assets.dll", 103)).at(0).resource_id, 103);
  EXPECT_TRUE(manager.FrameDurations.empty());
  EXPECT_EQ(manager.RawModels.size(), 2u);
  ASSERT_EQ(manager.GuidFiles.size(), 1u);
  const GuidFile& guid = manager.GuidFiles.begin()->second;
  EXPECT_EQ(guid.guid, u"{9D8B6C95-CF81-4F5F-8914-7EB55BED6FBA}");
  EXPECT_EQ(guid.flag, 1);
  EXPECT_EQ(guid.file.file_name, u"mask.dds");

  // Possible only because plain reading leaves the raw tables filled; after loading to play,
  // RawImages and GuidFiles are empty.
  EXPECT_EQ(WriteSceneDocument(document), doc_.data());
}

// Loading to play (here without a device, as a tool would): the images move
// from RawImages to image sets. A manager that goes while it is in the scene
// context leaves it.
TEST_F(ShippedLayout, LoadingToPlayTakesTheImagesOverAndAManagerThatGoesLeavesTheContext) {
  SceneDocument document = LoadSceneDocument(doc_.data());
  DS_DocResManager& manager = *document.resources;
  // Loading does not install the manager as the current one; that is left to the scope opened
  // next.
  EXPECT_EQ(core::CurrentScene().resources, nullptr);
  const core::ScopedSceneContext scene({.resources = &manager});
  EXPECT_TRUE(manager.RawImages.empty());
  EXPECT_TRUE(manager.GuidFiles.empty());
  EXPECT_EQ(manager.ImageSets.size(), 9u);
  EXPECT_EQ(manager.RawFiles.size(), 11u);
  EXPECT_EQ(manager.GuidTextures.size(), 1u);
  // The scope is still open here, so the null seen afterwards comes from the manager's own
  // destruction and not from the scope ending. The reference manager dangles from this point on
  // and must not be used.
  document.resources.reset();
  EXPECT_EQ(core::CurrentScene().resources, nullptr);
}

TEST_F(ShippedLayout, EveryProperPrefixFailsWithTheMissingDocumentCode) {
  // The reader takes each prefix from its start, so a cut inside any record, count or string is
  // covered.
  ExpectEveryProperPrefixFails(doc_.data(), [](auto prefix) { ReadSceneDocument(prefix); });
}

TEST_F(ShippedLayout, TheHeaderTextIsNotChecked) {
  Bytes other;
  other.str(u"anything at all, of any length");
  other.fill(0, 0);
  std::vector<std::uint8_t> bytes = other.data();
  // 0x1A is 26, the size of the original header string: 4 + 2 * 11. The new one has 30 units and
  // takes 64 bytes, so everything after it moves by 38 and must still load.
  bytes.insert(bytes.end(), doc_.data().begin() + 0x1A, doc_.data().end());
  SceneDocument document = ReadSceneDocument(bytes);
  EXPECT_EQ(document.header, u"anything at all, of any length");
  EXPECT_EQ(document.resources->RawImages.size(), 9u);
}

// The manager's record by version: 1 holds RawImages and FrameDurations, 2
// adds RawModels, 3 adds GuidFiles.
struct VersionCase {
  // Version 4 stands for any later number here: it is read with the same tables as version 3.
  std::int32_t version;
  bool models;
  bool guids;
};

TEST(ResourceManagerRecord, TablesPresentByVersion) {
  for (const VersionCase& c : std::vector<VersionCase>{{1, false, false}, {2, true, false}, {3, true, true}, {4, true, true}}) {
    SCOPED_TRACE(c.version);
    Bytes b;
    b.str(u"DS_DocResManager").i32(c.version);
    b.i32(1).str(u"anim.png").i64(5).i32(2);  // an animated image of two frames
    LibraryFileBytes(b, 0, u"", Png(16), u"anim_0.png");
    LibraryFileBytes(b, 0, u"", Png(16), u"anim_1.png");
    // The durations are stored under the same key as the images, one float for each of the two
    // frames.
    b.i32(1).str(u"anim.png").i64(5).i32(2).u32(0x3E800000).u32(0x3F000000);  // 0.25, 0.5
    if (c.models) {
      b.i32(1).str(u"shared_assets.dll").i64(68).i32(1);
      LibraryFileBytes(b, 68, u"shared_assets.dll", Bytes(), u"");
    }
    if (c.guids) b.i32(1).str(u"{00000000-0000-0000-0000-000000000001}").str(u"").u8({0}).i32(0).str(u"");
    ResourceBuffer buffer(b.data());
    DS_IOF_R<ResourceBuffer> r(&buffer);
    FieldReader reader(r);
    DS_DocResManager manager;
    manager.Transfer(reader);
    // The cursor must stop exactly at the end: a table read or skipped for the wrong version would
    // leave it elsewhere or run out of bytes.
    EXPECT_EQ(buffer.cursor, b.size());
    EXPECT_EQ(manager.RawImages.at(ResourceKey(u"anim.png", 5)).size(), 2u);
    EXPECT_EQ(manager.FrameDurations.at(ResourceKey(u"anim.png", 5)), (std::vector<float>{0.25f, 0.5f}));
    EXPECT_EQ(manager.RawModels.size(), c.models ? 1u : 0u);
    EXPECT_EQ(manager.GuidFiles.size(), c.guids ? 1u : 0u);
    DS_IOF_W w;
    manager.WriteTo(w);
    // The version also decides what is written, so an old record goes back out without the tables
    // it never had.
    EXPECT_EQ(w.bytes(), b.data());
  }
}

// Malformed documents never crash, hang or allocate more than they hold.
struct BadDocumentCase {
  const char* name;
  Bytes bytes;
  std::size_t offset;
  // Stays empty unless the failure concerns a class name found in the document.
  std::u16string class_name;
};

// A valid beginning that ends just before the slide count, so each case can supply its own count
// and slides.
Bytes RootStart() {
  Bytes b;
  b.str(u"QTZ v 4.0.0").str(u"DS_SlideShow_Light").i32(1);
  return b;
}

TEST(BadDocuments, FailWithTheMissingDocumentCode) {
  RegisterStandIns();
  // The header takes 26 bytes, the class name 4 + 2 * 18 = 40 and the version 4, so the slide
  // count lies at 70 and the first slide's class name at 74.
  const std::size_t after_root = RootStart().size();
  // A bad count is reported at the count itself, before any slide. A bad class is reported where
  // its name begins, together with the name as stored. A name must be registered for slides in
  // particular, so a light's name does not pass, and it must match in case.
  const std::vector<BadDocumentCase> cases = {
      {"empty", Bytes(), 0, u""},
      {"header only", Bytes().str(u"QTZ v 4.0.0"), 26, u""},
      {"negative slide count", RootStart().i32(-1), after_root, u""},
      {"slide count beyond the data", RootStart().i32(100000000).fill(64, 0), after_root, u""},
      {"unknown slide class", RootStart().i32(1).str(u"DS_Slide").i32(1).fill(40, 0), after_root + 4, u"DS_Slide"},
      {"light registered as a slide", RootStart().i32(1).str(u"DS_FlameLight").i32(1).fill(40, 0), after_root + 4,
       u"DS_FlameLight"},
      {"slide class in the wrong case",
       RootStart().i32(1).str(u"ds_slidecontainer").i32(1).fill(40, 0), after_root + 4, u"ds_slidecontainer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      ReadSceneDocument(c.bytes.data());
      ADD_FAILURE() << "loaded";
    } catch (const DocumentError& e) {
      EXPECT_EQ(e.code(), kMissingMedia);
      EXPECT_EQ(e.offset(), c.offset);
      EXPECT_EQ(e.class_name(), c.class_name);
    }
  }
}

TEST(BadDocuments, DeeplyNestedObjectsAreRefused) {
  // A class whose record holds objects of its own family: a document can
  // nest them without limit, the reader does not.
  class Nesting : public DS_IOF_Item {
   public:
    // A local class cannot have static data members, so the registry lives in a function.
    // Registration and the nested reads thus share one instance, created on first use.
    static ClassRegistry<Nesting>& Registry() {
      static ClassRegistry<Nesting> registry("NestingRegistry");
      return registry;
    }
    // Each child goes through Object and comes back here, so every level of nesting in the
    // document costs a level of recursion on the stack.
    void Transfer(FieldIO& io) override {
      Header(io, header_);
      Array(io, "children_", children_, kMinObjectBytes,
            [&](std::unique_ptr<Nesting>& c) { Object(io, "", c, Registry()); });
    }
    ClassHeader header_{u"TestNesting", 1};
    std::vector<std::unique_ptr<Nesting>> children_;
  };
  Nesting::Registry().Register<Nesting>(u"TestNesting");
  Bytes b;
  // A level is a name, version 1 and a count of one child, 26 + 4 + 4 = 34 bytes, so a document of
  // 340000 bytes asks for 10000 levels.
  for (int i = 0; i < 10000; ++i) b.str(u"TestNesting").i32(1).i32(1);
  ResourceBuffer buffer(b.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  FieldReader reader(r);
  std::unique_ptr<Nesting> top;
  EXPECT_THROW(Object(reader, "", top, Nesting::Registry()), DocumentError);
}

}  // namespace
