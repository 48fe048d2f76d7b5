#pragma once
// Direct3D 9's fixed-function pipeline written out as GLSL: the states that
// shape a draw (vertex layout, lighting, texture stages, alpha test) are
// folded into a key, and each distinct key gets its own pair of shaders.
// The values that only feed the shaders (matrices, colours, the alpha
// reference) are uniforms, so changing them needs no new program.

#include <cstdint>
#include <string>
#include <string_view>

namespace gfx::gl {

constexpr int kMaxStages = 8;
constexpr int kMaxLights = 8;

// Everything in it is one byte, so a key is compared and hashed as bytes.
struct StageKey {
  std::uint8_t color_op = 0;      // a TextureOp; Disable ends the stages
  std::uint8_t color_arg[3] = {};  // arg1, arg2, arg0 (TextureArg with its modifier bits)
  std::uint8_t alpha_op = 0;
  std::uint8_t alpha_arg[3] = {};
  std::uint8_t result_temp = 0;    // the result goes to the temporary register
  std::uint8_t has_texture = 0;    // a texture is bound on the stage
  std::uint8_t coord_set = 0;      // texture coordinate set the stage reads
  std::uint8_t coord_gen = 0;      // 0 pass-through, 1 camera normal, 2 position, 3 reflection
  std::uint8_t transform = 0;      // components of the texture transform (0 = none)
  std::uint8_t projected = 0;
};

struct FixedFunctionKey {
  std::uint8_t pretransformed = 0;
  std::uint8_t has_normal = 0;
  std::uint8_t has_diffuse = 0;
  std::uint8_t has_specular = 0;
  std::uint8_t has_point_size = 0;
  std::uint8_t tex_components[8] = {};  // per coordinate set; 0 when the vertex lacks it
  std::uint8_t lighting = 0;
  std::uint8_t color_vertex = 0;
  std::uint8_t specular_enable = 0;
  std::uint8_t normalize_normals = 0;
  std::uint8_t light_types[kMaxLights] = {};  // enabled lights in order (LightType); 0 ends the list
  std::uint8_t alpha_func = 0;                // a Compare value; 0 = no alpha test
  std::uint8_t flat_shading = 0;
  std::uint8_t fog = 0;  // fog is on: the pixel side applies it (its mode is a uniform)
  std::uint8_t point_sprite = 0;
  std::uint8_t stage_count = 0;
  // With a pixel shader: the coordinate sets it reads (bit n: v_texn, made
  // as stage n's coordinates); the stages' colour operations then do not
  // count.
  std::uint8_t shader_coords = 0;
  StageKey stages[kMaxStages];

  std::string_view Bytes() const { return {reinterpret_cast<const char*>(this), sizeof *this}; }
};
static_assert(alignof(FixedFunctionKey) == 1);

// The stages' sampling needs: true when stage s reads its texture.
bool StageSamples(const StageKey& stage);
// True when the vertex shader of the key gives v_tex<stage>.
bool EmitsCoords(const FixedFunctionKey& key, int stage);

struct ShaderSources {
  std::string vertex;
  std::string fragment;
};

// GLSL 3.30 core sources for a key. Vertex inputs are at the locations of
// VertexInput (translate.h); uniforms as named in the generated text.
ShaderSources GenerateFixedFunction(const FixedFunctionKey& key);

}  // namespace gfx::gl
