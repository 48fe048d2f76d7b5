// Class headers, the registries and polymorphic object records.

#include <gtest/gtest.h>

#include "byte_builder.h"
#include "document/registry.h"
#include "stand_in_classes.h"

namespace {

class Registries : public ::testing::Test {
 protected:
  void SetUp() override { RegisterStandIns(); }
};

// A butterfly constructor is stored most-derived level first: every level's
// header, then its fields, then its base level.
Bytes ButterflyRecord(const std::u16string& view_name = u"DS_ViewObjCtrl", std::int32_t view_version = 2) {
  Bytes b;
  b.str(u"DS_ButterflyConstructor").i32(2).u32(0x00336699);       // color_
  b.str(u"DS_3D_Obj_Ctrl").i32(1).str(u"shared_assets.dll").i64(69);  // mesh_
  b.str(view_name).i32(view_version).i32(25);                     // count_
  if (view_version > 1) b.u32(0x40000000);                        // scale_ = 2.0
  b.str(u"DS_ABObj_Constructor").i32(1).str(u"The Cruiser");
  return b;
}

TEST_F(Registries, ButterflyHeaderChainReadsEveryLevelAndWritesItBack) {
  const Bytes bytes = ButterflyRecord();
  ResourceBuffer buffer(bytes.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  std::unique_ptr<DS_IOF_Item> item = ReadConstructor(r);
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
  EXPECT_EQ(butterfly->view_header_.class_name, u"SomethingElse");
  EXPECT_EQ(butterfly->scale_, 1.0f);  // the default: version 1 stores no scale
  DS_IOF_W w;
  butterfly->WriteTo(w);
  EXPECT_EQ(w.bytes(), bytes.data());
}

struct LookupCase {
  const char* name;
  ClassRegistry& (*registry)();
  std::u16string class_name;
  bool found;
};

TEST_F(Registries, LookupsAreExactAndPerRegistry) {
  const std::vector<LookupCase> cases = {
      {"flame light", LightRegistry, u"DS_FlameLight", true},
      {"flame light in lower case", LightRegistry, u"ds_flamelight", false},
      {"trailing space", LightRegistry, u"DS_FlameLight ", false},
      {"slide in the slide registry", SlideRegistry, u"DS_SlideContainer", true},
      {"slide in the light registry", LightRegistry, u"DS_SlideContainer", false},
      {"slide in the constructor registry", ConstructorRegistry, u"DS_SlideContainer", false},
      {"a base level that is not registered", ConstructorRegistry, u"DS_FX_Constructor", false},
      {"the underwater brush, held only by its layer", ConstructorRegistry, u"DS_UnderwaterFX", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.registry().Find(c.class_name) != nullptr, c.found);
  }
}

TEST_F(Registries, UnknownClassStopsTheLoadWithNameAndOffset) {
  Bytes bytes;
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
  ClassRegistry registry("test");
  Register(registry, u"X", IOF_Virtual_ReaderT<StandInButterfly>::entry);
  Register(registry, u"X", IOF_Virtual_ReaderT<StandInViewCtrl>::entry);
  EXPECT_EQ(registry.Find(u"X"), &IOF_Virtual_ReaderT<StandInViewCtrl>::entry);
  EXPECT_EQ(registry.entries().size(), 1u);
}

TEST_F(Registries, CreateAndReadUsesTheHeaderItIsGiven) {
  Bytes fields;  // the flame light's own fields, then its base level
  fields.u8({0}).str(u"DS_2D_Light").i32(1);
  ResourceBuffer buffer(fields.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  auto item = LightRegistry().Find(u"DS_FlameLight")->CreateAndRead(r, 3, u"DS_FlameLight");
  auto* flame = dynamic_cast<StandInFlameLight*>(item.get());
  ASSERT_NE(flame, nullptr);
  EXPECT_EQ(flame->flame_header_.version, 3);
  EXPECT_EQ(flame->enabled_, 0);
  EXPECT_EQ(flame->header_.version, 1);
  EXPECT_EQ(buffer.cursor, fields.size());
}

TEST(StaticRegistration, ClassesOfALinkedClassLibraryAreRegistered) {
  // registered_class/ is a class library that nothing in this program refers
  // to; whole-archive linking keeps its static registration.
  EXPECT_NE(ConstructorRegistry().Find(u"TestSelfRegisteredConstructor"), nullptr);
}

}  // namespace

namespace {

TEST_F(Registries, AChildOfTheWrongFamilyFailsTheLoad) {
  // A constructor class registered among the layers by mistake: the slide's
  // layer slot cannot hold it.
  Register(LightRegistry(), u"TestMisplaced", IOF_Virtual_ReaderT<StandInObjConstructor>::entry);
  Bytes b;
  b.str(u"DS_SlideContainer").i32(1).u32(0).str(u"TestMisplaced").i32(1).str(u"x").i32(0);
  ResourceBuffer buffer(b.data());
  DS_IOF_R<ResourceBuffer> r(&buffer);
  try {
    ReadSlide(r);
    ADD_FAILURE() << "read";
  } catch (const DocumentError& e) {
    EXPECT_EQ(e.code(), 0x8200000Bu);
    EXPECT_GT(e.offset(), 0u);
  }
  LightRegistry().Remove(u"TestMisplaced");
}

TEST_F(Registries, WritingAMissingChildIsALogicError) {
  StandInSlide slide;  // no layer
  DS_IOF_W w;
  EXPECT_THROW(slide.WriteTo(w), std::logic_error);
}

}  // namespace
