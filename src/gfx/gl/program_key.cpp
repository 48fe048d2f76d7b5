/*
 * Reduces the device states and bindings of a draw to the key under which its program is found.
 * ProgramKey copies the vertex layout, then lighting, alpha test and other switches, and last the
 * texture stages, using StageCoords for their coordinates. Settings that have no effect are folded
 * together or left as constructed, so that draws needing the same shaders get equal keys. A state
 * that changes the generated code must be recorded here, or two different draws would share one
 * program.
 */
#include "gfx/gl/program_key.h"

#include <algorithm>

namespace gfx::gl {
namespace {

// How stage st makes its texture coordinates.
void StageCoords(const StateBlock& states, int st, StageKey* s) {
  // The low half is the coordinate set and the high half the way coordinates are generated:
  // 0x00020001 gives set 1 and generation 2.
  const std::uint32_t index = states.Stage(st, TextureStageState::TexCoordIndex);
  // Clamped to one past the last set, so that a large index neither wraps in 8 bits nor passes for
  // a real set.
  s->coord_set = static_cast<std::uint8_t>(std::min<std::uint32_t>(index & 0xFFFF, kTexCoordSets));
  const std::uint32_t gen = index >> 16;
  // Modes outside 1 to 3 count as no generation.
  s->coord_gen = static_cast<std::uint8_t>(gen >= 1 && gen <= 3 ? gen : 0);
  const std::uint32_t flags = states.Stage(st, TextureStageState::TextureTransformFlags);
  // The count is capped at 4 components; the projected flag lies outside the low byte and is
  // tested on the unmasked value.
  s->transform = static_cast<std::uint8_t>(std::min<std::uint32_t>(flags & 0xFF, 4));
  s->projected = (flags & TextureTransform::Projected) != 0;
}

// The loops below index the state block and the key with the same counters, so the sizes must
// agree.
static_assert(kMaxStages == kStateStages && kMaxLights == kStateLights);

constexpr std::uint32_t kLastTextureOp = static_cast<std::uint32_t>(TextureOp::Lerp);

}  // namespace

FixedFunctionKey ProgramKey(const StateBlock& states, const DrawBindings& bindings) {
  auto rs = [&](RenderState s) { return states.Render(s); };
  FixedFunctionKey k;
  const VertexLayout& l = *bindings.layout;
  k.pretransformed = l.pretransformed;
  k.has_normal = l[VertexInput::Normal].present;
  k.has_diffuse = l[VertexInput::Diffuse].present;
  k.has_specular = l[VertexInput::Specular].present;
  k.has_point_size = l[VertexInput::PointSize].present;
  for (int i = 0; i < kTexCoordSets; ++i) {
    const VertexAttribute& a = l[TexCoordInput(i)];
    k.tex_components[i] = a.present ? a.components : 0;
  }
  // Pretransformed vertices are never lit, whatever the state says.
  k.lighting = rs(RenderState::Lighting) != 0 && !l.pretransformed;
  if (k.lighting) {
    k.color_vertex = rs(RenderState::ColorVertex) != 0;
    // Enabled lights are packed to the front: with lights 0 and 3 on, their types go to entries 0
    // and 1. Which light each came from is not kept, so other lights of the same types in the same
    // order give the same key.
    int n = 0;
    for (int i = 0; i < kMaxLights; ++i)
      if (states.LightEnabled(i)) k.light_types[n++] = static_cast<std::uint8_t>(states.LightAt(i)->type);
  }
  k.specular_enable = rs(RenderState::SpecularEnable) != 0;
  k.normalize_normals = rs(RenderState::NormalizeNormals) != 0;
  if (rs(RenderState::AlphaTestEnable)) {
    const std::uint32_t f = rs(RenderState::AlphaFunc);
    // A test that always passes is stored as 0, just like a disabled test or an invalid function,
    // so these share a program.
    k.alpha_func = f >= 1 && f <= 8 && f != static_cast<std::uint32_t>(Compare::Always) ? static_cast<std::uint8_t>(f) : 0;
  }
  k.flat_shading = rs(RenderState::ShadeMode) == static_cast<std::uint32_t>(Shade::Flat);
  k.fog = rs(RenderState::FogEnable) != 0;
  k.point_sprite = rs(RenderState::PointSpriteEnable) != 0;
  int count = 0;
  for (; count < kMaxStages; ++count) {
    auto ts = [&](TextureStageState t) { return states.Stage(count, t); };
    const std::uint32_t op = ts(TextureStageState::ColorOp);
    // The first stage without a valid colour operation ends the chain, and later stages are not
    // counted even if they are set up.
    if (op == static_cast<std::uint32_t>(TextureOp::Disable) || op == 0 || op > kLastTextureOp) break;
    StageKey& s = k.stages[count];
    s.color_op = static_cast<std::uint8_t>(op);
    s.color_arg[0] = static_cast<std::uint8_t>(ts(TextureStageState::ColorArg1));
    s.color_arg[1] = static_cast<std::uint8_t>(ts(TextureStageState::ColorArg2));
    s.color_arg[2] = static_cast<std::uint8_t>(ts(TextureStageState::ColorArg0));
    const std::uint32_t aop = ts(TextureStageState::AlphaOp);
    // An alpha operation out of range becomes 1 and, unlike a colour operation, does not end the
    // chain.
    s.alpha_op = static_cast<std::uint8_t>(aop <= kLastTextureOp ? aop : 1);
    s.alpha_arg[0] = static_cast<std::uint8_t>(ts(TextureStageState::AlphaArg1));
    s.alpha_arg[1] = static_cast<std::uint8_t>(ts(TextureStageState::AlphaArg2));
    s.alpha_arg[2] = static_cast<std::uint8_t>(ts(TextureStageState::AlphaArg0));
    s.result_temp = (ts(TextureStageState::ResultArg) & 7) == TextureArg::Temp;
    s.has_texture = static_cast<std::uint8_t>((bindings.textured_stages >> count) & 1);
    StageCoords(states, count, &s);
  }
  k.stage_count = static_cast<std::uint8_t>(count);
  k.shader_coords = bindings.shader_coords;
  // A pixel shader may read coordinates of stages past the end of the chain, so those are filled
  // in as well: a mask of 5 covers stages 0 and 2. For stages already counted this writes the same
  // values again.
  for (int st = 0; st < kMaxStages; ++st)
    if (k.shader_coords & (1u << st)) StageCoords(states, st, &k.stages[st]);
  return k;
}

}  // namespace gfx::gl
