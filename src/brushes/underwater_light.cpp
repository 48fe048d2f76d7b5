/*
 * Distorts the composed picture through an underwater brush that the layer holds as a member.
 * DrawBorders ends the capture, makes the result the layer's background copy and paints it back
 * through the brush, or as a plain quad when there is no effect. The base borders come last and
 * stay undistorted.
 */
#include "brushes/underwater_light.h"

#include "core/scene_context.h"

namespace {
const bool registered = LightRegistry().Register<FakeUndervater>(u"FakeUndervater");
}  // namespace

FakeUndervater::FakeUndervater() = default;

void FakeUndervater::Transfer(FieldIO& io) {
  Header(io, undervaterHeader);
  if (undervaterHeader.version == 1) {
    io.UInt32("speed", legacySpeed);
    if (io.Reading()) {
      underwater.speed.SetValue(legacySpeed);
      // An old record's speed ends up halved, rounding down: 51 becomes 25.
      underwater.speed.SetValue(legacySpeed >> 1);
    }
  } else if (io.Reading()) {
    DS_UnderwaterFX stored;
    io.Nested("underwater", stored);
    // Every stored field of every level, set as reading sets it.
    CopyStoredFields(stored, underwater);
  } else {
    io.Nested("underwater", underwater);
  }
  DS_2D_Light::Transfer(io);
}

void FakeUndervater::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  // Prepare takes its slot by non-const reference, so the empty mask needs a named variable.
  gfx::Ref<gfx::Texture> none;
  underwater.Prepare(none);
}

void FakeUndervater::DrawPictureQuad(gfx::Texture* texture) {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !texture) return;
  ApplyCamera(*device);
  device->SetTransform(gfx::TransformState::World, imageQuad.world * laidOut.camera.imageWorld);
  device->SetTexture(0, texture);
  imageQuad.Draw(*device);
}

void FakeUndervater::DrawBorders() {
  const gfx::Ref<gfx::Texture> composed = EndCapture(false);
  if (composed) {
    // This must precede Paint, because ApplyBrush takes "Background" from this slot.
    SetBackgroundCopy(composed);
    if (underwater.effect)
      underwater.Paint(*this);
    else
      DrawPictureQuad(composed.Get());
  }
  DS_2D_Light::DrawBorders();
}
