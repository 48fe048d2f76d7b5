#pragma once
// The painters behind the picture table (picture.cpp).

#include <cstdint>

#include "picture.h"

namespace artgen {

void PaintDuskWater(Canvas& canvas, std::uint32_t seed);
void PaintMistyForest(Canvas& canvas, std::uint32_t seed);
void PaintStarryNight(Canvas& canvas, std::uint32_t seed);
void PaintAuroraSnow(Canvas& canvas, std::uint32_t seed);
void PaintSoftLights(Canvas& canvas, std::uint32_t seed);
void PaintSparkle(Canvas& canvas, std::uint32_t seed);
void PaintLightShaft(Canvas& canvas, std::uint32_t seed);
void PaintDustMote(Canvas& canvas, std::uint32_t seed);
void PaintRainStreak(Canvas& canvas, std::uint32_t seed);
void PaintWaterBump(Canvas& canvas, std::uint32_t seed);
void PaintDuskPondMask(Canvas& canvas, std::uint32_t seed);
void PaintDuskSunMask(Canvas& canvas, std::uint32_t seed);

}  // namespace artgen
