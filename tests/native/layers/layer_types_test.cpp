// The shared 2D types: quad placement, quad meshes, screen-quad batches and
// transform nodes, on the recording device.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "gfx/recording/recording_device.h"
#include "layers/frame.h"
#include "layers/quad_mesh.h"
#include "layers/screen_quad_batch.h"

namespace layers {
namespace {

// Checks the building blocks that layers share: quad specs, the scene context, vertex-buffer
// quads, large batches of screen quads and the frame tree. A spec fixes four corners in the order
// left bottom, left top, right bottom, right top, and the fill functions copy them into meshes in
// that order. The meshes take their device from the current scene, so a ScopedSceneContext has to
// be in force before one is filled. Batches split their quads over several index and vertex
// buffers, while frames need no device at all.
struct Rect {
  float left, top, right, bottom;
};

// Compares the four edges, then checks that corners sharing an edge agree exactly; a gap between
// them would skew the quad.
void ExpectRect(const core::QuadSpec& s, const Rect& r) {
  EXPECT_FLOAT_EQ(s.Left(), r.left);
  EXPECT_FLOAT_EQ(s.Top(), r.top);
  EXPECT_FLOAT_EQ(s.Right(), r.right);
  EXPECT_FLOAT_EQ(s.Bottom(), r.bottom);
  // The two vertices that the accessors do not read agree with them.
  EXPECT_EQ(s.vertex[0].x, s.Left());
  EXPECT_EQ(s.vertex[0].y, s.Bottom());
  EXPECT_EQ(s.vertex[1].x, s.Left());
  EXPECT_EQ(s.vertex[2].x, s.Right());
  EXPECT_EQ(s.vertex[3].y, s.Top());
}

// The smaller of the two scale factors wins and the rest is split evenly. For 1000 x 500 in 1920 x
// 1080 the factor is 1.92, the height 960 and each margin (1080 - 960) / 2 = 60. In the 1 x 1 area
// a 16:9 picture is 0.5625 high, which leaves 0.21875 above it.
TEST(FitSpec, KeepsTheAspectFillsOneDirectionAndCentresTheOther) {
  struct Case {
    float iw, ih, aw, ah;
    Rect expected;
  } cases[] = {
      {1000, 500, 1920, 1080, {0, 60, 1920, 1020}},     // wider than the area: bands above and below
      {500, 1000, 1920, 1080, {690, 0, 1230, 1080}},    // taller: 540 wide, centred
      {1024, 768, 1920, 1080, {240, 0, 1680, 1080}},    // 4:3 on 16:9
      {1920, 1080, 1024, 768, {0, 96, 1024, 672}},      // 16:9 on 4:3
      {1920, 1080, 1920, 1080, {0, 0, 1920, 1080}},     // equal aspect: no margins
      {1920, 1080, 1, 1, {0, 0.21875f, 1, 0.78125f}},   // the 1 x 1 area right after loading
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.iw << "x" << c.ih << " in " << c.aw << "x" << c.ah);
    const core::QuadSpec s = FitSpec(c.iw, c.ih, c.aw, c.ah);
    ExpectRect(s, c.expected);
    // Default z and texture coordinates.
    const core::QuadSpec d;
    for (int i = 0; i < 4; ++i) {
      // z has to stay 1 because FillColourQuad writes it into rhw.
      EXPECT_EQ(s.vertex[i].z, 1.0f);
      EXPECT_EQ(s.vertex[i].u, d.vertex[i].u);
      EXPECT_EQ(s.vertex[i].v, d.vertex[i].v);
    }
  }
}

// Both functions read the back-buffer size from the current scene. An area of 960 x 540 on 1920 x
// 1080 doubles the coordinates, so 10, 20, 30, 40 become 20, 40, 60, 80.
TEST(ScreenSpecs, ScaleToTheCurrentUnitsBackBuffer) {
  core::UnitScreen screen{.backBufferWidth = 1920, .backBufferHeight = 1080};
  const core::ScopedSceneContext scene({.screen = &screen});
  ExpectRect(FullScreenSpec(), {0, 0, 1920, 1080});
  ExpectRect(ScaleSpecToBackBuffer(core::QuadSpec::Rectangle(10, 20, 30, 40), 960, 540), {20, 40, 60, 80});
  {
    // Another unit's screen answers with its own back buffer.
    core::UnitScreen other{.backBufferWidth = 800, .backBufferHeight = 600};
    const core::ScopedSceneContext other_scene({.screen = &other});
    ExpectRect(FullScreenSpec(), {0, 0, 800, 600});
  }
  ExpectRect(FullScreenSpec(), {0, 0, 1920, 1080});
}

TEST(SceneContext, AGuardSwitchesTheWholeContextAndPutsThePreviousOneBack) {
  gfx::Ref<gfx::RecordingDevice> first = gfx::MakeRef<gfx::RecordingDevice>(640, 480);
  gfx::Ref<gfx::RecordingDevice> second = gfx::MakeRef<gfx::RecordingDevice>(800, 600);
  DS_DocResManager manager;
  core::UnitScreen a{.backBufferWidth = 640, .backBufferHeight = 480};
  core::UnitScreen b{.backBufferWidth = 800, .backBufferHeight = 600};
  // With no guard in force the scene still answers with a screen. Its address is kept to show at
  // the end that the same one is back.
  core::UnitScreen& fallback = core::CurrentScene().Screen();
  {
    const core::ScopedSceneContext outer({.device = first.Get(), .resources = &manager, .screen = &a});
    {
      const core::ScopedSceneContext inner({.device = second.Get(), .screen = &b});
      EXPECT_EQ(core::CurrentScene().device, second.Get());
      // The inner guard names no resources, so there are none: a context replaces the previous one
      // as a whole and inherits nothing from it.
      EXPECT_EQ(core::CurrentScene().resources, nullptr);
      EXPECT_EQ(&core::CurrentScene().Screen(), &b);
      // Written through the current scene, this lands in b itself, because the context holds a
      // pointer to the screen. That is why the values outlive the guard.
      core::CurrentScene().Screen().mapping.imageWidth = 1000;
      core::CurrentScene().Screen().camera.imageWorld = core::Scaling(2, 2, 1);
    }
    EXPECT_EQ(core::CurrentScene().device, first.Get());
    EXPECT_EQ(core::CurrentScene().resources, &manager);
    EXPECT_EQ(&core::CurrentScene().Screen(), &a);
    // Each unit keeps its own mapping and camera.
    EXPECT_EQ(a.mapping.imageWidth, 0);
    EXPECT_EQ(a.camera.imageWorld(0, 0), 1.0f);  // identity before a layout
  }
  EXPECT_EQ(b.mapping.imageWidth, 1000);
  EXPECT_EQ(b.camera.imageWorld(0, 0), 2.0f);
  EXPECT_EQ(core::CurrentScene().device, nullptr);
  EXPECT_EQ(&core::CurrentScene().Screen(), &fallback);
}

class QuadMeshTest : public ::testing::Test {
 protected:
  gfx::Ref<gfx::RecordingDevice> device_ = gfx::MakeRef<gfx::RecordingDevice>(1920, 1080);
  core::UnitScreen screen_{.backBufferWidth = 1920, .backBufferHeight = 1080};
  // Declared last: it points at the two members above, so it must be built after them and
  // destroyed before them.
  core::ScopedSceneContext scene_{{.device = device_.Get(), .screen = &screen_}};
};

// Returns an empty list when the mesh has no buffer to lock, which cannot equal the four colours a
// test expects.
std::vector<std::uint32_t> Colours(DS_SimpleMesh<DX_V::RhwC>& mesh) {
  std::vector<std::uint32_t> out;
  if (DX_V::RhwC* v = mesh.Lock()) {
    for (int i = 0; i < 4; ++i) out.push_back(v[i].color);
    mesh.Unlock();
  }
  return out;
}

TEST_F(QuadMeshTest, ColourQuadTakesPositionsAndRhwFromTheSpec) {
  DS_SimpleMesh<DX_V::RhwC> bar;
  FillColourQuad(bar, 0xFF000000u, FullScreenSpec());
  // 80 bytes are four vertices of 20: four floats for x, y, z and rhw, and a 32-bit colour.
  EXPECT_EQ(device_->Log().front(), "CreateVertexBuffer(80, WriteOnly, XYZRHW|DIFFUSE, Managed) -> vb1");
  EXPECT_EQ(bar.primitiveType, gfx::PrimitiveType::TriangleStrip);
  EXPECT_EQ(bar.primitiveCount, 2u);
  DX_V::RhwC* v = bar.Lock();
  ASSERT_NE(v, nullptr);
  const float expected[4][2] = {{0, 1080}, {0, 0}, {1920, 1080}, {1920, 0}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(v[i].x, expected[i][0]);
    EXPECT_EQ(v[i].y, expected[i][1]);
    EXPECT_EQ(v[i].z, 0.0f);
    EXPECT_EQ(v[i].rhw, 1.0f);  // the quad's z
    EXPECT_EQ(v[i].color, 0xFF000000u);
  }
  bar.Unlock();
}

// Alphas are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 0x7F, 0.999 gives
// 254.7 and so 0xFE. The lower 24 bits keep the quad's colour.
TEST_F(QuadMeshTest, QuadAlphasTruncateAndSwapTheMiddleCorners) {
  DS_SimpleMesh<DX_V::RhwC> quad;
  FillColourQuad(quad, 0x00123456u, FullScreenSpec());
  SetQuadAlphas(quad, 0.5f, 0.5f, 0.5f, 0.5f);
  EXPECT_EQ(Colours(quad), (std::vector<std::uint32_t>(4, 0x7F123456u)));
  // a1 goes to vertex 2 and a2 to vertex 1.
  SetQuadAlphas(quad, 0.0f, 0.25f, 1.0f, 0.999f);
  EXPECT_EQ(Colours(quad), (std::vector<std::uint32_t>{0x00123456u, 0xFF123456u, 0x3F123456u, 0xFE123456u}));
}

TEST_F(QuadMeshTest, OutlineAndOverlayQuadsRecolourWithoutMoving) {
  DS_SimpleMesh<DX_V::PC> outline;
  FillOutlineQuad(outline, 0x88000000u, core::QuadSpec::Rectangle(1, 2, 3, 4));
  // Replaces the whole colour, alpha included: the 0x88 from the fill is gone, and the next call
  // sets alpha anew for each corner.
  SetQuadColour(outline, 0x00FF8040u);
  SetOutlineAlphas(outline, 1, 0, 0, 1);
  DX_V::PC* p = outline.Lock();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0].color, 0xFFFF8040u);
  EXPECT_EQ(p[1].color, 0x00FF8040u);
  EXPECT_EQ(p[3].color, 0xFFFF8040u);
  EXPECT_EQ(p[1].x, 1.0f);
  EXPECT_EQ(p[1].y, 2.0f);
  EXPECT_EQ(p[1].z, 1.0f);
  outline.Unlock();

  DS_TexturedMesh<DX_V::RhwCT> overlay;
  gfx::Ref<gfx::Texture> texture;
  ASSERT_EQ(device_->CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture), core::kOk);
  FillTexturedQuad(overlay, texture.Get(), core::QuadSpec::Rectangle(10, 20, 30, 40));
  // The alpha is the product of the two arguments, 32 * 0.5 = 16 = 0x10, over a white colour that
  // leaves the texture's own colours unchanged.
  SetTexturedQuadAlpha(overlay, 32, 0.5f);
  EXPECT_EQ(overlay.texture, texture);
  DX_V::RhwCT* t = overlay.Lock();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t[0].color, 0x10FFFFFFu);
  EXPECT_EQ(t[2].x, 30.0f);
  EXPECT_EQ(t[2].y, 40.0f);
  EXPECT_EQ(t[2].u, 1.0f);
  EXPECT_EQ(t[2].v, 1.0f);
  EXPECT_EQ(t[1].v, 0.0f);
  overlay.Unlock();
}

TEST_F(QuadMeshTest, NoDeviceMeansNoBufferAndNothingWritten) {
  // Hides the fixture's device from the fill functions. Filling, setting alphas and drawing must
  // then all pass without effect, even though Draw is handed a device directly.
  const core::ScopedSceneContext none({.screen = &screen_});
  DS_SimpleMesh<DX_V::RhwC> quad;
  FillColourQuad(quad, 0xFF000000u, FullScreenSpec());
  SetQuadAlphas(quad, 1, 1, 1, 1);
  EXPECT_FALSE(quad.vertexBuffer);
  quad.Draw(*device_);
  EXPECT_TRUE(device_->Log().empty());
}

// Indices are 16 bits wide and a quad takes four vertices, so a full chunk has 65532 vertices and
// its highest index is 65531. Of 20000 quads, 16383 go into the first chunk and 3617 into the
// second.
TEST_F(QuadMeshTest, BatchSplitsIntoChunksOf16383Quads) {
  ScreenQuadBatch batch;
  ResizeBatch(batch, 20000);
  ASSERT_EQ(batch.chunks.size(), 2u);
  EXPECT_EQ(batch.quadCount, 20000);
  EXPECT_EQ(batch.chunks[0].quadCount, 16383u);
  EXPECT_EQ(batch.chunks[1].quadCount, 3617u);
  EXPECT_EQ(batch.chunks[0].mesh.vertexCount, 16383u * 4);
  EXPECT_EQ(batch.chunks[1].triangleCount, 3617u * 2);
  // Length is in bytes: six indices per quad, two bytes each.
  EXPECT_EQ(batch.chunks[1].indices->Length(), 3617u * 6 * 2);

  // Indices 0, 1, 2, 2, 1, 3 per quad, the last quad's within 16 bits.
  void* data = nullptr;
  ASSERT_EQ(batch.chunks[0].indices->Lock(0, 0, &data, 0), core::kOk);
  const auto* index = static_cast<const std::uint16_t*>(data);
  EXPECT_EQ(std::vector<std::uint16_t>(index, index + 12), (std::vector<std::uint16_t>{0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7}));
  // The last quad is number 16382 in its chunk; its indices start at 16382 * 6 and its vertices at
  // 16382 * 4 = 65528.
  const std::size_t last = (16383 - 1) * 6;
  EXPECT_EQ(std::vector<std::uint16_t>(index + last, index + last + 6),
            (std::vector<std::uint16_t>{65528, 65529, 65530, 65530, 65529, 65531}));
  batch.chunks[0].indices->Unlock();

  // Quad 16383 is the first quad of the second chunk.
  ASSERT_TRUE(LockBatch(batch));
  // The arguments are the centre and two half axes: 100 ± 10 gives 90 and 110, and 50 ± 5 gives 45
  // and 55. The quad number counts over the whole batch; the chunk is found from it.
  SetBatchQuad(batch, 16383, {100, 50, 0}, {10, 0, 0}, {0, 5, 0});
  SetBatchQuadColour(batch, 16383, 0x80FF0000u);
  // The order is left, right, top, bottom, not two corner points.
  SetBatchQuadTexCoords(batch, 16383, 0.25f, 0.75f, 0.5f, 0.625f);
  SetBatchQuad(batch, 20000, {1, 1, 0}, {1, 0, 0}, {0, 1, 0});  // past the end: ignored
  SetBatchQuadTexCoords(batch, 20000, 9, 9, 9, 9);
  const DX_V::RhwCT* v = batch.chunks[1].mesh.locked;
  const float corners[4][2] = {{90, 55}, {90, 45}, {110, 55}, {110, 45}};
  // Left-bottom, left-top, right-bottom, right-top, as the positions.
  const float uvs[4][2] = {{0.25f, 0.625f}, {0.25f, 0.5f}, {0.75f, 0.625f}, {0.75f, 0.5f}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(v[k].x, corners[k][0]);
    EXPECT_EQ(v[k].y, corners[k][1]);
    EXPECT_EQ(v[k].rhw, 1.0f);
    EXPECT_EQ(v[k].color, 0x80FF0000u);
    EXPECT_EQ(v[k].u, uvs[k][0]);
    EXPECT_EQ(v[k].v, uvs[k][1]);
  }
  // Untouched quads stay reset: position 0, rhw 1, colour 0, default corners.
  const DX_V::RhwCT& rest = batch.chunks[0].mesh.locked[4 * 5 + 2];
  EXPECT_EQ(rest.x, 0.0f);
  EXPECT_EQ(rest.rhw, 1.0f);
  EXPECT_EQ(rest.color, 0u);
  EXPECT_EQ(rest.u, 1.0f);
  EXPECT_EQ(rest.v, 1.0f);
  UnlockBatch(batch);
}

// A resize to one quad more than a chunk holds must give the added chunk the texture that was set
// earlier. That second chunk then draws a single quad, 4 vertices and 2 triangles.
TEST_F(QuadMeshTest, BatchKeepsItsTextureAcrossResizesAndDrawsEveryChunk) {
  gfx::Ref<gfx::Texture> texture;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &texture), core::kOk);
  ScreenQuadBatch batch;
  ResizeBatch(batch, 3);
  SetBatchTexture(batch, texture.Get());
  ResizeBatch(batch, 16384);
  ASSERT_EQ(batch.chunks.size(), 2u);
  EXPECT_EQ(batch.chunks[1].texture, texture);
  device_->ClearLog();
  DrawBatch(batch);
  const std::vector<std::string> expected_tail = {
      "SetTexture(0, tex1)", "SetIndices(ib3)", "SetVertexShader(null)", "SetFVF(XYZRHW|DIFFUSE|TEX1)",
      "SetStreamSource(0, vb3, 0, 28)", "DrawIndexedPrimitive(TriangleList, 0, 0, 4, 0, 2)"};
  // Six calls for each of the two chunks. The names vb3 and ib3 follow from the order of creation:
  // the batch of 3 quads took the first pair, and the larger one made two new pairs.
  ASSERT_EQ(device_->Log().size(), 12u);
  EXPECT_EQ(std::vector<std::string>(device_->Log().begin() + 6, device_->Log().end()), expected_tail);
  EXPECT_EQ(device_->Log()[5], "DrawIndexedPrimitive(TriangleList, 0, 0, 65532, 0, 32766)");

  // No quads: one chunk without buffers, nothing drawn.
  ResizeBatch(batch, 0);
  // The chunk list is never empty after a resize, but a chunk without quads must not reach the
  // device.
  EXPECT_EQ(batch.chunks.size(), 1u);
  device_->ClearLog();
  DrawBatch(batch);
  EXPECT_TRUE(device_->Log().empty());
}

// Writes a fixed matrix, recording that it ran.
class FixedController : public DS_FrameController {
 public:
  explicit FixedController(core::Matrix m) : m_(m) {}
  // Writes world and leaves local alone. UpdateFrame applies the parent's matrix afterwards, so a
  // controller works in the parent's space.
  void ComputeWorld(DS_Frame& node) override { node.world = m_; }

 private:
  core::Matrix m_;
};

TEST(Frame, UpdatePassesWorldsDownTheTree) {
  DS_Frame root, child, grandchild;
  root.local = core::Translation(1, 2, 3);
  child.local = core::Scaling(2, 2, 2);
  grandchild.controller = std::make_unique<FixedController>(core::Translation(10, 0, 0));
  root.children = {&child};
  child.children = {&grandchild};

  // Without a controller and without a parent, local is copied to world.
  UpdateFrame(root);
  // Row 3 holds the translation, since points are multiplied as row vectors; column 1 is y.
  EXPECT_EQ(root.world(3, 1), 2.0f);
  // A child's world is its own times its parent's: scale, then move.
  const core::Vec3 p = core::TransformCoord({1, 1, 1}, child.world);
  // (1, 1, 1) is doubled by the child and then moved by the root's (1, 2, 3), giving (3, 4, 5). In
  // the reverse order x would be 4.
  EXPECT_EQ(p.x, 3.0f);
  EXPECT_EQ(p.y, 4.0f);
  EXPECT_EQ(p.z, 5.0f);
  // The controller's result replaces local, then the parents' apply.
  const core::Vec3 q = core::TransformCoord({0, 0, 0}, grandchild.world);
  // The controller moves the origin to x = 10, the child doubles it to 20 and the root adds 1.
  EXPECT_EQ(q.x, 21.0f);
  EXPECT_EQ(q.y, 2.0f);

  const core::Matrix parent = core::Translation(0, 0, 100);
  // Updating a subtree directly uses the matrix passed in as its parent; the worlds of child and
  // root play no part.
  UpdateFrame(grandchild, &parent);
  EXPECT_EQ(core::TransformCoord({0, 0, 0}, grandchild.world).z, 100.0f);
}

}  // namespace
}  // namespace layers
