/*
 * Keeps the single mapping, built on first call, returned by reference.
 */
#include "layers/screen_mapping.h"

namespace layers {

ScreenMapping& CurrentScreenMapping() {
  static ScreenMapping mapping;
  return mapping;
}

}  // namespace layers
