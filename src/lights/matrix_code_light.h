#pragma once
// The matrix code layer: columns of falling glyphs over the picture.

#include <cstdint>

#include "document/file_link.h"
#include "layers/layer_2d.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

// The settings from which the glyph grid is built.
struct GridParams {
  std::int32_t cellSize = 16;
  std::int32_t density = 20;
  std::int32_t spinnerCount = 10;
  std::int32_t glowFlag = 0;
  std::int32_t insertMode = 0;
  std::int32_t glyphCount = 1;
};

class DS_MatrixCodeLight : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  DS_MatrixCodeLight();
  void Transfer(FieldIO& io) override;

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
  GridParams gridParams;
};
