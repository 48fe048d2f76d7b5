#pragma once
// The water ring layer: the picture seen through a rippling water surface
// into which stones fall.

#include <cstdint>

#include "core/math.h"
#include "gfx/types.h"
#include "layers/layer_2d.h"
#include "lights/water_surface.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_WaterRingLight : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_WaterRingLight();

  // Version 2 and later: six settings stored directly, three set and
  // notified; then the mode (every version); then the DS_2D_Light level.
  void Transfer(FieldIO& io) override;

  // What the settings mean for the water.
  float GainFactor() const;      // k = 1 + 0.02 x waveGain
  float RowFactor() const;       // 1 + 0.01 x rowDensity
  float ColumnFactor() const;    // 1 + 0.01 x gridDensity
  float StoneStrength() const;   // 0.1 + 0.007 x dropStrength
  // Velocity kept per step: 0.9 at setting 0, 0.99 at 50, 0.999 at 100,
  // linear in between.
  float DampingFactor() const;
  float RefractionDepth() const;  // g = 0.01 x refractionDepth
  // Black but for the specular glints of the light.
  gfx::Material WaterMaterial() const;

  // Camera straight above the water, looking down the y axis.
  void SetUpCamera();
  // Gain, stone strength, damping and depth of the surface from the settings.
  void ApplySurfaceSettings();
  // A new grid in the picture's proportions (30 units high) and a first stone.
  void ResizeWater();
  // Stones fall at the drop rate; the water moves on by one frame.
  void Move(float time) override;

  // The table, camera, surface settings, grid with a first stone, on top of
  // the picture and bars.
  void CreateDeviceResources() override;
  // States, light and material for the lit surface, a new grid with a
  // stone, the layout and the capture targets.
  void RecreateVolatileResources() override;
  void ReleaseVolatileResources() override;
  // The base layout, then the projection that shows the surface where the
  // picture would be (the whole screen when stretched).
  core::ScreenPlacement Layout(int width, int height) override;
  void SetStretch(bool flag) override;

  // Over the picture only: the picture through the water. Over the composed
  // slide: the picture into the capture, and after the objects the capture
  // through the water (over the picture only when the device gave no
  // capture targets).
  void DrawImage() override;
  void DrawBorders() override;
  bool UsesBackgroundCopy() override { return waterMode.value == 1; }
  void BeginCapture() override;
  gfx::Ref<gfx::Texture> EndCapture(bool clear) override;

  // Objects and markers are drawn unlit.
  void DrawMarkers(const DS_SimpleMesh<DX_V::PC>& outline, std::uint32_t withTextures, bool pulse) override;
  void DrawMeshInstances(const MeshInstances& object) override;
  void DrawMeshInstancesBothSides(const MeshInstances& object) override;
  void DrawSpriteBatch(const DS_IndexedMesh<DX_V::PCT>& batch, gfx::Texture* frame, gfx::Texture* glow,
                       bool additive) override;
  void DrawFadeQuad(const DS_SimpleMesh<DX_V::RhwC>& node) override;
  void DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node) override;

  // The surface textured with texture, then the layer camera's transforms
  // back on the device.
  void DrawWater(gfx::Texture* texture);

  ClassHeader ringHeader{u"DS_WaterRingLight", kCurrentVersion};
  // 1: water over the composed slide; otherwise over the picture only.
  params::MediaParamT<std::int32_t> waterMode{0};
  params::MediaParamT<std::uint32_t> waveGain{0};
  params::MediaParamT<std::uint32_t> rowDensity{0};
  params::MediaParamT<std::uint32_t> gridDensity{0};
  params::MediaParamT<std::uint32_t> dropStrength{50};
  params::MediaParamT<std::uint32_t> damping{50};
  params::MediaParamT<std::uint32_t> refractionDepth{20};
  params::UINTSclaleTo<float> dropRate{30, 0.0166667f, 0.0f};      // stones per second
  params::UINTSclaleTo<float> specularLevel{90, 0.01f, 0.0f};
  params::UINTSclaleTo<float> specularPower{50, 0.8f, 0.0f};

  WaterSurface surface;
  core::Vec3 lightDirection{0.5f, -1.0f, 1.0f};
  gfx::ColorValue lightColour{1, 1, 1, 1};
  core::Matrix world = core::Identity();
  core::Matrix camera = core::Identity();
  core::Matrix view = core::Identity();
  core::Matrix projection = core::Identity();
  float lastDropTime = 0;
  // The layer's stretch flag as the water sees it; a capture for a brush
  // forces it on for its duration.
  bool waterStretch = false;
  int waterLayoutWidth = 0;
  int waterLayoutHeight = 0;

 private:
  void SetLightAndMaterial(gfx::Device& device) const;
  // Both stretch flags, and both layouts with their stored sizes.
  void StretchWater(bool flag);
  // Whether the slide is composed off screen and then shown through the
  // water: mode 1 with capture targets. Without them the water lies over
  // the picture only, as in the other modes, rather than over nothing.
  bool WaterOverCapture() const;
  // The stretch setting from before a capture forced it, and whether one
  // did.
  bool stretchBeforeCapture_ = false;
  bool captureStretched_ = false;
};
