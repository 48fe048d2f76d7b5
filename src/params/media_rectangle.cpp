#include "params/media_rectangle.h"

namespace params {

bool MediaRectangle::Contains(float x, float y, const core::ScreenMapping& m) const {
  const float bx = x * m.scaleX;
  const float by = y * m.scaleY;
  const core::QuadSpec& q = m.imageQuad;
  // A degenerate quad (before the first layout) gives no finite picture
  // position; nothing is inside then.
  const float w = q.Right() - q.Left();
  const float h = q.Bottom() - q.Top();
  if (w == 0.0f || h == 0.0f) return false;
  const float ix = static_cast<float>(m.imageWidth) * (bx - q.Left()) / w;
  const float iy = static_cast<float>(m.imageHeight) * (by - q.Top()) / h;
  return static_cast<float>(x1.value) <= ix && ix <= static_cast<float>(x2.value) &&
         static_cast<float>(y1.value) <= iy && iy <= static_cast<float>(y2.value);
}

}  // namespace params
