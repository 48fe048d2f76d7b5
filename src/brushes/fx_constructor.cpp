/*
 * Takes a shader brush from its document settings to the screen. CreateObject clones the brush and
 * gives the clone its effect and mask; Animate then advances its phase, and ApplyBrush sets the
 * effect's parameters and draws either the layer's whole quad or a smaller one over the part the
 * mask covers. That part is found by scanning the mask's texels and kept until the brush holds
 * another mask; the smaller quad is rewritten when the part or the picture size changes. The noise
 * functions near the end are pure arithmetic and share no state with the brushes.
 */
#include "brushes/fx_constructor.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "brushes/brush_obj.h"
#include "core/guid.h"
#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"
#include "layers/layer_2d.h"
#include "layers/quad_mesh.h"

DS_FX_Constructor::DS_FX_Constructor() : maskId(core::NewGuidText()) {}

DS_FX_Constructor::~DS_FX_Constructor() = default;

void DS_FX_Constructor::Transfer(FieldIO& io) {
  Header(io, fxHeader);
  params::UInt32Set(io, "speed", speed);
  params::ULongDirect(io, "useBackground", useBackground);
  io.String("maskId", maskId);
  io.String("maskLabel", maskLabel);
  io.Byte("maskFlag", maskFlag);
  effectLink.Transfer(io, "effectLink");
  DS_ABObj_Constructor::Transfer(io);
}

std::unique_ptr<DS_ABObj> DS_FX_Constructor::CreateObject() {
  std::unique_ptr<DS_FX_Constructor> clone = CloneBrush();
  // Stays valid after the move below, which hands over the pointer and leaves the brush where it
  // is.
  DS_FX_Constructor& brush = *clone;
  auto object = std::make_unique<DS_BrushObj>(std::move(clone));
  if (DS_DocResManager* manager = core::CurrentScene().resources) {
    brush.Prepare(manager->GetGuidTexture(brush.maskId));
  } else {
    // Prepare takes its slot by non-const reference, so even an absent mask needs a variable.
    gfx::Ref<gfx::Texture> none;
    brush.Prepare(none);
  }
  return object;
}

void DS_FX_Constructor::Reset() {
  mask = nullptr;
  // A new id as well as a null mask: with the old id, CreateObject would look up the old texture
  // again.
  maskId = core::NewGuidText();
  maskLabel.clear();
  maskFlag = 1;
}

std::unique_ptr<DS_FX_Constructor> DS_FX_Constructor::CloneBrush() const {
  // Clone makes an object of this one's class, so a brush.
  std::unique_ptr<DS_FX_Constructor> copy(static_cast<DS_FX_Constructor*>(Clone().release()));
  copy->CopyRuntimeState(*this);
  return copy;
}

// The cover is copied together with the texture it was measured on, so a copy with the same mask
// need not scan it again.
void DS_FX_Constructor::CopyRuntimeState(const DS_FX_Constructor& from) {
  speed.step = from.speed.step;
  speed.phase = from.speed.phase;
  speed.lastTime = from.speed.lastTime;
  mask = from.mask;
  effect = from.effect;
  maskCover = from.maskCover;
  maskCoverOf = from.maskCoverOf;
}

const MaskCover& DS_FX_Constructor::MaskCoverage() {
  if (maskCoverOf.Get() != mask.Get()) {
    maskCover = CoveredPart(mask.Get());
    // Holding the mask keeps its address from naming another texture later.
    maskCoverOf = mask;
  }
  return maskCover;
}

namespace {

// Where a texel's 8-bit coverage lies in the formats a mask may have.
struct CoverageLayout {
  gfx::Format format;
  std::uint32_t bytes;   // per texel
  std::uint32_t offset;  // of the alpha byte within the texel
};
// Offsets follow the order in memory, lowest byte first: A8R8G8B8 lies as B, G, R, A, so its alpha
// is byte 3.
constexpr CoverageLayout kCoverageLayouts[] = {{gfx::Format::A8, 1, 0},
                                               {gfx::Format::A8L8, 2, 1},
                                               {gfx::Format::A8R8G8B8, 4, 3},
                                               {gfx::Format::A8B8G8R8, 4, 3}};

}  // namespace

// A mask that cannot be examined (none, no size, another format, a failed lock) gives a default
// MaskCover. `empty` is set only after a full scan has found no texel with coverage.
MaskCover CoveredPart(gfx::Texture* mask) {
  if (!mask || mask->LevelCount() == 0) return {};
  gfx::SurfaceDesc desc;
  if (core::Failed(mask->GetLevelDesc(0, &desc)) || desc.width == 0 || desc.height == 0) return {};
  const CoverageLayout* layout = nullptr;
  for (const CoverageLayout& l : kCoverageLayouts)
    if (l.format == desc.format) layout = &l;
  if (!layout) return {};
  gfx::LockedRect locked;
  if (core::Failed(mask->LockRect(0, &locked, gfx::LockFlags::ReadOnly))) return {};
  MaskCover cover;
  const std::size_t row_bytes = std::size_t(desc.width) * layout->bytes;
  // The scan steps by pitch and reads row_bytes of each row, so a shorter or negative pitch is
  // turned away, after unlocking.
  if (!locked.bits || locked.pitch < 0 || std::size_t(locked.pitch) < row_bytes) {
    mask->UnlockRect(0);
    return cover;
  }
  // Covered texels: columns [x0, x1], rows [y0, y1].
  std::uint32_t x0 = desc.width, x1 = 0, y0 = desc.height, y1 = 0;
  const auto* bits = static_cast<const std::uint8_t*>(locked.bits);
  for (std::uint32_t y = 0; y < desc.height; ++y) {
    const std::uint8_t* row = bits + std::size_t(y) * std::size_t(locked.pitch) + layout->offset;
    // first == width means no covered texel in this row so far. x0 works the same way for the
    // whole mask: left at width, it stays above x1.
    std::uint32_t first = desc.width, last = 0;
    for (std::uint32_t x = 0; x < desc.width; ++x) {
      if (row[std::size_t(x) * layout->bytes] == 0) continue;
      if (first == desc.width) first = x;
      last = x;
    }
    if (first == desc.width) continue;
    x0 = std::min(x0, first);
    x1 = std::max(x1, last);
    y0 = std::min(y0, y);
    y1 = y;
  }
  mask->UnlockRect(0);
  if (x0 > x1) {
    cover.empty = true;
    return cover;
  }
  // A texel reaches half a texel beyond itself through the linear filter;
  // a whole texel keeps clear of it.
  const auto edge = [](std::uint32_t texel, std::uint32_t size) {
    return static_cast<float>(static_cast<double>(texel) / static_cast<double>(size));
  };
  // One texel of margin on each side, kept within the mask. Columns 10 to 19 of 64 give left =
  // 9/64 and right = 21/64, since texel 19 itself ends at 20/64.
  cover.left = edge(x0 > 0 ? x0 - 1 : 0, desc.width);
  cover.right = edge(std::min(x1 + 2, desc.width), desc.width);
  cover.top = edge(y0 > 0 ? y0 - 1 : 0, desc.height);
  cover.bottom = edge(std::min(y1 + 2, desc.height), desc.height);
  return cover;
}

void DS_FX_Constructor::Prepare(gfx::Ref<gfx::Texture>& maskSlot) {
  DS_DocResManager* manager = core::CurrentScene().resources;
  // Without a resource manager the effect stays null, and ApplyBrush then draws nothing.
  effect = manager ? manager->GetEffect(effectLink) : nullptr;
  SetMask(maskSlot);
}

void DS_FX_Constructor::Animate(float t) {
  speed.Advance(t);
  const double period = PhasePeriod();
  // Keeps the phase small, so that a float still resolves fine steps after a long run. The sign
  // stays: with a period of 10, 23.5 becomes 3.5 and -23.5 becomes -3.5. A period of 0 or less
  // leaves the phase unbounded.
  if (period > 0.0 && std::fabs(speed.phase) >= period)
    speed.phase = static_cast<float>(std::fmod(static_cast<double>(speed.phase), period));
}

float BrushAspect(std::uint32_t width, std::uint32_t height) {
  if (height == 0) return 1.0f;
  return static_cast<float>(static_cast<double>(width) / static_cast<double>(height));
}

void ApplyBrush(DS_FX_Constructor& brush, DS_2D_Light& layer) {
  gfx::Effect* effect = brush.effect.Get();
  if (!effect) return;
  const float m = brush.maskScale.derived;
  const float aspect = BrushAspect(static_cast<std::uint32_t>(std::max(layer.ImageWidth(), 0)),
                                   static_cast<std::uint32_t>(std::max(layer.ImageHeight(), 0)));
  // A 1600 x 800 picture has aspect 2, so with m = 2 the scale is {1, 0.5}.
  const float scale[2] = {aspect / m, 1.0f / m};
  effect->SetFloatArray("Scale", scale);
  effect->SetTexture("Mask", brush.mask.Get());
  const gfx::Ref<gfx::Texture> background = layer.BackgroundCopyTexture();
  effect->SetTexture("Background", background.Get());
  // An effect without the technique draws nothing rather than whatever
  // technique it had selected before.
  if (core::Failed(effect->SetTechnique(brush.useBackground.value == 0 ? "Main" : "MainFX"))) return;
  if (!brush.DrawsCoveredPartOnly() || brush.MaskCoverage().Whole()) {
    layer.DrawWithEffect(layer.ImageQuad(), effect);
    return;
  }
  const MaskCover& part = brush.MaskCoverage();
  if (part.empty) return;
  // The covered part of the picture's quad, as the whole quad would have
  // drawn it.
  DS_SimpleMesh<DX_V::PT>& quad = brush.cutQuad;
  const DS_FX_Constructor::CutQuadKey key{part, layer.ImageWidth(), layer.ImageHeight()};
  if (!quad.vertexBuffer || !(brush.cutQuadFor == key)) {
    // Cleared before the work starts, so that a failed lock leaves no key claiming the quad is
    // ready and the next draw tries again.
    brush.cutQuadFor = {};
    if (!quad.vertexBuffer && !layers::CreateQuadBuffer(quad)) return;
    DX_V::PT* v = quad.Lock();
    if (!v) return;
    WritePictureQuad(v, static_cast<float>(key.width), static_cast<float>(key.height), part.left, part.top,
                     part.right, part.bottom);
    quad.Unlock();
    brush.cutQuadFor = key;
  }
  // Copied at every draw, since the key does not include the transform.
  quad.world = layer.ImageQuad().world;
  layer.DrawWithEffect(quad, effect);
}

double NoiseValue(std::int32_t n) {
  // 32-bit wrap-around arithmetic throughout.
  std::uint32_t m = static_cast<std::uint32_t>(n);
  m = m ^ (m << 13);
  // Unsigned, because signed overflow is undefined. The mask leaves 31 bits, so the result lies
  // above -1 and at most at 1; n = 0 gives k = 1376312589 and about -0.282.
  const std::uint32_t k = (m * (m * m * 15731u + 789221u) - 771171059u) & 0x7FFFFFFFu;
  return 1.0 - static_cast<double>(k) / 1073741824.0;
}

namespace {
// x truncated toward zero, taken modulo 2^32 as a 32-bit integer.
std::int32_t WrapToInt32(double whole) {
  const double reduced = std::fmod(whole, 4294967296.0);  // exact, |reduced| < 2^32
  // Goes through a 64-bit integer because converting a negative double straight to unsigned is
  // undefined. 3000000000 becomes -1294967296.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::int64_t>(reduced)));
}
}  // namespace

double Noise1(double x) {
  if (!std::isfinite(x)) x = 0.0;
  const double whole = std::trunc(x);
  const std::int32_t i0 = WrapToInt32(whole);
  // Added as unsigned, so the largest integer wraps round to the smallest.
  const std::int32_t i1 = static_cast<std::int32_t>(static_cast<std::uint32_t>(i0) + 1u);
  const double t = (x - whole) * std::numbers::pi;
  // A cosine weight, which levels off at whole numbers: x = 2 gives the value at 2, x = 2.5 the
  // mean of those at 2 and 3.
  const double w = (1.0 - std::cos(t)) * 0.5;
  return NoiseValue(i0) * (1.0 - w) + NoiseValue(i1) * w;
}

double FractalNoise(double x, double period, double persistence, int octaves) {
  double sum = 0.0;
  double frequency = 1.0;
  double amplitude = 1.0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise1(frequency * x / period);
    frequency *= 2.0;
    amplitude *= persistence;
  }
  return sum;
}

// What a new brush starts with, before Transfer brings in a document's own link and speed.
void SetBrushDefaults(DS_FX_Constructor& brush, std::int64_t effect_resource, std::uint32_t speed_setting,
                      float speed_scale) {
  brush.effectLink.key = ResourceKey::FromLibrary(u"shared_assets.dll", effect_resource);
  brush.speed.SetScale(speed_scale, 0.0f);
  brush.speed.SetValue(speed_setting);
}
