// The Direct3D 9 device draws what the scene code asks for: each case draws
// with real Direct3D 9 and probes the pixels before Present.
#include <cmath>
#include <cstring>
#include <span>

#include "../../common/shader_cases.h"
#include "d3d9_fixture.h"
#include "gfx/d3d9/d3dx9_library.h"

namespace gfx::test {
namespace {

constexpr std::uint32_t kColorFvf = Fvf::XYZRHW | Fvf::Diffuse;

// A screen rectangle in strip order (left-bottom, left-top, right-bottom, right-top).
void Rect(ColorVertexRhw* v, float l, float t, float r, float b, std::uint32_t color) {
  v[0] = {l, b, 0, 1, color};
  v[1] = {l, t, 0, 1, color};
  v[2] = {r, b, 0, 1, color};
  v[3] = {r, t, 0, 1, color};
}

void Rect(TexVertexRhw* v, float l, float t, float r, float b, std::uint32_t color) {
  v[0] = {l, b, 0, 1, color, 0, 1};
  v[1] = {l, t, 0, 1, color, 0, 0};
  v[2] = {r, b, 0, 1, color, 1, 1};
  v[3] = {r, t, 0, 1, color, 1, 0};
}

class DrawTest : public D3D9Test {
 protected:
  void ExpectVertexShaderColours(const char* prologue, std::span<const ShaderCase> cases);
};

// Draws clip-space positions over the whole target through each case's
// vertex shader (after `prologue`), stage 0 showing its diffuse colour.
void DrawTest::ExpectVertexShaderColours(const char* prologue, std::span<const ShaderCase> cases) {
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  struct ClipVertex {
    float x, y, z;
  };
  const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  Ref<VertexBuffer> vb;
  ASSERT_EQ(device->CreateVertexBuffer(sizeof v, Usage::WriteOnly, 0, Pool::Managed, &vb), core::kOk);
  void* p = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &p, 0), core::kOk);
  std::memcpy(p, v, sizeof v);
  vb->Unlock();
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  for (const auto& c : cases) {
    const std::string code = std::string(prologue) + c.code;
    Ref<VertexShader> vs;
    ASSERT_EQ(device->CreateVertexShader(code, &vs), core::kOk) << code;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetVertexDeclaration(decl.Get());
    device->SetVertexShader(vs.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetVertexShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b}, 2, code);
    ExpectPixel(0, 63, {c.want.r, c.want.g, c.want.b}, 2, code + " (corner)");
  }
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
}


TEST_F(DrawTest, ClearFillsTheTarget) {
  ASSERT_EQ(device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF336699, 1.0f, 0), core::kOk);
  ExpectPixel(0, 0, {0x33, 0x66, 0x99}, 1);
  ExpectPixel(kSize - 1, kSize - 1, {0x33, 0x66, 0x99}, 1);
}

TEST_F(DrawTest, PretransformedColouredQuad) {
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  ColorVertexRhw v[4];
  Rect(v, 0, 0, kSize / 2, kSize, 0xFFFF0000);
  auto vb = Quad(v, sizeof(ColorVertexRhw), kColorFvf);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetFVF(kColorFvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(8, 32, {255, 0, 0}, 2, "inside");
  ExpectPixel(48, 32, {0, 0, 0}, 2, "outside");
}

std::uint32_t RedLeftBlueRight(int x, int, int w, int) { return x < w / 2 ? 0xFFFF0000 : 0xFF0000FF; }

TEST_F(DrawTest, TexturedQuadFromAPngThroughWorldViewProjection) {
  const auto png = MakePng(300, 200, RedLeftBlueRight);
  TextureLoad load;  // as the scene loads pictures: one level, managed, triangle filter
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  Ref<Texture> tex;
  ImageInfo info;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), load, &tex, &info), core::kOk);
  EXPECT_EQ(info.width, 300u);
  EXPECT_EQ(info.height, 200u);
  EXPECT_NEAR(float(info.height) / float(info.width), 0.6667f, 1e-4f);
  EXPECT_EQ(info.file_format, ImageFileFormat::Png);
  SurfaceDesc desc;
  ASSERT_EQ(tex->GetLevelDesc(0, &desc), core::kOk);
  EXPECT_EQ(desc.width, 512u);
  EXPECT_EQ(desc.height, 256u);
  EXPECT_EQ(desc.pool, Pool::Managed);
  EXPECT_EQ(tex->LevelCount(), 1u);

  // The image quad in image pixels, scaled into the 64 x 64 area.
  const TexVertex v[4] = {{0, 200, 0, 0, 1}, {0, 0, 0, 0, 0}, {300, 200, 0, 1, 1}, {300, 0, 0, 1, 0}};
  auto vb = Quad(v, sizeof(TexVertex), Fvf::XYZ | Fvf::Tex1);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  SetPixelCamera();
  device->SetTransform(TransformState::World, core::Scaling(kSize / 300.0f, kSize / 200.0f, 1));
  device->SetTexture(0, tex.Get());
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetSamplerState(0, SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
  device->SetSamplerState(0, SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
  device->SetFVF(Fvf::XYZ | Fvf::Tex1);
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(10, 32, {255, 0, 0}, 8, "left half of the picture");
  ExpectPixel(54, 32, {0, 0, 255}, 8, "right half of the picture");
  device->SetTexture(0, nullptr);
}

// Every texel of a texture's top level, as 0xAARRGGBB words.
std::vector<std::uint32_t> Texels(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return {};
  std::vector<std::uint32_t> texels(std::size_t(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&texels[std::size_t(y) * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 4);
  texture->UnlockRect(0);
  return texels;
}

std::uint32_t Gradient(int x, int y, int, int) {
  return std::uint32_t(x * 4) << 24 | std::uint32_t(255 - x * 4) << 16 | std::uint32_t(y * 8) << 8 | std::uint32_t(x ^ y);
}

TEST_F(DrawTest, APictureDecodedByTheDeviceHasTheTexelsAndDescriptionD3DXGivesIt) {
  // A picture of power-of-two size, so no filter is involved: every texel,
  // its channel order and its alpha, must be the loader's.
  const auto png = MakePng(64, 32, Gradient);
  TextureLoad load;
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  Ref<Texture> ours;
  ImageInfo info;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), load, &ours, &info), core::kOk);

  const auto fn = d3d9::D3DX9().CreateTextureFromFileInMemoryEx;
  ASSERT_NE(fn, nullptr);
  D3DXIMAGE_INFO want{};
  IDirect3DTexture9* theirs = nullptr;
  ASSERT_EQ(fn(native, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
               D3DX_FILTER_TRIANGLE, D3DX_FILTER_NONE, 0, &want, nullptr, &theirs),
            D3D_OK);
  EXPECT_EQ(info.width, want.Width);
  EXPECT_EQ(info.height, want.Height);
  EXPECT_EQ(info.depth, want.Depth);
  EXPECT_EQ(info.mip_levels, want.MipLevels);
  EXPECT_EQ(std::uint32_t(info.format), std::uint32_t(want.Format));
  EXPECT_EQ(std::uint32_t(info.file_format), std::uint32_t(want.ImageFileFormat));
  SurfaceDesc desc;
  ASSERT_EQ(ours->GetLevelDesc(0, &desc), core::kOk);
  D3DSURFACE_DESC their_desc{};
  theirs->GetLevelDesc(0, &their_desc);
  EXPECT_EQ(std::uint32_t(desc.format), std::uint32_t(their_desc.Format));
  EXPECT_EQ(ours->LevelCount(), theirs->GetLevelCount());
  const auto ours_texels = Texels(d3d9::NativeTexture(ours.Get()));
  const auto their_texels = Texels(theirs);
  theirs->Release();
  ASSERT_EQ(ours_texels.size(), 64u * 32u);
  EXPECT_EQ(ours_texels, their_texels);
}

TEST_F(DrawTest, AlphaBlending) {
  struct Case {
    const char* what;
    Blend dest;
    Rgb want;
  } cases[] = {
      {"source alpha / inverse source alpha", Blend::InvSrcAlpha, {128, 0, 127}},
      {"additive", Blend::One, {128, 0, 255}},
  };
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    ColorVertexRhw v[4];
    Rect(v, 0, 0, kSize, kSize, 0x80FF0000);
    auto vb = Quad(v, sizeof(ColorVertexRhw), kColorFvf);
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetTextureStageState(0, TextureStageState::AlphaArg1, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::AlphaOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetRenderState(RenderState::AlphaBlendEnable, kTrue);
    device->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(c.dest));
    device->SetFVF(kColorFvf);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(ColorVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 3, c.what);
  }
}

TEST_F(DrawTest, StageZeroSelectVersusModulateWithDiffuse) {
  auto grey = MakeTexture(4, 4, [](auto, auto) { return 0xFF808080u; });
  struct Case {
    const char* what;
    TextureOp op;
    Rgb want;
  } cases[] = {
      {"select texture", TextureOp::SelectArg1, {128, 128, 128}},
      {"select diffuse", TextureOp::SelectArg2, {255, 255, 0}},
      {"modulate", TextureOp::Modulate, {128, 128, 0}},
  };
  for (const auto& c : cases) {
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    TexVertexRhw v[4];
    Rect(v, 0, 0, kSize, kSize, 0xFFFFFF00);
    auto vb = Quad(v, sizeof(TexVertexRhw), kColorFvf | Fvf::Tex1);
    device->SetTexture(0, grey.Get());
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Diffuse);
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(c.op));
    device->SetFVF(kColorFvf | Fvf::Tex1);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertexRhw));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 3, c.what);
  }
  device->SetTexture(0, nullptr);
}

TEST_F(DrawTest, RenderTargetTextureRoundTrip) {
  Ref<Texture> target;
  ASSERT_EQ(device->CreateTexture(kSize, kSize, 1, Usage::RenderTarget, Format::A8R8G8B8, Pool::Default, &target),
            core::kOk);
  Ref<Surface> saved_rt, saved_ds, level0;
  ASSERT_EQ(device->GetRenderTarget(0, &saved_rt), core::kOk);
  ASSERT_EQ(device->GetDepthStencilSurface(&saved_ds), core::kOk);
  ASSERT_EQ(target->GetSurfaceLevel(0, &level0), core::kOk);

  // Draw into the texture: green with a red left half.
  ASSERT_EQ(device->SetRenderTarget(0, level0.Get()), core::kOk);
  ASSERT_EQ(device->SetDepthStencilSurface(nullptr), core::kOk);
  device->Clear(ClearFlags::Target, 0xFF00FF00, 1.0f, 0);
  ColorVertexRhw cv[4];
  Rect(cv, 0, 0, kSize / 2, kSize, 0xFFFF0000);
  auto colour_quad = Quad(cv, sizeof(ColorVertexRhw), kColorFvf);
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetFVF(kColorFvf);
  device->SetStreamSource(0, colour_quad.Get(), 0, sizeof(ColorVertexRhw));
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  ExpectPixel(48, 32, {0, 255, 0}, 2, "texture, before switching back");

  // Back to the back buffer, then sample the texture over the whole target.
  ASSERT_EQ(device->SetRenderTarget(0, saved_rt.Get()), core::kOk);
  ASSERT_EQ(device->SetDepthStencilSurface(saved_ds.Get()), core::kOk);
  device->Clear(ClearFlags::Target | ClearFlags::ZBuffer, 0xFF000000, 1.0f, 0);
  TexVertexRhw tv[4];
  Rect(tv, 0, 0, kSize, kSize, 0xFFFFFFFF);
  auto tex_quad = Quad(tv, sizeof(TexVertexRhw), kColorFvf | Fvf::Tex1);
  device->SetTexture(0, target.Get());
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetFVF(kColorFvf | Fvf::Tex1);
  device->SetStreamSource(0, tex_quad.Get(), 0, sizeof(TexVertexRhw));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  ExpectPixel(10, 32, {255, 0, 0}, 8, "back buffer, left");
  ExpectPixel(54, 32, {0, 255, 0}, 8, "back buffer, right");
  device->SetTexture(0, nullptr);

  // Surface copy with filtering: the texture into a managed 16 x 16 level.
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

TEST_F(DrawTest, VertexAndPixelShadersFromAssemblyWithConstants) {
  // The flame-shaped pair of shaders (shader_cases.h).
  const char* vs_text = kFlameVertexShader;
  const char* ps_text = kFlamePixelShader;
  Ref<VertexShader> vs;
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreateVertexShader(vs_text, &vs), core::kOk);
  ASSERT_EQ(device->CreatePixelShader(ps_text, &ps), core::kOk);
  Ref<PixelShader> broken;
  EXPECT_NE(device->CreatePixelShader("ps_1_4\nnot an instruction\n", &broken), core::kOk);
  EXPECT_FALSE(broken);

  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Float2, 0, DeclUsage::TexCoord, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);

  // Stage 0: black left half, red right half. Stage 1: one colour whose red
  // (0.5) becomes u = 0.5 * 1 + 0.25 = 0.75: the dependent read lands on red.
  auto picture = MakeTexture(4, 4, [](std::uint32_t x, auto) { return x < 2 ? 0xFF000000u : 0xFFFF0000u; });
  auto noise = MakeTexture(4, 4, [](auto, auto) { return 0xFF804000u; });
  const core::Matrix wvp = core::LookAtLH({0, 0, -1}, {0, 0, 0}, {0, 1, 0}) *
                           core::OrthoOffCenterLH(0, kSize, kSize, 0, -5000, 5000);
  const core::Matrix t = core::Transpose(wvp);
  device->SetVertexShaderConstantF(4, &t.m[0][0], 4);
  const float vs_consts[] = {0.5f, 0.5f, 0, 0};  // c11: offset of the second set
  device->SetVertexShaderConstantF(11, vs_consts, 1);
  const float tiling[] = {0, 0, 0, 0};  // c14: the second set ignores the quad's uv
  device->SetVertexShaderConstantF(14, tiling, 1);
  const float ps_consts[] = {1, 1, 0, 0,   0.25f, 0, 0, 0,   0.5f, 1, 1, 1};  // c1, c2, c3
  device->SetPixelShaderConstantF(1, ps_consts, 3);

  const TexVertex v[4] = {{0, kSize, 0, 0, 1}, {0, 0, 0, 0, 0}, {kSize, kSize, 0, 1, 1}, {kSize, 0, 0, 1, 0}};
  auto vb = Quad(v, sizeof(TexVertex), 0);
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  for (std::uint32_t s = 0; s < 2; ++s) {
    device->SetSamplerState(s, SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
    device->SetSamplerState(s, SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
  }
  device->SetTexture(0, picture.Get());
  device->SetTexture(1, noise.Get());
  device->SetVertexDeclaration(decl.Get());
  device->SetVertexShader(vs.Get());
  device->SetPixelShader(ps.Get());
  device->SetStreamSource(0, vb.Get(), 0, sizeof(TexVertex));
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  ExpectPixel(10, 10, {128, 0, 0}, 4, "red read through the noise, halved by c3");
  ExpectPixel(54, 54, {128, 0, 0}, 4, "same everywhere");

  // Changing the constants changes the picture: u = 0.5 * 0.5 + 0 = 0.25
  // reads black.
  const float half_no_offset[] = {0.5f, 0.5f, 0, 0,   0, 0, 0, 0};  // c1, c2
  device->SetPixelShaderConstantF(1, half_no_offset, 2);
  device->SetVertexShader(vs.Get());
  device->SetPixelShader(ps.Get());
  device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
  device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  device->SetPixelShader(nullptr);
  device->SetVertexShader(nullptr);
  device->SetTexture(0, nullptr);
  device->SetTexture(1, nullptr);
  ExpectPixel(32, 32, {0, 0, 0}, 4, "u = 0.25 lands on black");
}

TEST_F(DrawTest, PixelShaderInstructionsAndModifiers) {
  auto picture = MakeTexture(4, 4, [](auto, auto) { return kShaderTexel; });
  device->SetTexture(0, picture.Get());
  ASSERT_EQ(device->SetPixelShaderConstantF(0, kShaderConstants, 4), core::kOk);
  TexVertexRhw v[4];
  Rect(v, -0.5f, -0.5f, kSize - 0.5f, kSize - 0.5f, kShaderDiffuse);
  auto vb = Quad(v, sizeof v[0], Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
  device->SetFVF(Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
  device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
  for (const auto& c : kPixelShaderCases) {
    Ref<PixelShader> ps;
    ASSERT_EQ(device->CreatePixelShader(c.code, &ps), core::kOk) << c.code;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b}, 2, c.code);
  }
  device->SetTexture(0, nullptr);
}

TEST_F(DrawTest, VertexShaderInstructionsWithTheFixedFunctionPixelStages) {
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, kVertexConstants[1], 3);
  ExpectVertexShaderColours("", kVertexShaderCases);
}

TEST_F(DrawTest, VertexShaderStaticFlowControl) {
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  device->SetVertexShaderConstantF(10, kVertexConstants[1], 3);
  ASSERT_EQ(device->SetVertexShaderConstantI(0, kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetVertexShaderConstantB(0, kFlowBools, 2), core::kOk);
  ExpectVertexShaderColours(kFlowPrologue, kFlowVertexShaderCases);
}

TEST_F(DrawTest, ShaderModel3Pairs) {
  device->SetVertexShaderConstantF(0, kVertexConstants[0], 3);
  ASSERT_EQ(device->SetPixelShaderConstantF(100, kModel3PixelConstant, 1), core::kOk);
  ASSERT_EQ(device->SetPixelShaderConstantI(0, kFlowInts, 2), core::kOk);
  ASSERT_EQ(device->SetPixelShaderConstantB(0, kFlowBools, 2), core::kOk);
  struct ClipVertex {
    float x, y, z;
  };
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const ClipVertex v[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  auto vb = Quad(v, sizeof v[0], 0);
  for (const auto& c : kModel3Cases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    ASSERT_EQ(device->CreateVertexShader(c.vertex_shader, &vs), core::kOk) << c.vertex_shader;
    ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.pixel_shader;
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetVertexShader(vs.Get());
    device->SetPixelShader(ps.Get());
    device->SetVertexDeclaration(decl.Get());
    device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b}, 2, c.pixel_shader);
  }
}

TEST_F(DrawTest, ShadeModeReachesTheColoursShadersPassOn) {
  struct ColourClipVertex {
    float x, y, z;
    std::uint32_t colour;
  };
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0},
                                    {0, 12, DeclType::Color, 0, DeclUsage::Color, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const auto& c = kShadeCorners;
  const ColourClipVertex clip[4] = {{-1, -1, 0.5f, c[0]}, {-1, 1, 0.5f, c[1]}, {1, -1, 0.5f, c[2]}, {1, 1, 0.5f, c[3]}};
  const ColorVertexRhw screen[4] = {{0, kSize, 0, 1, c[0]}, {0, 0, 0, 1, c[1]}, {kSize, kSize, 0, 1, c[2]}, {kSize, 0, 0, 1, c[3]}};
  auto clip_vb = Quad(clip, sizeof clip[0], 0);
  auto screen_vb = Quad(screen, sizeof screen[0], kColorFvf);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  for (const auto& sc : kShadeCases) {
    Ref<VertexShader> vs;
    Ref<PixelShader> ps;
    if (sc.vertex_shader) {
      ASSERT_EQ(device->CreateVertexShader(sc.vertex_shader, &vs), core::kOk) << sc.vertex_shader;
    }
    if (sc.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(sc.pixel_shader, &ps), core::kOk) << sc.pixel_shader;
    }
    const std::string what = std::string(sc.vertex_shader ? sc.vertex_shader : "fixed-function vertices") + " / " +
                             (sc.pixel_shader ? sc.pixel_shader : "fixed-function pixels");
    for (const bool flat : {true, false}) {
      device->SetRenderState(RenderState::ShadeMode,
                             static_cast<std::uint32_t>(flat ? Shade::Flat : Shade::Gouraud));
      device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
      device->SetVertexShader(vs.Get());
      device->SetPixelShader(ps.Get());
      if (vs) {
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof clip[0]);
      } else {
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof screen[0]);
      }
      ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << what;
      device->SetVertexShader(nullptr);
      device->SetPixelShader(nullptr);
      for (const auto& p : kShadeProbes)
        if (p.flat == flat) ExpectPixel(p.x, p.y, {p.want.r, p.want.g, p.want.b}, 3, (flat ? "flat " : "smooth ") + what);
    }
  }
  device->SetRenderState(RenderState::ShadeMode, static_cast<std::uint32_t>(Shade::Gouraud));
}

TEST_F(DrawTest, PixelShaderSamplersPastTheTextureStages) {
  Ref<Texture> textures[2];
  for (int i = 0; i < 2; ++i)
    textures[i] = MakeTexture(2, 1, [i](std::uint32_t x, auto) { return kHighSamplerTexels[i][x]; });
  ASSERT_EQ(device->SetTexture(9, textures[0].Get()), core::kOk);
  ASSERT_EQ(device->SetTexture(15, textures[1].Get()), core::kOk);
  ASSERT_EQ(device->SetSamplerState(9, SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Clamp)),
            core::kOk);
  Ref<PixelShader> ps;
  ASSERT_EQ(device->CreatePixelShader(kHighSamplerShader, &ps), core::kOk);
  const TexVertexRhw v[4] = {{0, kSize, 0, 1, 0xFFFFFFFF, 0, 1},
                             {0, 0, 0, 1, 0xFFFFFFFF, 0, 0},
                             {kSize, kSize, 0, 1, 0xFFFFFFFF, 2, 1},
                             {kSize, 0, 0, 1, 0xFFFFFFFF, 2, 0}};
  const std::uint32_t fvf = Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1;
  auto vb = Quad(v, sizeof v[0], fvf);
  device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
  device->SetPixelShader(ps.Get());
  device->SetFVF(fvf);
  device->SetStreamSource(0, vb.Get(), 0, sizeof v[0]);
  ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
  device->SetPixelShader(nullptr);
  for (const auto& p : kHighSamplerProbes) ExpectPixel(p.x, 32, {p.want.r, p.want.g, p.want.b}, 2, "samplers 9 and 15");
  device->SetTexture(9, nullptr);
  device->SetTexture(15, nullptr);
}

TEST_F(DrawTest, FogAfterTheShaders) {
  struct ClipVertex {
    float x, y, z;
  };
  struct ColourClipVertex {
    float x, y, z;
    std::uint32_t colour;
  };
  const VertexElement elements[] = {{0, 0, DeclType::Float3, 0, DeclUsage::Position, 0}};
  Ref<VertexDeclaration> decl;
  ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), core::kOk);
  const ClipVertex clip[4] = {{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, -1, 0.5f}, {1, 1, 0.5f}};
  const std::uint32_t red = kFogDiffuse;
  const ColorVertexRhw screen[4] = {{0, kSize, 0.5f, 1, red}, {0, 0, 0.5f, 1, red}, {kSize, kSize, 0.5f, 1, red}, {kSize, 0, 0.5f, 1, red}};
  const ColourClipVertex coloured[4] = {{-1, -1, 0.5f, red}, {-1, 1, 0.5f, red}, {1, -1, 0.5f, red}, {1, 1, 0.5f, red}};
  auto clip_vb = Quad(clip, sizeof clip[0], 0);
  auto screen_vb = Quad(screen, sizeof screen[0], kColorFvf);
  auto coloured_vb = Quad(coloured, sizeof coloured[0], Fvf::XYZ | Fvf::Diffuse);
  Ref<VertexShader> vs;
  ASSERT_EQ(device->CreateVertexShader(kFogVertexShader, &vs), core::kOk);
  device->SetVertexShaderConstantF(0, kFogVertexConstants, 2);
  device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
  device->SetRenderState(RenderState::FogColor, kFogColour);
  auto bits = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  for (const auto& c : kFogCases) {
    Ref<PixelShader> ps;
    if (c.pixel_shader) {
      ASSERT_EQ(device->CreatePixelShader(c.pixel_shader, &ps), core::kOk) << c.what;
    }
    device->SetRenderState(RenderState::FogEnable, c.enabled ? kTrue : kFalse);
    device->SetRenderState(RenderState::FogTableMode, c.table_mode);
    device->SetRenderState(RenderState::FogVertexMode, c.vertex_mode);
    device->SetRenderState(RenderState::FogStart, bits(c.start));
    device->SetRenderState(RenderState::FogEnd, bits(c.end));
    device->SetRenderState(RenderState::FogDensity, bits(c.density));
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(ps.Get());
    switch (c.vertices) {
      case FogVertices::kShader:
        device->SetVertexShader(vs.Get());
        device->SetVertexDeclaration(decl.Get());
        device->SetStreamSource(0, clip_vb.Get(), 0, sizeof clip[0]);
        break;
      case FogVertices::kPretransformed:
        device->SetFVF(kColorFvf);
        device->SetStreamSource(0, screen_vb.Get(), 0, sizeof screen[0]);
        break;
      case FogVertices::kTransformed:
        device->SetFVF(Fvf::XYZ | Fvf::Diffuse);
        device->SetStreamSource(0, coloured_vb.Get(), 0, sizeof coloured[0]);
        break;
    }
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk) << c.what;
    device->SetVertexShader(nullptr);
    device->SetPixelShader(nullptr);
    ExpectPixel(32, 32, {c.want.r, c.want.g, c.want.b}, 3, c.what);
  }
  device->SetRenderState(RenderState::FogEnable, kFalse);
}

TEST_F(DrawTest, BumpEnvironmentMappingWithADynamicV8U8Texture) {
  struct Case {
    const char* what;
    std::int8_t du;
    Rgb want;
  } cases[] = {
      {"no displacement reads the black left half", 0, {0, 0, 0}},
      {"du = 0.5 moves the read into the white right half", 64, {255, 255, 255}},
  };
  // Stage 1: black left half, white right half, clamped.
  auto picture = MakeTexture(4, 1, [](std::uint32_t x, auto) { return x < 2 ? 0xFF000000u : 0xFFFFFFFFu; });
  for (const auto& c : cases) {
    Ref<Texture> bump;
    ASSERT_EQ(device->CreateTexture(8, 8, 1, Usage::Dynamic, Format::V8U8, Pool::Default, &bump), core::kOk);
    LockedRect r;
    ASSERT_EQ(bump->LockRect(0, &r, LockFlags::Discard), core::kOk);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        auto* texel = static_cast<std::int8_t*>(r.bits) + y * r.pitch + 2 * x;
        texel[0] = c.du;  // U
        texel[1] = 0;     // V
      }
    bump->UnlockRect(0);

    struct BumpVertex {
      float x, y, z, rhw, u0, v0, u1, v1;
    };
    const BumpVertex v[4] = {{0, kSize, 0, 1, 0, 1, 0.25f, 0.5f},
                             {0, 0, 0, 1, 0, 0, 0.25f, 0.5f},
                             {kSize, kSize, 0, 1, 1, 1, 0.25f, 0.5f},
                             {kSize, 0, 0, 1, 1, 0, 0.25f, 0.5f}};
    auto vb = Quad(v, sizeof(BumpVertex), Fvf::XYZRHW | Fvf::Tex2);
    device->Clear(ClearFlags::Target, 0xFF0000FF, 1.0f, 0);
    device->SetTexture(0, bump.Get());
    device->SetTexture(1, picture.Get());
    auto f = [](float x) {
      std::uint32_t u;
      std::memcpy(&u, &x, 4);
      return u;
    };
    device->SetTextureStageState(0, TextureStageState::BumpEnvMat00, f(1.0f));
    device->SetTextureStageState(0, TextureStageState::BumpEnvMat01, f(0.0f));
    device->SetTextureStageState(0, TextureStageState::BumpEnvMat10, f(0.0f));
    device->SetTextureStageState(0, TextureStageState::BumpEnvMat11, f(1.0f));
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::BumpEnvMap));
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(0, TextureStageState::ColorArg2, TextureArg::Current);
    device->SetTextureStageState(0, TextureStageState::TexCoordIndex, 0);
    device->SetTextureStageState(1, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1);
    for (std::uint32_t s = 0; s < 2; ++s) {
      device->SetSamplerState(s, SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Clamp));
      device->SetSamplerState(s, SamplerState::AddressV, static_cast<std::uint32_t>(TextureAddress::Clamp));
      device->SetSamplerState(s, SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
      device->SetSamplerState(s, SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
    }
    device->SetFVF(Fvf::XYZRHW | Fvf::Tex2);
    device->SetStreamSource(0, vb.Get(), 0, sizeof(BumpVertex));
    ASSERT_EQ(device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2), core::kOk);
    ExpectPixel(32, 32, c.want, 8, c.what);
    device->SetTexture(0, nullptr);
    device->SetTexture(1, nullptr);
    device->SetTextureStageState(1, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::Disable));
  }
}

}  // namespace
}  // namespace gfx::test
