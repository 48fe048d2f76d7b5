/*
 * Reads the brush's plain pointer before ownership of the clone moves to constructor.
 */
#include "brushes/brush_obj.h"

DS_BrushObj::DS_BrushObj(std::unique_ptr<DS_FX_Constructor> clone) : DS_ABObj(nullptr), brush(clone.get()) {
  constructor = std::move(clone);
}
