/*
 * Builds the GL programs a draw needs and feeds them their uniforms. ProgramCache::Find names a
 * program by the fixed-function key and the shaders in use; on a miss it asks the shaders for
 * their compiled forms, has the remaining side generated, and links the two. Linking records where
 * each row of kUniforms lives in the program, and SetUniforms later walks the same table to fill
 * the ones present. The glUniform calls act on the current program, so the program must be in use
 * before SetUniforms is called.
 */
#include "gfx/gl/gl_program.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "gfx/gl/translate.h"

namespace gfx::gl {
namespace {

// The enabled lights in order, as the light uniforms' arrays take them:
// placed in world space, lit in camera space.
struct LightArrays {
  // The first `count` slots are filled without gaps; the slots after them stay zero.
  int count = 0;
  float diffuse[4 * kMaxLights] = {}, specular[4 * kMaxLights] = {}, ambient[4 * kMaxLights] = {};
  float position[3 * kMaxLights] = {}, direction[3 * kMaxLights] = {};
  float attenuation[4 * kMaxLights] = {}, spot[4 * kMaxLights] = {};
};

LightArrays PackLights(const StateBlock& states) {
  LightArrays a;
  const core::Matrix& view = states.View();
  for (int i = 0; i < kMaxLights; ++i) {
    if (!states.LightEnabled(i)) continue;
    const Light& l = *states.LightAt(i);
    // Lights are packed together: with lights 0 and 3 enabled, light 3 goes to slot 1 and its
    // diffuse colour to floats 4 to 7. The device's light number is lost here.
    const int n = a.count++;
    // The copies rely on a colour being four floats in a row, 16 bytes, and a vector three, 12
    // bytes.
    std::memcpy(&a.diffuse[4 * n], &l.diffuse, 16);
    std::memcpy(&a.specular[4 * n], &l.specular, 16);
    std::memcpy(&a.ambient[4 * n], &l.ambient, 16);
    const core::Vec3 pos = core::TransformCoord(l.position, view);
    core::Vec3 dir = core::TransformNormal(l.direction, view);
    // A zero direction is left as it is, since normalizing it would divide by zero.
    if (core::Length(dir) > 0) dir = core::Normalize(dir);
    std::memcpy(&a.position[3 * n], &pos, 12);
    std::memcpy(&a.direction[3 * n], &dir, 12);
    a.attenuation[4 * n + 0] = l.attenuation0;
    a.attenuation[4 * n + 1] = l.attenuation1;
    a.attenuation[4 * n + 2] = l.attenuation2;
    // The range travels in the fourth component, next to the three attenuation factors.
    a.attenuation[4 * n + 3] = l.range;
    // The angles span the full cone, so half of each is its angle from the axis: a theta of 60
    // degrees gives cos 30, about 0.866. The fourth component stays zero.
    a.spot[4 * n + 0] = std::cos(l.theta / 2);
    a.spot[4 * n + 1] = std::cos(l.phi / 2);
    a.spot[4 * n + 2] = l.falloff;
  }
  return a;
}

// The inputs of one draw with what is derived from them once.
struct Values {
  // References into the caller's inputs; a Values must not outlive the SetUniforms call that
  // builds it.
  const UniformInputs& in;
  const StateBlock& states;
  const FixedFunctionKey& key;
  const ShaderConstants& constants;
  bool fog;           // fog is on
  int fog_mode;       // FogFragmentMode
  // Left at count 0 when the key does not light, and the light rows of the table then upload
  // nothing.
  LightArrays lights;  // when the key lights
  std::uint32_t Rs(RenderState s) const { return states.Render(s); }
};

// Unpacks a 32-bit colour into four floats; the overload below takes a colour that already is
// floats.
void SetColor(GLint at, std::uint32_t argb) {
  const auto c = ColorFloats(argb);
  glUniform4fv(at, 1, c.data());
}
void SetColor(GLint at, const ColorValue& c) { glUniform4f(at, c.r, c.g, c.b, c.a); }

// Float states of every stage, stage by stage, in the order of `types`.
template <std::size_t N>
std::array<float, kMaxStages * N> StageFloats(const StateBlock& states, const TextureStageState (&types)[N]) {
  // The value of type t in stage s sits at N * s + t: with two types, the second of stage 3 is
  // out[7]. This matches an array with one vector per stage, which is how the callers upload it.
  std::array<float, kMaxStages * N> out{};
  for (int s = 0; s < kMaxStages; ++s)
    for (std::size_t t = 0; t < N; ++t) out[N * s + t] = states.StageFloat(s, types[t]);
  return out;
}

// One row per uniform: its name in the generated and translated shaders
// and how it is filled. A row is filled only in programs that use it.
struct UniformRow {
  const char* name;
  void (*set)(GLint at, const Values& v);
};

constexpr UniformRow kUniforms[] = {
    // Where the picture lies: the render target's size.
    {"u_screen",
     [](GLint at, const Values& v) {
       // Clip space is two units across, so 2 / w is the width of one pixel there. A target of 800
       // by 600 gives 0.0025, 0.00333, 0.00125 and 0.00167.
       const float w = v.in.target_width, h = v.in.target_height;
       glUniform4f(at, 2.0f / w, 2.0f / h, 1.0f / w, 1.0f / h);
     }},
    // Transforms of the fixed-function vertex side.
    {"u_world_view",
     [](GLint at, const Values& v) {
       if (v.key.pretransformed) return;
       // World comes first because vectors are rows here. Sent with GL_FALSE, these rows become
       // the columns of the GLSL matrix, so the shader multiplies with the matrix on the left.
       const core::Matrix wv = v.states.World() * v.states.View();
       glUniformMatrix4fv(at, 1, GL_FALSE, &wv.m[0][0]);
     }},
    {"u_projection",
     [](GLint at, const Values& v) {
       if (!v.key.pretransformed) glUniformMatrix4fv(at, 1, GL_FALSE, &v.states.Projection().m[0][0]);
     }},
    {"u_tex_matrix",
     [](GLint at, const Values& v) {
       // Uploads the whole array from the address of its first element, so the matrices must lie
       // one after another without padding.
       glUniformMatrix4fv(at, kMaxStages, GL_FALSE, &v.states.TextureMatrices()[0].m[0][0]);
     }},
    {"u_point_size",
     [](GLint at, const Values& v) {
       const float min = v.states.RenderFloat(RenderState::PointSizeMin);
       // std::clamp is undefined when its lower bound exceeds the upper one, so the maximum is
       // raised first: a minimum of 4 with a maximum of 2 gives a size of 4.
       const float max = std::max(min, v.states.RenderFloat(RenderState::PointSizeMax));
       glUniform1f(at, std::clamp(v.states.RenderFloat(RenderState::PointSize), min, max));
     }},
    // The texture stages and the alpha test.
    {"u_tfactor", [](GLint at, const Values& v) { SetColor(at, v.Rs(RenderState::TextureFactor)); }},
    {"u_alpha_ref",
     [](GLint at, const Values& v) { glUniform1f(at, static_cast<float>(v.Rs(RenderState::AlphaRef) & 0xFF)); }},
    {"u_alpha_func",
     [](GLint at, const Values& v) {
       // A disabled test is sent as function 0, so turning the alpha test on or off changes a
       // uniform and needs no other program.
       glUniform1i(at, v.Rs(RenderState::AlphaTestEnable) ? static_cast<GLint>(v.Rs(RenderState::AlphaFunc)) : 0);
     }},
    {"u_bump_matrix",
     [](GLint at, const Values& v) {
       using enum TextureStageState;
       const auto m = StageFloats(v.states, {BumpEnvMat00, BumpEnvMat01, BumpEnvMat10, BumpEnvMat11});
       glUniform4fv(at, kMaxStages, m.data());
     }},
    {"u_bump_luminance",
     [](GLint at, const Values& v) {
       using enum TextureStageState;
       const auto lum = StageFloats(v.states, {BumpEnvLScale, BumpEnvLOffset});
       glUniform2fv(at, kMaxStages, lum.data());
     }},
    // The shaders' constants.
    {"vc", [](GLint at, const Values& v) { glUniform4fv(at, kVertexConstants, v.constants.vertex_floats.data()); }},
    {"pc",
     [](GLint at, const Values& v) {
       // The count depends on the pixel shader's model, and pixel_floats has to hold at least as
       // many vectors as the larger of the two counts.
       glUniform4fv(at, v.in.pixel_model3 ? kPixelConstants3 : kPixelConstants, v.constants.pixel_floats.data());
     }},
    {"vi", [](GLint at, const Values& v) { glUniform4iv(at, kIntConstants, v.constants.vertex_ints.data()); }},
    {"vb", [](GLint at, const Values& v) { glUniform1iv(at, kBoolConstants, v.constants.vertex_bools.data()); }},
    {"pi", [](GLint at, const Values& v) { glUniform4iv(at, kIntConstants, v.constants.pixel_ints.data()); }},
    {"pb", [](GLint at, const Values& v) { glUniform1iv(at, kBoolConstants, v.constants.pixel_bools.data()); }},
    // Fog: the pixel's depth in the table mode, else the vertex side's
    // factor (a vertex shader's oFog, or the fixed-function vertex fog).
    {"u_fog_mode", [](GLint at, const Values& v) { glUniform1i(at, v.fog_mode); }},
    {"u_fog",
     [](GLint at, const Values& v) {
       if (!v.fog) return;
       // Fixed-function vertices under a perspective projection measure
       // the pixel's distance from the camera, everything else its depth.
       const core::Matrix& m = v.states.Projection();
       // Looks at the column that yields w. With 0, 0, 0, 1 there, as in an orthographic
       // projection, w is 1 for every point and says nothing of distance; a usual perspective
       // matrix has a nonzero third entry.
       const bool perspective = m.m[0][3] != 0 || m.m[1][3] != 0 || m.m[2][3] != 0 || m.m[3][3] != 1;
       const bool w_fog = !v.in.vertex_shader && !v.key.pretransformed && perspective;
       glUniform4f(at, v.states.RenderFloat(RenderState::FogStart), v.states.RenderFloat(RenderState::FogEnd),
                   v.states.RenderFloat(RenderState::FogDensity), w_fog ? 1.0f : 0.0f);
     }},
    {"u_fog_color",
     [](GLint at, const Values& v) {
       if (!v.fog) return;
       const auto c = ColorFloats(v.Rs(RenderState::FogColor));
       glUniform3f(at, c[0], c[1], c[2]);
     }},
    {"u_fog_vertex",
     [](GLint at, const Values& v) {
       if (!v.fog) return;
       const std::uint32_t mode = v.Rs(RenderState::FogVertexMode);
       // The vertex mode is passed on just when the fragment side runs in mode 1. In the other
       // modes, and for a mode above 3, the vertex side gets 0.
       glUniform1i(at, v.fog_mode == 1 && mode <= 3 ? static_cast<GLint>(mode) : 0);
     }},
    {"u_fog_range",
     [](GLint at, const Values& v) {
       if (v.fog) glUniform1i(at, v.Rs(RenderState::RangeFogEnable) != 0);
     }},
    // Lighting: the material, the ambient light and the enabled lights.
    {"u_mat_diffuse", [](GLint at, const Values& v) { if (v.key.lighting) SetColor(at, v.states.MaterialValue().diffuse); }},
    {"u_mat_ambient", [](GLint at, const Values& v) { if (v.key.lighting) SetColor(at, v.states.MaterialValue().ambient); }},
    {"u_mat_specular", [](GLint at, const Values& v) { if (v.key.lighting) SetColor(at, v.states.MaterialValue().specular); }},
    {"u_mat_emissive", [](GLint at, const Values& v) { if (v.key.lighting) SetColor(at, v.states.MaterialValue().emissive); }},
    {"u_mat_power", [](GLint at, const Values& v) { if (v.key.lighting) glUniform1f(at, v.states.MaterialValue().power); }},
    {"u_ambient", [](GLint at, const Values& v) { if (v.key.lighting) SetColor(at, v.Rs(RenderState::Ambient)); }},
    {"u_light_diffuse", [](GLint at, const Values& v) { if (v.lights.count) glUniform4fv(at, v.lights.count, v.lights.diffuse); }},
    {"u_light_specular", [](GLint at, const Values& v) { if (v.lights.count) glUniform4fv(at, v.lights.count, v.lights.specular); }},
    {"u_light_ambient", [](GLint at, const Values& v) { if (v.lights.count) glUniform4fv(at, v.lights.count, v.lights.ambient); }},
    {"u_light_position", [](GLint at, const Values& v) { if (v.lights.count) glUniform3fv(at, v.lights.count, v.lights.position); }},
    {"u_light_direction", [](GLint at, const Values& v) { if (v.lights.count) glUniform3fv(at, v.lights.count, v.lights.direction); }},
    {"u_light_attenuation", [](GLint at, const Values& v) { if (v.lights.count) glUniform4fv(at, v.lights.count, v.lights.attenuation); }},
    {"u_light_spot", [](GLint at, const Values& v) { if (v.lights.count) glUniform4fv(at, v.lights.count, v.lights.spot); }},
};
// Program::locations is indexed by the rows of this table, so adding or removing a row means
// changing kUniformCount too. The order of the rows is free, as locations are looked up from the
// same table.
static_assert(std::size(kUniforms) == kUniformCount);

// A program of two compiled shaders (which stay the caller's).
Program Link(GLuint vs, GLuint fs) {
  Program p;
  // A shader that failed to compile arrives as 0 and yields an empty program, which callers can
  // tell by its id.
  if (!vs || !fs) return p;
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  // GL keeps a deleted shader alive while it is attached. Detaching lets the shaders be freed as
  // soon as their owners delete them, and does not affect a program that is already linked.
  glDetachShader(id, vs);
  glDetachShader(id, fs);
  GLint ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetProgramInfoLog(id, sizeof log, nullptr, log);
    std::fprintf(stderr, "glimmer: generated shaders do not link: %s\n", log);
    glDeleteProgram(id);
    return p;
  }
  p.id = id;
  // A uniform the linker dropped or the shaders do not declare gets -1, and SetUniforms passes
  // over it.
  for (std::size_t u = 0; u < kUniformCount; ++u) p.locations[u] = glGetUniformLocation(id, kUniforms[u].name);
  // Needed for the glUniform1i calls below. The new program stays current afterwards, in place of
  // the one that was in use.
  glUseProgram(id);
  for (int s = 0; s < kShaderSamplers; ++s) {
    // Generated stages name their samplers u_textureN, translated shaders sN.
    for (const std::string& name : {"u_texture" + std::to_string(s), "s" + std::to_string(s)}) {
      const GLint loc = glGetUniformLocation(id, name.c_str());
      // Sampler s reads texture unit s in both naming schemes. Uniform values belong to the
      // program, so this is done once at link time and not at each draw.
      if (loc >= 0) glUniform1i(loc, s);
    }
  }
  return p;
}

// A program of generated sources, vertex or fragment side replaced by an
// already compiled shader when given.
Program Link(const ShaderSources& sources, GLuint vertex, GLuint fragment) {
  const GLuint vs = vertex ? vertex : Compile(GL_VERTEX_SHADER, sources.vertex);
  const GLuint fs = fragment ? fragment : Compile(GL_FRAGMENT_SHADER, sources.fragment);
  const Program p = Link(vs, fs);
  // Deletes just what was compiled here. A shader passed in belongs to its GlShader, which may use
  // it in other programs.
  if (vs && !vertex) glDeleteShader(vs);
  if (fs && !fragment) glDeleteShader(fs);
  return p;
}

}  // namespace

GLuint Compile(GLenum kind, const std::string& source) {
  // Returns 0 after printing the log and the source when compilation fails, so callers test the
  // name and not a GL error. The new shader belongs to the caller.
  GLuint shader = glCreateShader(kind);
  const char* text = source.c_str();
  glShaderSource(shader, 1, &text, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    std::fprintf(stderr, "glimmer: a generated shader does not compile: %s\n%s\n", log, source.c_str());
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// --- shaders ------------------------------------------------------------------

template <typename Interface>
GlShader<Interface>::GlShader(SharedContext context, TranslatedShader translated, GLuint id, std::uint64_t serial)
    : context_(std::move(context)), translated_(std::move(translated)), serial_(serial) {
  // The id passed in must be the form without flat colours and without fog, because that is what
  // index 0 means in id().
  forms_[0] = id;
}

template <typename Interface>
GlShader<Interface>::~GlShader() {
  // Forms that were not asked for are still 0. context_ is a member and so still held while these
  // deletions run.
  for (GLuint id : forms_)
    if (id) glDeleteShader(id);
}

template <typename Interface>
GLuint GlShader<Interface>::id(bool flat_colours, bool fog) {
  fog = fog && translated_.pixel;  // vertex shaders always give v_fog
  // Flat colours count 1 and fog 2, so both together are form 3. A vertex shader, whose fog was
  // cleared above, uses forms 0 and 1.
  GLuint& id = forms_[(flat_colours ? 1 : 0) + (fog ? 2 : 0)];
  // Further forms are compiled on first use and kept. A failed one stays 0 and is tried again at
  // the next call.
  if (!id)
    id = Compile(translated_.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, ShaderText(translated_, flat_colours, fog));
  return id;
}

// The members are defined in this source file, so the two kinds in use have to be instantiated
// here for other files to link against them.
template class GlShader<VertexShader>;
template class GlShader<PixelShader>;

// --- uniforms -----------------------------------------------------------------

void SetUniforms(const Program& program, const UniformInputs& in) {
  // The fog state and mode are worked out once, since several rows of the table need them.
  const bool fog = in.states->Render(RenderState::FogEnable) != 0;
  Values v{in, *in.states, *in.key, *in.constants, fog,
           FogFragmentMode(fog, in.states->Render(RenderState::FogTableMode)), {}};
  // Packing transforms each enabled light, so it is skipped for draws that do not light.
  if (in.key->lighting) v.lights = PackLights(*in.states);
  for (std::size_t u = 0; u < kUniformCount; ++u)
    if (program.locations[u] >= 0) kUniforms[u].set(program.locations[u], v);
}

// --- the program cache --------------------------------------------------------

ProgramCache::~ProgramCache() {
  // Entries of failed links hold the id 0, which glDeleteProgram ignores.
  for (auto& [key, program] : programs_) glDeleteProgram(program.id);
}

const Program& ProgramCache::Find(const FixedFunctionKey& key, GlVertexShader* vertex, GlPixelShader* pixel) {
  std::string shader_key;
  // With neither shader the string stays empty and the key's bytes alone name the program.
  if (vertex || pixel) {
    // A translated side by its serial number, a generated side by its key.
    shader_key = key.flat_shading ? "flat shaders " : "shaders ";
    if (key.fog) shader_key += "fog ";
    // Two shaders with serials 12 and 7 under fog give "shaders fog v12 p7". The rest of the
    // fixed-function key is then left out, so changes to it reuse the program. With one shader the
    // key's bytes stand in for the other side.
    shader_key += vertex ? "v" + std::to_string(vertex->serial()) : std::string(key.Bytes());
    shader_key += pixel ? " p" + std::to_string(pixel->serial()) : " " + std::string(key.Bytes());
  }
  const std::string_view bytes = shader_key.empty() ? key.Bytes() : std::string_view(shader_key);
  // Consecutive draws often want the same program; this spares them the string copy and the
  // lookup.
  if (last_program_ && last_key_ == bytes) return *last_program_;
  auto it = programs_.find(std::string(bytes));
  if (it == programs_.end()) {
    const bool flat = key.flat_shading != 0, fog = key.fog != 0;
    // The same flat and fog settings go to both shaders and into the name above, so a cached
    // program matches the forms it was linked from.
    const GLuint vs = vertex ? vertex->id(flat, fog) : 0;
    const GLuint fs = pixel ? pixel->id(flat, fog) : 0;
    it = programs_
             .emplace(std::string(bytes),
                      (vertex && !vs) || (pixel && !fs) ? Program{} : Link(GenerateFixedFunction(key), vs, fs))
             .first;
  }
  // A failed program is stored like a good one, so a combination that does not compile or link is
  // reported once and not at each draw.
  last_key_ = it->first;
  // Keeps a pointer into programs_, so entries must stay in place while others are added.
  last_program_ = &it->second;
  return *last_program_;
}

}  // namespace gfx::gl
