/*
 * Takes a picture from its name to the bytes of a file. FindPicture picks a row of the static
 * table, Paint runs that row's painter on a new floating-point canvas, and Encode rounds the
 * canvas to 8 bits and lets stb_image_write build the file in memory. The caller carries the row
 * and the canvas from step to step. Painting and dithering take separate seeds, so the same canvas
 * can be encoded again with other dither.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>

#include <stb/stb_image_write.h>

#include "noise.h"
#include "painters.h"

namespace artgen {

namespace {

// Names must differ, as FindPicture returns the first match. The alpha flag is passed to the
// canvas and decides whether a PNG gets a fourth channel; with false, alpha set by the painter is
// not written.
const PictureKind kPictures[] = {
    {"dusk_water", "sunset over hills and calm water", 1920, 1080, false, PaintDuskWater},
    {"misty_forest", "rows of pines fading into mist", 1920, 1080, false, PaintMistyForest},
    {"starry_night", "the Milky Way over mountains", 1920, 1080, false, PaintStarryNight},
    {"aurora_snow", "northern lights over snowy hills (4:3)", 1440, 1080, false, PaintAuroraSnow},
    {"soft_lights", "out-of-focus lights, the layer's default picture", 1024, 768, false, PaintSoftLights},
    {"sparkle", "the program's emblem, a sparkle with alpha", 256, 256, true, PaintSparkle},
    {"light_shaft", "a soft shaft of light with alpha, the god rays' picture", 128, 512, true, PaintLightShaft},
    {"dust_mote", "a glowing mote of dust with alpha, the flows' picture", 64, 64, true, PaintDustMote},
    {"rain_streak", "a falling rain drop's streak with alpha, the rain's picture", 16, 128, true, PaintRainStreak},
    {"water_bump", "tileable wave slopes (red, green) and height (blue), the water brush's bump picture", 256, 256,
     false, PaintWaterBump},
    {"dusk_pond_mask", "grey coverage of the dusk picture's water, a brush mask", 512, 512, false, PaintDuskPondMask},
    {"dusk_sun_mask", "a soft disc around the dusk picture's sun in alpha, a brush mask", 512, 512, true,
     PaintDuskSunMask},
    {"watermark", "a light strip with diamonds with alpha, the static pictures' picture", 420, 40, true, PaintWatermark},
    {"flower", "a flower on its stem with alpha, the flowers' picture", 64, 128, true, PaintFlower},
    {"discharge_sheet", "four frames of an electric arc with alpha, the discharges' sheet", 256, 64, true,
     PaintDischargeSheet},
    {"twinkle", "a four-pointed twinkle with alpha, the sparkles' picture", 64, 64, true, PaintTwinkle},
    {"fog_patch", "a soft patch of fog with alpha, the fog's picture", 256, 256, true, PaintFogPatch},
    {"lightning_bolt", "a branching lightning bolt with alpha, the lightning's picture", 128, 256, true,
     PaintLightningBolt},
    {"grass_blade", "a blade of grass with alpha, the grass's picture", 32, 128, true, PaintGrassBlade},
    {"fish", "a fish facing right with alpha, the fish's picture", 128, 64, true, PaintFish},
    {"bird", "a bird in flight facing right with alpha, the birds' picture", 128, 64, true, PaintBird},
    {"ghost", "a ghost with alpha, the ghosts' picture", 96, 128, true, PaintGhost},
    {"butterfly_body", "a butterfly's ringed body, the butterflies' body picture", 64, 64, false, PaintButterflyBody},
    {"butterfly_wing", "a butterfly's orange wing with alpha (u out from the body)", 128, 128, true,
     PaintButterflyWing},
    {"clock_face", "a clock's dial with hour marks and alpha, the clock's face picture", 256, 256, true,
     PaintClockFace},
    {"clock_hands", "the clock's hands: near black with a round alpha", 32, 32, true, PaintClockHands},
    {"summer_meadow", "a flowery summer meadow under a blue sky", 1920, 1080, false, PaintSummerMeadow},
    {"ball_glint", "the glass ball's highlights with alpha, its first overlay", 256, 256, true, PaintBallGlint},
    {"ball_rim", "the glass ball's darker rim with alpha, its second overlay", 256, 256, true, PaintBallRim},
    {"ball_stand", "a wooden stand for the glass ball with alpha", 256, 128, true, PaintBallStand},
    {"lake_ripples", "tileable grey ripple heights, the lake's bump map source", 256, 256, false, PaintLakeRipples},
    {"flame", "tongues of fire with alpha, the flame layer's fire", 256, 256, true, PaintFlame},
    {"fire_noise", "tileable grey fractal noise, the flame layer's noise", 128, 128, false, PaintFireNoise},
    {"heat_bump", "tileable slopes (red, green) around 0.5, the heat shimmer's bump picture", 256, 256, false,
     PaintWaterBump},
    {"glyph_strip", "a strip of 18 white glyphs with alpha, one per band, the matrix code's glyphs", 32, 512, true,
     PaintGlyphStrip},
    {"lattice_pattern", "a tileable lattice of gold diamonds with alpha, a pattern brush's pattern", 128, 64, true,
     PaintLatticePattern},
};

// stb_image_write may deliver a file in many pieces, so the bytes are added at the end, in call
// order. The context must be the vector that Encode passes as &file.
void Append(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(context);
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  out->insert(out->end(), bytes, bytes + size);
}

}  // namespace

// The span looks at a static array, so it and pointers to its rows stay valid for the whole run.
std::span<const PictureKind> PictureKinds() { return kPictures; }

// The match is exact and case-sensitive; an unknown name gives null.
const PictureKind* FindPicture(std::string_view name) {
  for (const PictureKind& kind : kPictures) {
    if (name == kind.name) return &kind;
  }
  return nullptr;
}

Canvas Paint(const PictureKind& kind, std::uint32_t seed) { return Paint(kind, seed, kind.width, kind.height); }

Canvas Paint(const PictureKind& kind, std::uint32_t seed, int width, int height) {
  // The canvas starts as opaque black, which is what a pixel keeps if the painter does not set it.
  Canvas canvas(width, height, kind.alpha);
  kind.paint(canvas, seed);
  return canvas;
}

std::vector<std::uint8_t> Encode(const Canvas& canvas, FileFormat format, std::uint32_t dither_seed) {
  // Both conditions are needed for four channels: an opaque canvas as PNG and any canvas as JPEG
  // get three. Colour is not multiplied by the dropped alpha.
  const int channels = canvas.alpha && format == FileFormat::kPng ? 4 : 3;
  // The loops write one byte per channel in row order and fill this exactly: 1920 x 1080 with 3
  // channels is 6,220,800 bytes.
  std::vector<std::uint8_t> pixels(canvas.pixels.size() * channels);
  std::uint8_t* out = pixels.data();
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      const Color& c = canvas.pixels[std::size_t(y) * canvas.width + x];
      const float values[4] = {c.r, c.g, c.b, c.a};
      for (int ch = 0; ch < channels; ++ch) {
        // Triangular dither of one step hides the bands of slow gradients.
        // The ends of the range have no bands to hide and stay exact: a
        // clear mask or alpha stays clear rather than speckled with 1s.
        const float value = std::clamp(values[ch], 0.0f, 1.0f);
        // A channel uses draws 2 * ch and 2 * ch + 1, so no two channels share their noise. Two
        // draws from 0 to 1, less 1, give a value between -1 and 1 that is most often near 0.
        const float dither = value == 0.0f || value == 1.0f ? 0.0f
                                                             : Random01(dither_seed, x, y, 2 * ch) +
                                                                   Random01(dither_seed, x, y, 2 * ch + 1) - 1.0f;
        // A value of 0.5 is 127.5 here: dither of 0.3 rounds it to 128 and -0.3 to 127. Near the
        // top, 254.7 + 0.9 rounds to 256, which would wrap to 0 in a byte without the clamp that
        // follows.
        const float v = std::round(value * 255.0f + dither);
        *out++ = static_cast<std::uint8_t>(std::clamp(v, 0.0f, 255.0f));
      }
    }
  }
  std::vector<std::uint8_t> file;
  if (format == FileFormat::kPng) {
    // The last argument is the distance between rows in bytes; rows are packed without padding.
    stbi_write_png_to_func(Append, &file, canvas.width, canvas.height, channels, pixels.data(), canvas.width * channels);
  } else {
    stbi_write_jpg_to_func(Append, &file, canvas.width, canvas.height, channels, pixels.data(), 90);
  }
  return file;
}

}  // namespace artgen
