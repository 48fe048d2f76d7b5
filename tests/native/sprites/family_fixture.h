#pragma once
// What the sprite family tests share: the generator's draws, a count of the
// draws a step used, and a 1000 x 800 view with sprites made as the runtime
// array makes them.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/random.h"
#include "sprites/sprite_prop.h"
#include "test_screen.h"

namespace sprite_test {

constexpr float kW = 1000, kH = 800;

// The uniform numbers the generator gives after SeedRandom(seed), in order.
inline std::vector<float> Draws(std::uint32_t seed, int n) {
  core::SeedRandom(seed);
  std::vector<float> r;
  for (int i = 0; i < n; ++i) r.push_back(core::RandomUnit());
  return r;
}

// How many generator values fn used, starting from SeedRandom(seed).
inline int DrawsUsed(std::uint32_t seed, const std::function<void()>& fn) {
  core::SeedRandom(seed);
  fn();
  const int next = core::Random();
  core::SeedRandom(seed);
  for (int used = 0; used < 1000; ++used)
    if (core::Random() == next) return used;
  return -1;
}

class SpriteFamilies : public ::testing::Test {
 protected:
  void SetUp() override {
    screen_.Screen().mapping.imageWidth = static_cast<int>(kW);
    screen_.Screen().mapping.imageHeight = static_cast<int>(kH);
  }

  // A sprite as the runtime array makes it: the common start, full opacity
  // factor, then the family's spawn.
  static SpriteInstance Spawned(DS_BaseSpriteProp& family, float alphaRate = 0) {
    SpriteInstance s;
    family.InitSpriteInstance(s);
    s.alphaFactor = 1;
    s.alphaRate = alphaRate;
    family.UpdateVertexColor(s);
    family.SpawnSprite(s);
    return s;
  }

  // Publishes another view size, as a layout would (0 x 0: none yet).
  void SetViewSize(int w, int h) {
    screen_.Screen().mapping.imageWidth = w;
    screen_.Screen().mapping.imageHeight = h;
  }

  // One clock step of d units (speed 50: d seconds).
  static void Step(DS_ViewObjCtrl& family, float d) { family.StepClock(family.lastTime + d); }

 private:
  TestScreen screen_;
};

}  // namespace sprite_test
