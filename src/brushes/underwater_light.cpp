#include "brushes/underwater_light.h"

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
