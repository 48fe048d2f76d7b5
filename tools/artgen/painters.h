/*
 * Declares the painting functions that the picture table stores as pointers. Paint makes a canvas
 * of the wanted size, calls one of them with it and the seed, and returns the canvas, so a
 * painter's whole result is what it leaves in the pixels.
 */
#pragma once
// The painters behind the picture table (picture.cpp).

#include <cstdint>

#include "picture.h"

namespace artgen {

// The signature has to match PictureKind::paint, or the table does not compile.
void PaintDuskWater(Canvas& canvas, std::uint32_t seed);
void PaintMistyForest(Canvas& canvas, std::uint32_t seed);
void PaintStarryNight(Canvas& canvas, std::uint32_t seed);
void PaintAuroraSnow(Canvas& canvas, std::uint32_t seed);
void PaintSoftLights(Canvas& canvas, std::uint32_t seed);
void PaintSparkle(Canvas& canvas, std::uint32_t seed);
void PaintLightShaft(Canvas& canvas, std::uint32_t seed);
// Its rim noise is sampled on a circle, by cosine and sine, so no seam shows where the angle
// wraps.
void PaintDustMote(Canvas& canvas, std::uint32_t seed);
// The seed changes nothing here but a slight lean.
void PaintRainStreak(Canvas& canvas, std::uint32_t seed);
// Two table rows use this painter, water_bump and heat_bump, so a change to it alters both
// pictures.
void PaintWaterBump(Canvas& canvas, std::uint32_t seed);
void PaintDuskPondMask(Canvas& canvas, std::uint32_t seed);
void PaintDuskSunMask(Canvas& canvas, std::uint32_t seed);
void PaintLatticePattern(Canvas& canvas, std::uint32_t seed);
void PaintWatermark(Canvas& canvas, std::uint32_t seed);
void PaintFlower(Canvas& canvas, std::uint32_t seed);
void PaintDischargeSheet(Canvas& canvas, std::uint32_t seed);
void PaintTwinkle(Canvas& canvas, std::uint32_t seed);
void PaintFogPatch(Canvas& canvas, std::uint32_t seed);
void PaintLightningBolt(Canvas& canvas, std::uint32_t seed);
void PaintGrassBlade(Canvas& canvas, std::uint32_t seed);
void PaintFish(Canvas& canvas, std::uint32_t seed);
void PaintBird(Canvas& canvas, std::uint32_t seed);
void PaintGhost(Canvas& canvas, std::uint32_t seed);
void PaintButterflyBody(Canvas& canvas, std::uint32_t seed);
void PaintButterflyWing(Canvas& canvas, std::uint32_t seed);
void PaintClockFace(Canvas& canvas, std::uint32_t seed);
void PaintClockHands(Canvas& canvas, std::uint32_t seed);
void PaintSummerMeadow(Canvas& canvas, std::uint32_t seed);
void PaintBallGlint(Canvas& canvas, std::uint32_t seed);
void PaintBallRim(Canvas& canvas, std::uint32_t seed);
void PaintBallStand(Canvas& canvas, std::uint32_t seed);
void PaintLakeRipples(Canvas& canvas, std::uint32_t seed);
void PaintFlame(Canvas& canvas, std::uint32_t seed);
void PaintFireNoise(Canvas& canvas, std::uint32_t seed);
void PaintGlyphStrip(Canvas& canvas, std::uint32_t seed);

}  // namespace artgen
