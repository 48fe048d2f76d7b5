// The brush object on the recording device: what CreateObject prepares, the
// common parameters and draw of ApplyBrush, copies, and the device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "brushes/brush_obj.h"
#include "brushes/light_fx.h"
#include "brushes/water_fx.h"
#include "core/scene_context.h"
#include "document/resource_manager.h"
#include "gfx/ref.h"
#include "layers/layer_2d.h"
#include "media/media_fixture.h"
#include "brushes/brush_fixture.h"

namespace {

TEST_F(BrushRuntimeTest, CreateObjectPreparesACopyWithTheEffectAndTheMaskOfItsGuid) {
  modules_.AddLibrary(u"shared_assets.dll").Add(platform::kRcDataResource, 76, EffectData());
  DS_LightFX light;
  const gfx::Ref<gfx::Texture> mask = Texture();
  manager_.GetGuidTexture(light.maskId) = mask;
  std::unique_ptr<DS_ABObj> object = light.CreateObject();
  auto* brush_object = dynamic_cast<DS_BrushObj*>(object.get());
  ASSERT_TRUE(brush_object);
  ASSERT_EQ(brush_object->brush, object->constructor.get());
  EXPECT_NE(brush_object->brush, &light);
  EXPECT_EQ(brush_object->brush->mask, mask);
  EXPECT_TRUE(brush_object->brush->effect);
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
  device_->ClearLog();
  object->Move(0.1f);
  object->Render(layer_);
  EXPECT_EQ(CountLines(device_->Log(), "DrawPrimitive"), 0);
}

TEST_F(BrushRuntimeTest, TwoBrushesWithTheSameGuidShareOneMask) {
  DS_LightFX first, second;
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
  for (std::int32_t flag : {0, 1, -5, 2}) {
    SCOPED_TRACE(flag);
    DS_LightFX light;
    light.useBackground.value = flag;
    auto object = light.CreateObject();
    auto fx = gfx::MakeRef<FakeEffect>();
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
  for (const auto& c : cases) {
    DS_LightFX light;
    light.maskScale.SetValue(c.mask_scale_setting);
    light.mask = Texture();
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
  EXPECT_FLOAT_EQ(fx->floats["multiplier"][0], 0.8f * LightBlink(5.0f, 0));
  EXPECT_EQ(fx->order.front(), "multiplier");

  DS_WaterFX water;
  water.speed.phase = 1.5f;
  water.bumpTexture = Texture();
  water.Animate(0.0f);
  auto wfx = gfx::MakeRef<FakeEffect>();
  water.effect = wfx;
  water.Paint(layer_);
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
  clone.Animate(3.1f);
  EXPECT_NEAR(clone.speed.phase, 12.6f, 1e-4f);
  EXPECT_EQ(water.speed.phase, 12.5f);
}

TEST_F(BrushRuntimeTest, TheWaterBrushTakesTheFirstTextureOfItsBumpImage) {
  manager_.RawImages[ResourceKey(u"bump.png", 0)] = {MakeFile(u"", 0, Png(8, 8), u"bump.png")};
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
  const std::string name = gfx::RecordingDevice::NameOf(dynamic_cast<DS_BrushObj&>(*object).brush->effect.Get());
  device_->ClearLog();
  manager_.OnLostDevice();
  manager_.OnResetDevice();
  EXPECT_EQ(CountLines(device_->Log(), name + ".OnLostDevice()"), 1);
  EXPECT_EQ(CountLines(device_->Log(), name + ".OnResetDevice()"), 1);
}

}  // namespace
