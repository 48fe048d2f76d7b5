// The OpenGL device draws as the Direct3D path does: each case draws on a
// small headless back buffer (Mesa through EGL) and probes the pixels.
#include <cmath>

#include "../../common/make_png.h"
#include "gl_fixture.h"

namespace gfx::gl::test {
namespace {

using gfx::test::MakePng;

std::uint32_t Bits(float f) {
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}


// The camera of the 2D layer: pixels of a kSize x kSize area, y down.
void SetPixelCamera(Device& device) {
  device.SetTransform(TransformState::World, core::Identity());
  device.SetTransform(TransformState::View, core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  device.SetTransform(TransformState::Projection, core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000));
}

// Left-handed perspective, 90 degrees, square, depth 1..100 to 0..1.
core::Matrix PerspectiveLH() {
  core::Matrix m;
  const float zn = 1, zf = 100;
  m(0, 0) = 1;
  m(1, 1) = 1;
  m(2, 2) = zf / (zf - zn);
  m(2, 3) = 1;
  m(3, 2) = -zn * zf / (zf - zn);
  return m;
}

using GlDeviceTest = GlTest;

TEST_F(GlDeviceTest, ClearFillsTheTargetInDirect3DColourOrder) {
  ASSERT_EQ(device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF336699, 1.0f, 0), core::kOk);
  EXPECT_EQ(Pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0xFF336699u);

  // A target with alpha keeps the cleared alpha; the back buffer has none.
  Ref<Texture> target;
  Ref<Surface> level;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target), core::kOk);
  target->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device->SetRenderTarget(0, level.Get()), core::kOk);
  ASSERT_EQ(device->Clear(ClearFlags::Target, 0x80336699, 1.0f, 0), core::kOk);
  EXPECT_EQ(Pixel(level.Get(), 3, 3), 0x80336699u);
  EXPECT_EQ(Pixel(0, 0), 0xFF336699u) << "the back buffer is untouched";
}

TEST_F(GlDeviceTest, PixelCentresLieOnWholePixelCoordinates) {
  // A rectangle covers the pixels whose centres (x, y) lie inside it, left
  // and top edges included.
  struct Case {
    const char* what;
    bool transformed;
    float left, right;
    int first, last;  // covered columns
  } cases[] = {
      {"pretransformed, on whole pixels", false, 0, 32, 0, 31},
      {"pretransformed, half-pixel edges", false, -0.5f, 31.5f, 0, 31},
      {"pretransformed, a quarter in", false, 0.25f, 32.25f, 1, 32},
      {"layer camera, on whole pixels", true, 0, 32, 0, 31},
      {"layer camera, a quarter in", true, 0.25f, 32.25f, 1, 32},
  };
  State(RenderState::Lighting, kFalse);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  SetPixelCamera(*device);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    if (c.transformed) {
      struct V {
        float x, y, z;
        std::uint32_t diffuse;
      } v[4] = {{c.left, c.right, 0, 0xFFFF0000},
                {c.left, c.left, 0, 0xFFFF0000},
                {c.right, c.right, 0, 0xFFFF0000},
                {c.right, c.left, 0, 0xFFFF0000}};
      auto vb = Buffer(v, 4);
      device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
      device->SetStreamSource(0, vb.Get(), 0, sizeof(V));
      State(RenderState::CullMode, Cull::None);
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    } else {
      DrawRect(c.left, c.left, c.right, c.right, 0xFFFF0000);
    }
    for (int i : {c.first, c.last}) EXPECT_EQ(Pixel(i, i), 0xFFFF0000u) << c.what << ": pixel " << i;
    for (int i : {c.first - 1, c.last + 1}) {
      if (i < 0) continue;
      EXPECT_EQ(Pixel(i, i), 0xFF000000u) << c.what << ": pixel " << i;
    }
  }
}

TEST_F(GlDeviceTest, TexelCentresMapOneTexelToOnePixel) {
  // A one-texel checkerboard drawn over half-pixel edges keeps every texel.
  auto checker = MakeTexture<std::uint32_t>(kSize, kSize, Format::A8R8G8B8, [](std::uint32_t x, std::uint32_t y) {
    return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (x << 16) | (y << 8);
  });
  device->SetTexture(0, checker.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  device->SetSamplerState(0, SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Linear));
  device->SetSamplerState(0, SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Linear));
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  for (int p : {0, 1, 17, 40, 63}) {
    const std::uint32_t want = ((p + 3) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (p << 16) | (3 << 8);
    EXPECT_EQ(Pixel(p, 3), want) << "column " << p;
  }
}

TEST_F(GlDeviceTest, TextureStagesCombineAsTheFixedFunctionStages) {
  // Texture 0x80'40'80'C0, diffuse 0xFF'FF'80'00, texture factor 0x40'20'40'60.
  auto tex = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8, [](auto, auto) { return 0x804080C0u; });
  using A = std::uint32_t;
  constexpr A T = TextureArg::Texture, D = TextureArg::Diffuse, F = TextureArg::TFactor, C = TextureArg::Current,
              Tmp = TextureArg::Temp;
  struct StageSetup {
    TextureOp op = TextureOp::Disable;
    A arg1 = C, arg2 = C, arg0 = C;
    TextureOp alpha_op = TextureOp::Disable;
    A alpha1 = C, alpha2 = C;
    bool to_temp = false;
  };
  constexpr StageSetup kOff{};
  struct Case {
    const char* what;
    bool texture_bound;
    StageSetup s0;
    StageSetup s1;  // Disable ends the stages
    Rgba want;
  } cases[] = {
      {"select texture", true, {TextureOp::SelectArg1, T, C, C, TextureOp::SelectArg1, T, C, false}, kOff, {64, 128, 192, 128}},
      {"select diffuse", true, {TextureOp::SelectArg2, T, D, C, TextureOp::SelectArg2, T, D, false}, kOff, {255, 128, 0, 255}},
      {"modulate", true, {TextureOp::Modulate, T, D, C, TextureOp::Modulate, T, F, false}, kOff, {64, 64, 0, 32}},
      {"modulate 2x", true, {TextureOp::Modulate2x, T, D, C, TextureOp::SelectArg1, F, C, false}, kOff, {128, 128, 0, 64}},
      {"add, clamped", true, {TextureOp::Add, T, F, C, TextureOp::Add, T, F, false}, kOff, {96, 192, 255, 192}},
      {"add signed", true, {TextureOp::AddSigned, T, F, C, TextureOp::SelectArg1, T, C, false}, kOff, {0, 64, 160, 128}},
      {"subtract", true, {TextureOp::Subtract, T, F, C, TextureOp::Subtract, T, F, false}, kOff, {32, 64, 96, 64}},
      {"blend by texture alpha", true, {TextureOp::BlendTextureAlpha, T, D, C, TextureOp::SelectArg1, T, C, false}, kOff, {159, 128, 96, 128}},
      {"complement", true, {TextureOp::SelectArg1, T | TextureArg::Complement, C, C, TextureOp::SelectArg1, T | TextureArg::Complement, C, false}, kOff, {191, 127, 63, 127}},
      {"alpha replicate", true, {TextureOp::SelectArg1, T | TextureArg::AlphaReplicate, C, C, TextureOp::SelectArg1, T, C, false}, kOff, {128, 128, 128, 128}},
      {"lerp by the factor", true, {TextureOp::Lerp, T, D, F, TextureOp::SelectArg1, T, C, false}, kOff, {231, 128, 72, 128}},
      {"multiply-add", true, {TextureOp::MultiplyAdd, T, D, F, TextureOp::SelectArg1, T, C, false}, kOff, {96, 128, 96, 128}},
      {"dot product", true, {TextureOp::DotProduct3, T, F, C, TextureOp::SelectArg1, T, C, false}, kOff, {63, 63, 63, 128}},
      {"texture missing: the stage passes the diffuse colour on", false, {TextureOp::SelectArg1, T, C, C, TextureOp::SelectArg1, T, C, false}, kOff, {255, 128, 0, 255}},
      {"second stage modulates the first", true, {TextureOp::SelectArg1, T, C, C, TextureOp::SelectArg1, T, C, false},
       {TextureOp::Modulate, C, F, C, TextureOp::Modulate, C, F, false}, {8, 32, 72, 32}},
      {"first stage into the temporary register", true, {TextureOp::SelectArg1, F, C, C, TextureOp::SelectArg1, F, C, true},
       {TextureOp::Add, Tmp, C, C, TextureOp::SelectArg1, Tmp, C, false}, {255, 192, 96, 64}},
  };
  // Into a target with alpha, so that the alpha operations show.
  Ref<Texture> target;
  Ref<Surface> level;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target), core::kOk);
  target->GetSurfaceLevel(0, &level);
  ASSERT_EQ(device->SetRenderTarget(0, level.Get()), core::kOk);
  State(RenderState::TextureFactor, 0x40204060u);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0, 1.0f, 0);
    device->SetTexture(0, c.texture_bound ? tex.Get() : nullptr);
    const StageSetup* stages[2] = {&c.s0, &c.s1};
    for (std::uint32_t i = 0; i < 2; ++i) {
      const StageSetup& s = *stages[i];
      Stage(i, TextureStageState::ColorOp, s.op);
      Stage(i, TextureStageState::ColorArg1, s.arg1);
      Stage(i, TextureStageState::ColorArg2, s.arg2);
      Stage(i, TextureStageState::ColorArg0, s.arg0);
      Stage(i, TextureStageState::AlphaOp, s.op == TextureOp::Disable ? TextureOp::Disable : s.alpha_op);
      Stage(i, TextureStageState::AlphaArg1, s.alpha1);
      Stage(i, TextureStageState::AlphaArg2, s.alpha2);
      Stage(i, TextureStageState::ResultArg, s.to_temp ? Tmp : C);
      Stage(i, TextureStageState::TexCoordIndex, 0);
    }
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFF8000);
    const std::uint32_t p = Pixel(level.Get(), 32, 32);
    EXPECT_NEAR(int((p >> 16) & 0xFF), c.want.r, 2) << c.what << ": red";
    EXPECT_NEAR(int((p >> 8) & 0xFF), c.want.g, 2) << c.what << ": green";
    EXPECT_NEAR(int(p & 0xFF), c.want.b, 2) << c.what << ": blue";
    EXPECT_NEAR(int(p >> 24), c.want.a, 2) << c.what << ": alpha";
  }
}

TEST_F(GlDeviceTest, BlendingOverTheBackBuffer) {
  struct Case {
    const char* what;
    bool enabled;
    Blend src, dest;
    std::uint32_t op;  // 1 add, 2 subtract, 3 reverse subtract, 5 max
    Rgba want;
  } cases[] = {
      {"blending off", false, Blend::SrcAlpha, Blend::InvSrcAlpha, 1, {255, 0, 0, -1}},
      {"source alpha over", true, Blend::SrcAlpha, Blend::InvSrcAlpha, 1, {128, 0, 127, -1}},
      {"additive", true, Blend::SrcAlpha, Blend::One, 1, {128, 0, 255, -1}},
      {"keep the target", true, Blend::Zero, Blend::One, 1, {0, 0, 255, -1}},
      {"subtract", true, Blend::One, Blend::One, 2, {255, 0, 0, -1}},
      {"reverse subtract", true, Blend::One, Blend::One, 3, {0, 0, 255, -1}},
      {"max", true, Blend::One, Blend::One, 5, {255, 0, 255, -1}},
      {"inverse target colour", true, Blend::InvDestColor, Blend::Zero, 1, {255, 0, 0, -1}},
      // The back buffer has no alpha channel: its alpha reads as one.
      {"target alpha of a buffer without alpha", true, Blend::DestAlpha, Blend::Zero, 1, {255, 0, 0, -1}},
      {"inverse target alpha", true, Blend::InvDestAlpha, Blend::One, 1, {0, 0, 255, -1}},
  };
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    State(RenderState::AlphaBlendEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::SrcBlend, c.src);
    State(RenderState::DestBlend, c.dest);
    State(RenderState::BlendOp, c.op);
    DrawRect(0, 0, kSize, kSize, 0x80FF0000);
    ExpectPixel(32, 32, c.want, 2, c.what);
  }
}

TEST_F(GlDeviceTest, AlphaTestComparesTheEightBitAlphaWithTheReference) {
  struct Case {
    bool enabled;
    Compare func;
    std::uint32_t ref;
    bool drawn;
  } cases[] = {
      {true, Compare::Greater, 0x7F, true},  {true, Compare::Greater, 0x80, false},
      {true, Compare::GreaterEqual, 0x80, true}, {true, Compare::Less, 0x80, false},
      {true, Compare::Equal, 0x80, true},    {true, Compare::NotEqual, 0x80, false},
      {true, Compare::Never, 0x00, false},   {true, Compare::Always, 0xFF, true},
      {false, Compare::Never, 0x00, true},
  };
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    State(RenderState::AlphaTestEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::AlphaFunc, c.func);
    State(RenderState::AlphaRef, c.ref);
    DrawRect(0, 0, kSize, kSize, 0x8000FF00);
    EXPECT_EQ(Pixel(32, 32), c.drawn ? 0xFF00FF00u : 0xFF000000u)
        << "func " << static_cast<int>(c.func) << " ref " << c.ref << (c.enabled ? "" : " (test off)");
  }
}

TEST_F(GlDeviceTest, CullingFollowsTheWindingOnTheScreen) {
  // Clockwise on the screen (y down) is Direct3D's front face.
  const ColorVertexRhw clockwise[3] = {{8, 8, 0, 1, 0xFFFFFFFF}, {56, 8, 0, 1, 0xFFFFFFFF}, {8, 56, 0, 1, 0xFFFFFFFF}};
  const ColorVertexRhw counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    const char* what;
    const ColorVertexRhw* triangle;
    Cull cull;
    bool drawn;
  } cases[] = {
      {"clockwise, no culling", clockwise, Cull::None, true},
      {"clockwise, counter-clockwise culled", clockwise, Cull::CounterClockwise, true},
      {"clockwise, clockwise culled", clockwise, Cull::Clockwise, false},
      {"counter-clockwise, no culling", counter, Cull::None, true},
      {"counter-clockwise, counter-clockwise culled", counter, Cull::CounterClockwise, false},
      {"counter-clockwise, clockwise culled", counter, Cull::Clockwise, true},
  };
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    State(RenderState::CullMode, c.cull);
    auto vb = Buffer(c.triangle, 3);
    device->SetFVF(kColorFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), core::kOk);
    EXPECT_EQ(Pixel(16, 16), c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << c.what;
  }
}

TEST_F(GlDeviceTest, LeftHandedPerspectiveRowVectorsAndDepth) {
  struct V {
    float x, y, z;
    std::uint32_t diffuse;
  };
  // A square of side 2h around (cx, cy) at depth z, in strip order.
  auto square = [](float cx, float cy, float h, float z, std::uint32_t c) {
    return std::vector<V>{{cx - h, cy - h, z, c}, {cx - h, cy + h, z, c}, {cx + h, cy - h, z, c}, {cx + h, cy + h, z, c}};
  };
  State(RenderState::Lighting, kFalse);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  device->SetTransform(TransformState::Projection, PerspectiveLH());
  device->SetTransform(TransformState::View, core::Identity());
  device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
  auto draw = [&](const std::vector<V>& v, const core::Matrix& world) {
    device->SetTransform(TransformState::World, world);
    auto vb = Buffer(v.data(), v.size());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(V));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  };
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  // +x is right and +y is up; the world matrices apply as row vectors in
  // order: first 5 to the right, then 10 away.
  draw(square(0, 0, 3, 0, 0xFFFF0000), core::Translation(5, 0, 0) * core::Translation(0, 0, 10));
  ExpectPixel(48, 32, {255, 0, 0, -1}, 0, "right of the centre");
  ExpectPixel(16, 32, {0, 0, 0, -1}, 0, "left of the centre");
  ExpectPixel(32, 16, {0, 0, 0, -1}, 0, "above the centre");

  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  draw(square(0, 5, 3, 10, 0xFF00FF00), core::Identity());
  ExpectPixel(32, 16, {0, 255, 0, -1}, 0, "above the centre");
  ExpectPixel(32, 48, {0, 0, 0, -1}, 0, "below the centre");

  // Depth: the near square stays in front of a far one drawn after it;
  // without the depth test the later one wins. The far one is twice as
  // large at twice the distance: the same size on the screen.
  struct DepthCase {
    bool z_enable;
    std::uint32_t want;
  } depth_cases[] = {{true, 0xFF0000FF}, {false, 0xFFFFFF00}};
  for (const auto& c : depth_cases) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    State(RenderState::ZEnable, c.z_enable ? kTrue : kFalse);
    draw(square(0, 0, 4, 10, 0xFF0000FF), core::Identity());
    draw(square(0, 0, 8, 20, 0xFFFFFF00), core::Identity());
    EXPECT_EQ(Pixel(32, 32), c.want) << (c.z_enable ? "depth test on" : "depth test off");
  }
}

TEST_F(GlDeviceTest, DirectionalLightAndMaterial) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  Light light;
  light.type = LightType::Directional;
  light.diffuse = {1, 0.5f, 0, 1};
  light.direction = {0, 0, 1};  // into the screen, away from the camera
  device->SetLight(0, light);
  device->LightEnable(0, true);
  Material material;
  material.diffuse = {1, 1, 1, 1};
  material.ambient = {1, 1, 1, 1};
  device->SetMaterial(material);
  State(RenderState::Ambient, 0xFF202020u);
  State(RenderState::CullMode, Cull::None);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  SetPixelCamera(*device);
  struct Case {
    const char* what;
    bool lighting;
    float nz;
    Rgba want;
  } cases[] = {
      {"facing the light", true, -1, {255, 160, 32, -1}},
      {"facing away: ambient only", true, 1, {32, 32, 32, -1}},
      {"lighting off: white without vertex colour", false, -1, {255, 255, 255, -1}},
  };
  // Drawn through indices with a base vertex, the quad's four vertices after
  // two unused ones.
  Ref<IndexBuffer> ib;
  ASSERT_EQ(device->CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib), core::kOk);
  void* p = nullptr;
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), core::kOk);
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  for (const auto& c : cases) {
    const V v[6] = {{0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0},
                    {0, kSize, 0, 0, 0, c.nz},  {0, 0, 0, 0, 0, c.nz},
                    {kSize, kSize, 0, 0, 0, c.nz}, {kSize, 0, 0, 0, 0, c.nz}};
    auto vb = Buffer(v, 6);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    State(RenderState::Lighting, c.lighting ? kTrue : kFalse);
    device->SetFVF(Fvf::XYZ | Fvf::Normal);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(V));
    device->SetIndices(ib.Get());
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 2, 0, 4, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 2, c.what);
  }
}

std::uint32_t RedLeftBlueRight(int x, int, int w, int) { return x < w / 2 ? 0xFFFF0000 : 0xFF0000FF; }

TEST_F(GlDeviceTest, PicturesFromFilesRoundUpToPowersOfTwoAndFillThem) {
  const auto png = MakePng(300, 200, RedLeftBlueRight);
  TextureLoad load;  // as the scene loads pictures
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  Ref<Texture> tex;
  ImageInfo info;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), load, &tex, &info), core::kOk);
  EXPECT_EQ(info.width, 300u);
  EXPECT_EQ(info.height, 200u);
  EXPECT_EQ(info.file_format, ImageFileFormat::Png);
  SurfaceDesc desc;
  ASSERT_EQ(tex->GetLevelDesc(0, &desc), core::kOk);
  EXPECT_EQ(desc.width, 512u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(desc.format, Format::A8R8G8B8);
  EXPECT_EQ(tex->LevelCount(), 1u);

  device->SetTexture(0, tex.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  ExpectPixel(10, 32, {255, 0, 0, -1}, 8, "left half of the picture");
  ExpectPixel(54, 32, {0, 0, 255, -1}, 8, "right half of the picture");

  // Not a picture, or one whose header claims more than any device takes.
  const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::uint8_t huge_png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 1, 0, 0, 0, 1, 0, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  for (auto [data, size] : {std::pair{garbage, sizeof garbage}, std::pair{huge_png, sizeof huge_png}}) {
    Ref<Texture> refused;
    EXPECT_TRUE(core::Failed(device->CreateTextureFromFileInMemory(data, size, load, &refused, nullptr)));
    EXPECT_FALSE(refused);
  }
}

TEST_F(GlDeviceTest, BumpStageOffsetsTheNextStagesCoordinates) {
  // Stage 1's texture: red, green, blue, white across u.
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = MakeTexture<std::uint32_t>(4, 1, Format::A8R8G8B8, [](std::uint32_t x, auto) { return kColumns[x]; });
  // Stage 0's bump map: du = 64/127 everywhere, dv = 0.
  auto bump = MakeTexture<std::uint16_t>(4, 4, Format::V8U8, [](auto, auto) { return std::uint16_t(0x0040); });
  device->SetTexture(0, bump.Get());
  device->SetTexture(1, colours.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::BumpEnvMap);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorArg2, TextureArg::Current);
  Stage(1, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(1, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(1, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  Stage(1, TextureStageState::AlphaArg1, TextureArg::Texture);
  Stage(1, TextureStageState::TexCoordIndex, 0);
  struct Case {
    float m00;
    int x;
    Rgba want;
  } cases[] = {
      {0.0f, 8, {255, 0, 0, -1}},     // u 0.13: no offset
      {0.5f, 8, {0, 255, 0, -1}},     // u 0.13 + 0.25
      {0.5f, 40, {255, 255, 255, -1}},  // u 0.63 + 0.25
  };
  for (const auto& c : cases) {
    Stage(0, TextureStageState::BumpEnvMat00, Bits(c.m00));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    ExpectPixel(c.x, 32, c.want, 2, "bump scale " + std::to_string(c.m00));
  }
}

TEST_F(GlDeviceTest, DeclarationsDrawAsTheirFlexibleFormatsAndShortStreamsAreRefused) {
  // Pretransformed position, colour and one coordinate set, as kTexFvf.
  const VertexElement elements[] = {{0, 0, DeclType::Float4, 0, DeclUsage::PositionT, 0},
                                    {0, 16, DeclType::Color, 0, DeclUsage::Color, 0},
                                    {0, 20, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), core::kOk);
  auto grey = MakeTexture<std::uint32_t>(4, 4, Format::A8R8G8B8, [](auto, auto) { return 0xFF808080u; });
  device->SetTexture(0, grey.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::Modulate);
  const float l = -0.5f, t = -0.5f, r = kSize - 0.5f, b = kSize - 0.5f;
  const TexVertexRhw v[4] = {{l, b, 0, 1, 0xFFFFFF00, 0, 1}, {l, t, 0, 1, 0xFFFFFF00, 0, 0},
                             {r, b, 0, 1, 0xFFFFFF00, 1, 1}, {r, t, 0, 1, 0xFFFFFF00, 1, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), core::kOk);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(32, 32, {128, 128, 0, -1}, 2, "grey texture times yellow");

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

TEST_F(GlDeviceTest, RenderTargetsAndSurfaceCopies) {
  Ref<Texture> target;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target),
            core::kOk);
  Ref<Surface> saved_ds, level0;
  ASSERT_EQ(device->GetDepthStencilSurface(&saved_ds), core::kOk);
  ASSERT_EQ(target->GetSurfaceLevel(0, &level0), core::kOk);
  LockedRect refused;
  EXPECT_TRUE(core::Failed(target->LockRect(0, &refused, 0))) << "render targets do not lock";

  // Into the texture: green with a red left half.
  ASSERT_EQ(device->SetRenderTarget(0, level0.Get()), core::kOk);
  ASSERT_EQ(device->SetDepthStencilSurface(nullptr), core::kOk);
  Ref<Surface> none;
  EXPECT_TRUE(core::Failed(device->GetDepthStencilSurface(&none)));
  device->Clear(ClearFlags::Target, 0xFF00FF00, 1.0f, 0);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  DrawRect(0, 0, kSize / 2, kSize, 0xFFFF0000);

  // Back to the back buffer; the texture drawn over it.
  ASSERT_EQ(device->SetRenderTarget(0, back_buffer.Get()), core::kOk);
  ASSERT_EQ(device->SetDepthStencilSurface(saved_ds.Get()), core::kOk);
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  device->SetTexture(0, target.Get());
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u) << "top left";
  EXPECT_EQ(Pixel(54, 60), 0xFF00FF00u) << "bottom right";
  device->SetTexture(0, nullptr);

  // Surface copy with filtering into a 16 x 16 texture in system memory.
  Ref<Texture> small;
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &small), core::kOk);
  Ref<Surface> small0;
  small->GetSurfaceLevel(0, &small0);
  ASSERT_EQ(device->LoadSurfaceFromSurface(small0.Get(), level0.Get(), ImageFilter::Triangle), core::kOk);
  LockedRect r;
  ASSERT_EQ(small->LockRect(0, &r, LockFlags::ReadOnly), core::kOk);
  const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) + 8 * r.pitch);
  EXPECT_EQ(row[2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(row[13] & 0xFFFFFF, 0x00FF00u);
  small->UnlockRect(0);
}

}  // namespace
}  // namespace gfx::gl::test
