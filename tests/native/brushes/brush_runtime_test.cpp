// The brush object on the recording device: what CreateObject prepares, the
// common parameters and draw of ApplyBrush, copies, and the device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brushes/brush_obj.h"
#include "brushes/light_fx.h"
#include "brushes/underwater_fx.h"
#include "brushes/water_fx.h"
#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "gfx/ref.h"
#include "layers/layer_2d.h"
#include "media/media_fixture.h"
#include "brushes/brush_fixture.h"

namespace {

// A w x h mask in the format, coverage(x, y) in its coverage byte and a
// non-zero colour in the other bytes.
gfx::Ref<gfx::Texture> Mask(gfx::Device& device, std::uint32_t w, std::uint32_t h, gfx::Format format,
                            const std::function<std::uint8_t(std::uint32_t, std::uint32_t)>& coverage) {
  // The requests below use EXPECT, so a failure is recorded while the helper runs on. The texture
  // has one level and sits in the managed pool, which lets it be locked and written from the CPU.
  gfx::Ref<gfx::Texture> mask;
  EXPECT_EQ(device.CreateTexture(w, h, 1, 0, format, gfx::Pool::Managed, &mask), core::kOk);
  // Bytes per texel, and below it the offset of the coverage byte within the texel. Little-endian
  // A8R8G8B8 keeps alpha last, at offset 3, and A8L8 keeps it after the luminance, at offset 1.
  // Other formats count as a single byte, so for L8 the coverage value lands in the luminance,
  // although that format has no alpha.
  const std::uint32_t bytes = format == gfx::Format::A8R8G8B8 ? 4 : format == gfx::Format::A8L8 ? 2 : 1;
  const std::uint32_t alpha = format == gfx::Format::A8R8G8B8 ? 3 : format == gfx::Format::A8L8 ? 1 : 0;
  gfx::LockedRect r;
  EXPECT_EQ(mask->LockRect(0, &r, 0), core::kOk);
  // Rows are addressed by the pitch the lock returned, since a row in memory may be longer than w
  // * bytes.
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t b = 0; b < bytes; ++b)
        static_cast<std::uint8_t*>(r.bits)[y * r.pitch + x * bytes + b] = b == alpha ? coverage(x, y) : 0x7F;
  mask->UnlockRect(0);
  return mask;
}

TEST_F(BrushRuntimeTest, CreateObjectPreparesACopyWithTheEffectAndTheMaskOfItsGuid) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kRcDataResource, 76, EffectData());
  DS_LightFX light;
  const gfx::Ref<gfx::Texture> mask = Texture();
  // GetGuidTexture hands out the slot by reference, so the mask can be placed there. This has to
  // happen before CreateObject, which fills the copy's mask from the slot.
  manager_.GetGuidTexture(light.maskId) = mask;
  std::unique_ptr<DS_ABObj> object = light.CreateObject();
  auto* brush_object = dynamic_cast<DS_BrushObj*>(object.get());
  ASSERT_TRUE(brush_object);
  // The object's constructor member owns the copied brush, and brush points at that same instance,
  // so the pointer is valid no longer than the object.
  ASSERT_EQ(brush_object->brush, object->constructor.get());
  EXPECT_NE(brush_object->brush, &light);
  EXPECT_EQ(brush_object->brush->mask, mask);
  EXPECT_TRUE(brush_object->brush->effect);
  // Asking the manager again for the same link yields the same effect, so the brush shares it and
  // holds no private instance.
  EXPECT_EQ(brush_object->brush->effect, manager_.GetEffect(light.effectLink));
  // The constructor itself stays without device resources.
  EXPECT_FALSE(light.mask);
  EXPECT_FALSE(light.effect);
}

TEST_F(BrushRuntimeTest, AGuidWithoutMaskAndAMissingEffectLeaveABrushThatStillPlays) {
  DS_WaterFX water;  // effect 90 is not among the module resources
  std::unique_ptr<DS_ABObj> object = water.CreateObject();
  auto& brush = *dynamic_cast<DS_BrushObj&>(*object).brush;
  EXPECT_FALSE(brush.mask);
  EXPECT_FALSE(brush.effect);
  // The slot now exists, empty.
  EXPECT_TRUE(manager_.GuidTextures.contains(water.maskId));
  MakeLayer(64, 32);
  // Clearing here keeps draws from the setup out of the count, which then covers just Move and
  // Render.
  device_->ClearLog();
  object->Move(0.1f);
  object->Render(layer_);
  EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), 0);
}

TEST_F(BrushRuntimeTest, TwoBrushesWithTheSameGuidShareOneMask) {
  DS_LightFX first, second;
  // Both brushes now name one slot, so the single assignment below serves both copies.
  second.maskId = first.maskId;
  const gfx::Ref<gfx::Texture> mask = Texture();
  manager_.GetGuidTexture(first.maskId) = mask;
  auto a = first.CreateObject();
  auto b = second.CreateObject();
  EXPECT_EQ(dynamic_cast<DS_BrushObj&>(*a).brush->mask, mask);
  EXPECT_EQ(dynamic_cast<DS_BrushObj&>(*b).brush->mask, mask);
}

TEST_F(BrushRuntimeTest, NeedsBackgroundCopyAndTheTechniqueFollowUseBackground) {
  MakeLayer(1920, 1200);
  // The flag counts as set for whatever is not zero: -5 and 2 must act like 1, so a test for
  // exactly 1 or for a positive value would fail here.
  for (std::int32_t flag : {0, 1, -5, 2}) {
    SCOPED_TRACE(flag);
    DS_LightFX light;
    light.useBackground.value = flag;
    auto object = light.CreateObject();
    auto fx = gfx::MakeRef<FakeEffect>();
    // The fake goes into the object's own copy, because Render draws with that copy and not with
    // light. It is new for each flag, so the technique and pass count come from this one render.
    dynamic_cast<DS_BrushObj&>(*object).brush->effect = fx;
    EXPECT_EQ(object->NeedsBackgroundCopy(), flag != 0);
    object->Render(layer_);
    EXPECT_EQ(fx->technique, flag != 0 ? "MainFX" : "Main");
    EXPECT_EQ(fx->passesDrawn, 2);
  }
}

TEST_F(BrushRuntimeTest, ApplyBrushSetsScaleMaskAndBackgroundThenDrawsThePicturesQuad) {
  MakeLayer(1920, 1200);
  const gfx::Ref<gfx::Texture> copy = Texture();
  layer_.SetBackgroundCopy(copy);
  const struct {
    std::uint32_t mask_scale_setting;
    float sx, sy;
  } cases[] = {{50, 1.6f, 1.0f}, {30, 2.6667f, 1.6667f}};
  // The picture's aspect is 1920 / 1200 = 1.6. A setting of 50 derives a mask scale of 1.0, giving
  // (1.6 / 1.0, 1 / 1.0). A setting of 30 derives 0.6, giving (1.6 / 0.6, 1 / 0.6) = (2.6667,
  // 1.6667). A larger setting therefore means smaller texture coordinates and a larger mask on the
  // picture.
  for (const auto& c : cases) {
    DS_LightFX light;
    light.maskScale.SetValue(c.mask_scale_setting);
    light.mask = Mask(*device_, 4, 4, gfx::Format::A8, [](auto, auto) -> std::uint8_t { return 255; });
    auto fx = gfx::MakeRef<FakeEffect>();
    light.effect = fx;
    device_->ClearLog();
    ApplyBrush(light, layer_);
    ASSERT_EQ(fx->floats["Scale"].size(), 2u);
    EXPECT_NEAR(fx->floats["Scale"][0], c.sx, 1e-4f);
    EXPECT_NEAR(fx->floats["Scale"][1], c.sy, 1e-4f);
    EXPECT_EQ(fx->textures["Mask"], light.mask.Get());
    EXPECT_EQ(fx->textures["Background"], copy.Get());
    // One triangle strip of the picture's quad per pass.
    EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), 2);
  }
}

TEST_F(BrushRuntimeTest, ABrushWithoutEffectOrTechniqueDrawsNothing) {
  MakeLayer(64, 64);
  DS_LightFX light;
  device_->ClearLog();
  ApplyBrush(light, layer_);
  EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), 0);
  auto fx = gfx::MakeRef<FakeEffect>();
  // The effect is present but offers neither "Main" nor "MainFX". ApplyBrush must then stop before
  // running passes, as drawing without a selected technique would use whatever state was left
  // behind.
  fx->techniques = {"Other"};
  light.effect = fx;
  ApplyBrush(light, layer_);
  EXPECT_EQ(fx->passesDrawn, 0);
  EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), 0);
}

TEST_F(BrushRuntimeTest, ThePaintsSetTheirOwnParametersBeforeTheCommonOnes) {
  MakeLayer(800, 600);
  DS_LightFX light;
  light.speed.phase = 5.0f;
  light.amount.SetValue(80);
  auto fx = gfx::MakeRef<FakeEffect>();
  light.effect = fx;
  light.Paint(layer_);
  ASSERT_EQ(fx->floats["multiplier"].size(), 1u);
  // An amount of 80 derives 0.8, and blink mode 0 at phase 5 gives (sin(5 * 0.2) + 1) / 2, about
  // 0.9207, so the multiplier is about 0.7366.
  EXPECT_FLOAT_EQ(fx->floats["multiplier"][0], 0.8f * LightBlink(5.0f, 0));
  EXPECT_EQ(fx->order.front(), "multiplier");

  DS_WaterFX water;
  water.speed.phase = 1.5f;
  water.bumpTexture = Texture();
  // The phase was written directly, so Animate is run to bring the bump transform in line with it.
  // At time 0 no time has passed and the phase stays 1.5, which the exact "Time" of 2 * 1.5 = 3
  // below depends on.
  water.Animate(0.0f);
  auto wfx = gfx::MakeRef<FakeEffect>();
  water.effect = wfx;
  water.Paint(layer_);
  // The whole sequence is compared, so a parameter that is missing, repeated or moved fails the
  // test. The names up to "Color" come from the water brush itself; the last three are the common
  // ones set by ApplyBrush.
  const std::vector<std::string> want = {"BumpMap", "BampTrans", "P1", "P2", "Time", "Direction1", "Direction2",
                                         "Shadows", "Vhalf", "Color", "Scale", "Mask", "Background"};
  EXPECT_EQ(wfx->order, want);
  EXPECT_EQ(wfx->textures["BumpMap"], water.bumpTexture.Get());
  EXPECT_EQ(wfx->floats["BampTrans"].size(), 4u);
  EXPECT_EQ(wfx->floats["P1"].size(), 3u);
  EXPECT_EQ(wfx->floats["Direction1"].size(), 2u);
  EXPECT_EQ(wfx->floats["Time"], std::vector<float>{3.0f});
  EXPECT_EQ(wfx->floats["Color"], (std::vector<float>{1, 1, 1}));
}

// A copy carries the clock, the mask and the effect; then it runs on its
// own.
TEST_F(BrushRuntimeTest, ACopyCarriesThePhaseTheMaskAndTheEffect) {
  DS_WaterFX water;
  // Writing value bypasses SetValue, which would also update direction. The original therefore
  // still has the direction of 40 degrees, while cloning works it out from 272: cos 272 = 0.0349
  // and sin 272 = -0.9994.
  water.angle.value = 272;  // stored directly, as reading does
  water.speed.phase = 12.5f;
  water.speed.lastTime = 3.0f;
  water.mask = Texture();
  water.effect = gfx::MakeRef<FakeEffect>();
  water.bumpTexture = Texture();
  std::unique_ptr<DS_FX_Constructor> copy = water.CloneBrush();
  auto& clone = dynamic_cast<DS_WaterFX&>(*copy);
  EXPECT_EQ(clone.speed.phase, 12.5f);
  EXPECT_EQ(clone.speed.lastTime, 3.0f);
  EXPECT_EQ(clone.mask, water.mask);
  EXPECT_EQ(clone.effect, water.effect);
  EXPECT_EQ(clone.bumpTexture, water.bumpTexture);
  EXPECT_EQ(clone.maskId, water.maskId);
  EXPECT_FLOAT_EQ(clone.maskScale.derived, 0.6f);
  // The original keeps its stale direction; the copy derives it.
  EXPECT_NEAR(water.direction.x, std::cos(40 * std::numbers::pi_v<float> / 180), 1e-6f);
  EXPECT_NEAR(clone.direction.x, 0.0349f, 1e-4f);
  EXPECT_NEAR(clone.direction.y, -0.9994f, 1e-4f);
  // The clone measures elapsed time from the lastTime it copied: 3.1 - 3.0 = 0.1 s at speed 1
  // moves the phase from 12.5 to 12.6. Had lastTime not been carried over, the first frame would
  // see a different interval.
  clone.Animate(3.1f);
  EXPECT_NEAR(clone.speed.phase, 12.6f, 1e-4f);
  EXPECT_EQ(water.speed.phase, 12.5f);
}

TEST_F(BrushRuntimeTest, TheWaterBrushTakesTheFirstTextureOfItsBumpImage) {
  manager_.RawImages[ResourceKey(u"bump.png", 0)] = {MakeFile(u"", 0, Png(8, 8), u"bump.png")};
  // Builds the image sets from the raw images, so the raw entry must be in place first and the
  // brush object created afterwards.
  manager_.CreateMedia();
  DS_WaterFX water;
  water.bumpImage.key = ResourceKey(u"bump.png", 0);
  auto object = water.CreateObject();
  auto& clone = dynamic_cast<DS_WaterFX&>(*dynamic_cast<DS_BrushObj&>(*object).brush);
  ASSERT_TRUE(clone.bumpTexture);
  EXPECT_EQ(clone.bumpTexture, manager_.GetImageSet(water.bumpImage).textures.front().texture);
}

// The brush's effect is the resource manager's: a device reset reaches it.
TEST_F(BrushRuntimeTest, TheEffectHearsOfADeviceReset) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kRcDataResource, 76, EffectData());
  DS_LightFX light;
  auto object = light.CreateObject();
  // The log identifies resources by the name the recording device gave them, so the name is
  // fetched to pick out this effect's lines. A count of exactly 1 below also rules out a second
  // notification by way of the brush.
  const std::string name = gfx::RecordingDevice::NameOf(dynamic_cast<DS_BrushObj&>(*object).brush->effect.Get());
  device_->ClearLog();
  manager_.OnLostDevice();
  manager_.OnResetDevice();
  EXPECT_EQ(CountLines(device_->Log(), name + ".OnLostDevice()"), 1);
  EXPECT_EQ(CountLines(device_->Log(), name + ".OnResetDevice()"), 1);
}

TEST_F(BrushRuntimeTest, TheMaskCoversTheBoundsOfItsCoveredTexelsAndOneTexelMore) {
  using gfx::Format;
  const auto nothing = [](auto, auto) -> std::uint8_t { return 0; };
  const struct {
    const char* what;
    std::uint32_t w, h;
    Format format;
    std::function<std::uint8_t(std::uint32_t, std::uint32_t)> coverage;
    // Left, top, right and bottom as fractions of the mask, with right and bottom exclusive. For
    // "a corner" the covered texels are x 6 to 7 and y 0 to 1. One texel more gives x 5 to 9 and y
    // -1 to 3, clamped to the 8 x 8 mask: 5/8, 0, 1, 3/8. A default MaskCover means the whole
    // mask, and empty means nothing to draw.
    MaskCover want;
  } cases[] = {
      {"a corner", 8, 8, Format::A8, [](auto x, auto y) -> std::uint8_t { return x >= 6 && y <= 1 ? 255 : 0; },
       {5 / 8.f, 0, 1, 3 / 8.f}},
      {"one faint texel", 8, 4, Format::A8R8G8B8, [](auto x, auto y) -> std::uint8_t { return x == 3 && y == 2; },
       {2 / 8.f, 1 / 4.f, 5 / 8.f, 1}},
      {"two apart", 16, 16, Format::A8L8,
       [](auto x, auto y) -> std::uint8_t { return (x == 4 && y == 9) || (x == 11 && y == 5) ? 9 : 0; },
       {3 / 16.f, 4 / 16.f, 13 / 16.f, 11 / 16.f}},
      {"every texel", 4, 4, Format::A8, [](auto, auto) -> std::uint8_t { return 1; }, {}},
      {"nothing", 8, 8, Format::A8, nothing, {.empty = true}},
      {"colour without coverage", 8, 8, Format::A8R8G8B8, nothing, {.empty = true}},
      {"no coverage in the format", 8, 8, Format::L8, nothing, {}},
  };
  for (const auto& c : cases) {
    const gfx::Ref<gfx::Texture> mask = Mask(*device_, c.w, c.h, c.format, c.coverage);
    EXPECT_EQ(CoveredPart(mask.Get()), c.want) << c.what;
  }
  // Where the coverage can't be read, the answer is the whole mask and not an empty one, so the
  // brush still draws. This holds for no texture and, below, for a default-pool texture that
  // refuses the lock.
  EXPECT_TRUE(CoveredPart(nullptr).Whole());
  gfx::Ref<gfx::Texture> unlockable;
  ASSERT_EQ(device_->CreateTexture(8, 8, 1, 0, gfx::Format::A8, gfx::Pool::Default, &unlockable), core::kOk);
  EXPECT_TRUE(CoveredPart(unlockable.Get()).Whole());
}

// Where "Main" blends by the mask, only the quad's covered part is drawn
// (nothing for a mask that covers nothing); "MainFX", a brush whose "Main"
// writes every pixel, and a brush without mask draw the picture's whole quad.
TEST_F(BrushRuntimeTest, ApplyBrushDrawsTheCoveredPartWhereUnmaskedPixelsStay) {
  MakeLayer(1920, 1080);
  const auto corner = Mask(*device_, 8, 8, gfx::Format::A8, [](auto x, auto y) -> std::uint8_t {
    return x >= 6 && y <= 1 ? 200 : 0;
  });
  const auto empty = Mask(*device_, 8, 8, gfx::Format::A8, [](auto, auto) -> std::uint8_t { return 0; });
  enum Drawn { kNothing, kWhole, kPart };
  const struct {
    const char* what;
    // A factory, because the cases use different brush types and each run needs a new brush
    // without a cut quad left from an earlier one.
    std::function<std::unique_ptr<DS_FX_Constructor>()> make;
    std::int32_t useBackground;
    gfx::Texture* mask;
    Drawn drawn;
  } cases[] = {
      {"light, corner", [] { return std::make_unique<DS_LightFX>(); }, 0, corner.Get(), kPart},
      {"water, corner", [] { return std::make_unique<DS_WaterFX>(); }, 0, corner.Get(), kPart},
      {"light on the composed picture, corner", [] { return std::make_unique<DS_LightFX>(); }, 1, corner.Get(),
       kWhole},
      {"light, empty mask", [] { return std::make_unique<DS_LightFX>(); }, 0, empty.Get(), kNothing},
      {"light on the composed picture, empty mask", [] { return std::make_unique<DS_LightFX>(); }, 1, empty.Get(),
       kWhole},
      {"light without mask", [] { return std::make_unique<DS_LightFX>(); }, 0, nullptr, kWhole},
      {"underwater, corner", [] { return std::make_unique<DS_UnderwaterFX>(); }, 0, corner.Get(), kWhole},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<DS_FX_Constructor> brush = c.make();
    brush->useBackground.value = c.useBackground;
    brush->SetMask(gfx::Ref<gfx::Texture>(c.mask));
    auto fx = gfx::MakeRef<FakeEffect>();
    brush->effect = fx;
    device_->ClearLog();
    ApplyBrush(*brush, layer_);
    // The parameters are set all the same.
    EXPECT_EQ(fx->textures["Mask"], c.mask);
    EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), c.drawn == kNothing ? 0 : 2);
    // With nothing drawn there is no stream source to check, and the cut quad need not have a
    // buffer.
    if (c.drawn == kNothing) continue;
    gfx::VertexBuffer* quad =
        c.drawn == kWhole ? layer_.ImageQuad().vertexBuffer.Get() : brush->cutQuad.vertexBuffer.Get();
    ASSERT_TRUE(quad);
    // The text stops after the buffer's name because offset and stride follow it in the log. The
    // quad is bound once and serves both passes.
    EXPECT_EQ(CountLines(device_->Log(), "SetStreamSource(0, " + gfx::RecordingDevice::NameOf(quad)), 1);
  }
}

// The covered part is found once per mask, and its quad follows the
// picture's size: corners in picture pixels, texture coordinates as the
// whole quad has them there.
TEST_F(BrushRuntimeTest, TheCutQuadFollowsThePictureAndTheMaskIsReadOnce) {
  MakeLayer(1920, 1080);
  const auto corner = Mask(*device_, 8, 8, gfx::Format::A8, [](auto x, auto y) -> std::uint8_t {
    return x >= 6 && y <= 1 ? 200 : 0;
  });
  DS_LightFX light;
  light.effect = gfx::MakeRef<FakeEffect>();
  // Cleared before SetMask, so that a read of the mask counts whether it happens there or in the
  // first ApplyBrush.
  device_->ClearLog();
  light.SetMask(corner);
  const auto corners = [&] {
    void* data = nullptr;
    std::vector<float> values;
    // A failed lock returns an empty list, which can't equal the sixteen expected values, so the
    // comparison fails without touching a null pointer.
    if (core::Failed(light.cutQuad.vertexBuffer->Lock(0, 0, &data, 0))) return values;
    const auto* v = static_cast<const DX_V::PT*>(data);
    for (int i = 0; i < 4; ++i) values.insert(values.end(), {v[i].x, v[i].y, v[i].u, v[i].v});
    light.cutQuad.vertexBuffer->Unlock();
    return values;
  };
  // The repeated size checks that a second draw leaves the quad correct, and the change to 640 x
  // 480 that it is rebuilt for the new picture.
  for (const auto& [w, h] : {std::pair{1920, 1080}, std::pair{1920, 1080}, std::pair{640, 480}}) {
    MakeLayer(w, h);
    ApplyBrush(light, layer_);
    ASSERT_TRUE(light.cutQuad.vertexBuffer);
    const float l = 5 / 8.f, b = 3 / 8.f, fw = float(w), fh = float(h);
    // Strip order is bottom left, top left, bottom right, top right, with y growing downwards. At
    // 1920 x 1080 the cut starts at x = 1200 and ends at y = 405; at 640 x 480 these are 400 and
    // 180. Eighths are exact in binary, so the floats can be compared for equality.
    const std::vector<float> want{l * fw, b * fh, l, b, l * fw, 0, l, 0, fw, b * fh, 1, b, fw, 0, 1, 0};
    EXPECT_EQ(corners(), want) << w << " x " << h;
  }
  // One lock across three draws and two picture sizes: the covered part is kept as fractions of
  // the mask, so a new size needs no second read.
  EXPECT_EQ(CountLines(device_->Log(), gfx::RecordingDevice::NameOf(corner.Get()) + ".LockRect"), 1);
}

}  // namespace
