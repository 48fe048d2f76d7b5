// Pictures of the placed and swimming sprite families: a watermark strip,
// a flower, a discharge sheet, a twinkle, a fog patch, a lightning bolt, a
// blade of grass, a fish, a bird and a ghost. Each is drawn in picture
// fractions (0..1 across and down), so it paints at any size; creatures
// face right, as the families expect.

#include <cmath>
#include <numbers>

#include "paint.h"
#include "painters.h"

namespace artgen {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Distance from (x, y) to the segment (ax, ay)-(bx, by).
float SegmentDistance(float x, float y, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float t = Clamp01(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy));
  return std::hypot(x - ax - t * dx, y - ay - t * dy);
}

// A glowing path: full at its core, fading over glow.
float Glow(float distance, float core, float glow) {
  return Clamp01(Smoothstep(core * 1.5f, core * 0.5f, distance) + 0.6f * std::exp(-distance * distance / (glow * glow)));
}

// The x of a jagged path down the picture at depth t (0..1), wandering by
// amount around 0.5; the same seed gives the same path.
float JaggedX(std::uint32_t seed, float t, float amount) {
  float x = 0.5f;
  for (int k = 1; k <= 4; ++k) {
    const float step = static_cast<float>(1 << k);
    const float segment = t * step;
    const int i = static_cast<int>(segment);
    const float f = segment - static_cast<float>(i);
    const float a = Random01(seed, i, k) - 0.5f, b = Random01(seed, i + 1, k) - 0.5f;
    x += amount / step * 2.0f * (a + (b - a) * f);
  }
  return x;
}

}  // namespace

// A soft light strip with rounded ends and a row of small diamonds, the
// shape a wordmark takes at a distance.
void PaintWatermark(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float aspect = w / h;
  const int marks = 9;
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h - 0.5f;
    const float ends = std::min(u, 1.0f - u) * aspect;  // in heights from the nearer end
    const float band = Smoothstep(0.5f, 0.35f, std::fabs(v)) * Smoothstep(0.0f, 0.5f, ends);
    const float cell = u * marks;
    const int i = static_cast<int>(cell);
    const float cx = cell - static_cast<float>(i) - 0.5f - 0.15f * (Random01(seed, i) - 0.5f);
    const float size = 0.28f + 0.12f * Random01(seed, i, 1);
    const float diamond = Smoothstep(size, size * 0.8f, std::fabs(cx) * aspect / marks * 1.6f + std::fabs(v));
    Color c{1.0f, 1.0f, 1.0f};
    c.a = Clamp01(0.35f * band + 0.65f * diamond * band + 0.25f * diamond);
    return c;
  });
}

// A flower on a gently curved stem: five petals round a golden centre, a
// leaf on each side; the stem's foot is the middle of the lower edge.
void PaintFlower(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float bend = 0.08f * (Random01(seed, 0) - 0.5f);
  const float turn = Random01(seed, 1) * kPi;
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    const float stemX = 0.5f + bend * (1.0f - v) * (1.0f - v);
    const float stem = v > 0.3f ? Smoothstep(0.04f, 0.02f, std::fabs(u - stemX)) : 0.0f;
    // Leaves: ellipses leaning out from the stem.
    float leaf = 0;
    for (int side = -1; side <= 1; side += 2) {
      const float lx = (u - stemX - 0.12f * static_cast<float>(side)) / 0.13f, ly = (v - 0.72f + 0.06f * std::fabs(u - stemX) * 8) / 0.045f;
      leaf = std::max(leaf, Smoothstep(1.0f, 0.8f, lx * lx + ly * ly));
    }
    // The bloom, in the picture's width units.
    const float bx = (u - stemX) * w / w, by = (v - 0.22f) * h / w;
    const float r = std::hypot(bx, by) / 0.45f, angle = std::atan2(by, bx) + turn;
    const float petal = Smoothstep(1.0f, 0.9f, r / (0.55f + 0.45f * std::fabs(std::cos(2.5f * angle))));
    const float centre = Smoothstep(0.25f, 0.2f, r);
    const Color green{0.25f, 0.55f, 0.2f}, pink{1.0f, 0.72f, 0.82f}, gold{1.0f, 0.82f, 0.25f};
    Color c = Mix(Mix(green, pink * (0.8f + 0.2f * (1.0f - r)), petal), gold, centre);
    c.a = Clamp01(std::max({stem, leaf, petal, centre}));
    return c;
  });
}

// Four frames side by side of an electric arc across the frame, each a
// different jagged path with a bright core in a blue glow.
void PaintDischargeSheet(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  constexpr int kFrames = 4;
  ForEachPixel(canvas, [&](float x, float y) {
    const float frame = x / w * kFrames;
    const int f = std::min(static_cast<int>(frame), kFrames - 1);
    const float t = frame - static_cast<float>(f);  // across the frame
    const float path = JaggedX(seed * 7 + static_cast<std::uint32_t>(f), t, 0.45f);
    const float d = std::fabs(y / h - path) * Smoothstep(0.0f, 0.1f, std::min(t, 1.0f - t) + 0.02f);
    const float a = Glow(d, 0.03f, 0.12f) * Smoothstep(0.0f, 0.08f, std::min(t, 1.0f - t));
    Color c = Mix(Color{0.45f, 0.6f, 1.0f}, Color{1.0f, 1.0f, 1.0f}, Smoothstep(0.06f, 0.01f, d));
    c.a = a;
    return c;
  });
}

// A twinkle: a four-pointed star with a soft round glow.
void PaintTwinkle(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float tilt = 0.2f * (Random01(seed, 0) - 0.5f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float dx = (x / w - 0.5f) * 2.0f, dy = (y / h - 0.5f) * 2.0f;
    const float rx = dx * std::cos(tilt) - dy * std::sin(tilt), ry = dx * std::sin(tilt) + dy * std::cos(tilt);
    const float r = std::hypot(rx, ry);
    const float rays = std::exp(-std::fabs(rx) * 18.0f) * Smoothstep(1.0f, 0.2f, std::fabs(ry)) +
                       std::exp(-std::fabs(ry) * 18.0f) * Smoothstep(1.0f, 0.2f, std::fabs(rx));
    const float glow = std::exp(-r * r * 9.0f);
    Color c{1.0f, 1.0f, 1.0f};
    c.a = Clamp01(rays + glow) * Smoothstep(1.0f, 0.9f, r);
    return c;
  });
}

// A patch of fog: billowing noise inside a soft round edge.
void PaintFogPatch(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise billow(seed + 5);
  ForEachPixel(canvas, [&](float x, float y) {
    const float dx = (x / w - 0.5f) * 2.0f, dy = (y / h - 0.5f) * 2.0f;
    const float r = std::hypot(dx, dy);
    const float cloud = 0.55f + 0.45f * billow.Fbm(dx * 2.5f, dy * 2.5f, 4);
    Color c{0.92f, 0.94f, 0.97f};
    c.a = Clamp01(cloud * Smoothstep(1.0f, 0.3f, r));
    return c;
  });
}

// A lightning bolt from the top edge to the bottom with a branch, white
// at its core in a violet glow.
void PaintLightningBolt(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float branchFrom = 0.35f + 0.2f * Random01(seed, 3);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    const float main = std::fabs(u - JaggedX(seed, v, 0.5f)) * w / h * 2.0f;
    float branch = 10;
    if (v > branchFrom) {
      const float along = (v - branchFrom) / (1.0f - branchFrom);
      const float bx = JaggedX(seed, branchFrom, 0.5f) + 0.35f * along + 0.25f * (JaggedX(seed + 1, v, 0.5f) - 0.5f);
      branch = std::fabs(u - bx) * w / h * 2.0f + 0.02f * along;
    }
    const float d = std::min(main, branch * 1.3f);
    const float ends = Smoothstep(0.0f, 0.04f, v) * Smoothstep(1.0f, 0.9f, v);
    Color c = Mix(Color{0.7f, 0.6f, 1.0f}, Color{1.0f, 1.0f, 1.0f}, Smoothstep(0.03f, 0.005f, d));
    c.a = Glow(d, 0.012f, 0.06f) * ends;
    return c;
  });
}

// A blade of grass: wide at its foot (the lower edge), tapering to a
// curved point, darker down its middle.
void PaintGrassBlade(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float curl = 0.25f * (Random01(seed, 0) - 0.5f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w - 0.5f, up = 1.0f - y / h;  // 0 at the foot
    const float centre = curl * up * up;
    const float half = 0.42f * (1.0f - up) + 0.02f;
    const float across = (u - centre) / half;
    const Color light{0.45f, 0.75f, 0.3f}, dark{0.16f, 0.42f, 0.12f};
    Color c = Mix(light, dark, Smoothstep(0.6f, 0.0f, std::fabs(across)) * 0.6f + 0.4f * (1.0f - up));
    c.a = Smoothstep(1.0f, 0.8f, std::fabs(across));
    return c;
  });
}

// A fish seen from the side, facing right: an oval body with a forked
// tail, a fin, an eye and darker bands.
void PaintFish(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float bands = 3.0f + std::floor(Random01(seed, 0) * 3.0f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = (y / h - 0.5f) * 2.0f;
    const float bx = (u - 0.58f) / 0.38f, body = bx * bx + v * v / 0.7f;
    const float bodyIn = Smoothstep(1.0f, 0.9f, body);
    const float tailU = (0.24f - u) / 0.22f;  // 0 where the tail meets the body, 1 at its end
    const float tail = tailU > -0.1f && tailU < 1.0f ? Smoothstep(0.1f + 0.8f * tailU, 0.05f + 0.7f * tailU, std::fabs(v)) *
                                                           Smoothstep(0.0f, 0.3f, std::fabs(v) + 0.25f - tailU * 0.2f)
                                                     : 0.0f;
    const float eye = Smoothstep(0.06f, 0.045f, std::hypot((u - 0.84f) * w / h, v * 0.5f + 0.08f));
    const float band = 0.5f + 0.5f * std::sin(u * bands * 2 * kPi);
    Color c = Mix(Color{1.0f, 0.62f, 0.18f}, Color{1.0f, 0.9f, 0.7f}, Smoothstep(-0.2f, 0.6f, v));
    c = Mix(c, c * 0.65f, band * 0.4f * bodyIn);
    c = Mix(c, Color{0.05f, 0.05f, 0.08f}, eye);
    c.a = Clamp01(std::max(bodyIn, tail));
    return c;
  });
}

// A bird in flight seen from the side, facing right: a slim body, a beak
// and two raised wings.
void PaintBird(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float lift = 0.15f * Random01(seed, 0);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = x / w, v = y / h;
    const float bx = (u - 0.5f) / 0.32f, by = (v - 0.6f) / 0.1f;
    const float body = Smoothstep(1.0f, 0.8f, bx * bx + by * by);
    const float head = Smoothstep(0.1f, 0.08f, std::hypot((u - 0.8f) * w / h * 0.5f, v - 0.55f));
    const float beak = SegmentDistance(u, v, 0.84f, 0.55f, 0.95f, 0.58f) < 0.02f ? 1.0f : 0.0f;
    // Wings: thick strokes from the back up to the tips, tapering.
    const float near = SegmentDistance(u, v, 0.55f, 0.58f, 0.3f, 0.1f + lift);
    const float far = SegmentDistance(u, v, 0.5f, 0.58f, 0.15f, 0.2f + lift);
    const float wing = std::max(Smoothstep(0.08f, 0.05f, near + 0.1f * (0.58f - v)),
                                0.8f * Smoothstep(0.07f, 0.04f, far + 0.1f * (0.58f - v)));
    Color c = Mix(Color{0.1f, 0.1f, 0.13f}, Color{0.3f, 0.28f, 0.3f}, Smoothstep(0.3f, 0.7f, v));
    c.a = Clamp01(std::max({body, head, beak, wing}));
    return c;
  });
}

// A ghost: a round-topped sheet with a wavy hem and two dark eyes,
// translucent towards its hem.
void PaintGhost(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float waves = 3.0f + std::floor(Random01(seed, 0) * 2.0f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float u = (x / w - 0.5f) * 2.0f, v = y / h;
    const float hem = 0.9f + 0.06f * std::sin((u + 1.0f) * waves * kPi);
    const float top = v < 0.4f ? std::hypot(u / 0.8f, (v - 0.4f) / 0.35f) : std::fabs(u) / 0.8f;
    const float sheet = Smoothstep(1.0f, 0.92f, top) * Smoothstep(hem, hem - 0.05f, v);
    float eyes = 0;
    for (float ex : {-0.3f, 0.3f}) eyes = std::max(eyes, Smoothstep(0.1f, 0.07f, std::hypot(u - ex, (v - 0.35f) * 1.2f)));
    Color c = Mix(Color{0.95f, 0.97f, 1.0f}, Color{0.05f, 0.05f, 0.1f}, eyes);
    c.a = Clamp01(sheet * (1.0f - 0.45f * Smoothstep(0.5f, 0.95f, v)));
    return c;
  });
}

}  // namespace artgen
