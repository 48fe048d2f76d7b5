#pragma once
// A rectangle setting in pixels of the layer's background picture: four
// edges with undo history and two extra values whose meaning the owner gives
// (a centre point, an offset). x1 <= x2 and y1 <= y2 in stored documents.

#include "core/unit_screen.h"
#include "params/media_param.h"

namespace params {

class MediaRectangle : public MediaParam {
 public:
  MediaRectangle() = default;
  MediaRectangle(const MediaRectangle& other)
      : MediaParam(other),
        x1(other.x1), x2(other.x2), y1(other.y1), y2(other.y2),
        extra1(other.extra1), extra2(other.extra2) {}
  // Copies the six values without telling any control.
  MediaRectangle& operator=(const MediaRectangle& other) {
    x1 = other.x1, x2 = other.x2, y1 = other.y1, y2 = other.y2;
    extra1 = other.extra1, extra2 = other.extra2;
    return *this;
  }

  // True when the point (x, y), in layout coordinates, lies inside the
  // rectangle, edges included. The point goes to back-buffer pixels through
  // the mapping's scale, then to picture pixels relative to the mapping's
  // picture quad.
  bool Contains(float x, float y, const core::ScreenMapping& mapping) const;

  MediaParamT<int> x1;  // left
  MediaParamT<int> x2;  // right
  MediaParamT<int> y1;  // top
  MediaParamT<int> y2;  // bottom
  MediaParamTB<int> extra1;
  MediaParamTB<int> extra2;
};

}  // namespace params
