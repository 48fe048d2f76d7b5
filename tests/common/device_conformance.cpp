// The drawing cases both devices run (device_conformance.h): each draws with
// the device on its small back buffer and probes the pixels. The expected
// colours are what Direct3D 9's rules give.
#include "device_conformance.h"

#include <bit>
#include <cmath>
#include <span>
#include <utility>

#include "core/math.h"
#include "make_png.h"
#include "shader_cases.h"

namespace gfx::test::conformance {
namespace {

// The camera of the 2D layer: pixels of a kSize x kSize area, y down.
void SetPixelCamera(Device& device) {
  // With an identity world matrix, vertex coordinates are pixel coordinates as they stand. A
  // caller that wants its own world matrix has to set it after this call, as the picture test does
  // with its scaling.
  device.SetTransform(TransformState::World, core::Identity());
  // The eye stands at z = -1 and looks along +z with y up, so x and y pass unchanged and a vertex
  // at z = 0 gets the view depth 1.
  device.SetTransform(TransformState::View, core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}));
  // Passing kSize as the bottom and 0 as the top is what turns y downwards. The wide depth range
  // keeps flat geometry well inside the clip volume: view depth 1 becomes (1 + 5000) / 10000,
  // about 0.5.
  device.SetTransform(TransformState::Projection, core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000));
}

// Left-handed perspective, 90 degrees, square, depth 1..100 to 0..1.
core::Matrix PerspectiveLH() {
  core::Matrix m;
  // With these planes the third column gives z = 1 the value 100/99 - 100/99 = 0, and z = 100 the
  // value 9900/99 = 100, which the division by w = 100 turns into 1.
  const float zn = 1, zf = 100;
  m(0, 0) = 1;
  m(1, 1) = 1;
  m(2, 2) = zf / (zf - zn);
  // Vectors are rows, so this element copies the view depth into w. The division by w then makes
  // distant things smaller; without it the projection would be a parallel one.
  m(2, 3) = 1;
  m(3, 2) = -zn * zf / (zf - zn);
  return m;
}

// Clip-space corners of the whole target, in strip order.
constexpr ClipVertex kClipQuad[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};

// Accepts the colour type of any case table that has r, g and b, and leaves the fourth member of
// Rgba at its default. The shader cases use it because they draw to the back buffer, which has no
// alpha channel to compare.
Rgba Opaque(const auto& w) { return {w.r, w.g, w.b}; }

// --- fixed-function drawing

TEST_F(DeviceConformance, ClearFillsTheTargetInDirect3DColourOrder) {
  // The three channels have different values, so a swap of red and blue would show at once. The
  // first and last pixels are both probed, which catches a clear that covers just a part of the
  // target.
  ASSERT_EQ(device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF336699, 1.0f, 0), core::kOk);
  EXPECT_EQ(Pixel(0, 0), 0xFF336699u);
  EXPECT_EQ(Pixel(kSize - 1, kSize - 1), 0xFF336699u);

  // A target with alpha keeps the cleared alpha; the back buffer has none.
  Ref<Texture> target;
  Ref<Surface> level;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target), core::kOk);
  target->GetSurfaceLevel(0, &level);
  // From here on the clear goes to the 8 x 8 texture level and no longer to the back buffer. Only
  // the colour is cleared, since the depth buffer plays no part in this half of the test.
  ASSERT_EQ(device->SetRenderTarget(0, level.Get()), core::kOk);
  ASSERT_EQ(device->Clear(ClearFlags::Target, 0x80336699, 1.0f, 0), core::kOk);
  EXPECT_EQ(Pixel(level.Get(), 3, 3), 0x80336699u);
  EXPECT_EQ(Pixel(0, 0), 0xFF336699u) << "the back buffer is untouched";
}

TEST_F(DeviceConformance, PretransformedColouredQuad) {
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  ShowDiffuse();
  // The right edge lies at half the width, so the probe in column 8 falls inside the rectangle and
  // the one in column 48 falls on the cleared black.
  DrawRect(0, 0, kSize / 2, kSize, 0xFFFF0000);
  ExpectPixel(8, 32, {255, 0, 0}, 2, "inside");
  ExpectPixel(48, 32, {0, 0, 0}, 2, "outside");
}

TEST_F(DeviceConformance, PixelCentresLieOnWholePixelCoordinates) {
  // A rectangle covers the pixels whose centres (x, y) lie inside it, left
  // and top edges included.
  struct Case {
    const char* what;
    // True sends the rectangle through the layer's camera, false draws it with pretransformed
    // vertices. Both paths have to agree on which pixels an edge covers.
    bool transformed;
    // Used for top and bottom too, so the area is a square on the diagonal and one pair of numbers
    // describes both axes.
    float left, right;
    // Column x is covered when left <= x < right. For 0.25 to 32.25, column 0 lies left of the
    // edge and column 32 still lies inside, which gives 1 and 32; for -0.5 to 31.5 the result is 0
    // and 31.
    int first, last;  // covered columns
  } cases[] = {
      {"pretransformed, on whole pixels", false, 0, 32, 0, 31},
      {"pretransformed, half-pixel edges", false, -0.5f, 31.5f, 0, 31},
      {"pretransformed, a quarter in", false, 0.25f, 32.25f, 1, 32},
      {"layer camera, on whole pixels", true, 0, 32, 0, 31},
      {"layer camera, a quarter in", true, 0.25f, 32.25f, 1, 32},
  };
  ShowDiffuse();
  // Set once for all cases: pretransformed vertices skip the transforms, so the camera affects
  // just the cases drawn as Fvf::XYZ.
  SetPixelCamera(*device);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    if (c.transformed) {
      // Strip order is bottom left, top left, bottom right, top right. On a screen with y down
      // that makes the first triangle clockwise, the front face, so the square survives
      // counter-clockwise culling.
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
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    } else {
      DrawRect(c.left, c.left, c.right, c.right, 0xFFFF0000);
    }
    // Probing (i, i) checks a column and a row with one read, because the square has the same
    // limits on both axes.
    for (int i : {c.first, c.last}) EXPECT_EQ(Pixel(i, i), 0xFFFF0000u) << c.what << ": pixel " << i;
    // The neighbours just outside must still be black. Where the first covered column is 0, its
    // neighbour would be -1, which is off the target, so that probe is skipped.
    for (int i : {c.first - 1, c.last + 1}) {
      if (i < 0) continue;
      EXPECT_EQ(Pixel(i, i), 0xFF000000u) << c.what << ": pixel " << i;
    }
  }
}

TEST_F(DeviceConformance, TexelCentresMapOneTexelToOnePixel) {
  // A one-texel checkerboard drawn over half-pixel edges keeps every texel.
  auto checker = Argb(kSize, kSize, [](std::uint32_t x, std::uint32_t y) {
    return ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (x << 16) | (y << 8);
  });
  device->SetTexture(0, checker.Get());
  // Only the operation is set here. The stage shows the texture as long as ColorArg1 still holds
  // the texture argument, which is Direct3D's default for it.
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  // Linear filtering makes the test strict. At an exact texel centre it returns that texel alone,
  // while a read half a texel off would mix white with a dark neighbour and miss the expected
  // colour.
  Sampler(0, SamplerState::MinFilter, TextureFilter::Linear);
  Sampler(0, SamplerState::MagFilter, TextureFilter::Linear);
  // With the edges at -0.5 and kSize - 0.5, the centre of pixel p gets u = (p + 0.5) / kSize,
  // which is the centre of texel p. Edges on whole pixels would put the read on the border between
  // two texels.
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  for (int p : {0, 1, 17, 40, 63}) {
    // Recomputes the texel for row 3. Column 17 gives 17 + 3 = 20, an even sum, so its red holds
    // the column and its green the row: 0xFF110300. Column 40 gives 43, an odd sum, so it is
    // white. A picture shifted by whole texels would therefore fail too.
    const std::uint32_t want = ((p + 3) & 1) ? 0xFFFFFFFFu : 0xFF000000u | (p << 16) | (3 << 8);
    EXPECT_EQ(Pixel(p, 3), want) << "column " << p;
  }
}

TEST_F(DeviceConformance, TextureStagesCombineAsTheFixedFunctionStages) {
  // Texture 0x80'40'80'C0, diffuse 0xFF'FF'80'00, texture factor 0x40'20'40'60.
  auto tex = Argb(4, 4, [](auto, auto) { return 0x804080C0u; });
  using A = std::uint32_t;
  // Short names keep the case table readable. Bits such as Complement or AlphaReplicate are or-ed
  // onto them in the table to modify how an argument is read.
  constexpr A T = TextureArg::Texture, D = TextureArg::Diffuse, F = TextureArg::TFactor, C = TextureArg::Current,
              Tmp = TextureArg::Temp;
  // The members are in the order of the table's initialisers: colour operation, arg1, arg2, arg0,
  // then the alpha operation with its two arguments. Note that arg0 comes last among the colour
  // arguments; Lerp and MultiplyAdd are the cases that use it.
  struct StageSetup {
    TextureOp op = TextureOp::Disable;
    A arg1 = C, arg2 = C, arg0 = C;
    TextureOp alpha_op = TextureOp::Disable;
    A alpha1 = C, alpha2 = C;
    // Sends the stage's result to the temporary register. Current then still holds the diffuse
    // colour when stage 1 runs, so Tmp + Current gives 32 + 255 clamped to 255, 64 + 128 = 192 and
    // 96 + 0 = 96.
    bool to_temp = false;
  };
  constexpr StageSetup kOff{};
  struct Case {
    const char* what;
    bool texture_bound;
    StageSetup s0;
    StageSetup s1;  // Disable ends the stages
    // Worked for the less obvious rows, in red: blending by the texture's alpha gives 64 * 0.502 +
    // 255 * 0.498 = 159; the lerp gives 64 * 0.125 + 255 * 0.875 = 231; multiply-add gives arg0 +
    // arg1 * arg2 = 32 + 64 = 96; signed addition gives 64 + 32 - 128, clamped to 0.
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
      {"dot product", true, {TextureOp::DotProduct3, T, F, C, TextureOp::SelectArg1, T, C, false}, kOff, {63, 63, 63}},
      {"texture missing: the stage passes the diffuse colour on", false, {TextureOp::SelectArg1, T, C, C, TextureOp::SelectArg1, T, C, false}, kOff, {255, 128, 0, 255}},
      {"second stage modulates the first", true, {TextureOp::SelectArg1, T, C, C, TextureOp::SelectArg1, T, C, false},
       {TextureOp::Modulate, C, F, C, TextureOp::Modulate, C, F, false}, {8, 32, 72, 32}},
      {"first stage into the temporary register", true, {TextureOp::SelectArg1, F, C, C, TextureOp::SelectArg1, F, C, true},
       {TextureOp::Add, Tmp, C, C, TextureOp::SelectArg1, Tmp, C, false}, {255, 192, 96, 64}},
  };
  // Into a target with alpha, so that the alpha operations show.
  Ref<Texture> target;
  Ref<Surface> level;
  MakeTarget(&target, &level);
  ASSERT_EQ(device->SetRenderTarget(0, level.Get()), core::kOk);
  // The factor is a render state shared by both stages, so one setting before the loop serves all
  // cases.
  State(RenderState::TextureFactor, 0x40204060u);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0, 1.0f, 0);
    // Unbinding is part of the case data: it puts the stage into the situation where its texture
    // argument has nothing to read.
    device->SetTexture(0, c.texture_bound ? tex.Get() : nullptr);
    const StageSetup* stages[2] = {&c.s0, &c.s1};
    // Both stages are written in full for each case, also when the second is off. Otherwise a case
    // would inherit arguments or the temporary-register target from the one before it.
    for (std::uint32_t i = 0; i < 2; ++i) {
      const StageSetup& s = *stages[i];
      Stage(i, TextureStageState::ColorOp, s.op);
      Stage(i, TextureStageState::ColorArg1, s.arg1);
      Stage(i, TextureStageState::ColorArg2, s.arg2);
      Stage(i, TextureStageState::ColorArg0, s.arg0);
      // A stage whose colour operation is Disable gets its alpha operation disabled as well,
      // whatever the table says, so that the two halves of the stage end together.
      Stage(i, TextureStageState::AlphaOp, s.op == TextureOp::Disable ? TextureOp::Disable : s.alpha_op);
      Stage(i, TextureStageState::AlphaArg1, s.alpha1);
      Stage(i, TextureStageState::AlphaArg2, s.alpha2);
      Stage(i, TextureStageState::ResultArg, s.to_temp ? Tmp : C);
      // Both stages read coordinate set 0. By default stage 1 would ask for set 1.
      Stage(i, TextureStageState::TexCoordIndex, 0);
    }
    // The diffuse colour is the one the expected values are computed from: 255, 128, 0 with full
    // alpha. Texture and colours are uniform, so the single probe in the middle stands for the
    // whole target.
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFF8000);
    ExpectPixel(level.Get(), 32, 32, c.want, 2, c.what);
  }
}

TEST_F(DeviceConformance, StageZeroSelectVersusModulateWithDiffuse) {
  // A uniform grey leaves position and filtering out of the result, which is why the rectangle
  // below can use whole-pixel edges.
  auto grey = Argb(4, 4, [](auto, auto) { return 0xFF808080u; });
  struct Case {
    const char* what;
    TextureOp op;
    Rgba want;
  } cases[] = {
      {"select texture", TextureOp::SelectArg1, {128, 128, 128}},
      {"select diffuse", TextureOp::SelectArg2, {255, 255, 0}},
      {"modulate", TextureOp::Modulate, {128, 128, 0}},
  };
  device->SetTexture(0, grey.Get());
  // Both arguments stay fixed and only the operation changes in the loop. Grey times yellow then
  // gives 128 * 255 / 255 = 128 in red and green, and 0 in blue.
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    Stage(0, TextureStageState::ColorOp, c.op);
    DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFF00);
    ExpectPixel(32, 32, c.want, 3, c.what);
  }
}

TEST_F(DeviceConformance, BlendingOverTheBackBuffer) {
  struct Case {
    const char* what;
    bool enabled;
    Blend src, dest;
    // Written as a plain number that goes straight into the BlendOp render state.
    std::uint32_t op;  // 1 add, 2 subtract, 3 reverse subtract, 5 max
    // The source is red with alpha 128/255 = 0.502, the target is blue. Source alpha over gives
    // red 255 * 0.502 = 128 and blue 255 * 0.498 = 127. Subtract is source minus target, so blue
    // clamps to 0; reverse subtract is target minus source, so red clamps to 0 and blue stays.
    Rgba want;
  } cases[] = {
      {"blending off", false, Blend::SrcAlpha, Blend::InvSrcAlpha, 1, {255, 0, 0}},
      {"source alpha over", true, Blend::SrcAlpha, Blend::InvSrcAlpha, 1, {128, 0, 127}},
      {"additive", true, Blend::SrcAlpha, Blend::One, 1, {128, 0, 255}},
      {"keep the target", true, Blend::Zero, Blend::One, 1, {0, 0, 255}},
      {"subtract", true, Blend::One, Blend::One, 2, {255, 0, 0}},
      {"reverse subtract", true, Blend::One, Blend::One, 3, {0, 0, 255}},
      {"max", true, Blend::One, Blend::One, 5, {255, 0, 255}},
      {"inverse target colour", true, Blend::InvDestColor, Blend::Zero, 1, {255, 0, 0}},
      // The back buffer has no alpha channel: its alpha reads as one.
      {"target alpha of a buffer without alpha", true, Blend::DestAlpha, Blend::Zero, 1, {255, 0, 0}},
      {"inverse target alpha", true, Blend::InvDestAlpha, Blend::One, 1, {0, 0, 255}},
  };
  ShowDiffuse();
  for (const auto& c : cases) {
    // Blending reads what is already in the target, so it has to be blue again before each case;
    // the result of the previous case would otherwise enter the sum.
    device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    // The factors are still set below when blending is off, which shows that they have no effect
    // then: the plain red replaces the blue.
    State(RenderState::AlphaBlendEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::SrcBlend, c.src);
    State(RenderState::DestBlend, c.dest);
    State(RenderState::BlendOp, c.op);
    DrawRect(0, 0, kSize, kSize, 0x80FF0000);
    ExpectPixel(32, 32, c.want, 2, c.what);
  }
}

TEST_F(DeviceConformance, AlphaTestComparesTheEightBitAlphaWithTheReference) {
  struct Case {
    bool enabled;
    Compare func;
    // The drawn alpha is 0x80, so the references sit on it or next to it. Greater passes at 0x7F
    // because 128 > 127 and fails at 0x80, where the values are equal; a rounding error of one
    // step would flip one of the two.
    std::uint32_t ref;
    // With the test off the pixel is drawn even though the function is Never, since the comparison
    // is then not made at all.
    bool drawn;
  } cases[] = {
      {true, Compare::Greater, 0x7F, true},  {true, Compare::Greater, 0x80, false},
      {true, Compare::GreaterEqual, 0x80, true}, {true, Compare::Less, 0x80, false},
      {true, Compare::Equal, 0x80, true},    {true, Compare::NotEqual, 0x80, false},
      {true, Compare::Never, 0x00, false},   {true, Compare::Always, 0xFF, true},
      {false, Compare::Never, 0x00, true},
  };
  ShowDiffuse();
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    State(RenderState::AlphaTestEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::AlphaFunc, c.func);
    State(RenderState::AlphaRef, c.ref);
    // Expecting full green at half alpha presumes that blending is off, so alpha decides only
    // whether the pixel is written and not how strong it is.
    DrawRect(0, 0, kSize, kSize, 0x8000FF00);
    EXPECT_EQ(Pixel(32, 32), c.drawn ? 0xFF00FF00u : 0xFF000000u)
        << "func " << static_cast<int>(c.func) << " ref " << c.ref << (c.enabled ? "" : " (test off)");
  }
}

TEST_F(DeviceConformance, CullingFollowsTheWindingOnTheScreen) {
  // Clockwise on the screen (y down) is Direct3D's front face.
  const ColorVertexRhw clockwise[3] = {{8, 8, 0, 1, 0xFFFFFFFF}, {56, 8, 0, 1, 0xFFFFFFFF}, {8, 56, 0, 1, 0xFFFFFFFF}};
  // Swapping the last two corners reverses the winding but keeps the same area, so one probe at
  // (16, 16) serves both triangles. That point is inside because 16 + 16 is less than 64, the sum
  // of x and y along the slanted edge.
  const ColorVertexRhw counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    const char* what;
    // Points at one of the two arrays above, which outlive the loop.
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
  ShowDiffuse();
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    State(RenderState::CullMode, c.cull);
    // Each case gets its own buffer with the winding under test; nothing but the order of vertices
    // and the cull mode differs between the cases.
    auto vb = Buffer(c.triangle, 3);
    device->SetFVF(kColorFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleList, 0, 1), core::kOk);
    EXPECT_EQ(Pixel(16, 16), c.drawn ? 0xFFFFFFFFu : 0xFF000000u) << c.what;
  }
}

TEST_F(DeviceConformance, LeftHandedPerspectiveRowVectorsAndDepth) {
  struct V {
    float x, y, z;
    std::uint32_t diffuse;
  };
  // A square of side 2h around (cx, cy) at depth z, in strip order.
  auto square = [](float cx, float cy, float h, float z, std::uint32_t c) {
    // Bottom left, top left, bottom right, top right with y up: after projection the first
    // triangle runs clockwise on the screen, so the square is a front face.
    return std::vector<V>{{cx - h, cy - h, z, c}, {cx - h, cy + h, z, c}, {cx + h, cy - h, z, c}, {cx + h, cy + h, z, c}};
  };
  ShowDiffuse();
  device->SetTransform(TransformState::Projection, PerspectiveLH());
  // An identity view puts the camera at the origin, looking along +z. World z is then directly the
  // distance that the projection divides by.
  device->SetTransform(TransformState::View, core::Identity());
  device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
  // Sets just what changes from square to square, the world matrix and the vertices. It relies on
  // the projection, view and vertex format set above still being in force.
  auto draw = [&](const std::vector<V>& v, const core::Matrix& world) {
    device->SetTransform(TransformState::World, world);
    auto vb = Buffer(v.data(), v.size());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(V));
    // A failed assertion in a lambda leaves the lambda and not the test, so the pixel checks after
    // the call still run.
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  };
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  // +x is right and +y is up; the world matrices apply as row vectors in
  // order: first 5 to the right, then 10 away.
  draw(square(0, 0, 3, 0, 0xFFFF0000), core::Translation(5, 0, 0) * core::Translation(0, 0, 10));
  // The square ends up with x from 2 to 8 at distance 10, which is 0.2 to 0.8 of the half width:
  // columns 38 to 58. Its y of -3 to 3 covers rows 22 to 42, so row 16 in the middle column stays
  // black.
  ExpectPixel(48, 32, {255, 0, 0}, 0, "right of the centre");
  ExpectPixel(16, 32, {0, 0, 0}, 0, "left of the centre");
  ExpectPixel(32, 16, {0, 0, 0}, 0, "above the centre");

  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  draw(square(0, 5, 3, 10, 0xFF00FF00), core::Identity());
  // With y from 2 to 8 at distance 10 the square lies 0.2 to 0.8 above the centre, which is rows 6
  // to 26 because screen rows count downwards. Row 16 is inside, row 48 is not.
  ExpectPixel(32, 16, {0, 255, 0}, 0, "above the centre");
  ExpectPixel(32, 48, {0, 0, 0}, 0, "below the centre");

  // Depth: the near square stays in front of a far one drawn after it;
  // without the depth test the later one wins. The far one is twice as
  // large at twice the distance: the same size on the screen.
  struct DepthCase {
    bool z_enable;
    // The depth of the near square is 100/99 * (1 - 1/10), about 0.91, and that of the far one
    // 100/99 * (1 - 1/20), about 0.96. With the test on, the later and larger depth loses and blue
    // stays; with it off, yellow overwrites.
    std::uint32_t want;
  } depth_cases[] = {{true, 0xFF0000FF}, {false, 0xFFFFFF00}};
  for (const auto& c : depth_cases) {
    // The depth buffer has to be reset along with the colour, or depths from the previous case
    // could reject the squares of this one.
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    State(RenderState::ZEnable, c.z_enable ? kTrue : kFalse);
    draw(square(0, 0, 4, 10, 0xFF0000FF), core::Identity());
    draw(square(0, 0, 8, 20, 0xFFFFFF00), core::Identity());
    EXPECT_EQ(Pixel(32, 32), c.want) << (c.z_enable ? "depth test on" : "depth test off");
  }
}

TEST_F(DeviceConformance, DirectionalLightAndMaterial) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  Light light;
  light.type = LightType::Directional;
  light.diffuse = {1, 0.5f, 0, 1};
  // The direction is the way the light travels, so a surface is lit when its normal points against
  // it. A normal with nz = -1 gives a factor of 1; nz = +1 gives -1, which counts as 0.
  light.direction = {0, 0, 1};  // into the screen, away from the camera
  device->SetLight(0, light);
  // Setting a light does not switch it on; without this call just the ambient part would remain.
  device->LightEnable(0, true);
  Material material;
  material.diffuse = {1, 1, 1, 1};
  // The ambient reflection is needed for the ambient render state to show at all, as the two are
  // multiplied.
  material.ambient = {1, 1, 1, 1};
  device->SetMaterial(material);
  // Adds 32 to each channel. Facing the light this gives 255 + 32 clamped to 255, 128 + 32 = 160
  // and 0 + 32 = 32, so the sum and the clamping are both tested.
  State(RenderState::Ambient, 0xFF202020u);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  // This camera does not rotate, so the normals along z keep their direction in camera space,
  // where Direct3D computes the lighting.
  SetPixelCamera(*device);
  struct Case {
    const char* what;
    bool lighting;
    // The z part of the normal, the only part that is not zero. Its sign decides which side of the
    // quad the light sees.
    float nz;
    Rgba want;
  } cases[] = {
      {"facing the light", true, -1, {255, 160, 32}},
      {"facing away: ambient only", true, 1, {32, 32, 32}},
      {"lighting off: white without vertex colour", false, -1, {255, 255, 255}},
  };
  // Drawn through indices with a base vertex, the quad's four vertices after
  // two unused ones.
  Ref<IndexBuffer> ib;
  // Twelve bytes hold the six 16-bit indices of two triangles.
  ASSERT_EQ(device->CreateIndexBuffer(12, Usage::WriteOnly, Format::Index16, Pool::Managed, &ib), core::kOk);
  void* p = nullptr;
  // Offset 0 and size 0 lock the whole buffer. The indices have to be copied before Unlock, after
  // which the pointer must not be used.
  ASSERT_EQ(ib->Lock(0, 0, &p, 0), core::kOk);
  // Both triangles run clockwise on the screen: bottom left, top left, bottom right, then bottom
  // right, top left, top right. The values count from the base vertex and not from the start of
  // the buffer.
  const std::uint16_t indices[6] = {0, 1, 2, 2, 1, 3};
  std::memcpy(p, indices, sizeof indices);
  ib->Unlock();
  for (const auto& c : cases) {
    // The two leading vertices make a lost base vertex visible. Indices 0 to 3 would then reach
    // these zero vertices and the left edge alone, both triangles would have no area, and the
    // probe would read black.
    const V v[6] = {{0, 0, 0, 0, 0, 0},         {0, 0, 0, 0, 0, 0},
                    {0, kSize, 0, 0, 0, c.nz},  {0, 0, 0, 0, 0, c.nz},
                    {kSize, kSize, 0, 0, 0, c.nz}, {kSize, 0, 0, 0, 0, c.nz}};
    auto vb = Buffer(v, 6);
    device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
    State(RenderState::Lighting, c.lighting ? kTrue : kFalse);
    // The format has no colour, so without lighting Direct3D supplies white as the diffuse colour,
    // which is what the third case expects.
    device->SetFVF(Fvf::XYZ | Fvf::Normal);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(V));
    device->SetIndices(ib.Get());
    // The arguments after the type are base vertex 2, lowest index 0, four vertices, first index 0
    // and two triangles. The lowest index is relative to the base vertex, so it stays 0 here.
    ASSERT_EQ(device->DrawIndexedPrimitive(PrimitiveType::TriangleList, 2, 0, 4, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 2, c.what);
  }
}

// A pixel function for MakePng that is called with the position and the picture's size, so the
// seam falls in the middle whatever the width: at 300 pixels, columns 0 to 149 are red.
std::uint32_t RedLeftBlueRight(int x, int, int w, int) { return x < w / 2 ? 0xFFFF0000 : 0xFF0000FF; }

// As the scene loads pictures: one level, managed, triangle filter.
TextureLoad PictureLoad() {
  TextureLoad load;
  // One level means that there is no chain to fill, so the mip filter below can be None. The test
  // of read locks raises both values on its own copy.
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  return load;
}

TEST_F(DeviceConformance, PicturesFromFilesRoundUpToPowersOfTwoAndFillThem) {
  const auto png = MakePng(300, 200, RedLeftBlueRight);
  Ref<Texture> tex;
  ImageInfo info;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), PictureLoad(), &tex, &info), core::kOk);
  // The info describes the file and keeps 300 x 200, while the level description below reports the
  // texture that was made from it.
  EXPECT_EQ(info.width, 300u);
  EXPECT_EQ(info.height, 200u);
  EXPECT_EQ(info.file_format, ImageFileFormat::Png);
  SurfaceDesc desc;
  ASSERT_EQ(tex->GetLevelDesc(0, &desc), core::kOk);
  // The next powers of two above 300 and 200. Code that works in image pixels must therefore take
  // its sizes from the info and not from the texture.
  EXPECT_EQ(desc.width, 512u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(desc.format, Format::A8R8G8B8);
  EXPECT_EQ(desc.pool, Pool::Managed);
  EXPECT_EQ(tex->LevelCount(), 1u);

  // Drawn over the whole target, and through the layer's camera in image
  // pixels scaled into the target.
  device->SetTexture(0, tex.Get());
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  // Coordinates 0 to 1 span the whole 512 texels. If the picture had been padded and not
  // stretched, it would end at u = 300/512 = 0.59, and column 54 at u = 0.85 would read the
  // padding, not blue.
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  ExpectPixel(10, 32, {255, 0, 0}, 8, "left half of the picture");
  ExpectPixel(54, 32, {0, 0, 255}, 8, "right half of the picture");

  // Positions are in image pixels, 300 x 200, while the coordinates still run from 0 to 1. That
  // works because the picture fills its texture.
  const TexVertex v[4] = {{0, 200, 0, 0, 1}, {0, 0, 0, 0, 0}, {300, 200, 0, 1, 1}, {300, 0, 0, 1, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  SetPixelCamera(*device);
  // Has to come after SetPixelCamera, which resets the world matrix to identity. It maps x = 300
  // to 300 * kSize / 300 = kSize and y = 200 to kSize, so the picture covers the target exactly.
  device->SetTransform(TransformState::World, core::Scaling(kSize / 300.0f, kSize / 200.0f, 1));
  Sampler(0, SamplerState::MinFilter, TextureFilter::Point);
  Sampler(0, SamplerState::MagFilter, TextureFilter::Point);
  device->SetFVF(Fvf::XYZ | Fvf::Tex1);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(10, 32, {255, 0, 0}, 8, "left half, through the camera");
  ExpectPixel(54, 32, {0, 0, 255}, 8, "right half, through the camera");

  // Not a picture, or one whose header claims more than any device takes.
  const std::uint8_t garbage[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const std::uint8_t huge_png[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                   0, 1, 0, 0, 0, 1, 0, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0};
  // In the pairs the arrays decay to pointers, so both have the same type in spite of their
  // different lengths and fit into one list. The size has to travel along because the pointer no
  // longer carries it.
  for (auto [data, size] : {std::pair{garbage, sizeof garbage}, std::pair{huge_png, sizeof huge_png}}) {
    Ref<Texture> refused;
    EXPECT_TRUE(core::Failed(device->CreateTextureFromFileInMemory(data, size, PictureLoad(), &refused, nullptr)));
    // A failure has to leave the reference empty, so that callers can test the pointer as well as
    // the result. The null passed above also shows that the image info is optional.
    EXPECT_FALSE(refused);
  }
}

TEST_F(DeviceConformance, BumpStageOffsetsTheNextStagesCoordinates) {
  // Stage 1's texture: red, green, blue, white across u.
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  // One row of four texels makes the column that was read recognisable by its colour: a quarter of
  // u for each.
  auto colours = Argb(4, 1, [](std::uint32_t x, auto) { return kColumns[x]; });
  // Stage 0's bump map: du = 64/127 everywhere, dv = 0.
  auto bump = MakeTexture<std::uint16_t>(4, 4, Format::V8U8, [](auto, auto) { return std::uint16_t(0x0040); });
  device->SetTexture(0, bump.Get());
  // The colours go into the stage after the bump map, since a bump stage produces no colour of its
  // own and only moves the coordinates of the following stage.
  device->SetTexture(1, colours.Get());
  BumpStages(0);
  Stage(1, TextureStageState::AlphaOp, TextureOp::SelectArg1);
  Stage(1, TextureStageState::AlphaArg1, TextureArg::Texture);
  struct Case {
    // The matrix element that scales du into u. At 0.5 the offset is 0.5 * 64/127 = 0.25, one
    // column of the four.
    float m00;
    // Column 8 has u = 8.5 / 64 = 0.13 in the red quarter, column 40 has u = 40.5 / 64 = 0.63 in
    // the blue one. Adding 0.25 leads to green and to white.
    int x;
    Rgba want;
  } cases[] = {
      {0.0f, 8, {255, 0, 0}},       // u 0.13: no offset
      {0.5f, 8, {0, 255, 0}},       // u 0.13 + 0.25
      {0.5f, 40, {255, 255, 255}},  // u 0.63 + 0.25
  };
  for (const auto& c : cases) {
    // Stage states are 32-bit integers, so the float is handed over by its bit pattern. A plain
    // conversion would turn 0.5 into 0.
    Stage(0, TextureStageState::BumpEnvMat00, std::bit_cast<std::uint32_t>(c.m00));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    ExpectPixel(c.x, 32, c.want, 2, "bump scale " + std::to_string(c.m00));
  }
}

TEST_F(DeviceConformance, BumpEnvironmentMappingWithADynamicV8U8Texture) {
  struct Case {
    const char* what;
    // Signed, like the texel format: 64 stands for 64/127, about 0.5.
    std::int8_t du;
    Rgba want;
  } cases[] = {
      {"no displacement reads the black left half", 0, {0, 0, 0}},
      {"du = 0.5 moves the read into the white right half", 64, {255, 255, 255}},
  };
  // Stage 1: black left half, white right half, clamped.
  auto picture = Argb(4, 1, [](std::uint32_t x, auto) { return x < 2 ? 0xFF000000u : 0xFFFFFFFFu; });
  struct BumpVertex {
    float x, y, z, rhw, u0, v0, u1, v1;
  };
  // The second coordinate set is the same at all four corners, so the whole target reads one point
  // of the picture. u = 0.25 lies in the black half, and 0.25 + 0.5 = 0.75 in the white one.
  const BumpVertex v[4] = {{0, kSize, 0, 1, 0, 1, 0.25f, 0.5f},
                           {0, 0, 0, 1, 0, 0, 0.25f, 0.5f},
                           {kSize, kSize, 0, 1, 1, 1, 0.25f, 0.5f},
                           {kSize, 0, 0, 1, 1, 0, 0.25f, 0.5f}};
  auto vb = Buffer(v, 4);
  // An identity matrix adds du to u and dv to v unscaled, so the texel's value alone decides the
  // displacement.
  BumpMatrix(1, 0, 0, 1);
  BumpStages(1);
  // Clamping keeps a displaced coordinate from wrapping round to the other half, and point
  // filtering keeps black and white from mixing at the seam.
  PointClamp();
  for (const auto& c : cases) {
    // A new map for each case, in the default pool. Direct3D lets a texture of that pool be locked
    // for filling only if it is dynamic, so the usage and the pool belong together here. The cast
    // through uint8_t keeps a negative du from spilling its sign into the dv byte.
    auto bump = MakeTexture<std::uint16_t>(
        8, 8, Format::V8U8, [&c](auto, auto) { return std::uint16_t(std::uint8_t(c.du)); }, Usage::Dynamic,
        Pool::Default);
    // Blue is neither of the two expected colours, so a draw that does nothing cannot pass for a
    // black read.
    device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    device->SetTexture(0, bump.Get());
    device->SetTexture(1, picture.Get());
    device->SetFVF(Fvf::XYZRHW | Fvf::Tex2);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(BumpVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 8, c.what);
  }
}

TEST_F(DeviceConformance, SixteenBitBumpMapsOffsetByTheirSignedHalves) {
  // Stage 1: four columns; a V16U16 map whose du and dv halves move the
  // read across them, scaled by the matrix.
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = Argb(4, 4, [](std::uint32_t x, auto) { return kColumns[x]; });
  struct Case {
    const char* what;
    // Full scale is 32767, so 16384 is about 0.5 and 8192 about 0.25, which is one column.
    std::int16_t du, dv;
    // The new u is u + m00 * du + m10 * dv. With m00 = 0 and m10 = 1 only the dv half can move the
    // read, which shows that it is taken from its own half of the texel.
    float m00, m10;
    Rgba want;
  } cases[] = {
      {"no offset", 0, 0, 1, 0, {255, 0, 0}},
      {"du = +0.5 moves two columns right", 16384, 0, 1, 0, {0, 0, 255}},
      {"du = +0.5 at matrix 0.5 moves one column", 16384, 0, 0.5f, 0, {0, 255, 0}},
      {"dv = +0.25 through element 10 moves one column", 0, 8192, 0, 1, {0, 255, 0}},
      {"du = -0.25 from the third column", -8192, 0, 1, 0, {0, 255, 0}},
  };
  BumpStages(0);
  PointClamp();
  for (const auto& c : cases) {
    auto bump = MakeTexture<std::uint32_t>(4, 4, Format::V16U16, [&c](auto, auto) {
      // The low 16 bits are du and the high 16 bits are dv. Both are cast to uint16_t first: a
      // negative du widened directly would set all the bits of the dv half.
      return std::uint32_t(std::uint16_t(c.du)) | std::uint32_t(std::uint16_t(c.dv)) << 16;
    });
    ASSERT_TRUE(bump);
    // The order is m00, m01, m10, m11. The two zeros keep v where it is, so the read can move only
    // across the columns.
    BumpMatrix(c.m00, 0, c.m10, 0);
    device->SetTexture(0, bump.Get());
    device->SetTexture(1, colours.Get());
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    // A negative offset starts from column 40, u = 0.63, and goes to 0.63 - 0.25 = 0.38, which is
    // green. From column 8 it would fall below 0 and clamp to red, the colour that was there
    // before.
    const int x = c.du < 0 ? 40 : 8;
    ExpectPixel(x, 32, c.want, 2, c.what);
  }
}

TEST_F(DeviceConformance, BumpMapsFromDdsFilesKeepTheirSignedTexels) {
  // A 4 x 4 V8U8 file (du = 64/127 everywhere), loaded as pictures are.
  std::vector<std::uint8_t> dds(128, 0);
  // DDS headers store their fields as little-endian 32-bit numbers, so the lowest byte goes first,
  // whatever the byte order of the machine.
  auto put = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) dds[at + i] = std::uint8_t(v >> (8 * i));
  };
  dds[0] = 'D', dds[1] = 'D', dds[2] = 'S', dds[3] = ' ';
  // The header size of 124 does not count the four signature bytes, which is why the vector starts
  // with 128 bytes and the texels follow at once. The pitch of 8 is four texels of two bytes.
  put(4, 124), put(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000), put(12, 4), put(16, 4), put(20, 8), put(28, 1);
  // The two masks split the 16 bits of a texel into a low and a high byte, the same layout as
  // V8U8, with du in the low one.
  put(76, 32), put(80, 0x80000), put(88, 16), put(92, 0x00FF), put(96, 0xFF00), put(108, 0x1000);
  // Sixteen texels, low byte first: du = 0x40, then dv = 0.
  for (int i = 0; i < 16; ++i) dds.push_back(0x40), dds.push_back(0x00);
  // The same settings as PictureLoad. The file is already 4 x 4, a power of two, so its size need
  // not change.
  TextureLoad load;
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  Ref<Texture> bump;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(dds.data(), dds.size(), load, &bump, nullptr), core::kOk);
  SurfaceDesc desc;
  ASSERT_EQ(bump->GetLevelDesc(0, &desc), core::kOk);
  // The format must stay the signed one. Converted to a colour format, the texels would no longer
  // be offsets that a bump stage can use.
  EXPECT_EQ(desc.format, Format::V8U8);
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = Argb(4, 1, [](std::uint32_t x, auto) { return kColumns[x]; });
  device->SetTexture(0, bump.Get());
  device->SetTexture(1, colours.Get());
  BumpStages(0);
  // Halves du as in the test with the hand-made map, so the same probe applies: 0.13 + 0.5 *
  // 64/127 = 0.38, the green column.
  BumpMatrix(0.5f, 0, 0, 0);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  ExpectPixel(8, 32, {0, 255, 0}, 2, "u 0.13 + 0.25");
}

TEST_F(DeviceConformance, CameraSpacePositionsThroughATextureTransform) {
  // A quad over the screen in camera units 0..64 (orthographic, identity
  // world and view); stage 0 reads four columns at u = x / 64 + shift.
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = Argb(4, 4, [](std::uint32_t x, auto) { return kColumns[x]; });
  device->SetTransform(TransformState::World, core::Identity());
  // With world and view at identity, the camera-space position that the stage generates is the
  // vertex position itself, in units of pixels.
  device->SetTransform(TransformState::View, core::Identity());
  device->SetTransform(TransformState::Projection, core::OrthoOffCenterLH(0, kSize, kSize, 0, -1, 1));
  // The vertices carry no texture coordinates at all, so whatever the stage reads must come from
  // the generated ones.
  const ClipVertex quad[4] = {{0, kSize, 0}, {0, 0, 0}, {kSize, kSize, 0}, {kSize, 0, 0}};
  auto vb = Buffer(quad, 4);
  device->SetTexture(0, colours.Get());
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  // Takes the vertex position in camera space as the coordinate, before the projection. The
  // texture matrix set in the loop then brings it into the range 0 to 1.
  Stage(0, TextureStageState::TexCoordIndex, TexCoordGen::CameraSpacePosition);
  PointClamp();
  struct Case {
    const char* what;
    // The shift is added to u. A divide of 0 means no projection, so the flags below ask for two
    // outputs and the third one is not used.
    float shift, divide;  // divide: the third output, with a projected transform
    int x;
    Rgba want;
  } cases[] = {
      {"u = x / 64 at the left", 0, 0, 8, {255, 0, 0}},
      {"u = x / 64 further right", 0, 0, 40, {0, 0, 255}},
      {"shifted by a quarter", 0.25f, 0, 8, {0, 255, 0}},
      {"projected: divided by 2", 0, 2, 40, {0, 255, 0}},
  };
  for (const auto& c : cases) {
    core::Matrix t{};
    // The position is a row vector (x, y, z, 1), so this scales x into u, and row 3 is added as it
    // stands: u = x / 64 + shift, with the third output equal to the divide value.
    t(0, 0) = 1.0f / kSize;
    t(1, 1) = 1.0f / kSize;
    t(3, 0) = c.shift;
    t(3, 2) = c.divide;
    device->SetTransform(TransformState::Texture0, t);
    // Projected divides by the last of the counted outputs, so three have to be counted for the
    // value in t(3, 2) to become the divisor. For column 40 that gives 0.625 / 2 = 0.31, green
    // where the plain transform reads blue.
    Stage(0, TextureStageState::TextureTransformFlags,
          c.divide != 0 ? TextureTransform::Count3 | TextureTransform::Projected : TextureTransform::Count2);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetFVF(Fvf::XYZ);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    ExpectPixel(c.x, 32, c.want, 2, c.what);
  }
  // Puts the stage back to plain coordinates from set 0, so that later draws on this device would
  // not go through the generated ones.
  Stage(0, TextureStageState::TextureTransformFlags, TextureTransform::Disable);
  Stage(0, TextureStageState::TexCoordIndex, 0);
}

TEST_F(DeviceConformance, DepthOnlyClearKeepsTheColours) {
  // Leaves depth 0 behind, the nearest possible value, with red as the colour to be kept.
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFFFF0000, 0.0f, 0);
  // The blue argument must be ignored, since only the depth flag is given; if it were used, the
  // next probe would read blue.
  ASSERT_EQ(device->Clear(ClearFlags::ZBuffer, 0xFF0000FF, 0.0f, 0), core::kOk);
  ExpectPixel(32, 32, {255, 0, 0}, 0, "the depth clear leaves the colour");
  State(RenderState::ZEnable, kTrue);
  // Strictly less: the quad at 0.5 fails against 0 and passes against 1, so whether it is drawn
  // tells what the depth buffer holds.
  State(RenderState::ZFunc, Compare::Less);
  const ColorVertexRhw v[4] = {{0, kSize, 0.5f, 1, 0xFF00FF00}, {0, 0, 0.5f, 1, 0xFF00FF00},
                               {kSize, kSize, 0.5f, 1, 0xFF00FF00}, {kSize, 0, 0.5f, 1, 0xFF00FF00}};
  auto vb = Buffer(v, 4);
  ShowDiffuse();
  device->SetFVF(kColorFvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  ExpectPixel(32, 32, {255, 0, 0}, 0, "depth 0 hides the quad at 0.5");
  ASSERT_EQ(device->Clear(ClearFlags::ZBuffer, 0, 1.0f, 0), core::kOk);
  // Repeats the draw with the same buffer, format and states, which a clear leaves alone. The only
  // difference from the first attempt is the depth buffer.
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  ExpectPixel(32, 32, {0, 255, 0}, 0, "depth 1 lets it through");
  State(RenderState::ZEnable, kFalse);
}

TEST_F(DeviceConformance, DeclarationsDrawAsTheirFlexibleFormats) {
  // Pretransformed position, colour and one coordinate set, as kTexFvf.
  const VertexElement elements[] = {{0, 0, DeclType::Float4, 0, DeclUsage::PositionT, 0},
                                    {0, 16, DeclType::Color, 0, DeclUsage::Color, 0},
                                    {0, 20, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> declaration;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &declaration), core::kOk);
  auto grey = Argb(4, 4, [](auto, auto) { return 0xFF808080u; });
  device->SetTexture(0, grey.Get());
  // Just the operation is set. It multiplies the texture by the diffuse colour as long as the
  // arguments hold Direct3D's defaults, texture and current, where current at stage 0 is the
  // diffuse colour.
  Stage(0, TextureStageState::ColorOp, TextureOp::Modulate);
  const float l = -0.5f, t = -0.5f, r = kSize - 0.5f, b = kSize - 0.5f;
  const TexVertexRhw v[4] = {{l, b, 0, 1, 0xFFFFFF00, 0, 1}, {l, t, 0, 1, 0xFFFFFF00, 0, 0},
                             {r, b, 0, 1, 0xFFFFFF00, 1, 1}, {r, t, 0, 1, 0xFFFFFF00, 1, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  // Takes the place of a SetFVF call: the device has one current vertex layout, and the later of
  // the two calls decides it.
  ASSERT_EQ(device->SetVertexDeclaration(declaration.Get()), core::kOk);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(32, 32, {128, 128, 0}, 2, "grey texture times yellow");
}

TEST_F(DeviceConformance, RenderTargetsAndSurfaceCopies) {
  Ref<Texture> target;
  Ref<Surface> level0;
  MakeTarget(&target, &level0);
  Ref<Surface> saved_ds;
  // Kept so that the depth buffer can be bound again after the pass that runs without one.
  ASSERT_EQ(device->GetDepthStencilSurface(&saved_ds), core::kOk);
  LockedRect refused;
  EXPECT_TRUE(core::Failed(target->LockRect(0, &refused, 0))) << "render targets do not lock";

  // Into the texture: green with a red left half.
  ASSERT_EQ(device->SetRenderTarget(0, level0.Get()), core::kOk);
  // Unbinds the depth buffer. Asking for it afterwards has to fail and not hand back the old
  // surface, which the next check expects.
  ASSERT_EQ(device->SetDepthStencilSurface(nullptr), core::kOk);
  Ref<Surface> none;
  EXPECT_TRUE(core::Failed(device->GetDepthStencilSurface(&none)));
  device->Clear(ClearFlags::Target, 0xFF00FF00, 1.0f, 0);
  ShowDiffuse();
  DrawRect(0, 0, kSize / 2, kSize, 0xFFFF0000);
  ExpectPixel(level0.Get(), 48, 32, {0, 255, 0}, 2, "texture, before switching back");

  // Back to the back buffer; the texture drawn over it.
  ASSERT_EQ(device->SetRenderTarget(0, back_buffer.Get()), core::kOk);
  ASSERT_EQ(device->SetDepthStencilSurface(saved_ds.Get()), core::kOk);
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  device->SetTexture(0, target.Get());
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
  // The two probes differ in both row and column and lie away from the seam, so neither filtering
  // nor a pixel of offset can change them.
  EXPECT_EQ(Pixel(10, 5), 0xFFFF0000u) << "top left";
  EXPECT_EQ(Pixel(54, 60), 0xFF00FF00u) << "bottom right";
  // Takes the texture off the stage, so that it is not bound as a source any more when its surface
  // is used for the copy.
  device->SetTexture(0, nullptr);

  // Surface copy with filtering into a 16 x 16 texture in system memory.
  Ref<Texture> small;
  // The system-memory pool is chosen because this copy has to be locked and read, which the render
  // target itself refuses.
  ASSERT_EQ(device->CreateTexture(16, 16, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &small), core::kOk);
  Ref<Surface> small0;
  small->GetSurfaceLevel(0, &small0);
  ASSERT_EQ(device->LoadSurfaceFromSurface(small0.Get(), level0.Get(), ImageFilter::Triangle), core::kOk);
  LockedRect r;
  ASSERT_EQ(small->LockRect(0, &r, LockFlags::ReadOnly), core::kOk);
  // The pitch is in bytes and may be more than the width times four, so the row is found on a byte
  // pointer and only then read as 32-bit texels. Row 8 is the middle of the 16.
  const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) + 8 * r.pitch);
  // The seam lies at column 8 of 16, so columns 2 and 13 are far enough from it for the filter to
  // mix nothing in. The mask removes the alpha, which is not part of this check.
  EXPECT_EQ(row[2] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(row[13] & 0xFFFFFF, 0x00FF00u);
  small->UnlockRect(0);
}

// Filtered copies from compressed pictures, at their size and smaller.
TEST_F(DeviceConformance, FilteredCopiesDecodeCompressedPictures) {
  // A compressed picture: red blocks on the left half, green on the right.
  Ref<Texture> dxt;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, Format::DXT1, Pool::Managed, &dxt), core::kOk);
  LockedRect blocks;
  ASSERT_EQ(dxt->LockRect(0, &blocks, 0), core::kOk);
  // A DXT1 texture is stored as 4 x 4 texel blocks of 8 bytes, so 64 x 64 texels are 16 rows of 16
  // blocks. The pitch here is the step from one row of blocks to the next, not from one row of
  // texels.
  for (int by = 0; by < 16; ++by) {
    auto* block = static_cast<std::uint8_t*>(blocks.bits) + std::size_t(by) * blocks.pitch;
    for (int bx = 0; bx < 16; ++bx, block += 8) {
      const std::uint16_t colour = bx < 8 ? 0xF800 : 0x07E0;  // 5-6-5 red, green
      // The first two bytes are the block's first colour, low byte first, and the next two the
      // second colour. The last four hold two bits for each texel; all zero, they choose the first
      // colour throughout.
      const std::uint8_t b[8] = {std::uint8_t(colour & 0xFF), std::uint8_t(colour >> 8), 0, 0, 0, 0, 0, 0};
      std::memcpy(block, b, 8);
    }
  }
  // The lock has to end before the texture can serve as the source of a copy.
  dxt->UnlockRect(0);

  const struct {
    const char* what;
    // A plain pointer that the table does not own; the reference declared above keeps the texture
    // alive during the loop.
    Texture* source;
    // Width and height of the destination. 64 decodes the blocks at their own size, 16 shrinks
    // them by four while decoding.
    std::uint32_t side;
    // A column of the destination, not of the source: columns 2 and 13 of 16 lie well inside the
    // red and the green half.
    int x;
    Rgba want;
    // Leaves room for rounding when 5-6-5 colours are expanded to eight bits and filtered.
    int tolerance;
  } cases[] = {
      {"compressed, same size, left", dxt.Get(), 64, 10, {255, 0, 0}, 4},
      {"compressed, same size, right", dxt.Get(), 64, 50, {0, 255, 0}, 4},
      {"compressed, a quarter, left", dxt.Get(), 16, 2, {255, 0, 0}, 4},
      {"compressed, a quarter, right", dxt.Get(), 16, 13, {0, 255, 0}, 4},
  };
  for (const auto& c : cases) {
    Ref<Texture> small;
    ASSERT_EQ(device->CreateTexture(c.side, c.side, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &small), core::kOk);
    Ref<Surface> from, to;
    c.source->GetSurfaceLevel(0, &from);
    small->GetSurfaceLevel(0, &to);
    ASSERT_EQ(device->LoadSurfaceFromSurface(to.Get(), from.Get(), ImageFilter::Triangle), core::kOk) << c.what;
    LockedRect r;
    ASSERT_EQ(small->LockRect(0, &r, LockFlags::ReadOnly), core::kOk);
    // Goes to the middle row by bytes, then to column x by texels; the order matters because the
    // pitch counts bytes.
    const auto* texel = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) +
                                                               std::size_t(c.side / 2) * r.pitch) + c.x;
    const int red = (*texel >> 16) & 0xFF, green = (*texel >> 8) & 0xFF, blue = *texel & 0xFF;
    // The texel has been copied into the three channel values by now, so the lock can be released
    // before the checks.
    small->UnlockRect(0);
    EXPECT_NEAR(red, c.want.r, c.tolerance) << c.what;
    EXPECT_NEAR(green, c.want.g, c.tolerance) << c.what;
    EXPECT_NEAR(blue, c.want.b, c.tolerance) << c.what;
  }
}

// A lock for reading shows the texels a level was last given: written
// through a lock, loaded from a file (its own level and one made from it),
// or copied into it at its size.
TEST_F(DeviceConformance, LocksReadTheTexelsALevelWasGiven) {
  const auto texel = [](Texture* texture, std::uint32_t level, std::uint32_t x, std::uint32_t y) {
    LockedRect r;
    // A failed lock returns a value that is none of the expected colours, so the comparison in the
    // loop fails and names the case.
    if (core::Failed(texture->LockRect(level, &r, LockFlags::ReadOnly))) return 0xDEADu;
    const auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(r.bits) + y * r.pitch);
    // Copies the texel before unlocking, because the pointer is valid only during the lock. Alpha
    // is masked off to match the six-digit expected values.
    const std::uint32_t value = row[x] & 0xFFFFFFu;
    texture->UnlockRect(level);
    return value;
  };
  Ref<Texture> written = Argb(8, 8, [](std::uint32_t x, auto) { return x < 4 ? 0xFF112233u : 0xFF445566u; });

  const auto png = MakePng(64, 64, RedLeftBlueRight);
  TextureLoad chain = PictureLoad();
  // Three levels of 64, 32 and 16 texels. The last one does not come from the file but is filtered
  // from it, so the mip filter must not stay None as PictureLoad leaves it.
  chain.mip_levels = 3;
  chain.mip_filter = ImageFilter::Triangle;
  Ref<Texture> loaded;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), chain, &loaded, nullptr), core::kOk);
  ASSERT_EQ(loaded->LevelCount(), 3u);

  Ref<Texture> copied;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, 0, Format::A8R8G8B8, Pool::SystemMem, &copied), core::kOk);
  Ref<Surface> from, to;
  written->GetSurfaceLevel(0, &from);
  copied->GetSurfaceLevel(0, &to);
  // Both surfaces are 8 x 8, so no filter is needed and the texels have to arrive unchanged.
  ASSERT_EQ(device->LoadSurfaceFromSurface(to.Get(), from.Get(), ImageFilter::None), core::kOk);

  const struct {
    const char* what;
    Texture* texture;
    // Positions count in the texels of the level that is read. In level 2, which is 16 wide, the
    // seam lies at column 8, so columns 1 and 14 hold pure red and pure blue.
    std::uint32_t level, x, y, want;
  } cases[] = {{"written, left", written.Get(), 0, 1, 5, 0x112233u},
               {"written, right", written.Get(), 0, 6, 2, 0x445566u},
               {"loaded, left", loaded.Get(), 0, 5, 40, 0xFF0000u},
               {"loaded, right", loaded.Get(), 0, 60, 3, 0x0000FFu},
               {"made from the file, left", loaded.Get(), 2, 1, 8, 0xFF0000u},
               {"made from the file, right", loaded.Get(), 2, 14, 8, 0x0000FFu},
               {"copied, left", copied.Get(), 0, 0, 7, 0x112233u},
               {"copied, right", copied.Get(), 0, 7, 0, 0x445566u}};
  for (const auto& c : cases) EXPECT_EQ(texel(c.texture, c.level, c.x, c.y), c.want) << c.what;
}

// --- shaders: assembly text, constants, and what follows them

class DeviceConformanceShader : public DeviceConformance {
 protected:
  // Draws clip-space positions over the whole target through each case's
  // vertex shader (after `prologue`), stage 0 showing its diffuse colour,
  // and expects the case's colour in the middle and in a corner.
  void ExpectVertexShaderColours(const char* prologue, std::span<const ShaderCase> cases) {
    // The declaration has the position only, so the colour on the screen can come from nowhere but
    // the shader under test.
    const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
    Ref<VertexDeclaration> decl;
    // A failed assertion here ends this helper but not the test that called it; the remaining
    // cases are then skipped.
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
    auto quad = Buffer(kClipQuad, 4);
    Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
    Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    for (const auto& c : cases) {
      // The prologue goes in front because assembly text has to begin with its version line and
      // its declarations. With an empty prologue the case's own code has to bring them.
      const std::string code = std::string(prologue) + c.code;
      Ref<VertexShader> vs;
      ASSERT_EQ(device->CreateVertexShader(code, &vs), core::kOk) << code;
      device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
      device->SetVertexDeclaration(decl.Get());
      device->SetVertexShader(vs.Get());
      device->SetStreamSource(0, quad.Get(), 0, sizeof(ClipVertex));
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
      // Goes back to fixed-function vertices before the probes, so that no shader remains bound
      // when the helper ends.
      device->SetVertexShader(nullptr);
      ExpectPixel(32, 32, Opaque(c.want), 2, code);
      // The corner shows that the shader also passed the positions on correctly; a quad that came
      // out too small could still cover the middle.
      ExpectPixel(0, 63, Opaque(c.want), 2, code + " (corner)");
    }
  }
};

TEST_F(DeviceConformanceShader, PixelShaderInstructionsAndModifiers) {
  auto picture = Argb(4, 4, [](auto, auto) { return kShaderTexel; });
  device->SetTexture(0, picture.Get());
  // The count is in registers of four floats, so this fills c0 to c3. Constants belong to the
  // device and not to a shader, so they stay set while the loop changes shaders.
  ASSERT_EQ(device->SetPixelShaderConstantF(0, kShaderConstants, 4), core::kOk);
  for (const auto& c : kPixelShaderCases) {
    Ref<PixelShader> ps;
    ASSERT_EQ(device->CreatePixelShader(c.code, &ps), core::kOk) << c.code;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, kShaderDiffuse);
    // Unbound again in each round, so the last case does not leave a pixel shader active.
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, Opaque(c.want), 2, c.code);
  }
}

TEST_F(DeviceConformanceShader, VertexShaderInstructionsWithTheFixedFunctionPixelStages) {
  // Two blocks of three registers, c0 to c2 and c10 to c12. The registers between them are not set
  // here, so a case should not count on their values.
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, kVertexConstants[1], 3);
  ExpectVertexShaderColours("", kVertexShaderCases);
}

TEST_F(DeviceConformanceShader, VertexShaderStaticFlowControl) {
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, kVertexConstants[1], 3);
  // Integer and boolean constants have banks of their own, so register 0 here does not overlap the
  // float register c0 set above.
  ASSERT_EQ(device->SetVertexShaderConstantI(0, kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetVertexShaderConstantB(0, kFlowBools, 2), core::kOk);
  // The prologue is shared by all flow-control cases, while the constants above decide which
  // branches and loops they take. Static flow control means that these are fixed for a whole draw.
  ExpectVertexShaderColours(kFlowPrologue, kFlowVertexShaderCases);
}

TEST_F(DeviceConformanceShader, VertexShaderOutputsFeedTheFixedFunctionStages) {
  Ref<VertexShader> vs;
  // The position and the coordinates pass through and the diffuse output is c0, the same for all
  // vertices. The stage can therefore show both that oT0 reaches the texture read and that oD0
  // reaches the diffuse argument.
  ASSERT_EQ(device->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_texcoord0 v1\nmov oPos, v0\n"
                                       "mov oT0, v1\nmov oD0, c0\n",
                                       &vs),
            core::kOk);
  // Half intensity, so that the product can be told from the texture alone: 255 * 0.5 gives 128. A
  // full white would hide a lost diffuse output.
  const float half_grey[] = {0.5f, 0.5f, 0.5f, 1.0f};
  device->SetVertexShaderConstantF(0, half_grey, 1);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  // Clip space, with u from 0 on the left to 1 on the right.
  const TexVertex v[4] = {{-1, -1, 0.5f, 0, 1}, {-1, 1, 0.5f, 0, 0}, {1, -1, 0.5f, 1, 1}, {1, 1, 0.5f, 1, 0}};
  auto vb = Buffer(v, 4);
  // Red, green over blue, white: the picture's first row at the top.
  static constexpr std::uint32_t kTexels[2][2] = {{0xFFFF0000u, 0xFF00FF00u}, {0xFF0000FFu, 0xFFFFFFFFu}};
  // The texel function receives x first, while the table is indexed by row first; exchanging the
  // two would swap the green and the blue quarter.
  auto picture = Argb(2, 2, [](std::uint32_t x, std::uint32_t y) { return kTexels[y][x]; });
  device->SetTexture(0, picture.Get());
  // No pixel shader is bound, so the fixed-function stage takes the vertex shader's outputs as it
  // would take those of the fixed-function vertex path.
  Stage(0, TextureStageState::ColorOp, TextureOp::Modulate);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  Stage(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetVertexShader(nullptr);
  ExpectPixel(8, 8, {128, 0, 0}, 2, "top left texel times the shader's colour");
  ExpectPixel(56, 8, {0, 128, 0}, 2, "top right");
  ExpectPixel(8, 56, {0, 0, 128}, 2, "bottom left");
  ExpectPixel(56, 56, {128, 128, 128}, 2, "bottom right");
}

// The flame layer's pair of shaders (shader_cases.h).
TEST_F(DeviceConformanceShader, VertexAndPixelShadersFromAssemblyWithConstants) {
  Ref<VertexShader> vs;
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreateVertexShader(kFlameVertexShader, &vs), core::kOk);
  ASSERT_EQ(device->CreatePixelShader(kFlamePixelShader, &ps), core::kOk);
  // Creation has to fail on text that does not assemble, and the reference has to stay empty. The
  // same holds for the valid pixel shader offered as a vertex shader below: the text's kind must
  // be checked as well.
  Ref<PixelShader> broken;
  EXPECT_NE(device->CreatePixelShader("ps_1_4\nnot an instruction\n", &broken), core::kOk);
  EXPECT_FALSE(broken);
  Ref<VertexShader> wrong_kind;
  EXPECT_NE(device->CreateVertexShader(kFlamePixelShader, &wrong_kind), core::kOk);
  EXPECT_FALSE(wrong_kind);

  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);

  // Stage 0: black left half, red right half. Stage 1: one colour whose red
  // (0.5) becomes u = 0.5 * 1 + 0.25 = 0.75: the dependent read lands on red.
  auto picture = Argb(4, 4, [](std::uint32_t x, auto) { return x < 2 ? 0xFF000000u : 0xFFFF0000u; });
  auto noise = Argb(4, 4, [](auto, auto) { return 0xFF804000u; });
  // View times projection in row-vector order, the matrices that SetPixelCamera sets. They are
  // needed as a product here because a vertex shader does not see the device's transforms.
  const core::Matrix wvp = core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}) *
                           core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000);
  // Shader matrix instructions take the dot product of the vector with one register after another.
  // For row vectors each register must hold a column of the matrix, and the transpose lays them
  // out that way, in c4 to c7.
  const core::Matrix t = core::Transpose(wvp);
  device->SetVertexShaderConstantF(4, &t.m[0][0], 4);
  const float vs_consts[] = {0.5f, 0.5f, 0, 0};  // c11: offset of the second set
  device->SetVertexShaderConstantF(11, vs_consts, 1);
  const float tiling[] = {0, 0, 0, 0};  // c14: the second set ignores the quad's uv
  device->SetVertexShaderConstantF(14, tiling, 1);
  const float ps_consts[] = {1, 1, 0, 0,   0.25f, 0, 0, 0,   0.5f, 1, 1, 1};  // c1, c2, c3
  device->SetPixelShaderConstantF(1, ps_consts, 3);

  const TexVertex v[4] = {{0, kSize, 0, 0, 1}, {0, 0, 0, 0, 0}, {kSize, kSize, 0, 1, 1}, {kSize, 0, 0, 1, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  for (std::uint32_t s = 0; s < 2; ++s) {
    // Point filtering on both stages keeps the dependent read on a single column; a linear read
    // near the border of black and red could mix the two.
    Sampler(s, SamplerState::MinFilter, TextureFilter::Point);
    Sampler(s, SamplerState::MagFilter, TextureFilter::Point);
  }
  device->SetTexture(0, picture.Get());
  device->SetTexture(1, noise.Get());
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetPixelShader(ps.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  // The picture's right half starts at u = 0.5, so 0.75 is red; the 0.5 in c3 then halves 255 to
  // 128. Both probes agree because the noise is uniform and its coordinates do not depend on the
  // quad.
  ExpectPixel(10, 10, {128, 0, 0}, 4, "red read through the noise, halved by c3");
  ExpectPixel(54, 54, {128, 0, 0}, 4, "same everywhere");

  // Changing the constants changes the picture: u = 0.5 * 0.5 + 0 = 0.25
  // reads black.
  const float half_no_offset[] = {0.5f, 0.5f, 0, 0,   0, 0, 0, 0};  // c1, c2
  // Replaces c1 and c2 only, so c3 keeps its value. The shaders, textures and vertex buffer also
  // stay bound, which makes the constants the only change between the two draws.
  device->SetPixelShaderConstantF(1, half_no_offset, 2);
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  ExpectPixel(32, 32, {0, 0, 0}, 4, "u = 0.25 lands on black");
}

TEST_F(DeviceConformanceShader, TextureBumpInstructionOffsetsTheNextRead) {
  static constexpr std::uint32_t kColumns[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
  auto colours = Argb(4, 1, [](std::uint32_t x, auto) { return kColumns[x]; });
  auto bump = MakeTexture<std::uint16_t>(4, 4, Format::V8U8, [](auto, auto) { return std::uint16_t(0x0040); });
  device->SetTexture(0, bump.Get());
  device->SetTexture(1, colours.Get());
  Ref<PixelShader> ps;
  // t0 reads the bump map and texbem moves the coordinates of t1 by it before reading the second
  // texture. The result is passed on unchanged, so the screen shows the column that was read.
  ASSERT_EQ(device->CreatePixelShader("ps_1_1\ntex t0\ntexbem t1, t0\nmov r0, t1\n", &ps), core::kOk);
  // The vertices have one coordinate set, so stage 1 has to take its coordinates from set 0 as
  // well.
  Stage(1, TextureStageState::TexCoordIndex, 0);
  struct Case {
    float m00;
    int x;
    Rgba want;
  } cases[] = {
      {0.0f, 8, {255, 0, 0}},
      {0.5f, 8, {0, 255, 0}},
      {0.5f, 40, {255, 255, 255}},
  };
  for (const auto& c : cases) {
    // texbem uses the matrix of the stage it writes to, here stage 1. The fixed-function bump
    // stage uses its own, stage 0, so the two tests set the same element on different stages.
    Stage(1, TextureStageState::BumpEnvMat00, std::bit_cast<std::uint32_t>(c.m00));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    DrawTexturedRect(-0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, 0xFFFFFFFF);
    device->SetPixelShader(nullptr);
    ExpectPixel(c.x, 32, c.want, 2, "bump scale " + std::to_string(c.m00));
  }
}

// Flat shading holds whichever side a shader takes (shader_cases.h).
TEST_F(DeviceConformanceShader, ShadeModeReachesTheColoursShadersPassOn) {
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Color, 0, DeclUsage::Color, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  // The same four colours go to the same corners in both arrays below, so one table of probes fits
  // the clip-space and the screen-space vertices.
  const auto& c = kShadeCorners;
  // The order of the corners matters for flat shading: Direct3D colours a whole triangle by its
  // first vertex, so another strip order would give other flat colours.
  const ColourClipVertex clip[4] = {{-1, -1, 0.5f, c[0]}, {-1, 1, 0.5f, c[1]}, {1, -1, 0.5f, c[2]}, {1, 1, 0.5f, c[3]}};
  const ColorVertexRhw screen[4] = {{0, kSize, 0, 1, c[0]}, {0, 0, 0, 1, c[1]}, {kSize, kSize, 0, 1, c[2]}, {kSize, 0, 0, 1, c[3]}};
  auto clip_vb = Buffer(clip, 4);
  auto screen_vb = Buffer(screen, 4);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  for (const auto& sc : kShadeCases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    // Without a text the reference stays empty, and binding it below selects the fixed-function
    // path for that side.
    if (sc.vertex_shader) {
      ASSERT_EQ(device->CreateVertexShader(sc.vertex_shader, &vs), core::kOk) << sc.vertex_shader;
    }
    if (sc.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(sc.pixel_shader, &ps), core::kOk) << sc.pixel_shader;
    }
    const std::string what = std::string(sc.vertex_shader ? sc.vertex_shader : "fixed-function vertices") + " / " +
                             (sc.pixel_shader ? sc.pixel_shader : "fixed-function pixels");
    // Both modes are drawn with each pair of shaders. The smooth one comes second, so the device
    // is left in Gouraud mode, Direct3D's default.
    for (const bool flat : {true, false}) {
      State(RenderState::ShadeMode, flat ? Shade::Flat : Shade::Gouraud);
      device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
      device->SetVertexShader(vs.Get());
      device->SetPixelShader(ps.Get());
      // The layout follows the vertex side: clip-space positions go through the shader, while
      // fixed-function vertices come pretransformed and skip the transforms.
      if (vs) {
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof(ColourClipVertex));
      } else {
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof(ColorVertexRhw));
      }
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << what;
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
      // The table holds the probes of both modes, so only those that belong to the mode just drawn
      // are compared.
      for (const auto& p : kShadeProbes)
        if (p.flat == flat) ExpectPixel(p.x, p.y, Opaque(p.want), 3, (flat ? "flat " : "smooth ") + what);
    }
  }
}

// A pixel shader reads samplers 9 and 15 with their own states
// (shader_cases.h).
TEST_F(DeviceConformanceShader, PixelShaderSamplersPastTheTextureStages) {
  Ref<Texture> textures[2];
  // Two texels side by side, with different colours for the two textures, so a result shows which
  // sampler was read and at which texel.
  for (int i = 0; i < 2; ++i) textures[i] = Argb(2, 1, [i](std::uint32_t x, auto) { return kHighSamplerTexels[i][x]; });
  // The fixed-function stages end at 7, so these indices exist for pixel shaders only, and the
  // calls are checked because a device could refuse them.
  ASSERT_EQ(device->SetTexture(9, textures[0].Get()), core::kOk);
  ASSERT_EQ(device->SetTexture(15, textures[1].Get()), core::kOk);
  // Set on sampler 9 alone; sampler 15 is left to wrap, Direct3D's default. At column 40 u is 40 /
  // 32 = 1.25: clamping reads the right texel, wrapping reads u = 0.25, the left one. A device
  // that shared one state between them would fail.
  ASSERT_EQ(device->SetSamplerState(9, SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Clamp)),
            core::kOk);
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreatePixelShader(kHighSamplerShader, &ps), core::kOk);
  const TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                             {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                             {kSize, kSize, 0, 1, 0xFFFFFFFF, 2, 1},
                             {kSize, 0, 0, 1, 0xFFFFFFFF, 2, 0}};
  auto vb = Buffer(v, 4);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetPixelShader(ps.Get());
  device->SetFVF(kTexFvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  for (const auto& p : kHighSamplerProbes) ExpectPixel(p.x, 32, Opaque(p.want), 2, "samplers 9 and 15");
}

// Fog after the shaders and the fixed-function stages: oFog, the vertex
// fog, or the pixel's depth in the table mode (shader_cases.h).
TEST_F(DeviceConformanceShader, FogAfterTheShaders) {
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const std::uint32_t red = kFogDiffuse;
  const ColorVertexRhw screen[4] = {{0, kSize, 0.5f, 1, red}, {0, 0, 0.5f, 1, red}, {kSize, kSize, 0.5f, 1, red}, {kSize, 0, 0.5f, 1, red}};
  // No transforms are set in this test. These vertices go through the fixed-function path and
  // cover the target only while the matrices are at identity, Direct3D's default.
  const ColourClipVertex coloured[4] = {{-1, -1, 0.5f, red}, {-1, 1, 0.5f, red}, {1, -1, 0.5f, red}, {1, 1, 0.5f, red}};
  auto clip_vb = Buffer(kClipQuad, 4);
  auto screen_vb = Buffer(screen, 4);
  auto coloured_vb = Buffer(coloured, 4);
  Ref<VertexShader> vs;
  ASSERT_EQ(device->CreateVertexShader(kFogVertexShader, &vs), core::kOk);
  device->SetVertexShaderConstantF(0, kFogVertexConstants, 2);
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  State(RenderState::FogColor, kFogColour);
  for (const auto& c : kFogCases) {
    Ref<PixelShader> ps;
    if (c.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.what;
    }
    // All the fog states are written for each case, also for those with fog off, so no case
    // depends on the one before it.
    State(RenderState::FogEnable, c.enabled ? kTrue : kFalse);
    State(RenderState::FogTableMode, c.table_mode);
    State(RenderState::FogVertexMode, c.vertex_mode);
    // Start, end and density are floats in a table of integer states and are passed by their bits.
    State(RenderState::FogStart, std::bit_cast<std::uint32_t>(c.start));
    State(RenderState::FogEnd, std::bit_cast<std::uint32_t>(c.end));
    State(RenderState::FogDensity, std::bit_cast<std::uint32_t>(c.density));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    // Each branch sets a complete layout and stream, because the three kinds of vertices differ in
    // size. The shader's vertices have a position only, so their colour and fog come from the
    // shader itself.
    switch (c.vertices) {
      case FogVertices::kShader:
        device->SetVertexShader(vs.Get());
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof(ClipVertex));
        break;
      case FogVertices::kPretransformed:
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof(ColorVertexRhw));
        break;
      case FogVertices::kTransformed:
        device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
        device->SetStreamSource(0, coloured_vb.Get(), 0, sizeof(ColourClipVertex));
        break;
    }
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << c.what;
    // Keeps the vertex shader from staying active in the next case, whose branch may set just a
    // vertex format and expect the fixed-function path.
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, Opaque(c.want), 3, c.what);
  }
}

TEST_F(DeviceConformanceShader, ShaderModel3Pairs) {
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  // Register 100 lies beyond the constants that earlier pixel shader models offer, so this also
  // tests that the larger bank of model 3 is there.
  ASSERT_EQ(device->SetPixelShaderConstantF(100, kModel3PixelConstant, 1), core::kOk);
  // Pixel shaders have integer and boolean banks of their own. The values are those of the vertex
  // flow-control test, but setting them there would not reach a pixel shader.
  ASSERT_EQ(device->SetPixelShaderConstantI(0, kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetPixelShaderConstantB(0, kFlowBools, 2), core::kOk);
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  auto vb = Buffer(kClipQuad, 4);
  for (const auto& c : kModel3Cases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    // Both sides are created for each case because Direct3D 9 requires a model 3 shader to be
    // paired with one of the same model; neither side can be left to the fixed functions.
    ASSERT_EQ(device->CreateVertexShader(c.vertex_shader, &vs), core::kOk) << c.vertex_shader;
    ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.pixel_shader;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetVertexShader(vs.Get());
    device->SetPixelShader(ps.Get());
    device->SetVertexDeclaration(decl.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ClipVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, Opaque(c.want), 2, c.pixel_shader);
  }
}

// --- compiled effects: parameters by name, passes and what End puts back

using DeviceConformanceEffect = DeviceConformance;

TEST_F(DeviceConformanceEffect, FxbuildEffectIsParameterisedByNameAndDrawn) {
  auto fx = LoadEffect("tests/fixtures/gfx/brush_test.fxd");
  ASSERT_TRUE(fx);
  auto picture = Argb(4, 4, [](auto, auto) { return 0xFF804020u; });
  // The first number multiplies the picture and the second is added: red becomes 128 * 0.5 + 64 =
  // 128, green 64 * 0.5 + 64 = 96 and blue 32 * 0.5 + 64 = 80.
  const float scale[2] = {0.5f, 0.25f};
  ASSERT_EQ(fx->SetFloatArray("Scale", scale), core::kOk);
  ASSERT_EQ(fx->SetTexture("Background", picture.Get()), core::kOk);
  // Names the effect does not declare are skipped.
  EXPECT_EQ(fx->SetFloat("NotDeclared", 1.0f), core::kOk);
  EXPECT_EQ(fx->SetTexture("Mask", picture.Get()), core::kOk);
  EXPECT_EQ(fx->SetMatrix("NoMatrix", core::Identity()), core::kOk);
  // Unlike an unknown parameter, an unknown technique is an error, since nothing could be drawn
  // with it. A parameter that exists but has another type is an error as well.
  EXPECT_NE(fx->SetTechnique("NoSuchTechnique"), core::kOk);
  EXPECT_NE(fx->SetTexture("Scale", picture.Get()), core::kOk);  // declared, but no texture

  struct Case {
    const char* technique;
    Rgba want;
  } cases[] = {
      {"Main", {128, 96, 80}},      // picture * 0.5 + 0.25
      {"MainFX", {127, 191, 223}},  // 1 - picture
      {"Plain", {128, 64, 32}},     // the picture through the fixed-function stages
  };
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    // The parameters set above are not repeated here: they belong to the effect and hold across a
    // change of technique.
    ASSERT_EQ(fx->SetTechnique(c.technique), core::kOk) << c.technique;
    DrawPasses(fx.Get());
    ExpectPixel(32, 32, c.want, 3, c.technique);
  }

  // A parameter change shows in the next draw.
  const float other[2] = {1.0f, 0.0f};
  fx->SetFloatArray("Scale", other);
  // The loop ended on another technique, so the one that uses Scale has to be chosen again. With a
  // factor of 1 and an offset of 0 it shows the picture unchanged.
  fx->SetTechnique("Main");
  DrawPasses(fx.Get());
  ExpectPixel(32, 32, {128, 64, 32}, 3, "Scale = (1, 0)");
  EXPECT_EQ(fx->OnLostDevice(), core::kOk);
  // Takes the picture out of the effect's parameter once the last draw is done.
  fx->SetTexture("Background", nullptr);
}

TEST_F(DeviceConformanceEffect, EndPutsBackWhatThePassesSet) {
  auto fx = LoadEffect("tests/fixtures/gfx/brush_test.fxd");
  ASSERT_TRUE(fx);
  auto picture = Argb(4, 4, [](auto, auto) { return 0xFF804020u; });
  fx->SetTexture("Background", picture.Get());
  const float scale[2] = {0.5f, 0.25f};
  fx->SetFloatArray("Scale", scale);
  fx->SetTechnique("Main");
  // Bound on the device before the effect runs, because the plain draw at the end depends on stage
  // 0 still having it.
  device->SetTexture(0, picture.Get());
  DrawPasses(fx.Get());
  // No pixel shader again: a plain draw shows the picture.
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  // If the pass's pixel shader were still active, the result would be the scaled picture, 128, 96,
  // 80. Red would match either way, so green and blue are what tells the two apart.
  DrawTexturedRect(0, 0, kSize, kSize, 0xFFFFFFFF);
  ExpectPixel(32, 32, {128, 64, 32}, 3, "a plain draw after End");
  fx->SetTexture("Background", nullptr);
}

// A pass that sets transforms, a light and the material; End puts them
// back (shader_cases.h).
TEST_F(DeviceConformanceEffect, PassStatesSetTransformsLightsAndMaterial) {
  auto fx = LoadEffect("tests/fixtures/gfx/lit_test.fxd");
  ASSERT_TRUE(fx);
  ASSERT_EQ(fx->SetTechnique("Lit"), core::kOk);
  auto vb = Buffer(kLitQuad, 4);
  // The stage, the vertex format and the stream are set before Begin and serve both draws. Only
  // the states that the pass itself sets differ between them.
  Stage(0, TextureStageState::ColorOp, TextureOp::SelectArg1);
  Stage(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetFVF(Fvf::XYZ | Fvf::Normal);
  device->SetStreamSource(0, vb.Get(), 0, sizeof kLitQuad[0]);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  std::uint32_t passes = 0;
  // With flags of 0 the effect saves the device's states here and puts them back in End, which is
  // what the second half of the test relies on.
  ASSERT_EQ(fx->Begin(&passes, 0), core::kOk);
  ASSERT_EQ(fx->BeginPass(0), core::kOk);
  // Has to lie between BeginPass and EndPass, where the states of the pass are in force on the
  // device.
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  for (const auto& p : kLitProbes)
    if (p.in_pass) ExpectPixel(p.x, p.y, Opaque(p.want), 3, "in the pass");
  fx->EndPass();
  fx->End();
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  // The same draw again with nothing set in between. If a transform, a light or the material of
  // the pass had stayed behind, the probes for the state after End would not match.
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  for (const auto& p : kLitProbes)
    if (!p.in_pass) ExpectPixel(p.x, p.y, Opaque(p.want), 3, "after End");
}

// The heat distortion over the flame layer, drawn as the layer draws it:
// vertices with a position and one coordinate set through the camera.
TEST_F(DeviceConformanceEffect, HeatDistortionShiftsWhereTheSceneIsRead) {
  auto fx = LoadEffect("content/effects/heat_distortion.fxd");
  ASSERT_TRUE(fx);
  auto scene = Argb(4, 1, [](std::uint32_t x, auto) { return kHeatColumns[x]; });
  // The same bump value throughout, so the scene is shifted by one amount everywhere and a single
  // probe can tell how far.
  auto bump = Argb(4, 4, [](auto, auto) { return kHeatBump; });
  fx->SetTexture("SceneTex", scene.Get());
  fx->SetTexture("Bumpmap", bump.Get());
  ASSERT_EQ(fx->SetTechnique("BumpmapDistortLow2"), core::kOk);
  SetPixelCamera(*device);
  const TexVertex v[4] = {{0, kSize, 0, 0, 1}, {0, 0, 0, 0, 0}, {kSize, kSize, 0, 1, 1}, {kSize, 0, 0, 1, 0}};
  auto vb = Buffer(v, 4);
  for (const auto& c : kHeatCases) {
    // The name has to match the effect's own spelling. A name it does not declare is skipped and
    // still returns kOk, so a change here would cause no error, only a strength that never
    // arrives.
    fx->SetFloat("stenght", c.strength);
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    std::uint32_t passes = 0;
    ASSERT_EQ(fx->Begin(&passes, 0), core::kOk);
    for (std::uint32_t p = 0; p < passes; ++p) {
      ASSERT_EQ(fx->BeginPass(p), core::kOk);
      // Comes after BeginPass so that it overrides a vertex shader set by the pass. The vertices
      // then go through the fixed-function camera, which they need because their positions are in
      // pixels.
      device->SetVertexShader(nullptr);
      device->SetFVF(Fvf::XYZ | Fvf::Tex1);
      device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
      fx->EndPass();
    }
    fx->End();
    // The tolerance is wider than in the other tests of this group, as the colour has gone through
    // the distortion and not through a plain copy.
    ExpectPixel(c.x, 32, Opaque(c.want), 12, "strength " + std::to_string(c.strength));
  }
  // Clears both texture parameters after the last draw, so the effect no longer refers to textures
  // that belong to this test.
  fx->SetTexture("SceneTex", nullptr);
  fx->SetTexture("Bumpmap", nullptr);
}

TEST_F(DeviceConformanceEffect, RefusesDataThatIsNoCompiledEffect) {
  // The array is longer than its list of values; the remaining bytes are zero.
  const std::uint8_t junk[16] = {0x01, 0x09, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0x7F};
  Ref<Effect> fx;
  // As with the shaders, the refusal has to show twice: in the result, and in a reference that
  // stays empty.
  EXPECT_NE(device->CreateEffect(junk, sizeof junk, &fx), core::kOk);
  EXPECT_FALSE(fx);
}

}  // namespace
}  // namespace gfx::test::conformance
