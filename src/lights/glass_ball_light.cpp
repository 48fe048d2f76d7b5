/*
 * Shows the composed slide refracted through a ball that floats over a background, the inner
 * picture or a colour gradient. The bump, mask and gradient textures are computed here when the
 * device resources are made; Layout then derives the background quad, the bars and the fit factors
 * from which PlaceBall gets the ball's distance and magnification. Move turns a clock shared by
 * the layers of this class into a pan or a sway. DrawBorders puts it together: it ends the
 * capture, draws background, ball, overlays, mask and stand, and finally restores stage settings
 * and camera.
 */
#include "lights/glass_ball_light.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "layers/quad_mesh.h"
#include "layers/quads.h"

namespace {
const bool registered = LightRegistry().Register<DS_GlassBallLight>(u"DS_GlassBallLight");

using gfx::RenderState;
using gfx::TextureStageState;
namespace TextureArg = gfx::TextureArg;

using lights::Value;
gfx::Device* CurrentDevice() { return core::CurrentScene().device; }

constexpr float kFieldOfView = std::numbers::pi_v<float> / 4;
constexpr float kNear = 1.0f;
constexpr float kFar = 3000.0f;

// Left-handed perspective of vertical field of view fovy.
core::Matrix PerspectiveFovLH(float fovy, float aspect, float zn, float zf) {
  // For 45 degrees y_scale is 1 / tan(22.5 degrees), about 2.414. m(2, 3) = 1 makes w the view
  // depth, and the two z terms map zn to 0 and zf to 1 after the division by w.
  const float y_scale = 1.0f / std::tan(fovy / 2);
  core::Matrix m{};
  m(0, 0) = y_scale / aspect;
  m(1, 1) = y_scale;
  m(2, 2) = zf / (zf - zn);
  m(2, 3) = 1.0f;
  m(3, 2) = -zn * zf / (zf - zn);
  return m;
}

// width / height, or the fallback for a picture or area without size.
float Proportion(float width, float height, float fallback) {
  return width > 0 && height > 0 ? width / height : fallback;
}

// A texture of one level written row by row from texels of type T.
template <typename T>
gfx::Ref<gfx::Texture> MakeTexture(gfx::Device& device, std::uint32_t side, gfx::Format format,
                                   const std::vector<T>& texels, std::uint32_t per_texel) {
  // per_texel counts elements of T, not bytes: 2 for a bump texel made of two 16-bit values, 1 for
  // the others. texels must hold side * side * per_texel elements. A failure at any step gives
  // null, which the drawing code has to expect.
  gfx::Ref<gfx::Texture> texture;
  if (core::Failed(device.CreateTexture(side, side, 1, gfx::Usage::None, format, gfx::Pool::Managed, &texture)) ||
      !texture)
    return nullptr;
  gfx::LockedRect locked;
  if (core::Failed(texture->LockRect(0, &locked, 0)) || !locked.bits) return nullptr;
  const std::size_t row_bytes = std::size_t(side) * per_texel * sizeof(T);
  // Row by row, because the locked pitch may be larger than the bytes of one row.
  for (std::uint32_t y = 0; y < side; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * locked.pitch,
                texels.data() + std::size_t(y) * side * per_texel, row_bytes);
  texture->UnlockRect(0);
  return texture;
}

// When it returns null, the width, height and aspect passed in are left untouched, so callers
// preset them.
gfx::Ref<gfx::Texture> FirstTexture(const DS_ImageFileLink& link, int* width = nullptr, int* height = nullptr,
                                    float* aspect = nullptr) {
  DS_DocResManager* manager = core::CurrentScene().resources;
  const ImageSet* set = manager ? &manager->GetImageSet(link) : nullptr;
  if (!set || set->textures.empty() || !set->textures.front().texture) return nullptr;
  const TextureRef& first = set->textures.front();
  if (width) *width = static_cast<int>(first.width);
  if (height) *height = static_cast<int>(first.height);
  if (aspect) *aspect = first.aspect;
  return first.texture;
}

// Makes the buffer as well as filling it. The second coordinate set is written as 0, because
// BallCamera has stage 1 generate its coordinates from the vertex positions.
void WriteQuad(DS_SimpleMesh<DX_V::PT2>& quad, const float (&xyuv)[4][4]) {
  if (!layers::CreateQuadBuffer(quad)) return;
  if (DX_V::PT2* v = quad.Lock()) {
    for (int i = 0; i < 4; ++i) v[i] = {xyuv[i][0], xyuv[i][1], 0, xyuv[i][2], xyuv[i][3], 0, 0};
    quad.Unlock();
  }
}

// A screen-space quad in its texture's colours, unblended.
void DrawScreenQuad(gfx::Device& device, const DS_TexturedMesh<DX_V::RhwCT>& quad) {
  device.SetTexture(0, quad.texture.Get());
  device.SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  device.SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  quad.Draw(device);
}
}  // namespace

// One clock for all ball layers, so the motion runs on from one layer to the next instead of
// starting over.
DS_GlassBallLight::SharedClock& DS_GlassBallLight::Clock() {
  static SharedClock clock;
  return clock;
}

DS_GlassBallLight::DS_GlassBallLight() = default;

DS_GlassBallLight::~DS_GlassBallLight() = default;

// The stored order: four images, the settings, then the base class's fields.
void DS_GlassBallLight::Transfer(FieldIO& io) {
  Header(io, ballHeader);
  overlayImage1.Transfer(io, "overlayImage1");
  overlayImage2.Transfer(io, "overlayImage2");
  standImage.Transfer(io, "standImage");
  innerImage.Transfer(io, "innerImage");
  params::UInt32Set(io, "motionSpeed", motionSpeed);
  params::PointDirect(io, "ballPosition", ballPosition);
  params::UInt32Direct(io, "ballSize", ballSize);
  params::UInt32Direct(io, "ballLift", ballLift);
  params::ULongDirect(io, "showOverlay1", showOverlay1);
  params::ULongDirect(io, "showOverlay2", showOverlay2);
  params::ULongDirect(io, "showStand", showStand);
  params::ULongDirect(io, "innerMode", innerMode);
  params::ULongDirect(io, "motion", motion);
  params::Int32Direct(io, "gradientTop", gradientTop);
  params::Int32Direct(io, "gradientBottom", gradientBottom);
  DS_2D_Light::Transfer(io);
}

// --- generated textures -------------------------------------------------------

std::vector<std::int16_t> DS_GlassBallLight::BumpTexels() {
  // Height field of a hemisphere of radius 128 (16384 = 128 * 128) around (128, 128), flat
  // outside. A texel holds the slope angles towards its right and lower neighbours. Since atan
  // stays below pi / 2, the factor 16297.466 keeps values within about 25600 either way, inside 16
  // signed bits. At the centre, 128 - sqrt(16383) = 0.0039 gives 63, nearly no refraction, and the
  // values grow steeply towards the rim.
  constexpr int n = kBumpSide;
  std::vector<float> height(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const int r2 = (x - 128) * (x - 128) + (y - 128) * (y - 128);
      height[std::size_t(y) * n + x] = r2 <= 16384 ? std::sqrt(static_cast<float>(16384 - r2)) : 0.0f;
    }
  std::vector<std::int16_t> texels(std::size_t(n) * n * 2);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float h = height[std::size_t(y) * n + x];
      // The last column, like the last row below, is compared with itself and gets slope 0 instead
      // of reading past the field.
      const float right = height[std::size_t(y) * n + std::min(x + 1, n - 1)];
      const float below = height[std::size_t(std::min(y + 1, n - 1)) * n + x];
      texels[2 * (std::size_t(y) * n + x)] = static_cast<std::int16_t>(std::atan(h - right) * 16297.466f);
      texels[2 * (std::size_t(y) * n + x) + 1] = static_cast<std::int16_t>(std::atan(h - below) * 16297.466f);
    }
  return texels;
}

std::vector<std::uint8_t> DS_GlassBallLight::MaskTexels() {
  // Opaque outside a circle of radius 508 around (512, 512), as 258064 = 508 * 508: texel (4, 512)
  // is still 0, (3, 512) is 0xFF. Used as alpha, it hides the corners of the ball's square quad
  // and leaves the disc open.
  constexpr int n = kMaskSide;
  std::vector<std::uint8_t> texels(std::size_t(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      texels[std::size_t(y) * n + x] = (x - 512) * (x - 512) + (y - 512) * (y - 512) > 258064 ? 0xFF : 0x00;
  return texels;
}

std::vector<std::uint32_t> DS_GlassBallLight::GradientTexels(std::uint32_t top, std::uint32_t bottom) {
  constexpr std::uint32_t n = kGradientSide;
  std::vector<std::uint32_t> texels(std::size_t(n) * n);
  // Row i is one colour, blended channel by channel from top to bottom and truncated: from 0 to
  // 100, row 128 gets 128 / 255 * 100 = 50. The top byte of both inputs is ignored and alpha is
  // always 0xFF.
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint32_t row = 0xFF000000u;
    for (int shift : {0, 8, 16}) {
      const int a = static_cast<int>((top >> shift) & 0xFF), b = static_cast<int>((bottom >> shift) & 0xFF);
      const int c = static_cast<int>(static_cast<float>(a) + static_cast<float>(i) / 255.0f * static_cast<float>(b - a));
      row |= static_cast<std::uint32_t>(std::clamp(c, 0, 255)) << shift;
    }
    std::fill_n(texels.begin() + std::size_t(i) * n, n, row);
  }
  return texels;
}

// --- placement ----------------------------------------------------------------

void DS_GlassBallLight::PlaceBall() {
  // A larger ball is a nearer camera: with fitY = 1, size 100 gives a distance of -600 and size 0
  // gives -2400; the sign puts the camera on the negative z side. The lift increases the
  // magnification by up to half at 100 and the sway from 0.125 to 0.1875. Since fitY enters the
  // distance and the scale, this has to run again whenever fitY changes.
  const double s = ballSize.value, d = ballLift.value;
  ballDistance = static_cast<float>(-600.0 / (s * 0.75 / 100 + 0.25)) / fitY;
  ballScale = static_cast<float>((s * fitY / 100 * 1.105 + 0.385) * 1.05) * static_cast<float>(d * 0.5 / 100 + 1);
  bobHeight = static_cast<float>(d * 0.5 * 0.125 / 100 + 0.125);
}

core::ScreenPlacement DS_GlassBallLight::Layout(int width, int height) {
  DS_2D_Light::Layout(width, height);
  stretch = hidden.value == 0;
  // Laid out again once stretch is set; the placement of this second pass is the one returned.
  const core::ScreenPlacement laid_out = DS_2D_Light::Layout(layoutWidth, layoutHeight);
  // Without an area the quads, bars and fit factors keep their last values, which also avoids
  // dividing by a zero size below.
  if (width <= 0 || height <= 0) return laid_out;
  PlaceBall();

  const auto w = static_cast<float>(width), h = static_cast<float>(height);
  // The background fills the area, except for an unstretched inner picture of known size, which is
  // fitted in its own proportions and leaves room for bars.
  core::QuadSpec s0 = core::QuadSpec::Rectangle(0, 0, w, h);
  if (InnerShown() && stretchInner == 0 && innerWidth > 0 && innerHeight > 0)
    s0 = layers::FitSpec(static_cast<float>(innerWidth), static_cast<float>(innerHeight), w, h);
  const core::QuadSpec s = layers::ScaleSpecToBackBuffer(s0, w, h);
  layers::FillTexturedQuad(fullScreenQuad, BallPicture(), s);

  const float left = s.Left(), top = s.Top(), right = s.Right(), bottom = s.Bottom();
  const float ws = right - left, hs = bottom - top;
  // One pixel is added to the bar width so that a fractional edge leaves no gap. A picture from
  // 100 to 700 on an 800 pixel wide target gives l = 101, bars 0 to 101 and 700 to 801, and fitX =
  // 600 / 802 = 0.748.
  const auto l = std::trunc(left) + 1, t = std::trunc(top) + 1, wi = std::trunc(ws), hi = std::trunc(hs);
  const core::QuadSpec bars[4] = {core::QuadSpec::Rectangle(0, 0, l, hi), core::QuadSpec::Rectangle(right, 0, right + l, hi),
                                  core::QuadSpec::Rectangle(0, 0, wi, t), core::QuadSpec::Rectangle(0, bottom, wi, bottom + t)};
  for (int i = 0; i < 4; ++i) layers::FillColourQuad(fadeQuads[i], kBarColour, bars[i]);
  fitX = ws / (ws + 2 * l);
  fitY = hs / (hs + 2 * t);
  // fitY has just changed, and the ball's distance and scale derive from it.
  PlaceBall();
  return laid_out;
}

// The background quad, the bars and the fit factors all depend on stretchInner, so changing it
// requires a new layout.
void DS_GlassBallLight::SetStretch(bool flag) {
  stretchInner = flag ? 1 : 0;
  Layout(layoutWidth, layoutHeight);
}

void DS_GlassBallLight::EnterSnapshotMode(int width, int height) {
  stretchInner = 1;
  Layout(width, height);
}

void DS_GlassBallLight::LeaveSnapshotMode() {
  stretchInner = 0;
  Layout(layoutWidth, layoutHeight);
}

// Maps camera-space positions to texture coordinates of stage 1: for pass 1 the composed slide
// seen through the ball, for pass 0 the background picture around it. It projects like the camera,
// then moves -1..1 to 0..1 with y turned downwards.
core::Matrix DS_GlassBallLight::BallTextureTransform(int pass) const {
  const core::UnitScreen& screen = core::CurrentScene().Screen();
  const float bw = std::max(1.0f, static_cast<float>(screen.backBufferWidth));
  const float bh = std::max(1.0f, static_cast<float>(screen.backBufferHeight));
  const float w = static_cast<float>(layoutWidth), h = static_cast<float>(layoutHeight);
  const float area = Proportion(w, h, 1.0f);
  const float picture = Proportion(static_cast<float>(imageWidth), static_cast<float>(imageHeight), area);
  const float inner = Proportion(static_cast<float>(innerWidth), static_cast<float>(innerHeight), area);
  const float d = ballDistance;
  float x = -d * static_cast<float>(ballPosition.value.x) / 600.0f;
  float y = static_cast<float>(ballPosition.value.y) * d / 600.0f;
  // The same offset as in BallCamera; change both together, or the picture slips against the ball.
  // In this mode the ball moves within the fitted picture, so its path shrinks with the fit
  // factors.
  if (innerMode.value == 1) {
    y *= fitY;
    x = area * x * fitX;
  }
  float q = fitY, u = 0, v = 0;
  if (pass == 1) {
    // A larger q makes the coordinates change more slowly across the quad, so a smaller part of
    // the slide fills the ball and looks magnified.
    q = ballScale;
    // The slide's shift follows the ball's position, less so the higher the lift: lift 0 gives k =
    // 1.5, lift 50 gives 1.25. The sway of motion 3 is added to u.
    const float k = 1.5f - static_cast<float>(ballLift.value / 2) * 0.02f * 0.5f;
    u = bobHeight * bounce - k * x / bw / picture;
    v = k * y / bh;
  }
  // The slide in the ball has the picture's proportions. In inner mode 1 the mask pass uses those
  // of the inner picture, or of the area when it is stretched, to match the full-screen quad.
  const float aspect = pass == 1 || innerMode.value != 1 ? picture : (stretchInner == 0 ? inner : area);
  const core::Matrix p = PerspectiveFovLH(kFieldOfView, aspect, kNear, kFar);
  // The camera stands |d| from the ball; its translation row has that length.
  const float e = std::abs(d) * q;
  // The quads lie at z = 0, so all their vertices have the same depth and the perspective division
  // is one constant. It is built into the matrix here, as Count2 requests no division by the
  // device. With e = 600, f is about 601.2.
  const float f = p(2, 2) * e + p(2, 3);
  core::Matrix t{};
  t(0, 0) = 0.5f * p(0, 0) / f;
  t(1, 1) = -0.5f * p(1, 1) / f;
  // u keeps its fraction alone: a shift of -0.1 becomes 0.9 and ends at 1.4, which reads as 0.4
  // because stage 1 wraps.
  t(3, 0) = (u - std::floor(u)) + 0.5f;
  t(3, 1) = v + 0.5f;
  return t;
}

// Pass 1 is for the refracted slide, pass 0 for overlays, mask and stand; just the stage 1 matrix
// differs. The ball moves through the world matrix while the camera stays on the axis. At distance
// 600 the view is about 497 units high, so the 512 unit quad slightly overfills it.
void DS_GlassBallLight::BallCamera(int pass) {
  gfx::Device* device = CurrentDevice();
  if (!device) return;
  const float d = ballDistance;
  float x = -d * static_cast<float>(ballPosition.value.x) / 600.0f;
  float y = static_cast<float>(ballPosition.value.y) * d / 600.0f;
  const float area = Proportion(static_cast<float>(layoutWidth), static_cast<float>(layoutHeight), 1.0f);
  if (innerMode.value == 1) {
    y *= fitY;
    x = area * x * fitX;
  }
  device->SetTransform(gfx::TransformState::World, core::Translation(x, y, 0));
  device->SetTransform(gfx::TransformState::View, core::LookAtLH({0, 0, d}, {0, 0, 0}, {0, 1, 0}));
  device->SetTransform(gfx::TransformState::Projection, PerspectiveFovLH(kFieldOfView, area, kNear, kFar));
  device->SetTransform(gfx::TransformState::Texture1, BallTextureTransform(pass));
  device->SetTextureStageState(1, TextureStageState::TextureTransformFlags, gfx::TextureTransform::Count2);
  // Generates stage 1's coordinates from the camera-space position, the input BallTextureTransform
  // is built for.
  device->SetTextureStageState(1, TextureStageState::TexCoordIndex, 1 | gfx::TexCoordGen::CameraSpacePosition);
}

gfx::Texture* DS_GlassBallLight::BallPicture() const {
  return InnerShown() ? innerTexture.Get() : gradientTexture.Get();
}

// --- life cycle -----------------------------------------------------------------

void DS_GlassBallLight::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  overlayTexture1 = FirstTexture(overlayImage1);
  overlayTexture2 = FirstTexture(overlayImage2);
  standTexture = FirstTexture(standImage);
  gfx::Device* device = CurrentDevice();
  if (device) {
    bumpTexture = MakeTexture(*device, kBumpSide, gfx::Format::V16U16, BumpTexels(), 2);
    gradientTexture = MakeTexture(*device, kGradientSide, gfx::Format::A8R8G8B8,
                                  GradientTexels(gradientTop.value, gradientBottom.value), 1);
    maskTexture = MakeTexture(*device, kMaskSide, gfx::Format::A8, MaskTexels(), 1);
  }
  // These fills give the quads their first contents; Layout and Move place them properly later.
  layers::FillTexturedQuad(fullScreenQuad, gradientTexture.Get(), layers::FullScreenSpec());
  for (auto& quad : panQuads) layers::FillTexturedQuad(quad, nullptr, layers::FullScreenSpec());
  for (auto& quad : fadeQuads) layers::FillColourQuad(quad, kBarColour, layers::FullScreenSpec());
  // y points up in this space, so the lower corners get v = 1. Half the side is 256, the ball's
  // radius in world units.
  WriteQuad(ballQuad, {{-256, -256, 0, 1}, {-256, 256, 0, 0}, {256, -256, 1, 1}, {256, 256, 1, 0}});
  WriteQuad(standQuad, {{-230.4f, -372.19293f, 0, 1},
                        {-230.4f, -185.61412f, 0, 0},
                        {232.9f, -372.19293f, 1, 1},
                        {232.9f, -185.61412f, 1, 0}});
  if (device) {
    device->SetTransform(gfx::TransformState::World, core::Identity());
    device->SetTransform(gfx::TransformState::View, core::LookAtLH({0, 0, -2001}, {0, 0, 0}, {0, 1, 0}));
    device->SetTransform(gfx::TransformState::Projection, PerspectiveFovLH(kFieldOfView, 1.0f, kNear, kFar));
  }
  // Reset first, because FirstTexture leaves them alone when the link has no texture and an
  // earlier size would remain.
  innerWidth = innerHeight = 0;
  innerAspect = 1.0f;
  innerTexture = FirstTexture(innerImage, &innerWidth, &innerHeight, &innerAspect);
  if (innerWidth <= 0 || innerHeight <= 0) innerTexture = nullptr;
  // Last, because the layout needs the inner picture's size and the finished gradient.
  Layout(layoutWidth, layoutHeight);
}

void DS_GlassBallLight::RecreateVolatileResources() {
  DS_2D_Light::RecreateVolatileResources();
  gfx::Device* device = CurrentDevice();
  if (!device) return;
  // Wrapping is required: the pan-free sway and the ball's position push u beyond 1 in
  // BallTextureTransform.
  device->SetSamplerState(1, gfx::SamplerState::AddressU, Value(gfx::TextureAddress::Wrap));
  device->SetSamplerState(1, gfx::SamplerState::AddressV, Value(gfx::TextureAddress::Wrap));
  device->SetSamplerState(1, gfx::SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
  device->SetSamplerState(1, gfx::SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MinFilter, Value(gfx::TextureFilter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MagFilter, Value(gfx::TextureFilter::Linear));
  device->SetSamplerState(0, gfx::SamplerState::MipFilter, Value(gfx::TextureFilter::Linear));
  // Scales the bump texel before it shifts stage 1's coordinates. The steepest texel, about 25600
  // of 32767, or 0.78, shifts u by 0.16 and v by 0.20 of the slide.
  lights::SetBumpMatrix(*device, 0.2f, 0.0f, 0.0f, 0.25f);
  device->SetTextureStageState(0, TextureStageState::BumpEnvLScale, std::bit_cast<std::uint32_t>(1.0f));
  device->SetTextureStageState(0, TextureStageState::BumpEnvLOffset, std::bit_cast<std::uint32_t>(0.0f));
  device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
  // Stage 1 is switched on only while the ball is drawn: objects drawn in
  // between use stage 0 alone.
  device->SetTextureStageState(1, TextureStageState::ColorArg1, TextureArg::Texture);
  device->SetTextureStageState(1, TextureStageState::ColorArg2, TextureArg::Current);
  device->SetTextureStageState(1, TextureStageState::AlphaOp, Value(gfx::TextureOp::Disable));
}

void DS_GlassBallLight::ReleaseVolatileResources() {
  DS_2D_Light::ReleaseVolatileResources();
  // The pan quads hold a reference to the composed slide; kept, it would hold a capture target
  // alive across the device reset.
  for (auto& quad : panQuads) quad.texture = nullptr;
}

void DS_GlassBallLight::Move(float time) {
  if (motion.value == 0) {
    bounce = 0;
    return;
  }
  SharedClock& clock = Clock();
  // The first step takes its own time as the last one, so the clock starts without a jump.
  if (!clock.started) {
    clock.started = true;
    clock.lastTime = time;
  }
  clock.value += (time - clock.lastTime) * motionSpeed.derived * 0.0625f;
  if (motion.value == 1 || motion.value == 2) {
    bounce = 0;
    // One screen width per 2 clock units, leftwards for motion 1 and rightwards for motion 2. The
    // two quads lie side by side and cover the screen between them: at w = 800 and f = 0.25 they
    // span 200 to 1000 and -600 to 200.
    const float o = clock.value * (motion.value == 1 ? -0.5f : 0.5f);
    const float f = o - std::floor(o);
    const core::UnitScreen& screen = core::CurrentScene().Screen();
    const auto w = static_cast<float>(screen.backBufferWidth), h = static_cast<float>(screen.backBufferHeight);
    layers::FillTexturedQuad(panQuads[0], core::QuadSpec::Rectangle(f * w, 0, f * w + w, h));
    layers::FillTexturedQuad(panQuads[1], core::QuadSpec::Rectangle(-(1 - f) * w, 0, -(1 - f) * w + w, h));
  } else if (motion.value == 3) {
    const float v = clock.value * 0.5f;
    // A triangle wave from 1 to -1 and back: fraction 0 gives 1, 0.25 gives 0, 0.5 gives -1, 0.75
    // gives 0.
    bounce = std::abs((v - std::floor(v)) * 2 - 1) * 2 - 1;
  }
  // A second ball layer moved with the same time therefore adds nothing to the shared clock.
  clock.lastTime = time;
}

// --- drawing ----------------------------------------------------------------------

void DS_GlassBallLight::DrawBorders() {
  gfx::Device* device = CurrentDevice();
  // Hidden, or without capture targets (the slide was drawn straight onto
  // the screen): the plain picture layer.
  if (hidden.value != 0 || !capture.current || !device) {
    DS_2D_Light::DrawBorders();
    return;
  }
  auto stage = [&](std::uint32_t s, TextureStageState t, std::uint32_t v) { device->SetTextureStageState(s, t, v); };
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
  stage(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
  stage(0, TextureStageState::AlphaArg1, TextureArg::Texture);
  if (motion.value == 1 || motion.value == 2) {
    // A target cannot be read while it is drawn into, so the slide composed so far is swapped out
    // and drawn twice, shifted, to make the panned slide.
    gfx::Ref<gfx::Texture> composed = SwapCaptureTargets();
    for (auto& quad : panQuads) {
      quad.texture = composed;
      DrawScreenQuad(*device, quad);
    }
  }
  // From here on composed is the panned slide where there was a pan, otherwise the slide as drawn.
  // The background goes down first, under the ball.
  const gfx::Ref<gfx::Texture> composed = EndCapture(false);
  DrawScreenQuad(*device, fullScreenQuad);

  // The composed slide refracted through the hemisphere.
  BallCamera(1);
  device->SetTexture(0, bumpTexture.Get());
  stage(0, TextureStageState::TexCoordIndex, 0);
  // Stage 0 gives no colour of its own: its texel shifts the coordinates with which stage 1 reads
  // the slide.
  stage(0, TextureStageState::ColorOp, Value(gfx::TextureOp::BumpEnvMap));
  stage(0, TextureStageState::ColorArg1, TextureArg::Texture);
  stage(0, TextureStageState::ColorArg2, TextureArg::Current);
  stage(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::Disable));
  device->SetTexture(1, composed.Get());
  stage(1, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  // This fills the whole square, corners included; the mask pass below paints the background over
  // the corners again.
  ballQuad.Draw(*device);

  // Overlays, mask and stand, blended.
  BallCamera(0);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  device->SetRenderState(RenderState::SrcBlend, Value(gfx::Blend::SrcAlpha));
  device->SetRenderState(RenderState::DestBlend, Value(gfx::Blend::InvSrcAlpha));
  stage(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
  stage(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::SelectArg1));
  stage(0, TextureStageState::AlphaArg1, TextureArg::Texture);
  device->SetTexture(1, nullptr);
  stage(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
  auto draw_ball_quad = [&](const DS_SimpleMesh<DX_V::PT2>& quad, gfx::Texture* texture) {
    // A texture that could not be loaded or made leaves out its quad, and the rest is still drawn.
    if (!texture) return;
    device->SetTexture(0, texture);
    quad.Draw(*device);
  };
  if (showOverlay1.value) draw_ball_quad(ballQuad, overlayTexture1.Get());
  if (showOverlay2.value) draw_ball_quad(ballQuad, overlayTexture2.Get());
  // Outside the ball the mask lets the ball's picture through, where the
  // full-screen quad shows it.
  device->SetTexture(1, BallPicture());
  // Colour now comes from the background on stage 1, while alpha still comes from the mask on
  // stage 0, because stage 1's alpha operation is disabled.
  stage(1, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  draw_ball_quad(ballQuad, maskTexture.Get());
  device->SetTexture(1, nullptr);
  stage(1, TextureStageState::ColorOp, Value(gfx::TextureOp::Disable));
  if (showStand.value) draw_ball_quad(standQuad, standTexture.Get());

  // What the objects of the next frame find: stage 0 alone, the layer's
  // camera.
  stage(1, TextureStageState::TextureTransformFlags, gfx::TextureTransform::Disable);
  // Back to the vertex's own coordinates; the generated ones would otherwise reach later two-stage
  // drawings.
  stage(1, TextureStageState::TexCoordIndex, 1);
  stage(0, TextureStageState::ColorOp, Value(gfx::TextureOp::SelectArg1));
  if (InnerShown())
    for (const auto& quad : fadeQuads) DrawFadeQuad(quad);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
  // BallCamera replaced the world, view and projection matrices, so the layer's own camera is set
  // again.
  ApplyCamera(*device);
}
