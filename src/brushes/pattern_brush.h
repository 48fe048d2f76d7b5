#pragma once
// The pattern brushes: a picture pattern tiled into the masked picture.
// DS_PatternBrushC behaves the same; its record wraps a whole
// DS_PatternBrush level.

#include <array>
#include <cstdint>
#include <vector>

#include "brushes/fx_constructor.h"
#include "document/texture_cache.h"

// What the pattern brush hands its effect besides the pattern's frame.
struct PatternValues {
  float tileU = 1, tileV = 1;  // pattern tiles across and down the picture
  std::array<float, 2> scale{};
  std::array<float, 2> offset{};
  // The 2 x 2 of scaling(u, v) x rotation(angle): (u cos, u sin, -v sin, v cos),
  // u and v the tile counts, negated where the pattern is mirrored.
  std::array<float, 4> coordTransform{};
};

// The smallest tile scale the brush draws at: a scale of 0 would make the
// tiles infinitely many (1 / 0 texture coordinates).
constexpr float kMinPatternScale = 0.01f;

// The values for a picture of width x height pixels, a pattern of
// pattern_width x pattern_height pixels (both above 0), the derived scale
// and offsets, the angle setting (degrees, taken as a signed 32-bit
// integer) and the mirror flags.
PatternValues ComputePatternValues(std::uint32_t width, std::uint32_t height, std::uint32_t pattern_width,
                                   std::uint32_t pattern_height, float scale, float offset_x, float offset_y,
                                   std::uint32_t angle, bool flip_horizontal, bool flip_vertical);

// The frame shown next: frame stays while the phase p has grown by no more
// than its duration since frame_start; then the next frame (round the list)
// begins at p. A phase below frame_start (the clock folded back) restarts
// the frame at p. frame_count is the number of frames that have both a
// picture and a duration; a frame index outside it starts again at 0.
struct PatternFrameStep {
  std::uint32_t frame = 0;
  float frameStart = 0;
};
PatternFrameStep StepPatternFrame(std::uint32_t frame, float frame_start, float phase,
                                  const std::vector<float>& durations, std::size_t frame_count);

class DS_PatternBrush : public DS_FX_Constructor {
 public:
  DS_PatternBrush();
  void Transfer(FieldIO& io) override;

  // The base (effect and mask), then LoadPattern.
  void Prepare(gfx::Ref<gfx::Texture>& maskSlot) override;
  // The pattern's frames, durations and size from the image set that
  // patternImage names: a packaged set of the library when its name ends in
  // ".dll" exactly, else the document's (or library's) image set.
  void LoadPattern();
  // The clock, then the animated pattern's frame.
  void Animate(float t) override;
  // Nothing without a loaded pattern; else "Pattern", "scale", "offset",
  // "coord_transf", then ApplyBrush.
  void Paint(DS_2D_Light& layer) override;
  // "Main" blends by the mask's coverage.
  bool MainKeepsUnmaskedPixels() const override { return true; }
  // Folded back now and then, so that frame timing keeps its precision in
  // a saver that runs for days; the frame then showing starts afresh.
  double PhasePeriod() const override { return 4096.0; }

  ClassHeader patternHeader{u"DS_PatternBrush", 1};
  DS_ImageFileLink patternImage;
  params::MediaParamT<std::int32_t> flipVertical{0};
  params::MediaParamT<std::int32_t> flipHorizontal{0};
  params::MediaParamT<std::uint32_t> angle{0};  // degrees
  params::UINTSclaleTo<float> patternScale{100, 0.01f, 0.0f};
  params::UINTSclaleTo<float> offsetX{0, -0.01f, 0.0f};
  params::UINTSclaleTo<float> offsetY{0, 0.01f, 0.0f};

  // Run-time state, not stored.
  std::vector<TextureRef> frames;
  std::vector<float> frameDurations;  // empty for a still pattern
  std::uint32_t imageWidth = 0;
  std::uint32_t imageHeight = 0;
  float imageAspect = 1.0f;
  float tileU = 1.0f;
  float tileV = 1.0f;
  std::uint32_t currentFrame = 0;
  float frameStart = 0.0f;

 protected:
  void CopyRuntimeState(const DS_FX_Constructor& from) override;

 private:
  // How many frames can be shown: those with a picture and, for an animated
  // pattern, a duration.
  std::size_t ShownFrames() const;
};

class DS_PatternBrushC : public DS_PatternBrush {
 public:
  DS_PatternBrushC();
  void Transfer(FieldIO& io) override;

  ClassHeader patternCHeader{u"DS_PatternBrushC", 1};
};
