#pragma once
// The matrix code layer: columns of falling glyphs over the picture. The
// simulation (lights/matrix_grid.h) takes one step per frame; every cell is
// one screen quad of a batch whose texture is a vertical strip of glyphs.

#include <cstdint>
#include <memory>

#include "document/file_link.h"
#include "layers/layer_2d.h"
#include "layers/screen_quad_batch.h"
#include "lights/matrix_grid.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_MatrixCodeLight : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;
  // The picture's brightness is sampled at 256 x 256 points.
  static constexpr int kLuminanceSide = 256;

  DS_MatrixCodeLight();
  ~DS_MatrixCodeLight() override;
  void Transfer(FieldIO& io) override;

  // The glyph strip, the grid and its quads from the settings, and the
  // picture's brightness for background mode 1.
  void CreateDeviceResources() override;
  void RecreateVolatileResources() override;
  // One step of the rain; every quad rewritten.
  void Move(float time) override;
  // The background of the mode, then the glyphs blended over it.
  void DrawImage() override;
  void SetStretch(bool flag) override;
  void DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node) override;
  void ReloadImage() override;

  // A new, empty grid from gridParams at the picture size of the layout.
  void RebuildGrid();
  // One quad per cell of that grid.
  void ResizeQuads();
  // Mode 1: the picture's brightness sampled into the table; mode 0: no
  // table; other modes keep what there is.
  void BuildLuminance();
  // The colour of a glyph quad: the glyph's colour with the opacity (and in
  // mode 1 the picture's brightness under it) as alpha, masked.
  std::uint32_t QuadColour(const GlyphQuad& quad) const;

  ClassHeader matrixHeader{u"DS_MatrixCodeLight", kCurrentVersion};
  params::MediaParamT<std::uint32_t> cellSize{16};      // picture pixels
  params::MediaParamT<std::uint32_t> density{20};       // percent
  params::MediaParamT<std::uint32_t> spinnerCount{50};
  params::MediaParamT<std::int32_t> glowEnabled{0};
  params::MediaParamT<std::int32_t> backgroundMode{0};
  params::MediaParamT<std::int32_t> insertMode{2};
  params::MediaColor glyphColour{0};  // red in bits 0-7
  params::MediaColor glowColour{0};
  // Derived: the glyphs' opacity, 1 - setting / 100.
  params::UINTSclaleTo<float> transparency{0, -0.01f, 1.0f};
  DS_ImageFileLink glyphImage{ResourceKey::FromLibrary(u"shared_assets.dll", 40)};
  layers::ScreenQuadBatch glyphQuads;
  std::unique_ptr<GridCursor> cursor;
  GridParams gridParams;
  // Brightness of the picture at 256 x 256 points, row by row; null
  // outside background mode 1.
  std::unique_ptr<float[]> luminance;
  gfx::Ref<gfx::Texture> glyphTexture;
};
