// The demo scene's background pictures.

#include <vector>

#include "paint.h"
#include "painters.h"

namespace artgen {

// A sunset sky with lit clouds over hills and calm water that mirrors it.
void PaintDuskWater(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  // PaintDuskPondMask and PaintDuskSunMask repeat this 0.60, the sun's 0.075 and the sun_x
  // expression below, so change them together or the masks slip off the water and the sun.
  const float horizon = 0.60f * h;
  const Noise clouds(seed + 1), hills(seed + 2), ripples(seed + 3), glitter(seed + 4);
  const float sun_x = (0.52f + 0.2f * Random01(seed, 1)) * w;
  const float sun_y = horizon - 0.075f * h;
  // With h = 1000 the horizon is at 600, the sun's centre at 525 and its radius 28, so the disc
  // ends at 553, clear of the horizon.
  const float sun_r = 0.028f * h;

  // Far hills along the whole horizon, a near headland on the left.
  std::vector<float> far_top(canvas.width), near_top(canvas.width);
  // The skylines depend on the column alone, so their noise is worked out once per column and only
  // looked up for each pixel.
  for (int x = 0; x < canvas.width; ++x) {
    // Dividing by the height, not the width, keeps the hills' proportions: a wider picture shows
    // more hills, not stretched ones.
    const float u = (static_cast<float>(x) + 0.5f) / h;
    // Noise of -1, 0 and 1 puts the crest 0.012h, 0.0345h and 0.057h above the horizon.
    far_top[x] = horizon - h * (0.012f + 0.045f * (0.5f + 0.5f * hills.Fbm(u * 1.3f, 6)));
    // The edges run high to low, so the headland is full at the left side and gone at 42% of the
    // width, where near_top becomes the horizon itself.
    const float headland = Smoothstep(0.42f, 0.0f, static_cast<float>(x) / w);
    near_top[x] = horizon - h * 0.2f * headland * (0.7f + 0.3f * hills.Ridged(u * 2.0f + 40.0f, 5));
  }

  // Used both for the direct view and for the reflection, so whatever is added here also shows up
  // in the water.
  auto sky = [&](float x, float y) {
    const float v = Clamp01(y / horizon);
    Color c = Gradient({{0.0f, {0.08f, 0.07f, 0.21f}},
                        {0.35f, {0.25f, 0.16f, 0.38f}},
                        {0.66f, {0.70f, 0.35f, 0.42f}},
                        {0.88f, {0.98f, 0.58f, 0.37f}},
                        {1.0f, {1.0f, 0.78f, 0.50f}}},
                       v);
    const float sun_d = std::hypot(x - sun_x, y - sun_y);
    // A tight glow and a wide one, fading over 4 and 14 sun radii; at the sun's centre they add
    // 0.75 of this colour together.
    c = c + Color{1.0f, 0.70f, 0.42f} * (0.5f * std::exp(-sun_d / (4.0f * sun_r)) + 0.25f * std::exp(-sun_d / (14.0f * sun_r)));
    c = Mix(c, Color{1.0f, 0.95f, 0.82f}, Smoothstep(1.05f, 0.9f, sun_d / sun_r));

    // The vertical frequency is five times the horizontal one, which flattens the clouds into long
    // streaks.
    const float n = clouds.Fbm(x / h * 1.1f, y / h * 5.5f, 6);
    // The last two steps thin the clouds out near the top of the picture and just above the
    // horizon; they are unhindered for v between 0.3 and 0.72.
    const float density = Smoothstep(0.02f, 0.42f, n) * Smoothstep(0.05f, 0.3f, v) * Smoothstep(0.98f, 0.72f, v);
    Color cloud = Gradient({{0.0f, {0.22f, 0.13f, 0.28f}}, {0.6f, {0.62f, 0.30f, 0.38f}}, {1.0f, {1.0f, 0.56f, 0.42f}}}, v);
    cloud = cloud + Color{1.0f, 0.65f, 0.35f} * (0.55f * std::exp(-sun_d / (0.3f * h)));
    c = Mix(c, cloud, 0.85f * density);

    // The reflection passes an x shifted by the ripples, which can fall outside the picture on
    // either side; the clamp keeps the skyline lookups in range.
    const int col = std::clamp(static_cast<int>(x), 0, canvas.width - 1);
    // Takes 30% of the sky colour already mixed at this pixel, so it has to come after the sun and
    // the clouds.
    const Color haze_hill = Mix(Color{0.30f, 0.17f, 0.34f}, c, 0.3f);
    // A one-pixel soft edge: with the crest at 300, y = 299.5 gives 0, 300 gives 0.5 and 300.5
    // gives 1.
    c = Mix(c, haze_hill, Clamp01(y - far_top[col] + 0.5f));
    c = Mix(c, Color{0.09f, 0.05f, 0.13f}, Clamp01(y - near_top[col] + 0.5f));
    return c;
  };

  ForEachPixel(canvas, [&](float x, float y) {
    Color c;
    if (y < horizon) {
      c = sky(x, y);
    } else {
      // The water: the sky mirrored about the horizon, broken up by ripples
      // that grow towards the viewer.
      const float t = (y - horizon) / (h - horizon);
      // Reciprocal depth gives the perspective: about 33 at the horizon and 0.97 at the lower
      // edge, so ripples crowd together far away. The 0.03 keeps it finite at t = 0.
      const float depth = 1.0f / (t + 0.03f);
      const float u = (x - 0.5f * w) / h * depth, z = depth;
      const float wave = ripples.Fbm(u * 1.5f, z * 6.0f, 4);
      // The sideways shift shrinks to a twentieth or so of its full size at the horizon, so the
      // reflection meets the real sky without a visible jump.
      const float dx = wave * h * 0.03f * (t + 0.05f);
      // The mirror image is squeezed to 0.9: with h = 1000, y = 1000 reflects the sky at 240
      // before ripples. The max stops a ripple from asking for a row above the picture.
      const float mirror_y = std::max(horizon - (y - horizon) * 0.9f + wave * h * 0.01f * t, 0.0f);
      Color reflection = sky(x + dx, mirror_y);
      c = Mix(reflection * 0.72f, Color{0.04f, 0.04f, 0.10f}, 0.55f * t);
      // A bell curve centred under the sun, widening from 0.012h at the horizon to 0.102h at the
      // lower edge. Twice the ripple shift makes its sides ragged.
      const float path = std::exp(-std::pow((x + 2.0f * dx - sun_x) / (h * (0.012f + 0.09f * t)), 2.0f));
      const float sparkle = Smoothstep(0.35f, 0.75f, glitter.At(u * 30.0f, z * 90.0f));
      c = c + Color{1.0f, 0.72f, 0.45f} * (path * sparkle * 0.9f);
    }
    return Vignette(c, x, y, w, h, 0.35f);
  });
}

// Rows of pines fading into mist, lit from the upper right.
void PaintMistyForest(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise ground(seed + 1), mist(seed + 2), rays(seed + 3);
  const Color fog{0.80f, 0.84f, 0.80f};
  const Color tree{0.08f, 0.15f, 0.13f};
  const float sun_x = 0.78f * w, sun_y = 0.12f * h;
  constexpr int kRows = 5;
  // The share of fog in each row's colour, farthest row first. A row added to kRows without a
  // value here would get 0, no fog at all.
  const float haze[kRows] = {0.80f, 0.64f, 0.47f, 0.28f, 0.06f};

  // Each row's ground line, per column.
  std::vector<float> bases(std::size_t(kRows) * canvas.width);
  for (int row = 0; row < kRows; ++row) {
    for (int x = 0; x < canvas.width; ++x) {
      const float fr = static_cast<float>(row), u = (static_cast<float>(x) + 0.5f) / h;
      // Stored row by row, so the lookup below must use the same index. The ground drops from
      // about 0.50h for the farthest row to 0.90h for the nearest, and 7 * fr gives each row its
      // own stretch of noise.
      bases[std::size_t(row) * canvas.width + x] = h * (0.50f + 0.10f * fr) + h * 0.03f * ground.Fbm(u * 1.5f + 7.0f * fr, 4);
    }
  }

  ForEachPixel(canvas, [&](float x, float y) {
    const float v = y / h;
    Color c = Gradient({{0.0f, {0.60f, 0.70f, 0.73f}}, {0.55f, {0.85f, 0.87f, 0.81f}}, {1.0f, {0.90f, 0.89f, 0.80f}}}, v);
    const float sun_d = std::hypot(x - sun_x, y - sun_y);
    c = c + Color{1.0f, 0.95f, 0.80f} * (0.35f * std::exp(-sun_d / (0.22f * h)));

    float front = 0.0f;
    // Far to near: each row and its mist cover what lies behind, and the next row then covers
    // them.
    for (int row = 0; row < kRows; ++row) {
      const float fr = static_cast<float>(row);
      const float base = bases[std::size_t(row) * canvas.width + std::min(static_cast<int>(x), canvas.width - 1)];
      // Multiplying by 31 keeps the rows of neighbouring seeds apart: seed 1 uses 31 to 35, seed 2
      // uses 62 to 66. The sizes grow with the row, so nearer trees are larger.
      const PineRow pines{seed * 31u + static_cast<std::uint32_t>(row), h * (0.022f + 0.018f * fr),
                          h * (0.10f + 0.05f * fr), h * (0.20f + 0.12f * fr), 0.85f, true};
      const float cover = PineCoverage(pines, x, y, base);
      c = Mix(c, Mix(tree, fog, haze[row]), cover);
      // Mist that hangs at the foot of each row.
      const float band = std::exp(-std::pow((y - base) / (0.07f * h), 2.0f));
      // Beyond about 0.15h from the ground line the mist would be invisible, so its costly noise
      // is skipped.
      if (band > 0.01f) {
        const float drift = Smoothstep(-0.25f, 0.55f, mist.Fbm(x / h * 1.4f + 3.1f * fr, y / h * 4.0f, 5));
        c = Mix(c, fog, 0.45f * band * drift * (row + 1 < kRows ? 1.0f : 0.6f));
      }
      // The nearest row's coverage is kept to hold the light shafts back from it.
      if (row == kRows - 1) front = cover;
    }

    // Shafts of light from the sun, fading with distance.
    const float angle = std::atan2(y - sun_y, x - sun_x);
    // The noise depends on the angle alone, so the streaks radiate from the sun. Cubing narrows
    // them: noise of 0 gives 0.125, 0.5 gives about 0.42 and 1 gives 1.
    const float shaft = std::pow(0.5f + 0.5f * rays.Fbm(angle * 9.0f, 3), 3.0f);
    c = c + Color{1.0f, 0.96f, 0.85f} * (0.22f * shaft * std::exp(-sun_d / (0.9f * h)) * (1.0f - front));
    return Vignette(c, x, y, w, h, 0.3f);
  });
}

// A night sky with the Milky Way over two mountain ranges.
void PaintStarryNight(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise band(seed + 1), dust(seed + 2), range_far(seed + 3), range_near(seed + 4);
  // The band runs from lower left to upper right.
  const float ax = 0.12f * w, ay = h, bx = 0.88f * w, by = 0.0f;
  const float len = std::hypot(bx - ax, by - ay);
  // The unit normal of the band's axis; dividing by len makes the dot product below a distance in
  // pixels.
  const float nx = -(by - ay) / len, ny = (bx - ax) / len;

  std::vector<float> far_top(canvas.width), near_top(canvas.width);
  for (int x = 0; x < canvas.width; ++x) {
    const float u = (static_cast<float>(x) + 0.5f) / h;
    far_top[x] = h * (0.80f - 0.20f * range_far.Ridged(u * 1.1f, 6));
    near_top[x] = h * (0.90f - 0.14f * range_near.Ridged(u * 1.6f + 9.0f, 6));
  }

  ForEachPixel(canvas, [&](float x, float y) {
    const float v = y / h;
    Color c = Gradient({{0.0f, {0.010f, 0.015f, 0.05f}},
                        {0.55f, {0.03f, 0.055f, 0.13f}},
                        {0.80f, {0.07f, 0.12f, 0.23f}},
                        {1.0f, {0.15f, 0.19f, 0.30f}}},
                       v);
    const float across = (x - ax) * nx + (y - ay) * ny;
    const float milky = std::exp(-std::pow(across / (0.14f * h), 2.0f));
    // Far from the band the noise is skipped. The neutral 0.5 hardly matters there, since
    // structure is always multiplied by the tiny milky.
    const float structure = milky > 0.005f ? 0.5f + 0.5f * band.Fbm(x / h * 2.5f, y / h * 2.5f, 6) : 0.5f;
    const float core = std::exp(-std::pow(across / (0.05f * h), 2.0f));
    // Dark dust lanes, held to the narrow core of the band; at full strength they take away 75% of
    // the glow.
    const float lanes = core > 0.005f ? Smoothstep(0.05f, 0.45f, dust.Fbm(x / h * 5.0f, y / h * 5.0f, 5)) * core : 0.0f;
    const float glow = milky * (0.28f * structure + 0.06f) * (1.0f - 0.75f * lanes);
    c = c + Mix(Color{0.45f, 0.45f, 0.65f}, Color{0.80f, 0.68f, 0.55f}, milky * structure) * glow;
    // The last argument rises from 0.07 to at most about 0.37 along the bright parts of the band.
    // Adding the stars before the ranges lets the rock hide them.
    c = c + Stars(seed + 5, x, y, 0.07f + 0.30f * milky * structure);

    const int col = std::clamp(static_cast<int>(x), 0, canvas.width - 1);
    const Color far_rock = Mix(Color{0.035f, 0.05f, 0.10f}, Color{0.10f, 0.13f, 0.22f}, Smoothstep(0.6f, 0.8f, v));
    c = Mix(c, far_rock, Clamp01(y - far_top[col] + 0.5f));
    c = Mix(c, Color{0.008f, 0.012f, 0.025f}, Clamp01(y - near_top[col] + 0.5f));
    return Vignette(c, x, y, w, h, 0.25f);
  });
}

// Curtains of northern lights over snowy hills with a few pines.
void PaintAuroraSnow(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const Noise curve(seed + 1), streaks(seed + 2), hills(seed + 3), sparkle(seed + 4);
  const PineRow pines{seed + 5, h * 0.03f, h * 0.03f, h * 0.08f, 0.4f, false};

  // Per column: each curtain's lower edge and strength, the two hill lines.
  struct Column {
    float edge[2], along[2], back_top, front_top;
  };
  std::vector<Column> columns(canvas.width);
  for (int ix = 0; ix < canvas.width; ++ix) {
    const float u = (static_cast<float>(ix) + 0.5f) / h;
    Column& col = columns[ix];
    for (int k = 0; k < 2; ++k) {
      const float fk = static_cast<float>(k);
      col.edge[k] = h * (0.40f + 0.12f * fk) + h * 0.13f * curve.Fbm(u * 1.1f + 5.0f * fk, 4);
      col.along[k] = Smoothstep(-0.35f, 0.45f, curve.Fbm(u * 1.8f + 3.0f * fk + 20.0f, 3));
    }
    col.back_top = h * (0.70f + 0.05f * hills.Fbm(u * 1.4f, 5));
    col.front_top = h * (0.82f + 0.05f * hills.Fbm(u * 1.1f + 13.0f, 5));
  }

  ForEachPixel(canvas, [&](float x, float y) {
    const Column& col = columns[std::min(static_cast<int>(x), canvas.width - 1)];
    const float v = y / h;
    Color c = Gradient({{0.0f, {0.008f, 0.018f, 0.05f}}, {0.65f, {0.02f, 0.07f, 0.12f}}, {1.0f, {0.06f, 0.13f, 0.17f}}}, v);
    c = c + Stars(seed + 6, x, y, 0.05f);

    float aurora = 0.0f;
    for (int k = 0; k < 2; ++k) {
      const float fk = static_cast<float>(k);
      const float edge = col.edge[k];
      const float above = edge - y;
      const float height = h * (0.20f + 0.08f * fk);
      // Both branches give 1 at the edge, so they join smoothly. With h = 1000 the first curtain
      // falls to 0.37 at 200 pixels above its edge, but at only 10 below it.
      const float fall = above > 0.0f ? std::exp(-above / height) : std::exp(-std::pow(above / (0.01f * h), 2.0f));
      const float rays = 0.55f + 0.45f * streaks.At(x / h * 55.0f + 11.0f * fk + above / h * 3.0f);
      const float along = col.along[k];
      const float strength = fall * rays * along * (k == 0 ? 0.9f : 0.6f);
      const float lift = Clamp01(above / (1.5f * height));
      c = c + Gradient({{0.0f, {0.25f, 1.0f, 0.55f}}, {0.45f, {0.15f, 0.75f, 0.65f}}, {1.0f, {0.55f, 0.25f, 0.75f}}}, lift) * strength;
      // The summed strength of both curtains tints the snow below, so the snow colours must be
      // worked out after this loop.
      aurora += strength;
    }

    const float back_top = col.back_top, front_top = col.front_top;
    const Color snow_light = Color{0.70f, 0.80f, 0.90f} + Color{0.05f, 0.12f, 0.06f} * std::min(aurora, 1.0f);
    const Color snow_shadow{0.28f, 0.37f, 0.55f};
    const Color back_snow = Mix(snow_light * 0.8f, snow_shadow * 0.8f, Smoothstep(0.0f, 0.12f * h, y - back_top));
    c = Mix(c, back_snow, Clamp01(y - back_top + 0.5f));
    // The trees stand 0.01h below the crest so that their feet sink into the snow. The last factor
    // cuts them off at the front hill's line.
    c = Mix(c, Color{0.03f, 0.06f, 0.08f}, PineCoverage(pines, x, y, back_top + 0.01f * h) * Clamp01(front_top - y));
    Color front_snow = Mix(snow_light, snow_shadow, Smoothstep(0.0f, 0.16f * h, y - front_top));
    // Only the highest peaks of the noise pass this threshold, which leaves scattered glints.
    const float glint = Smoothstep(0.82f, 0.95f, sparkle.At(x * 0.9f, y * 0.9f));
    front_snow = front_snow + Color{0.6f, 0.7f, 0.8f} * glint;
    c = Mix(c, front_snow, Clamp01(y - front_top + 0.5f));
    return Vignette(c, x, y, w, h, 0.3f);
  });
}

// Soft out-of-focus lights over a teal-to-gold wash: the picture a layer
// shows when its own is missing.
void PaintSoftLights(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  struct Light {
    float x, y, r, strength;
    Color color;
  };
  std::vector<Light> lights;
  for (int i = 0; i < 36; ++i) {
    // The last argument picks a separate draw for each property of light i: 0 and 1 for its place,
    // 2 for its radius, 3 for its strength and 4 for its colour.
    const float r = h * (0.03f + 0.09f * Random01(seed, i, 2));
    lights.push_back({Random01(seed, i, 0) * w, Random01(seed, i, 1) * h, r, 0.06f + 0.12f * Random01(seed, i, 3),
                      Mix(Color{0.55f, 0.85f, 0.90f}, Color{1.0f, 0.85f, 0.55f}, Random01(seed, i, 4))});
  }
  ForEachPixel(canvas, [&](float x, float y) {
    // The weights add up to 1, so the wash runs diagonally from 0 at the upper left to 1 at the
    // lower right; the upper right corner gets 0.6.
    const float t = Clamp01(0.6f * x / w + 0.4f * y / h);
    Color c = Gradient({{0.0f, {0.04f, 0.16f, 0.24f}}, {0.55f, {0.30f, 0.32f, 0.38f}}, {1.0f, {0.80f, 0.58f, 0.33f}}}, t);
    for (const Light& l : lights) {
      const float d = std::hypot(x - l.x, y - l.y) / l.r;
      // The disc brightens from 0.7 at its centre towards its rim, as an out-of-focus light does,
      // then fades out between 0.85 and 1 radius.
      c = c + l.color * (l.strength * Smoothstep(1.0f, 0.85f, d) * (0.7f + 0.3f * d));
    }
    return Vignette(c, x, y, w, h, 0.4f);
  });
}

// A four-pointed sparkle on a transparent ground: the program's emblem.
void PaintSparkle(Canvas& canvas, std::uint32_t seed) {
  const float w = static_cast<float>(canvas.width), h = static_cast<float>(canvas.height);
  const float tilt = 0.15f * (Random01(seed, 0) - 0.5f);
  ForEachPixel(canvas, [&](float x, float y) {
    const float dx = (x - 0.5f * w) / w, dy = (y - 0.5f * h) / h;
    const float ca = std::cos(tilt), sa = std::sin(tilt);
    const float px = ca * dx - sa * dy, py = sa * dx + ca * dy;
    const float r = std::hypot(px, py);
    const float core = std::exp(-r / 0.045f);
    const float glow = 0.45f * std::exp(-r / 0.14f);
    // Each arm is a product of two decays, quick across it (0.012) and slow along it (0.22), which
    // gives a thin tapering ray.
    const float cross = std::exp(-std::fabs(py) / 0.012f) * std::exp(-std::fabs(px) / 0.22f) +
                        std::exp(-std::fabs(px) / 0.012f) * std::exp(-std::fabs(py) / 0.22f);
    // Turns the axes by 45 degrees (0.7071 is 1/√2) for the shorter diagonal rays.
    const float qx = 0.7071f * (px + py), qy = 0.7071f * (py - px);
    const float diagonal = 0.5f * (std::exp(-std::fabs(qy) / 0.008f) * std::exp(-std::fabs(qx) / 0.09f) +
                                   std::exp(-std::fabs(qx) / 0.008f) * std::exp(-std::fabs(qy) / 0.09f));
    // The rays would still be visible at the picture's sides; the last step brings them to nothing
    // by r = 0.5 so that they are not cut off.
    const float intensity = Clamp01(core + glow + cross + diagonal) * Smoothstep(0.5f, 0.42f, r);
    Color c = Mix(Color{1.0f, 0.82f, 0.50f}, Color{1.0f, 0.98f, 0.92f}, Clamp01(core * 1.5f));
    // The brightness goes into alpha alone; the colour is left unscaled by it.
    c.a = intensity;
    return c;
  });
}

}  // namespace artgen
