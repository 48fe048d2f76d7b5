#pragma once
// The lake layer: the lower part of the picture becomes a rippling lake
// that mirrors the band above it.

#include <cstdint>
#include <string>

#include "core/math.h"
#include "core/unit_screen.h"
#include "gfx/ref.h"
#include "layers/layer_2d.h"
#include "layers/simple_mesh.h"
#include "lights/bump_stage.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class FakeLake2D : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  // The largest reflectionDetail the mirror image is made with: 128 << 4
  // is 2048 texels square; more would ask for textures of 4096 and beyond.
  static constexpr std::int32_t kMaxReflectionDetail = 4;

  FakeLake2D();
  ~FakeLake2D() override;
  // Version 2 and later: six scaled settings set and notified, four stored
  // directly; then (every version) the bump map's key, label and flag, and
  // the DS_2D_Light level. Writing files the bump map under its key first.
  void Transfer(FieldIO& io) override;

  // --- what the settings mean
  // The lowest fraction of the picture the water covers, never below 0
  // (settings of 100 and more would put the water line under the picture).
  float WaterFraction() const;
  // Side of the square reflection texture: 128 << reflectionDetail, the
  // detail kept within 0 .. kMaxReflectionDetail.
  std::uint32_t ReflectionSize() const;
  // lakeColour (COLORREF) as a vertex colour 0x00RRGGBB, alpha 0.
  std::uint32_t LakeColourArgb() const;

  // --- life cycle and drawing
  void CreateDeviceResources() override;
  // Its own states (not the base's), the water stages, the resource
  // manager's reset and the capture targets.
  void RecreateVolatileResources() override;
  void DrawBorders() override;
  // Depth cleared, the picture, the mirrored water over it, the tint and
  // the shore band.
  void DrawImage() override;
  // The ripple's direction turns with the ripple clock.
  void Move(float time) override;
  void ReloadImage() override;

  // Water quad, tint quad and shore band for the picture and water line.
  void PlaceWater();
  // The picture's top level resampled into a new reflection texture.
  void BuildReflectionTexture();
  // The bump map, the ripple matrix and the mirrored picture on stages 0
  // and 1.
  void SetWaterStages();

  ClassHeader lakeHeader{u"FakeLake2D", kCurrentVersion};
  params::MediaSpeedParam rippleSpeed{50, 0.02f, 0.0f};
  params::UINTSclaleTo<float> bumpTiling{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> waterLine{25, -0.005f, 0.5f};  // the lowest fraction covered
  params::UINTSclaleTo<float> bumpShade{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> tintOpacity{31, 0.008f, 0.0f};
  params::UINTSclaleTo<float> tintFade{58, 0.01f, 0.0f};
  params::MediaParamT<std::uint32_t> bumpHeight{25};
  params::MediaParamT<std::uint32_t> bandHeight{7};     // picture pixels
  params::MediaParamT<std::int32_t> reflectionDetail{1};
  params::MediaColor lakeColour{0x408000};               // red in bits 0-7
  // Key of the lake's bump map among the resource manager's GUID files, in
  // the registry text form the document stores.
  std::u16string lakeId;
  std::u16string lakeLabel;
  std::uint8_t lakeFlag = 1;

  // Runtime state.
  gfx::Ref<gfx::Texture> reflectionTexture;
  gfx::Ref<gfx::Texture> bumpMap;
  DS_SimpleMesh<DX_V::PC> tintQuad;
  DS_SimpleMesh<DX_V::PC> bandQuad;
  DS_SimpleMesh<DX_V::PT2> waterQuad;
  core::Matrix bumpMatrix = core::Identity();
};

namespace lake {

// The water part of a picture rectangle: the bottom corners keep their y
// and get v = 1 - 2x, the top corners move down to the water line at
// t + (1 - x)(b - t) and get v = 1 - x. So the water shows, upside down, the
// band of height x(b - t) just above the water line.
core::QuadSpec SplitAtWaterLine(const core::QuadSpec& spec, float x);

// Height in picture pixels of the shore band above the water line, for a
// water part of water_height pixels of a picture height pixels high at
// fraction x: band_height up to rounding. Without water or picture the
// band keeps its setting.
int ShoreBand(std::uint32_t band_height, float water_height, float height, float x);

// The bump environment matrix (elements 00, 01, 10, 11) for a ripple
// phase: strength 0.04, turning by 4.5 radians per unit of phase.
core::Matrix RippleMatrix(float phase);

}  // namespace lake
