/*
 * Tiles a still or animated picture over the masked picture. Prepare copies the frames, durations
 * and size out of an image set, Animate picks the frame from the brush clock, and Paint turns
 * picture size, pattern size and settings into effect parameters before the common draw. The frame
 * index and its start phase are kept between calls and are meaningful only with the phase of the
 * same clock, so a clone copies them too.
 */
#include "brushes/pattern_brush.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"

namespace {
const bool pattern_registered = ConstructorRegistry().Register<DS_PatternBrush>(u"DS_PatternBrush");
const bool pattern_c_registered = ConstructorRegistry().Register<DS_PatternBrushC>(u"DS_PatternBrushC");

// The text from the last "." of name to its end; empty without a ".".
std::u16string Extension(const std::u16string& name) {
  // The result keeps the dot and the case of the name, so "a.b.dll" gives ".dll" while "A.DLL"
  // gives ".DLL" and does not match the library test in LoadPattern.
  const auto dot = name.rfind(u'.');
  return dot == std::u16string::npos ? std::u16string() : name.substr(dot);
}
}  // namespace

DS_PatternBrush::DS_PatternBrush() { SetBrushDefaults(*this, 78, 50, 0.02f); }

void DS_PatternBrush::Transfer(FieldIO& io) {
  Header(io, patternHeader);
  patternImage.Transfer(io, "patternImage");
  params::ULongDirect(io, "flipVertical", flipVertical);
  params::ULongDirect(io, "flipHorizontal", flipHorizontal);
  params::UInt32Direct(io, "angle", angle);
  params::UInt32Set(io, "patternScale", patternScale);
  params::UInt32Set(io, "offsetX", offsetX);
  params::UInt32Set(io, "offsetY", offsetY);
  DS_FX_Constructor::Transfer(io);
}

PatternValues ComputePatternValues(std::uint32_t width, std::uint32_t height, std::uint32_t pattern_width,
                                   std::uint32_t pattern_height, float scale, float offset_x, float offset_y,
                                   std::uint32_t angle, bool flip_horizontal, bool flip_vertical) {
  PatternValues v;
  // A NaN, infinite, negative or tiny scale becomes the minimum, which keeps the divisions below
  // finite for a pattern that has a size.
  const float s = std::isfinite(scale) && scale >= kMinPatternScale ? scale : kMinPatternScale;
  // A picture 800 pixels wide with a pattern 100 pixels wide at scale 0.5 gives 800 / 50 = 16
  // tiles across.
  v.tileU = static_cast<float>(width) / (static_cast<float>(pattern_width) * s);
  v.tileV = static_cast<float>(height) / (static_cast<float>(pattern_height) * s);
  v.scale = {static_cast<float>(pattern_width) / static_cast<float>(pattern_height), 1.0f};
  v.offset = {offset_x, offset_y};
  const float u = flip_horizontal ? -v.tileU : v.tileU;
  const float w = flip_vertical ? -v.tileV : v.tileV;
  const float phi = static_cast<float>(static_cast<std::int32_t>(angle)) * std::numbers::pi_v<float> / 180.0f;
  // The tile counts are applied before the rotation. With 4 by 3 tiles, no mirroring and an angle
  // of 90 degrees the four values are about (0, 4, -3, 0).
  const core::Matrix m = core::Scaling(u, w, 1.0f) * core::RotationZ(phi);
  v.coordTransform = {m(0, 0), m(0, 1), m(1, 0), m(1, 1)};
  return v;
}

PatternFrameStep StepPatternFrame(std::uint32_t frame, float frame_start, float phase,
                                  const std::vector<float>& durations, std::size_t frame_count) {
  PatternFrameStep step{frame, frame_start};
  // After the clock folds from, say, 4095 to 1, the elapsed phase would be negative and the frame
  // would stay for a whole period; restarting it at 1 prevents that.
  if (phase - step.frameStart < 0.0f) step.frameStart = phase;
  if (durations.empty() || frame_count == 0) return step;
  if (step.frame >= frame_count) step.frame = 0;
  // At most one frame is advanced per call, and the overshoot is dropped. With a duration of 0.1
  // and a start of 1.0, a phase of 1.35 shows the next frame, which begins at 1.35 and not at 1.1.
  if (durations[step.frame] < phase - step.frameStart) {
    step.frameStart = phase;
    step.frame = static_cast<std::uint32_t>((step.frame + 1) % frame_count);
  }
  return step;
}

std::size_t DS_PatternBrush::ShownFrames() const {
  if (frameDurations.empty()) return frames.size();
  // The shorter list sets the limit, so an index below it is valid in both vectors.
  return std::min(frames.size(), frameDurations.size());
}

void DS_PatternBrush::Prepare(gfx::Ref<gfx::Texture>& maskSlot) {
  DS_FX_Constructor::Prepare(maskSlot);
  LoadPattern();
}

void DS_PatternBrush::LoadPattern() {
  DS_DocResManager* manager = core::CurrentScene().resources;
  // Without a resource manager the pattern stays as it was; in a new brush its size is then 0 and
  // Paint draws nothing.
  if (!manager) return;
  ImageSet& set = Extension(patternImage.key.name) == u".dll" ? manager->LoadImageSetFromLibrary(patternImage)
                                                                : manager->GetImageSet(patternImage);
  frames = set.textures;
  frameDurations = set.frame_durations;
  imageWidth = set.width;
  imageHeight = set.height;
  imageAspect = set.aspect > 0.0f ? set.aspect : 1.0f;
  currentFrame = 0;
}

void DS_PatternBrush::Animate(float t) {
  // The base must step the clock first, since the frame choice compares the new phase with
  // frameStart.
  DS_FX_Constructor::Animate(t);
  const PatternFrameStep step = StepPatternFrame(currentFrame, frameStart, speed.phase, frameDurations, ShownFrames());
  currentFrame = step.frame;
  frameStart = step.frameStart;
}

void DS_PatternBrush::Paint(DS_2D_Light& layer) {
  // A pattern without a size (nothing loaded) draws nothing at all.
  if (imageHeight == 0 || imageWidth == 0) return;
  // A negative size is raised to 0 before the cast; -1 would otherwise turn into a picture about
  // four billion pixels wide. The early return above also guarantees the non-zero pattern size
  // that the divisions need.
  const PatternValues v = ComputePatternValues(static_cast<std::uint32_t>(std::max(layer.ImageWidth(), 0)),
                                               static_cast<std::uint32_t>(std::max(layer.ImageHeight(), 0)),
                                               imageWidth, imageHeight, patternScale.derived, offsetX.derived,
                                               offsetY.derived, angle.value, flipHorizontal.value != 0,
                                               flipVertical.value != 0);
  tileU = v.tileU;
  tileV = v.tileV;
  if (gfx::Effect* fx = effect.Get()) {
    // The index is checked here as well, because an image set can have a size but no frames.
    if (currentFrame < frames.size()) fx->SetTexture("Pattern", frames[currentFrame].texture.Get());
    fx->SetFloatArray("scale", v.scale);
    fx->SetFloatArray("offset", v.offset);
    fx->SetFloatArray("coord_transf", v.coordTransform);
  }
  ApplyBrush(*this, layer);
}

void DS_PatternBrush::CopyRuntimeState(const DS_FX_Constructor& from) {
  DS_FX_Constructor::CopyRuntimeState(from);
  // CloneBrush pairs objects of the same class; the unchecked cast relies on that.
  const auto& pattern = static_cast<const DS_PatternBrush&>(from);
  frames = pattern.frames;
  frameDurations = pattern.frameDurations;
  imageWidth = pattern.imageWidth;
  imageHeight = pattern.imageHeight;
  imageAspect = pattern.imageAspect;
  tileU = pattern.tileU;
  tileV = pattern.tileV;
  currentFrame = pattern.currentFrame;
  frameStart = pattern.frameStart;
}

DS_PatternBrushC::DS_PatternBrushC() = default;

void DS_PatternBrushC::Transfer(FieldIO& io) {
  Header(io, patternCHeader);
  DS_PatternBrush::Transfer(io);
}
