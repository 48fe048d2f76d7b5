#include "player/monitor_layout.h"

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace player {
namespace {

std::int64_t Area(const PixelRect& r) { return std::int64_t(r.width) * r.height; }

// The overlap of two rectangles; empty (zero size) when they do not meet.
PixelRect Intersect(const PixelRect& a, const PixelRect& b) {
  const std::int64_t left = std::max<std::int64_t>(a.x, b.x), top = std::max<std::int64_t>(a.y, b.y);
  const std::int64_t right = std::min(std::int64_t(a.x) + a.width, std::int64_t(b.x) + b.width);
  const std::int64_t bottom = std::min(std::int64_t(a.y) + a.height, std::int64_t(b.y) + b.height);
  if (right <= left || bottom <= top) return {};
  return {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
          static_cast<int>(bottom - top)};
}

bool Contains(const PixelRect& outer, const PixelRect& inner) { return Intersect(outer, inner) == inner; }

// Whether the other rectangles lying inside `whole` cover it exactly,
// without overlapping one another.
bool SplitIntoOthers(const PixelRect& whole, const std::vector<Monitor>& all) {
  std::vector<PixelRect> inside;
  for (const Monitor& m : all)
    if (!(m.rect == whole) && Contains(whole, m.rect)) inside.push_back(m.rect);
  if (inside.size() < 2) return false;
  std::int64_t sum = 0;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    sum += Area(inside[i]);
    for (std::size_t j = i + 1; j < inside.size(); ++j)
      if (Area(Intersect(inside[i], inside[j])) > 0) return false;
  }
  return sum == Area(whole);
}

}  // namespace

std::vector<PixelRect> MonitorParts(const PixelRect& window, const std::vector<Monitor>& monitors) {
  const PixelRect whole{0, 0, window.width, window.height};
  // Each monitor's part of the window, in the window's coordinates, once.
  std::vector<Monitor> parts;
  for (const Monitor& m : monitors) {
    PixelRect r = Intersect(m.rect, window);
    if (Area(r) == 0) continue;
    r.x -= window.x;
    r.y -= window.y;
    auto same = std::find_if(parts.begin(), parts.end(), [&](const Monitor& p) { return p.rect == r; });
    if (same != parts.end()) same->primary = same->primary || m.primary;
    else parts.push_back({r, m.primary});
  }
  // A monitor cut into smaller ones gives way to them ...
  std::vector<Monitor> uncut;
  for (const Monitor& m : parts)
    if (!SplitIntoOthers(m.rect, parts)) uncut.push_back(m);
  // ... and one that shows a piece of a larger monitor's pixels goes.
  std::vector<Monitor> shown;
  for (const Monitor& m : uncut) {
    const bool inside_another = std::any_of(uncut.begin(), uncut.end(), [&](const Monitor& o) {
      return !(o.rect == m.rect) && Contains(o.rect, m.rect);
    });
    if (!inside_another) shown.push_back(m);
  }
  if (shown.size() < 2) return {whole};
  std::stable_sort(shown.begin(), shown.end(), [](const Monitor& a, const Monitor& b) {
    return std::make_tuple(!a.primary, a.rect.y, a.rect.x) < std::make_tuple(!b.primary, b.rect.y, b.rect.x);
  });
  if (shown.size() > kMaxMonitorParts) shown.resize(kMaxMonitorParts);
  std::vector<PixelRect> out;
  for (const Monitor& m : shown) out.push_back(m.rect);
  return out;
}

bool CoversWindow(const std::vector<PixelRect>& parts, int width, int height) {
  // The edges of all parts cut the window into cells; each cell is either
  // wholly inside a part or wholly outside every part.
  std::vector<int> xs{0, width}, ys{0, height};
  for (const PixelRect& p : parts) {
    xs.insert(xs.end(), {std::clamp(p.x, 0, width), std::clamp(p.x + p.width, 0, width)});
    ys.insert(ys.end(), {std::clamp(p.y, 0, height), std::clamp(p.y + p.height, 0, height)});
  }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
      const PixelRect cell{xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]};
      if (std::none_of(parts.begin(), parts.end(), [&](const PixelRect& p) { return Contains(p, cell); }))
        return false;
    }
  }
  return true;
}

PixelRect ScalePart(const PixelRect& part, int from_width, int from_height, int to_width, int to_height) {
  if (from_width <= 0 || from_height <= 0) return part;
  // Edges scale, so that parts that met before still meet.
  auto x = [&](std::int64_t v) { return static_cast<int>(v * to_width / from_width); };
  auto y = [&](std::int64_t v) { return static_cast<int>(v * to_height / from_height); };
  const int left = x(part.x), top = y(part.y);
  return {left, top, x(std::int64_t(part.x) + part.width) - left, y(std::int64_t(part.y) + part.height) - top};
}

}  // namespace player
