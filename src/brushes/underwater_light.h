#pragma once
// The underwater layer: the whole slide repainted through an embedded
// underwater brush without a mask.
//
// The layer asks for the slide's capture chain, so the picture and every
// object are composed into a capture target; after the objects it ends the
// capture and draws the picture's quad through the brush with the composed
// slide as "Background", then the bars.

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

  // The base, then the brush's effect (it has no mask).
  void CreateDeviceResources() override;
  void Move(float time) override { underwater.Animate(time); }
  bool UsesBackgroundCopy() override { return true; }
  // The composed slide through the brush, then the bars. Without the
  // brush's effect the composed slide is drawn as it is; without capture
  // targets the slide is already on the screen as it is.
  void DrawBorders() override;

  ClassHeader undervaterHeader{u"FakeUndervater", kCurrentVersion};
  DS_UnderwaterFX underwater;
  // The setting a version-1 record stores (written back at version 1).
  std::uint32_t legacySpeed = 0;

 private:
  // The picture's quad with the texture in place of the picture.
  void DrawPictureQuad(gfx::Texture* texture);
};
