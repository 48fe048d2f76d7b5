// Class headers, the registries and polymorphic object records.

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "document/registry.h"
#include "stand_in_classes.h"

namespace {

// Reads one constructor record through the document reader.
std::unique_ptr<StandInObjConstructor> ReadConstructor(DS_IOF_Virtual& ar) {
  FieldReader reader(ar);
  std::unique_ptr<StandInObjConstructor> constructor;
  // The class name stored in the record picks the concrete type from the constructor registry, so
  // callers get the family's base pointer and must dynamic_cast to reach the fields of one level.
  Object(reader, "", constructor, StandInConstructors());
  return constructor;
}

class Registries : public ::testing::Test {
 protected:
  // Runs before each test of the fixture; a name registered again still has one entry, as
  // RegisteringANameTwiceKeepsTheSecondEntry shows.
  void SetUp() override { RegisterStandIns(); }
};

// A butterfly constructor is stored most-derived level first: every level's
// header, then its fields, then its base level.
Bytes ButterflyRecord(const std::u16string& view_name = u"DS_ViewObjCtrl", std::int32_t view_version = 2) {
  Bytes b;
  b.str(u"DS_ButterflyConstructor").i32(2).u32(0x00336699);       // color_
  b.str(u"DS_3D_Obj_Ctrl").i32(1).str(u"shared_assets.dll").i64(69);  // mesh_
  b.str(view_name).i32(view_version).i32(25);                     // count_
  // These are the raw bits of the float. A version 1 level ends after count_, so the next header
  // must follow at once; four extra bytes here would be read as the start of the base level.
  if (view_version > 1) b.u32(0x40000000);                        // scale_ = 2.0
  b.str(u"DS_ABObj_Constructor").i32(1).str(u"The Cruiser");
  return b;
}

TEST_F(Registries, ButterflyHeaderChainReadsEveryLevelAndWritesItBack) {
  const Bytes bytes = ButterflyRecord();
  ResourceBuffer buffer(bytes.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  std::unique_ptr<StandInObjConstructor> item = ReadConstructor(r);
  // The cursor must stand exactly at the end: a level that read too few bytes could still leave
  // plausible values in the fields.
  EXPECT_EQ(buffer.cursor, bytes.size());
  auto* butterfly = dynamic_cast<StandInButterfly*>(item.get());
  ASSERT_NE(butterfly, nullptr);
  EXPECT_EQ(butterfly->butterfly_header_.version, 2);
  EXPECT_EQ(butterfly->color_, 0x00336699u);
  EXPECT_EQ(butterfly->ctrl_header_.version, 1);
  EXPECT_EQ(butterfly->mesh_.key, ResourceKey(u"shared_assets.dll", 69));
  EXPECT_EQ(butterfly->count_, 25);
  EXPECT_EQ(butterfly->scale_, 2.0f);
  EXPECT_EQ(butterfly->display_name_, u"The Cruiser");

  DS_IOF_W w;
  EXPECT_TRUE(butterfly->WriteTo(w));
  // Comparing whole byte strings also covers the order of the levels and the headers, which the
  // field checks above see only one by one.
  EXPECT_EQ(w.bytes(), bytes.data());
}

TEST_F(Registries, BaseLevelHeadersAreKeptNotChecked) {
  // A foreign base-level name and an older base version are accepted; the
  // version only switches optional fields, and both are written back.
  const Bytes bytes = ButterflyRecord(u"SomethingElse", 1);
  ResourceBuffer buffer(bytes.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  auto item = ReadConstructor(r);
  auto* butterfly = dynamic_cast<StandInButterfly*>(item.get());
  ASSERT_NE(butterfly, nullptr);
  EXPECT_EQ(buffer.cursor, bytes.size());
  // The name comes from the file, not from the class, so the level has to store it for the write
  // below to give back the same bytes.
  EXPECT_EQ(butterfly->view_header_.class_name, u"SomethingElse");
  EXPECT_EQ(butterfly->scale_, 1.0f);  // the default: version 1 stores no scale
  DS_IOF_W w;
  butterfly->WriteTo(w);
  EXPECT_EQ(w.bytes(), bytes.data());
}

struct LookupCase {
  const char* name;
  // A reference to the common base lets registries of different families share one table.
  const ClassRegistryBase& registry;
  std::u16string class_name;
  bool found;
};

TEST_F(Registries, LookupsAreExactAndPerRegistry) {
  // Each failing row changes one thing against a name that is found or belongs elsewhere: the
  // case, a trailing space, the registry, or a name used only as a base level.
  const std::vector<LookupCase> cases = {
      {"flame light", StandInLights(), u"DS_FlameLight", true},
      {"flame light in lower case", StandInLights(), u"ds_flamelight", false},
      {"trailing space", StandInLights(), u"DS_FlameLight ", false},
      {"slide in the slide registry", StandInSlides(), u"DS_SlideContainer", true},
      {"slide in the light registry", StandInLights(), u"DS_SlideContainer", false},
      {"slide in the constructor registry", StandInConstructors(), u"DS_SlideContainer", false},
      {"a base level that is not registered", StandInConstructors(), u"DS_ViewObjCtrl", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.registry.Find(c.class_name) != nullptr, c.found);
  }
}

TEST_F(Registries, UnknownClassStopsTheLoadWithNameAndOffset) {
  Bytes bytes;
  // The leading integer is not part of the record. Reading starts at 4, so the expected offset 4
  // shows that the error counts from the start of the data and points at the record's beginning,
  // not at the place after the name.
  bytes.i32(0).str(u"DS_UnderwaterFX").i32(1).i32(42);
  ResourceBuffer buffer(bytes.data(), 4);
  DS_IOF_R<ResourceBuffer> r(&buffer);
  try {
    ReadConstructor(r);
    FAIL() << "no error";
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.code(), 0x8200000Bu);
    EXPECT_EQ(e.offset(), 4u);
    EXPECT_EQ(e.class_name(), u"DS_UnderwaterFX");
    EXPECT_NE(std::string(e.what()).find("DS_UnderwaterFX"), std::string::npos);
  }
}

TEST_F(Registries, RegisteringANameTwiceKeepsTheSecondEntry) {
  ClassRegistry<StandInObjConstructor> registry("test");
  registry.Register<StandInButterfly>(u"X");
  registry.Register<StandInViewCtrl>(u"X");
  // One entry means the second registration replaced the first. As both used the name X, only the
  // dynamic type of the created object tells which one stayed.
  ASSERT_EQ(registry.entries().size(), 1u);
  const std::unique_ptr<DS_IOF_Item> made = registry.Find(u"X")();
  EXPECT_EQ(typeid(*made), typeid(StandInViewCtrl));
}

// Register takes only classes of the registry's family.
template <class Registry, class C>
concept Registrable = requires(Registry& registry) { registry.template Register<C>(u""); };
// The concept turns a Register call that does not compile into false, so the refusals below can be
// asserted at compile time.
static_assert(Registrable<ClassRegistry<StandInLight>, StandInFlameLight>);
static_assert(!Registrable<ClassRegistry<StandInLight>, StandInButterfly>);
static_assert(!Registrable<ClassRegistry<StandInObjConstructor>, StandInLight>);

TEST(StaticRegistration, ClassesOfALinkedClassLibraryAreRegistered) {
  // registered_class/ is a class library that nothing in this program refers
  // to; whole-archive linking keeps its static registration.
  EXPECT_NE(StandInConstructors().Find(u"TestSelfRegisteredConstructor"), nullptr);
}

// The missing layer must surface as an exception, not as a false result of WriteTo or a record
// with a gap in it.
TEST_F(Registries, WritingAMissingChildIsALogicError) {
  StandInSlide slide;  // no layer
  DS_IOF_W w;
  EXPECT_THROW(slide.WriteTo(w), std::logic_error);
}

}  // namespace
