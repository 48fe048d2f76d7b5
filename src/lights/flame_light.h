#pragma once
// The flame layer: animated fire over the lower part of the picture and an
// optional heat distortion of the composed slide.
//
// The fire is one quad drawn with a vertex and a pixel shader of the layer's
// own, assembled from text when the device resources are made: three
// octaves of a noise texture, scrolling upwards at different speeds, bend
// the coordinates with which the flame texture is read, more towards the
// top of the flame. The heat distortion reads the composed slide through a
// compiled effect that shifts it by a scrolling bump texture.

#include <cstdint>
#include <string_view>

#include "document/file_link.h"
#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

// The fire quad: positions in picture pixels, texture v from 0 at the top
// of the flame to 0.95 at its bottom, and its pictures.
struct FlameQuad : DS_SimpleMesh<DX_V::PT> {
  DS_ImageFileLink flameImage{ResourceKey::FromLibrary(u"shared_assets.dll", 7)};
  DS_ImageFileLink noiseImage{ResourceKey::FromLibrary(u"shared_assets.dll", 8)};
  gfx::Ref<gfx::Texture> flameTexture;
  gfx::Ref<gfx::Texture> noiseTexture;
};

// The heat distortion's quad over the picture, media and settings.
struct HeatDistortion : DS_SimpleMesh<DX_V::PT> {
  DS_ImageFileLink bumpImage{ResourceKey::FromLibrary(u"shared_assets.dll", 62)};
  DS_HLSLEffectFile effectLink{ResourceKey::FromLibrary(u"shared_assets.dll", 63)};
  params::MediaSpeedParam heatSpeed{50, 0.001f, 0.0f};
  params::UINTSclaleTo<float> strength{25, 0.002f, 0.0f};
  params::UINTSclaleTo<float> bumpScale{88, -0.009f, 1.0f};
  gfx::Ref<gfx::Effect> effect;
  gfx::Ref<gfx::Texture> bumpTexture;
  float aspect = 1.0f;  // the picture's height / width
};

class DS_FlameLight : public DS_2D_Light {
 public:
  // The fire's shaders as the device assembles them.
  static const std::string_view kVertexShader;
  static const std::string_view kPixelShader;

  DS_FlameLight();
  void Transfer(FieldIO& io) override;

  // Textures, quads, the heat effect (heatDistortion goes to 0 without
  // one), the picture and the shaders.
  void CreateDeviceResources() override;
  // The fire's states and constants, the layout and the capture targets.
  void RecreateVolatileResources() override;
  // The picture again, then both quads at its size.
  void ReloadImage() override;
  // Both quads at the picture's size, the fire moved down by its offset.
  void PlaceQuads();
  // The fire's clock and the heat's scroll.
  void Move(float time) override;
  // The picture and the fire over it.
  void DrawImage() override;
  // The composed slide through the heat distortion, then the bars.
  void DrawBorders() override;
  bool UsesBackgroundCopy() override { return heatDistortion.value == 1; }

  // The shaders' constants: scroll speeds, tiling, octave weights, height
  // factor and the fire's phase.
  void SetFlameConstants();
  // The vertex shader's 4 x 4 matrix: the picture's world, view and
  // projection of the layer camera, transposed.
  core::Matrix FlameMatrix() const;
  // Whether the fire's shaders could be made: without them the layer shows
  // the plain picture.
  bool HasFlameShaders() const { return vertexShader && pixelShader && declaration; }

  ClassHeader flameHeader{u"DS_FlameLight", 1};
  params::MediaParamT<std::int32_t> showFlame{1};
  params::MediaParamT<std::int32_t> heatDistortion{1};
  // Moves the fire down by 0.5 % of the picture height per unit.
  params::MediaParamT<std::uint32_t> flameOffset{0};
  params::MediaSpeedParam flameSpeed{50, 0.02f, 0.0f};
  FlameQuad flame;
  HeatDistortion heat;
  gfx::Ref<gfx::VertexDeclaration> declaration;
  gfx::Ref<gfx::VertexShader> vertexShader;
  gfx::Ref<gfx::PixelShader> pixelShader;
};
