#pragma once
// The underwater layer: the whole slide repainted through an embedded
// underwater brush without a mask.

#include <cstdint>

#include "brushes/underwater_fx.h"
#include "layers/layer_2d.h"

class FakeUndervater : public DS_2D_Light {
 public:
  static constexpr std::int32_t kCurrentVersion = 2;

  FakeUndervater();

  // Version 1: one speed setting, set and then halved. Later versions: a
  // whole DS_UnderwaterFX record, read into a fresh brush whose settings are
  // then copied into the embedded one. Then the DS_2D_Light level.
  void Transfer(FieldIO& io) override;

  ClassHeader undervaterHeader{u"FakeUndervater", kCurrentVersion};
  DS_UnderwaterFX underwater;
  // The setting a version-1 record stores (written back at version 1).
  std::uint32_t legacySpeed = 0;
};
