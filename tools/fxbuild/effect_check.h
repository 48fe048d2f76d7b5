#pragma once
// Reads compiled effect data back with MojoShader's effect parser and
// compares what it finds with the description it was built from.

#include <cstdint>
#include <string>
#include <vector>

#include "effect_description.h"

namespace fxbuild {

// What MojoShader's parser found in compiled effect data.
struct ParsedEffect {
  struct Param {
    std::string name;
    std::uint32_t type = 0, cls = 0, rows = 0, columns = 0, elements = 0;
    std::vector<float> values;  // as MojoShader stores them: four per row
    std::uint32_t sampler_states = 0;
  };
  struct Technique {
    std::string name;
    std::vector<std::string> passes;
    std::vector<std::uint32_t> state_counts;
  };
  std::vector<Param> params;
  std::vector<Technique> techniques;
  std::uint32_t shaders = 0;  // shader objects MojoShader parsed without error
};

// False with MojoShader's first error when the data does not parse.
bool ParseWithMojoShader(const std::vector<std::uint8_t>& data, ParsedEffect* out, std::string* error);

// Parses the data and checks names, types, counts and shaders against the
// description.
bool CheckEffect(const std::vector<std::uint8_t>& data, const EffectDescription& effect, std::string* error);

}  // namespace fxbuild
