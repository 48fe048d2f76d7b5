#pragma once
// The shader brush base: a brush repaints the background picture through a
// compiled effect where its mask (an 8-bit coverage image kept by the
// document's resource manager under the brush's GUID) allows.
//
// Life of a brush: the document read makes the constructor; the slide's
// CreateObject makes a DS_BrushObj (brushes/brush_obj.h) that owns a copy
// (CloneBrush), binds the copy's device resources (Prepare) and then forwards
// the slide's frame calls to it: Animate steps the brush clock, Paint sets the
// brush's own effect parameters and ends in ApplyBrush, which sets the common
// ones ("Scale", "Mask", "Background"), picks "Main" or "MainFX" and draws
// the picture's quad through the effect.

#include <cstdint>
#include <memory>
#include <string>

#include "document/file_link.h"
#include "gfx/device.h"
#include "gfx/ref.h"
#include "layers/simple_mesh.h"
#include "objects/constructor_base.h"
#include "params/media_param.h"
#include "params/scaled_param.h"

class DS_2D_Light;

// The part of the picture a mask lets a brush change, in the picture's
// texture coordinates: the smallest rectangle holding every texel of the
// mask's top level with non-zero coverage, widened by one texel on each side
// for the reach of the linear filter that reads the mask. Empty when no
// texel covers anything. A mask that cannot be read covers the whole
// picture, and so does no mask.
struct MaskCover {
  float left = 0, top = 0, right = 1, bottom = 1;
  bool empty = false;

  bool Whole() const { return !empty && left <= 0 && top <= 0 && right >= 1 && bottom >= 1; }
  bool operator==(const MaskCover&) const = default;
};

// Reads the mask's top level once: 8-bit coverage in A8, A8L8, A8R8G8B8 or
// A8B8G8R8; any other format, or a level that does not lock, covers the
// whole picture.
MaskCover CoveredPart(gfx::Texture* mask);

class DS_FX_Constructor : public DS_ABObj_Constructor {
 public:
  DS_FX_Constructor();
  ~DS_FX_Constructor() override;

  // The DS_FX_Constructor level: header, speed (set and notified), the
  // background flag, the mask key (GUID text, label, flag), the effect link,
  // then the DS_ABObj_Constructor level.
  void Transfer(FieldIO& io) override;

  // A DS_BrushObj owning CloneBrush(), prepared with the mask the current
  // resource manager keeps under the copy's maskId.
  std::unique_ptr<DS_ABObj> CreateObject() override;
  // A new identity: no mask, a fresh GUID, empty label, flag 1.
  void Reset() override;

  // A copy of this brush: every stored setting (Clone), and besides them the
  // clock's step, phase and last time and the same mask and effect objects
  // (new references). A class with more run-time state copies it in
  // CopyRuntimeState.
  std::unique_ptr<DS_FX_Constructor> CloneBrush() const;

  // Binds the device resources: the effect through effectLink (null when it
  // cannot be made), then the mask from the slot.
  virtual void Prepare(gfx::Ref<gfx::Texture>& maskSlot);
  virtual void BoundsHook(DS_2D_Light& layer) {}
  gfx::Ref<gfx::Texture>& MaskTexture() { return mask; }
  // Steps the brush clock for the slide time t (seconds) and keeps its phase
  // within PhasePeriod.
  virtual void Animate(float t);
  // Sets the brush's own effect parameters and draws (ApplyBrush). A brush
  // family that has no painting of its own draws nothing.
  virtual void Paint(DS_2D_Light& layer) {}
  // A brush that draws the covered part only reads the mask's coverage now,
  // while the scene is prepared.
  void SetMask(const gfx::Ref<gfx::Texture>& textureSlot) {
    mask = textureSlot;
    if (DrawsCoveredPartOnly()) MaskCoverage();
  }

  // The phase length after which the brush's picture repeats exactly, in
  // phase units; 0 when it never repeats. Animate folds the phase back by
  // whole periods so that a saver running for days animates as smoothly as
  // in its first minute (a float phase in the millions moves in visible
  // steps).
  virtual double PhasePeriod() const { return 0.0; }

  // True when the brush's "Main" technique blends by the mask's coverage,
  // so that pixels where the mask is clear stay as they are: then ApplyBrush
  // draws only the part of the picture the mask covers. "MainFX" writes
  // every pixel and is always drawn whole.
  virtual bool MainKeepsUnmaskedPixels() const { return false; }
  // Whether ApplyBrush draws only the covered part: "Main" of such a brush.
  bool DrawsCoveredPartOnly() const { return useBackground.value == 0 && MainKeepsUnmaskedPixels(); }
  // The part of the picture the current mask covers; found when the mask is
  // new to the brush and kept while it stays.
  const MaskCover& MaskCoverage();

  ClassHeader fxHeader{u"DS_FX_Constructor", 1};
  // The brush's clock; its phase is the time base of every brush animation.
  params::MediaSpeedParam speed{0, 1.0f, 0.0f};
  // Nonzero: the brush works on the picture composed so far.
  params::MediaParamT<std::int32_t> useBackground{0};
  DS_HLSLEffectFile effectLink;
  // Not stored: a per-class constant.
  params::UINTSclaleTo<float> maskScale{50, 0.02f, 0.0f};
  // The mask key. The GUID is kept in the registry text form in which the
  // document stores it and the resource manager files the mask.
  std::u16string maskId;
  std::u16string maskLabel;
  std::uint8_t maskFlag = 1;

  // Run-time state, not stored.
  gfx::Ref<gfx::Texture> mask;
  gfx::Ref<gfx::Effect> effect;
  // The part of the picture `maskCoverOf` covers, and the quad drawn for it
  // (written for the part and picture size in `cutQuadFor`).
  MaskCover maskCover;
  gfx::Ref<gfx::Texture> maskCoverOf;
  DS_SimpleMesh<DX_V::PT> cutQuad;
  struct CutQuadKey {
    MaskCover part;
    int width = 0, height = 0;
    bool operator==(const CutQuadKey&) const = default;
  } cutQuadFor;

 protected:
  // Copies the run-time state a stored-form copy does not carry.
  virtual void CopyRuntimeState(const DS_FX_Constructor& from);
};

// The common parameters and the draw that end every Paint: "Scale" = (aspect
// / m, 1 / m) with aspect = picture width / height and m = maskScale, "Mask",
// "Background" (the layer's background copy slot), technique "MainFX" when
// useBackground is set, else "Main"; then the picture's quad through every
// pass. Without an effect nothing is drawn and the picture stays as it is.
// Where the brush keeps unmasked pixels ("Main" of a brush whose
// MainKeepsUnmaskedPixels), only the part of the quad that the mask covers
// is drawn, and nothing for a mask that covers nothing: the same picture for
// less shading.
void ApplyBrush(DS_FX_Constructor& brush, DS_2D_Light& layer);

// The picture's width / height for "Scale"; 1 for a picture without height
// (a picture that failed to load has size 0 x 0).
float BrushAspect(std::uint32_t width, std::uint32_t height);

// Smooth one-dimensional value noise in [-1, 1]: a hash of the two integers
// around x, blended with a cosine weight. The integers wrap modulo 2^32, so
// any x (huge, negative) has a value; NaN reads as 0.
double Noise1(double x);
// The sum over i < octaves of persistence^i * Noise1(2^i * x / period); 0
// for octaves <= 0.
double FractalNoise(double x, double period, double persistence, int octaves);
// The hash value v(n) = 1 - k / 2^30 of one integer.
double NoiseValue(std::int32_t n);

// Where the concrete brushes set their base-level defaults.
void SetBrushDefaults(DS_FX_Constructor& brush, std::int64_t effect_resource, std::uint32_t speed_setting,
                      float speed_scale);
