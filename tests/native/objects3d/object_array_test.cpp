// The runtime array of the 3D objects: instances follow the count (capped),
// every model's node list follows them, controls on the clone's settings go
// with their instance, each model is drawn once per node; and the drifting
// meshes of DS_3D_in_2D_array.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "core/random.h"
#include "document/resource_manager.h"
#include "gfx/recording/recording_device.h"
#include "layers/layer_2d.h"
#include "objects3d/animation.h"
#include "objects3d/mesh_drift.h"
#include "objects3d_fixture.h"

namespace {

using objects3d_test::Objects3D;

// Every node a model draws belongs to a live instance: roots in model 0,
// the nodes under them in model 1.
void ExpectModelsMatchInstances(const DS_3DObjArray& array) {
  ASSERT_EQ(array.models.size(), 2u);
  std::set<const DS_Frame*> roots, parts;
  for (const Instance3D& instance : array.instances) {
    roots.insert(instance.root.get());
    for (const auto& part : instance.parts) parts.insert(part.get());
  }
  EXPECT_EQ(array.models[0].nodes.size(), roots.size());
  EXPECT_EQ(array.models[1].nodes.size(), parts.size());
  for (const DS_Frame* node : array.models[0].nodes) EXPECT_TRUE(roots.count(node));
  for (const DS_Frame* node : array.models[1].nodes) EXPECT_TRUE(parts.count(node));
}

TEST_F(Objects3D, CountChangesRebuildTheModelsNodeLists) {
  std::unique_ptr<DS_3D_Obj_Ctrl> families[] = {std::make_unique<DS_ClockConstructor>(),
                                                std::make_unique<DS_ButterflyConstructor>()};
  for (auto& family : families) {
    SCOPED_TRACE(typeid(*family).name());
    std::unique_ptr<DS_ABObj> object = family->CreateObject();
    DS_3DObjArray& array = Array<DS_3DObjArray>(object);
    params::MediaParamT<std::uint32_t>& size = array.owner->size;
    const std::size_t sizeControls = size.Controls().size();  // the undo control and one per instance
    for (std::uint32_t n : {3u, 5u, 1u, 0u, 2u}) {
      SCOPED_TRACE(n);
      const DS_Frame* newest = array.instances.empty() ? nullptr : array.instances.back().root.get();
      array.owner->count.SetValue(n);
      ASSERT_EQ(array.instances.size(), n);
      ExpectModelsMatchInstances(array);
      EXPECT_EQ(array.models[1].nodes.size(), 2 * n);
      // A lower count removes the oldest ones.
      if (n == 1 && newest) {
        EXPECT_EQ(array.instances.back().root.get(), newest);
      }
      // Removed instances no longer listen to the clone's size.
      EXPECT_EQ(size.Controls().size(), sizeControls - 1 + n);
      array.Move(0.03f * static_cast<float>(n + 1));
    }
  }
}

TEST_F(Objects3D, CountFromTheDocumentIsCapped) {
  DS_ButterflyConstructor family;
  family.count.value = 0xFFFFFFFFu;
  std::unique_ptr<DS_ABObj> object = family.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  EXPECT_EQ(array.instances.size(), DS_3D_Obj_Ctrl::kMaxInstances);
  EXPECT_EQ(array.models[0].nodes.size(), DS_3D_Obj_Ctrl::kMaxInstances);
}

// The clock's controllers listen to its size and placement; once the array
// is gone, changing them touches nothing freed.
TEST_F(Objects3D, ClockControlsLeaveWithTheirInstances) {
  DS_ClockConstructor clock;
  clock.count.value = 2;
  std::unique_ptr<DS_ABObj> object = clock.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  DS_ClockConstructor& clone = static_cast<DS_ClockConstructor&>(*array.owner);
  const std::size_t placementControls = clone.placement.Controls().size();
  EXPECT_EQ(placementControls, 2u);
  clone.count.SetValue(0);
  EXPECT_EQ(clone.placement.Controls().size(), 0u);
  clone.placement.NotifyChanged();
  clone.size.SetValue(90);
  EXPECT_EQ(clone.placement.x2.value - clone.placement.x1.value, 400);  // no instance to follow it
}

class ObjectDrawing : public Objects3D {
 protected:
  ObjectDrawing() {
    // A square in the x-z plane under the clock's default mesh key.
    LibraryFile file;
    file.file_name = u"clock.x";
    const std::string text =
        "xof 0303txt 0032\nMesh Square {\n 4;\n -50;0;-50;, -50;0;50;, 50;0;50;, 50;0;-50;;\n"
        " 2;\n 3;0,1,2;, 3;0,2,3;;\n MeshTextureCoords {\n  4;\n  0;1;, 0;0;, 1;0;, 1;1;;\n }\n}\n";
    file.SetData({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    manager_.RawFiles[ResourceKey::FromLibrary(u"shared_assets.dll", 70)].push_back(file);
  }

  int LinesWith(const std::string& text) const {
    return static_cast<int>(std::count_if(device_->Log().begin(), device_->Log().end(),
                                          [&](const std::string& line) { return line.find(text) != std::string::npos; }));
  }

  gfx::Ref<gfx::RecordingDevice> device_{gfx::MakeRef<gfx::RecordingDevice>(1000, 800)};
  DS_DocResManager manager_;
  TestScreen screen_{1000, 800, device_.Get(), &manager_};
};

TEST_F(ObjectDrawing, EachModelIsDrawnOncePerNodeAndPass) {
  DS_ClockConstructor clock;
  clock.count.value = 2;
  std::unique_ptr<DS_ABObj> object = clock.CreateObject();
  DS_3DObjArray& array = Array<DS_3DObjArray>(object);
  ASSERT_GT(array.models[0].mesh.vertex_count, 0u);
  // Face and hands share the disc mesh.
  EXPECT_EQ(array.models[0].mesh.vertices.Get(), array.models[1].mesh.vertices.Get());
  DS_2D_Light layer;
  array.Move(0.03f);
  device_->ClearLog();
  array.Render(layer);
  // Both models are seen from both sides: (2 faces + 4 hands) x 2 passes.
  EXPECT_EQ(LinesWith("DrawIndexedPrimitive("), 12);
}

TEST_F(Objects3D, DriftingMeshesMoveAndComeBackIn) {
  struct Case {
    const char* what;
    std::uint32_t direction;
    float dx, dy;
  } cases[] = {{"to the right", 0, 10, 0}, {"down", 90, 0, 10}, {"to the left", 180, -10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DS_3D_in_2D_array_Constructor pieces;
    pieces.pieceCount = 4;
    pieces.settings[0] = 40;   // size
    pieces.settings[1] = 100;  // pixels per second
    pieces.settings[4] = c.direction;
    std::unique_ptr<DS_ABObj> object = pieces.CreateObject();
    DS_3D_in_2D_array& array = Array<DS_3D_in_2D_array>(object);
    ASSERT_EQ(array.animations.size(), 4u);
    ASSERT_EQ(array.model.nodes.size(), 4u);
    for (DS_SreamAnim* piece : array.animations) piece->position = {500, 400, 0};
    array.Move(0.1f);
    for (DS_SreamAnim* piece : array.animations) {
      EXPECT_NEAR(piece->position.x, 500 + c.dx, 1e-3f);
      EXPECT_NEAR(piece->position.y, 400 + c.dy, 1e-3f);
    }
    // Far out on the side it drifts to, a piece comes back in on the other.
    array.animations[0]->position = {500 + 60 * c.dx, 400 + 60 * c.dy, 0};
    array.Move(0.2f);
    const core::Vec3 p = array.animations[0]->position;
    EXPECT_GE(p.x, -40);
    EXPECT_LT(p.x, 1040);
    EXPECT_GE(p.y, -40);
    EXPECT_LT(p.y, 840);
    if (c.dx > 0) {
      EXPECT_LT(p.x, 500);
    }
    if (c.dx < 0) {
      EXPECT_GT(p.x, 500);
    }
    if (c.dy > 0) {
      EXPECT_LT(p.y, 400);
    }
  }
}

TEST_F(Objects3D, FallingLeavesSwayAcrossTheirFall) {
  DS_3D_in_2D_array_Constructor pieces;
  pieces.pieceCount = 1;
  pieces.settings[1] = 50;
  pieces.settings[3] = 1;   // falling leaves
  pieces.settings[4] = 90;  // down
  std::unique_ptr<DS_ABObj> object = pieces.CreateObject();
  DS_3D_in_2D_array& array = Array<DS_3D_in_2D_array>(object);
  ASSERT_TRUE(dynamic_cast<DS_LeafFallAnim*>(array.animations[0]));
  array.animations[0]->position = {500, 100, 0};
  float leftmost = 1e9f, rightmost = -1e9f;
  for (int frame = 1; frame <= 200; ++frame) {
    array.Move(static_cast<float>(frame) / 30);
    leftmost = std::min(leftmost, array.animations[0]->position.x);
    rightmost = std::max(rightmost, array.animations[0]->position.x);
  }
  EXPECT_GT(rightmost - leftmost, 20);  // it swayed
  EXPECT_GT(array.animations[0]->position.y, 300);  // and fell
}

TEST_F(Objects3D, PieceCountFromTheDocumentIsCapped) {
  DS_3D_in_2D_array_Constructor pieces;
  pieces.pieceCount = 0xFFFFFFFFu;
  std::unique_ptr<DS_ABObj> object = pieces.CreateObject();
  EXPECT_EQ(Array<DS_3D_in_2D_array>(object).pieces.size(), DS_3D_in_2D_array::kMaxPieces);
}

}  // namespace
