#pragma once
// DS_BrushObj: the runtime object of every shader brush. It owns the brush
// copy and forwards the slide's calls to it: Move animates, Render paints,
// and the layer captures the composed picture for it when the brush works on
// the picture composed so far.

#include <memory>

#include "brushes/fx_constructor.h"
#include "objects/runtime_object.h"

class DS_BrushObj : public DS_ABObj {
 public:
  explicit DS_BrushObj(std::unique_ptr<DS_FX_Constructor> clone);

  void Render(DS_2D_Light& layer) override { brush->Paint(layer); }
  void DrawBounds(DS_2D_Light& layer, bool flag) override { brush->BoundsHook(layer); }
  void Move(float time) override { brush->Animate(time); }
  bool NeedsBackgroundCopy() const override { return brush->useBackground.value != 0; }

  // The same object as constructor, seen as a brush; destroyed with it.
  DS_FX_Constructor* brush;
};
