// The OpenGL device's own checks beyond the drawing cases both devices run
// (tests/common/device_conformance.cpp): what it refuses where Direct3D 9
// leaves the result undefined.
#include <cstring>

#include "gl_fixture.h"

namespace gfx::gl::test {
namespace {

using GlDeviceTest = GlFlatTest;

TEST_F(GlDeviceTest, ShortStreamsAndDeclarationsWithoutPositionAreRefused) {
  const VertexElement elements[] = {{0, 0, DeclType::Float4, 0, DeclUsage::PositionT, 0},
                                    {0, 16, DeclType::Color, 0, DeclUsage::Color, 0},
                                    {0, 20, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), core::kOk);
  const TexVertexRhw v[4] = {{0, 64, 0, 1, 0xFFFFFF00, 0, 1}, {0, 0, 0, 1, 0xFFFFFF00, 0, 0},
                             {64, 64, 0, 1, 0xFFFFFF00, 1, 1}, {64, 0, 0, 1, 0xFFFFFF00, 1, 0}};
  auto vb = Buffer(v, 4);
  ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), core::kOk);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  // Vertices beyond the end of the buffer, or a stream offset that pushes
  // the last one out, are not drawn.
  EXPECT_TRUE(core::Failed(device->DrawPrimitive(PrimitiveType::TriangleStrip, 1, 2)));
  device->SetStreamSource(0, vb.Get(), 8, sizeof(TexVertexRhw));
  EXPECT_TRUE(core::Failed(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2)));
  // A declaration without a position describes no vertex.
  const VertexElement no_position[] = {{0, 0, DeclType::Color, 0, DeclUsage::Color, 0}};
  Ref<VertexDeclaration> refused;
  EXPECT_TRUE(core::Failed(device->CreateVertexDeclaration(no_position, &refused)));
}

// The dot product stage leaves the alpha to the stage's alpha operation
// (Wine's Direct3D 9 replicates the dot product into the alpha as well).
TEST_F(GlDeviceTest, DotProductStageLeavesTheAlphaToTheAlphaOperation) {
  auto tex = Argb(4, 4, [](auto, auto) { return 0x804080C0u; });
  Ref<Texture> target;
  Ref<Surface> level;
  MakeTarget(&target, &level);
  ASSERT_EQ(device->SetRenderTarget(0, level.Get()), core::kOk);
  State(RenderState::TextureFactor, 0x40204060u);
  device->Clear(ClearFlags::Target, 0, 1.0f, 0);
  device->SetTexture(0, tex.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::DotProduct3);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorArg2, TextureArg::TFactor);
  Stage(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::AlphaArg1, TextureArg::Texture);
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFF8000);
  ExpectPixel(level.Get(), 32, 32, {63, 63, 63, 128}, 2, "dot product");
}

// A copy that shrinks a picture a lot weighs every texel, not just those
// near the target texels' centres (Wine's image library takes the nearest
// texel here, so this is the OpenGL device's own case).
TEST_F(GlDeviceTest, FilteredCopiesAverageWhenTheyShrinkALot) {
  // Upright stripes, one texel in four white: a quarter of the light.
  const auto stripes = Argb(64, 64, [](std::uint32_t x, std::uint32_t) { return x % 16 < 4 ? 0xFFFFFFFFu : 0xFF000000u; });
  for (const std::uint32_t side : {2u, 4u}) {
    Ref<Texture> small;
    ASSERT_EQ(device->CreateTexture(side, side, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &small), core::kOk);
    Ref<Surface> from, to;
    stripes->GetSurfaceLevel(0, &from);
    small->GetSurfaceLevel(0, &to);
    ASSERT_EQ(device->LoadSurfaceFromSurface(to.Get(), from.Get(), ImageFilter::Box), core::kOk);
    LockedRect r;
    ASSERT_EQ(small->LockRect(0, &r, LockFlags::ReadOnly), core::kOk);
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) +
                                                             std::size_t(side / 2) * r.pitch);
    for (std::uint32_t x = 0; x < side; ++x) EXPECT_NEAR(int(row[x] & 0xFF), 64, 8) << side << " wide, texel " << x;
    small->UnlockRect(0);
  }
}

// A level that was never given texels locks as zeros (Direct3D 9 leaves
// them undefined), also after another level of it was filled; locked once
// more after its texels were written, it holds them.
TEST_F(GlDeviceTest, ALevelNeverFilledLocksAsZeros) {
  Ref<Texture> texture;
  ASSERT_EQ(device->CreateTexture(8, 8, 2, 0, Format::A8R8G8B8, Pool::Managed, &texture), core::kOk);
  const auto sum = [&](std::uint32_t level) {
    LockedRect r;
    EXPECT_EQ(texture->LockRect(level, &r, LockFlags::ReadOnly), core::kOk);
    std::uint64_t total = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(r.bits);
    for (std::size_t i = 0; i < std::size_t(r.pitch) * (level == 0 ? 8 : 4); ++i) total += bytes[i];
    texture->UnlockRect(level);
    return total;
  };
  EXPECT_EQ(sum(0), 0u);
  LockedRect r;
  ASSERT_EQ(texture->LockRect(0, &r, 0), core::kOk);
  std::memset(r.bits, 0x01, std::size_t(r.pitch) * 8);
  texture->UnlockRect(0);
  EXPECT_EQ(sum(0), 8u * 8u * 4u);
  EXPECT_EQ(sum(1), 0u);
}

}  // namespace
}  // namespace gfx::gl::test
