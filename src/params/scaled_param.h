#pragma once
// Integer settings as the authoring tool's sliders store them, with a
// derived value the scene code reads: derived = value x scale + offset.
// UINTSclaleTo is at the same time the parameter and a control attached to
// itself (after the undo control), so every change recomputes the derived
// value before any owner binding runs.

#include <cstdint>

#include "params/media_param.h"

namespace params {

// The derived value of a scaled setting, the setting taken as unsigned.
// Float: (float)(value x scale + offset).
// Byte: the product is computed in double, truncated toward zero to a 32-bit
// integer and cut to its low 8 bits (256 gives 0, 300 gives 44). A result
// outside the 32-bit range (or not a number) gives the integer 0x80000000,
// so the byte 0.
template <typename X>
X ScaleSetting(std::uint32_t value, float scale, float offset);

template <>
inline float ScaleSetting<float>(std::uint32_t value, float scale, float offset) {
  return static_cast<float>(static_cast<double>(value) * scale + offset);
}

template <>
inline unsigned char ScaleSetting<unsigned char>(std::uint32_t value, float scale, float offset) {
  const double r = static_cast<double>(value) * scale + offset;
  std::int32_t i = INT32_MIN;
  if (r > -2147483649.0 && r < 2147483648.0) i = static_cast<std::int32_t>(r);
  return static_cast<unsigned char>(static_cast<std::uint32_t>(i) & 0xFFu);
}

template <typename X>
class UINTSclaleTo : public MediaParamT<unsigned int>,
                     public MediaControlT<MediaParamT<unsigned int>> {
 public:
  // The setting starts at 0 with scale 1 and offset 0.
  UINTSclaleTo() { Attach(this); }
  UINTSclaleTo(unsigned int setting, float scale_, float offset_) : MediaParamT<unsigned int>(setting) {
    scale = scale_;
    offset = offset_;
    Attach(this);
  }
  // Copies the setting, scale and offset and recomputes derived; the copy
  // has only its embedded controls.
  UINTSclaleTo(const UINTSclaleTo& other)
      : MediaParamT<unsigned int>(other), MediaControlT<MediaParamT<unsigned int>>() {
    scale = other.scale;
    offset = other.offset;
    Attach(this);
  }
  // Copies setting, scale and offset and recomputes derived, without telling
  // any other control.
  UINTSclaleTo& operator=(const UINTSclaleTo& other) {
    MediaParamT<unsigned int>::operator=(other);
    scale = other.scale;
    offset = other.offset;
    Recompute();
    return *this;
  }

  // Sets scale and offset (owners do this after construction) and
  // recomputes derived.
  void SetScale(float scale_, float offset_ = 0.0f) {
    scale = scale_;
    offset = offset_;
    Recompute();
  }

  void Recompute() { derived = ScaleSetting<X>(value, scale, offset); }

  void OnParamChanged(MediaControl*) override { Recompute(); }

  X derived{};
  float scale = 1.0f;
  float offset = 0.0f;
};

// The same shape and behaviour as UINTSclaleTo<float>, as a class of its own.
template <typename T>
class MediaFloat;

template <>
class MediaFloat<unsigned int> final : public UINTSclaleTo<float> {
 public:
  using UINTSclaleTo<float>::UINTSclaleTo;
  MediaFloat() = default;
  MediaFloat(const MediaFloat&) = default;
  MediaFloat& operator=(const MediaFloat&) = default;
};

// A speed setting whose derived value (units per second) drives a phase that
// advances with time.
class MediaSpeedParam final : public UINTSclaleTo<float> {
 public:
  using UINTSclaleTo<float>::UINTSclaleTo;
  MediaSpeedParam() = default;
  // Copies also the phase state (step, phase, last time).
  MediaSpeedParam(const MediaSpeedParam&) = default;
  MediaSpeedParam& operator=(const MediaSpeedParam&) = default;

  // t is the scene time in seconds: step = min(t - last time, 0.2) (no lower
  // bound, so a time that goes backwards gives a negative step) times the
  // speed; phase += step; last time = t.
  void Advance(float t) {
    step = t - lastTime;
    if (step > 0.2f) step = 0.2f;
    step = derived * step;
    phase = phase + step;
    lastTime = t;
  }

  float step = 0;
  float phase = 0;
  float lastTime = 0;
};

}  // namespace params
