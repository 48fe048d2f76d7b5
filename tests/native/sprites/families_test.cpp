// Spawn and update rules of the god ray, flow and rain families, on plain
// sprite instances in a 1000 x 800 view.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "core/random.h"
#include "family_fixture.h"
#include "sprites/flow.h"
#include "sprites/god_ray.h"

namespace {

using sprite_test::Draws;
using sprite_test::DrawsUsed;
using sprite_test::kH;
using sprite_test::kW;
using SpriteFamilies = sprite_test::SpriteFamilies;

// --- god rays ----------------------------------------------------------------

TEST_F(SpriteFamilies, GodRaySpawnDrawsPlaceDriftAndFadeInThatOrder) {
  DS_GodRayConstructor ray;
  ray.size.value = 40;
  ray.viewLeft = 0.2f;
  ray.viewRight = 0.6f;
  const std::vector<float> r = Draws(3, 3);
  core::SeedRandom(3);
  SpriteInstance s;
  ray.SpawnSprite(s);
  EXPECT_FLOAT_EQ(s.position.x, 200 + r[0] * 400);
  EXPECT_FLOAT_EQ(s.velocity.x, r[1] * 20 - 10);
  EXPECT_FLOAT_EQ(s.alphaFactor, r[2]);
  EXPECT_EQ(s.velocity.y, 0);
  EXPECT_FLOAT_EQ(s.halfWidth, 20);
  EXPECT_FLOAT_EQ(s.halfHeight, kH / 2);  // the whole view height
  EXPECT_FLOAT_EQ(s.position.y, kH / 2);
}

TEST_F(SpriteFamilies, GodRayShearFollowsTheAngle) {
  // x of the shaft's lower end relative to its upper end, as a share of H:
  // the quad's height edge is 2 x halfHeight x axisY.
  struct Case {
    std::uint32_t angle;
    float lean;
  } cases[] = {
      {90, 0.0f}, {80, -0.1763f}, {100, 0.1763f}, {45, -1.0f}, {260, -0.1763f}, {270, 0.0f},
  };
  for (const Case& c : cases) {
    DS_GodRayConstructor ray;
    ray.rayAngle.value = c.angle;
    SpriteInstance s = Spawned(ray);
    EXPECT_FLOAT_EQ(s.axisY.y, 1) << c.angle;
    EXPECT_NEAR(2 * s.halfHeight * s.axisY.x / kH, c.lean, 1e-4) << c.angle;
    EXPECT_EQ(s.axisX.x, 1) << c.angle;
  }
}

TEST_F(SpriteFamilies, GodRayInABandLowerDownIsCentredOnHalfTheBandHeight) {
  DS_GodRayConstructor ray;
  ray.viewTop = 0.5f;
  ray.viewBottom = 1.0f;
  SpriteInstance s = Spawned(ray);
  EXPECT_FLOAT_EQ(s.position.y, 200);  // (B - T) x H / 2, from the top of the view
  EXPECT_FLOAT_EQ(s.halfHeight, 400);
}

TEST_F(SpriteFamilies, GodRayWithoutPulseDriftsButNeverFadesOrJumps) {
  DS_GodRayConstructor ray;
  ray.pulseSpeed = 0;
  SpriteInstance s = Spawned(ray, 0);
  const float alpha = s.alphaFactor;
  for (int i = 0; i < 200; ++i) {
    const float x = s.position.x;
    Step(ray, 0.05f);
    ray.UpdateSprite(s);
    ASSERT_NEAR(s.position.x, x + ray.timeStep * s.velocity.x, 1e-3) << "step " << i;
    ASSERT_EQ(s.alphaFactor, alpha) << "step " << i;
  }
}

TEST_F(SpriteFamilies, GodRayDecidesItsDriftAtMostEveryQuarterUnit) {
  DS_GodRayConstructor ray;
  SpriteInstance s = Spawned(ray);
  // Steps of 0.1: the clock passes timer + 0.25 only on every third step.
  std::vector<int> draws;
  for (int i = 0; i < 9; ++i) {
    Step(ray, 0.1f);
    draws.push_back(DrawsUsed(100 + i, [&] { ray.UpdateSprite(s); }));
  }
  // Each decision draws the even chance and, when it comes up, the drift.
  for (int i = 0; i < 9; ++i) {
    if (i % 3 == 2)
      EXPECT_GE(draws[i], 1) << "step " << i;
    else
      EXPECT_EQ(draws[i], 0) << "step " << i;
  }
}

TEST_F(SpriteFamilies, GodRayFadesBetweenTheBoundsAndMovesAtTheBottom) {
  DS_GodRayConstructor ray;
  ray.minAlpha = 0.2f;
  ray.maxAlpha = 0.8f;
  ray.transparency.SetValue(0);

  SpriteInstance s = Spawned(ray);
  s.alphaFactor = 0.75f;
  s.alphaRate = 1;
  Step(ray, 0.1f);
  ray.UpdateSprite(s);
  EXPECT_FLOAT_EQ(s.alphaFactor, 0.8f);  // held at the top, turning down
  EXPECT_EQ(s.alphaRate, -1);
  EXPECT_EQ(s.vertexColor >> 24, 204u);

  s.alphaFactor = 0.25f;
  s.timer = ray.clock;  // no drift decision in this step
  const float y = s.position.y;
  const std::vector<float> r = Draws(9, 3);
  core::SeedRandom(9);
  Step(ray, 0.1f);
  ray.UpdateSprite(s);
  EXPECT_FLOAT_EQ(s.position.x, r[0] * kW);  // a new place
  EXPECT_FLOAT_EQ(s.velocity.x, r[1] * 20 - 10);
  EXPECT_FLOAT_EQ(s.position.y, y);
  EXPECT_FLOAT_EQ(s.alphaFactor, 0.2f);  // from the bottom, turning up
  EXPECT_EQ(s.alphaRate, 1);
}

// --- flow and rain -----------------------------------------------------------

// A flow as "Magic dust 2" sets it up.
void MagicDust(DS_FlowConstructor& flow) {
  flow.flowSpeed = 94.34f;
  flow.flowAngle.SetValue(270);
  flow.wobbleAmount.SetValue(13);
  flow.wobbleRate.SetValue(6);
  flow.size.value = 10;
}

TEST_F(SpriteFamilies, MagicDustFallsAndSwaysAtItsRates) {
  DS_FlowConstructor flow;
  MagicDust(flow);
  EXPECT_FLOAT_EQ(flow.wobbleAmount.derived, 39);
  EXPECT_NEAR(flow.flowVector.x, 0, 1e-3);
  EXPECT_NEAR(flow.flowVector.y, 94.34f, 1e-3);  // downwards
  EXPECT_NEAR(flow.sideVector.x, -1, 1e-6);

  SpriteInstance s = Spawned(flow);
  s.position = {500, 400, 0};
  s.velocity.z = 1;  // the wobble at its widest
  s.timer = 0;
  Step(flow, 0.1f);
  flow.UpdateSprite(s);
  EXPECT_NEAR(s.position.x, 500 - 3.9f, 1e-3);
  EXPECT_NEAR(s.position.y, 400 + 9.434f, 1e-3);

  // A wobble decision every 2/3 clock unit: none at 0.6, one at 0.7.
  Step(flow, 0.2f);
  flow.UpdateSprite(s);
  Step(flow, 0.2f);
  flow.UpdateSprite(s);
  Step(flow, 0.1f);
  EXPECT_EQ(DrawsUsed(5, [&] { flow.UpdateSprite(s); }), 0);
  Step(flow, 0.1f);
  EXPECT_GE(DrawsUsed(5, [&] { flow.UpdateSprite(s); }), 1);
  EXPECT_FLOAT_EQ(s.timer, flow.clock);
}

TEST_F(SpriteFamilies, FlowCloneDerivesItsDirectionFromTheStoredAngleAndSpeed) {
  // As a record leaves a flow: angle and speed stored without notification.
  DS_FlowConstructor stored;
  stored.flowAngle.value = 180;
  stored.flowSpeed = 50;
  stored.wobbleAmount.SetValue(2);
  const std::unique_ptr<DS_BaseSpriteProp> clone = stored.Clone();
  const auto& flow = static_cast<const DS_FlowConstructor&>(*clone);
  EXPECT_NEAR(flow.flowVector.x, -50, 1e-4);
  EXPECT_NEAR(flow.flowVector.y, 0, 1e-4);
  EXPECT_NEAR(flow.sideVector.y, -1, 1e-6);
  EXPECT_FLOAT_EQ(flow.wobbleAmount.derived, 6);
  // The copy's own angle control keeps its direction in step.
  const_cast<DS_FlowConstructor&>(flow).flowAngle.SetValue(90);
  EXPECT_NEAR(flow.flowVector.y, -50, 1e-4);
}

TEST_F(SpriteFamilies, FlowWithoutWobbleRateKeepsItsSpawnWobble) {
  DS_FlowConstructor flow;
  MagicDust(flow);
  flow.wobbleRate.SetValue(0);
  SpriteInstance s = Spawned(flow);
  const float w = s.velocity.z;
  for (int i = 0; i < 100; ++i) {
    Step(flow, 0.2f);
    flow.UpdateSprite(s);
  }
  EXPECT_EQ(s.velocity.z, w);
}

TEST_F(SpriteFamilies, FlowSpawnDrawsWobbleThenPlace) {
  DS_FlowConstructor flow;
  MagicDust(flow);
  flow.viewLeft = 0.5f;
  flow.viewTop = 0.25f;
  SpriteInstance s;
  flow.InitSpriteInstance(s);
  const std::vector<float> r = Draws(11, 3);
  core::SeedRandom(11);
  flow.SpawnSprite(s);
  EXPECT_FLOAT_EQ(s.velocity.z, r[0] * 2 - 1);
  EXPECT_FLOAT_EQ(s.position.x, 500 + r[1] * 500);
  EXPECT_FLOAT_EQ(s.position.y, 200 + r[2] * 600);
}

TEST_F(SpriteFamilies, FlowWrapsRoundAFullViewAtARandomPlace) {
  // A still flow (speed 0, no wobble): only the wrap moves the sprite. A
  // sprite 20 x 20 just wholly outside an edge is moved by the view size
  // plus its own size and so enters at the opposite edge, at a random place
  // along it.
  struct Case {
    const char* edge;
    core::Vec3 from;
    core::Vec3 to;  // the coordinate that is not drawn
    bool xDrawn;
  } cases[] = {
      {"bottom", {300, 811, 0}, {0, 811 - 800 - 20, 0}, true},
      {"top", {300, -11, 0}, {0, -11 + 800 + 20, 0}, true},
      {"left", {-11, 300, 0}, {-11 + 1000 + 20, 0, 0}, false},
      {"right", {1011, 300, 0}, {1011 - 1000 - 20, 0, 0}, false},
  };
  for (const Case& c : cases) {
    DS_FlowConstructor flow;
    flow.size.value = 20;
    SpriteInstance s = Spawned(flow);
    s.position = c.from;
    const float r = Draws(21, 1)[0];
    core::SeedRandom(21);
    Step(flow, 0.1f);
    flow.UpdateSprite(s);
    if (c.xDrawn) {
      EXPECT_FLOAT_EQ(s.position.y, c.to.y) << c.edge;
      EXPECT_FLOAT_EQ(s.position.x, r * kW) << c.edge;
    } else {
      EXPECT_FLOAT_EQ(s.position.x, c.to.x) << c.edge;
      EXPECT_FLOAT_EQ(s.position.y, r * kH) << c.edge;
    }
  }
}

TEST_F(SpriteFamilies, FlowPartlyOutsideAFullViewIsLeftAlone) {
  DS_FlowConstructor flow;
  flow.size.value = 20;
  SpriteInstance s = Spawned(flow);
  s.position = {-9, 809, 0};
  EXPECT_EQ(DrawsUsed(1, [&] {
              Step(flow, 0.1f);
              flow.UpdateSprite(s);
            }),
            0);
  EXPECT_FLOAT_EQ(s.position.x, -9);
  EXPECT_FLOAT_EQ(s.position.y, 809);
}

TEST_F(SpriteFamilies, FlowBouncesInsideABandAndNeverLeavesIt) {
  // Bands short of each edge in turn; the flow runs at the short edge.
  struct Case {
    float left, right, top, bottom;
    std::uint32_t angle;
  } cases[] = {
      {0, 1, 0.25f, 0.75f, 270},   // down, band in the middle
      {0, 1, 0.25f, 1.0f, 90},     // up, band below the top
      {0.1f, 0.6f, 0, 1, 0},       // right
      {0.3f, 1.0f, 0, 1, 180},     // left
      {0.2f, 0.8f, 0.2f, 0.8f, 45},
  };
  for (const Case& c : cases) {
    DS_FlowConstructor flow;
    flow.viewLeft = c.left, flow.viewRight = c.right, flow.viewTop = c.top, flow.viewBottom = c.bottom;
    flow.flowSpeed = 300;
    flow.flowAngle.SetValue(c.angle + 360);  // a change, so the vectors follow
    flow.flowAngle.SetValue(c.angle);
    flow.wobbleAmount.SetValue(20);
    flow.wobbleRate.SetValue(8);
    flow.size.value = 16;
    core::SeedRandom(2);
    std::vector<SpriteInstance> sprites;
    for (int i = 0; i < 20; ++i) sprites.push_back(Spawned(flow));
    int bounces = 0;
    for (int frame = 0; frame < 400; ++frame) {
      Step(flow, 0.05f);
      for (SpriteInstance& s : sprites) {
        const float before = s.baseVelocity.x + s.baseVelocity.y;
        flow.UpdateSprite(s);
        if (s.baseVelocity.x + s.baseVelocity.y != before) ++bounces;
        if (c.left > 0 || c.right < 1) {
          ASSERT_GE(s.position.x, c.left * kW) << c.angle << " frame " << frame;
          ASSERT_LE(s.position.x, c.right * kW) << c.angle << " frame " << frame;
        }
        if (c.top > 0 || c.bottom < 1) {
          ASSERT_GE(s.position.y, c.top * kH) << c.angle << " frame " << frame;
          ASSERT_LE(s.position.y, c.bottom * kH) << c.angle << " frame " << frame;
        }
      }
    }
    EXPECT_GT(bounces, 20) << c.angle;
  }
}

TEST_F(SpriteFamilies, BounceReversesTheMotionUntilTheFlowChanges) {
  DS_FlowConstructor flow;
  flow.viewTop = 0.25f;
  flow.viewBottom = 0.75f;
  flow.flowSpeed = 100;
  flow.flowAngle.SetValue(270);  // down: 100 px per unit
  flow.size.value = 20;
  SpriteInstance s = Spawned(flow);
  s.velocity.z = 0;
  s.position = {500, 585, 0};
  Step(flow, 0.1f);
  flow.UpdateSprite(s);  // reaches the band's bottom (600)
  EXPECT_FLOAT_EQ(s.position.y, 600 - 10 - 1);
  EXPECT_NEAR(s.baseVelocity.y, -200, 1e-3);
  Step(flow, 0.1f);
  flow.UpdateSprite(s);
  EXPECT_NEAR(s.position.y, 589 - 10, 1e-3);  // now going up
  EXPECT_NEAR(s.baseVelocity.y, -200, 1e-3);  // still twice the motion
  // A turn of the flow changes the motion: the correction lapses.
  flow.flowAngle.SetValue(260);
  Step(flow, 0.1f);
  flow.UpdateSprite(s);
  EXPECT_EQ(s.baseVelocity.y, 0);
}

TEST_F(SpriteFamilies, OrientationModesSetTheAxes) {
  struct Case {
    int mode;
    std::uint32_t angle;
    core::Vec3 axisX, axisY;
  } cases[] = {
      {0, 180, {1, 0, 0}, {0, 1, 0}},
      {1, 90, {0, -1, 0}, {1, 0, 0}},    // travelling up: width axis points up
      {1, 0, {1, 0, 0}, {0, 1, 0}},
      {2, 180, {-1, 0, 0}, {0, 1, 0}},   // leftwards: mirrored
      {2, 0, {1, 0, 0}, {0, 1, 0}},
      {3, 90, {1, 0, 0}, {0, -1, 0}},    // upwards: upside down
      {3, 270, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    DS_FlowConstructor flow;
    flow.flowSpeed = 50;
    flow.orientation.SetValue(c.mode);
    flow.flowAngle.SetValue(c.angle + 360);
    flow.flowAngle.SetValue(c.angle);
    flow.size.value = 10;
    core::SeedRandom(4);
    for (int i = 0; i < 5; ++i) {
      SpriteInstance s = Spawned(flow);
      Step(flow, 0.05f);
      flow.UpdateSprite(s);
      EXPECT_NEAR(s.axisX.x, c.axisX.x, 1e-5) << "mode " << c.mode << " angle " << c.angle;
      EXPECT_NEAR(s.axisX.y, c.axisX.y, 1e-5) << "mode " << c.mode << " angle " << c.angle;
      EXPECT_NEAR(s.axisY.x, c.axisY.x, 1e-5) << "mode " << c.mode << " angle " << c.angle;
      EXPECT_NEAR(s.axisY.y, c.axisY.y, 1e-5) << "mode " << c.mode << " angle " << c.angle;
    }
  }
}

TEST_F(SpriteFamilies, RainFallsUprightAndTurnsWithItsAngle) {
  DS_RainConstructor rain;
  rain.size.value = 10;
  SpriteInstance s = Spawned(rain);
  EXPECT_NEAR(s.axisX.x, 1, 1e-5);
  EXPECT_NEAR(s.axisX.y, 0, 1e-5);
  EXPECT_NEAR(s.axisY.y, 1, 1e-5);
  EXPECT_NEAR(rain.flowVector.y, 2000, 1e-2);

  // Slanted rain at 300 degrees: the drop's height axis runs along the fall.
  DS_RainConstructor slanted;
  slanted.flowAngle.SetValue(300);
  slanted.size.value = 10;
  SpriteInstance t = Spawned(slanted);
  const core::Vec3 fall = core::Normalize(slanted.flowVector);
  EXPECT_NEAR(t.axisY.x, fall.x, 1e-5);
  EXPECT_NEAR(t.axisY.y, fall.y, 1e-5);
}

TEST_F(SpriteFamilies, FadedRainDropRestartsElsewhereWithANewWobble) {
  DS_RainConstructor rain;
  rain.size.value = 10;
  rain.minAlpha = 0.1f;
  rain.flowSpeed = 0;  // hold the drop still so only the restart moves it
  rain.flowAngle.SetValue(0);
  SpriteInstance s = Spawned(rain, -1);
  s.position = {123, 456, 0};
  s.alphaFactor = 0.12f;
  s.alphaRate = -1;
  s.timer = 1e9f;  // no wobble decision
  const std::vector<float> r = Draws(31, 4);
  core::SeedRandom(31);
  Step(rain, 0.05f);
  rain.UpdateSprite(s);
  EXPECT_FLOAT_EQ(s.velocity.z, r[0] * 2 - 1);
  EXPECT_FLOAT_EQ(s.position.x, r[1] * kW);
  EXPECT_FLOAT_EQ(s.position.y, r[2] * kH);
  EXPECT_FLOAT_EQ(s.alphaFactor, 0.1f);
  EXPECT_EQ(s.alphaRate, 1);
  EXPECT_EQ(s.vertexColor >> 24, 25u);  // 255 x 0.1
}

TEST_F(SpriteFamilies, RainSpawnPicksAFadePoint) {
  DS_RainConstructor rain;
  rain.size.value = 10;
  SpriteInstance s;
  rain.InitSpriteInstance(s);
  const std::vector<float> r = Draws(41, 4);
  core::SeedRandom(41);
  rain.SpawnSprite(s);
  EXPECT_FLOAT_EQ(s.alphaFactor, r[3]);
  EXPECT_EQ(s.vertexColor >> 24, static_cast<std::uint32_t>(255 * r[3]));
}

}  // namespace
