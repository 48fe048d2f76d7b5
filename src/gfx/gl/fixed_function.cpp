/*
 * Turns a FixedFunctionKey into a vertex and a fragment shader by appending GLSL text piece by
 * piece. The vertex shader transforms, lights and fogs the vertex and prepares texture
 * coordinates; the fragment shader runs the texture stages in order over the registers cur, tmp
 * and tex, then adds specular, fog and the alpha test. StageSamples and EmitsCoords decide which
 * coordinates and samplers exist, and both generators rely on them so that the fragment shader's
 * inputs have matching outputs. Nothing is kept between calls, so the text depends on the key
 * alone.
 */
#include "gfx/gl/fixed_function.h"

#include "gfx/gl/shader_translate.h"
#include "gfx/gl/translate.h"
#include "gfx/types.h"

namespace gfx::gl {
namespace {

std::string N(int i) { return std::to_string(i); }

bool RefersToTexture(std::uint8_t op, const std::uint8_t (&args)[3]) {
  const auto o = static_cast<TextureOp>(op);
  if (o == TextureOp::Disable) return false;
  // These operations read tex whatever their arguments say: one blends by its alpha, the bump ones
  // take offsets from its red and green.
  if (o == TextureOp::BlendTextureAlpha || o == TextureOp::BumpEnvMap || o == TextureOp::BumpEnvMapLuminance)
    return true;
  // The arguments are stored as arg1, arg2, arg0. An argument the operation ignores must not
  // count, or a leftover Texture in arg0 would make a plain Modulate stage sample. The mask in
  // is_tex strips the modifier bits.
  const bool uses0 = o == TextureOp::MultiplyAdd || o == TextureOp::Lerp;
  const bool uses2 = o != TextureOp::SelectArg1;
  const bool uses1 = o != TextureOp::SelectArg2;
  auto is_tex = [](std::uint8_t a) { return (a & 7) == TextureArg::Texture; };
  return (uses1 && is_tex(args[0])) || (uses2 && is_tex(args[1])) || (uses0 && is_tex(args[2]));
}

bool IsBump(std::uint8_t op) {
  return static_cast<TextureOp>(op) == TextureOp::BumpEnvMap ||
         static_cast<TextureOp>(op) == TextureOp::BumpEnvMapLuminance;
}

std::string Arg(std::uint8_t arg) {
  std::string base;
  switch (arg & 7) {
    case TextureArg::Diffuse: base = "v_diffuse"; break;
    case TextureArg::Current: base = "cur"; break;
    case TextureArg::Texture: base = "tex"; break;
    case TextureArg::TFactor: base = "u_tfactor"; break;
    case TextureArg::Specular: base = "v_specular"; break;
    case TextureArg::Temp: base = "tmp"; break;
    default: base = "cur"; break;
  }
  // Replication comes before the complement, so with both set the texture argument becomes
  // (vec4(1.0) - vec4(tex.a)). The outer brackets matter because Op pastes this text into products
  // and appends .rgb to it.
  if (arg & TextureArg::AlphaReplicate) base = "vec4(" + base + ".a)";
  if (arg & TextureArg::Complement) base = "(vec4(1.0) - " + base + ")";
  return base;
}

// The operation as a vec4 expression of its arguments.
std::string Op(std::uint8_t op, const std::uint8_t (&args)[3]) {
  // Expressions may leave the range 0 to 1 here; FragmentShader clamps each one before it is
  // stored.
  const std::string a1 = Arg(args[0]), a2 = Arg(args[1]), a0 = Arg(args[2]);
  switch (static_cast<TextureOp>(op)) {
    case TextureOp::SelectArg1: return a1;
    case TextureOp::SelectArg2: return a2;
    case TextureOp::Modulate: return a1 + " * " + a2;
    case TextureOp::Modulate2x: return "2.0 * " + a1 + " * " + a2;
    case TextureOp::Modulate4x: return "4.0 * " + a1 + " * " + a2;
    case TextureOp::Add: return a1 + " + " + a2;
    case TextureOp::AddSigned: return a1 + " + " + a2 + " - vec4(0.5)";
    case TextureOp::AddSigned2x: return "2.0 * (" + a1 + " + " + a2 + " - vec4(0.5))";
    case TextureOp::Subtract: return a1 + " - " + a2;
    // A sum that approaches 1 without passing it: 0.5 and 0.5 give 0.5 + 0.5 - 0.25 = 0.75.
    case TextureOp::AddSmooth: return a1 + " + " + a2 + " - " + a1 + " * " + a2;
    // GLSL's mix returns its first operand at 0, so arg2 goes first and a full alpha selects arg1.
    // The other blends and Lerp follow the same order.
    case TextureOp::BlendDiffuseAlpha: return "mix(" + a2 + ", " + a1 + ", v_diffuse.a)";
    case TextureOp::BlendTextureAlpha: return "mix(" + a2 + ", " + a1 + ", tex.a)";
    case TextureOp::BlendFactorAlpha: return "mix(" + a2 + ", " + a1 + ", u_tfactor.a)";
    case TextureOp::BlendCurrentAlpha: return "mix(" + a2 + ", " + a1 + ", cur.a)";
    case TextureOp::DotProduct3:
      // Each channel is spread from 0..1 to -1..1 before the dot product, so 0.5 stands for zero,
      // and the one result fills all four channels.
      return "vec4(dot(2.0 * " + a1 + ".rgb - vec3(1.0), 2.0 * " + a2 + ".rgb - vec3(1.0)))";
    case TextureOp::MultiplyAdd: return a0 + " + " + a1 + " * " + a2;
    case TextureOp::Lerp: return "mix(" + a2 + ", " + a1 + ", " + a0 + ")";
    default: return "cur";  // bump stages and unknown operations pass the colour on
  }
}

// There are three kinds of answer: null means that no pixel passes, an empty string that no test
// is needed, and anything else is the GLSL operator.
const char* CompareText(std::uint8_t func) {
  switch (static_cast<Compare>(func)) {
    case Compare::Never: return nullptr;
    case Compare::Less: return "<";
    case Compare::Equal: return "==";
    case Compare::LessEqual: return "<=";
    case Compare::Greater: return ">";
    case Compare::NotEqual: return "!=";
    case Compare::GreaterEqual: return ">=";
    default: return "";
  }
}

std::string VertexShader(const FixedFunctionKey& k) {
  std::string s = "#version 330 core\n";
  s += "layout(location = 0) in vec4 a_position;\n";
  if (k.has_normal) s += "layout(location = 1) in vec3 a_normal;\n";
  if (k.has_diffuse) s += "layout(location = 2) in vec4 a_diffuse;\n";
  if (k.has_specular) s += "layout(location = 3) in vec4 a_specular;\n";
  if (k.has_point_size) s += "layout(location = 4) in float a_point_size;\n";
  // Coordinate set i sits at location 5 + i, so set 2 is read from location 7. Sets the vertex
  // lacks are not declared, and the code below must not name them.
  for (int i = 0; i < kTexCoordSets; ++i)
    if (k.tex_components[i]) s += "layout(location = " + N(5 + i) + ") in vec4 a_tex" + N(i) + ";\n";
  s +=
      "uniform mat4 u_world_view;\n"
      "uniform mat4 u_projection;\n"
      "uniform vec4 u_screen;\n"  // 2/W, 2/H, 1/W, 1/H
      "uniform mat4 u_tex_matrix[8];\n"
      "uniform float u_point_size;\n"
      "uniform vec4 u_mat_diffuse, u_mat_ambient, u_mat_specular, u_mat_emissive;\n"
      "uniform float u_mat_power;\n"
      "uniform vec4 u_ambient;\n"
      "uniform vec4 u_light_diffuse[8], u_light_specular[8], u_light_ambient[8];\n"
      "uniform vec3 u_light_position[8], u_light_direction[8];\n"
      "uniform vec4 u_light_attenuation[8];\n"  // a0, a1, a2, range
      "uniform vec4 u_light_spot[8];\n"  // cos(theta/2), cos(phi/2), falloff
      "uniform int u_fog_vertex;\n"      // a FogMode, or 0: the specular alpha is the fog factor
      "uniform int u_fog_range;\n"       // vertex fog by distance rather than depth
      "uniform vec4 u_fog;\n";           // start, end, density
  // The fragment shader picks the same qualifier from the same key field, because GLSL 3.30 wants
  // both sides of a varying to agree.
  const char* interp = k.flat_shading ? "flat " : "smooth ";
  s += std::string(interp) + "out vec4 v_diffuse;\n" + interp + "out vec4 v_specular;\nout float v_fog;\n";
  for (int st = 0; st < kMaxStages; ++st)
    if (EmitsCoords(k, st)) s += "out vec4 v_tex" + N(st) + ";\n";
  s += "void main() {\n";
  // Zero defaults keep the generated coordinates below valid for pretransformed vertices, which
  // never get an eye position or a normal.
  s += "  vec4 eye = vec4(0.0);\n  vec3 n = vec3(0.0);\n";
  // On an 800 by 600 target the point (400, 300) gives 400 * 2/800 - 1 = 0 and 1 - 300 * 2/600 =
  // 0, the centre of clip space. A stored w of 0 is taken as 1 to avoid the division.
  if (k.pretransformed) {
    // Pixel coordinates with 1/w: back to clip space, w restored so that
    // colours and coordinates are interpolated in perspective.
    s +=
        "  float w = a_position.w != 0.0 ? 1.0 / a_position.w : 1.0;\n"
        "  gl_Position = vec4(a_position.x * u_screen.x - 1.0, 1.0 - a_position.y * u_screen.y, a_position.z, 1.0) * w;\n";
  } else {
    s += "  eye = u_world_view * vec4(a_position.xyz, 1.0);\n  gl_Position = u_projection * eye;\n";
    if (k.has_normal) {
      // The inverse transpose keeps normals perpendicular to their surface when the matrix scales
      // unevenly. Zero normals skip the normalising below, which would be undefined for them.
      s += "  n = transpose(inverse(mat3(u_world_view))) * a_normal;\n";
      if (k.normalize_normals || k.lighting) s += "  if (dot(n, n) > 0.0) n = normalize(n);\n";
    }
  }
  // Direct3D's pixel centres lie on whole pixel coordinates, OpenGL's half a
  // pixel further; OpenGL's y runs upwards and its depth from -w to w.
  s +=
      "  gl_Position.x += u_screen.z * gl_Position.w;\n"
      "  gl_Position.y -= u_screen.w * gl_Position.w;\n"
      "  gl_Position.y = -gl_Position.y;\n"
      "  gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n";
  if (k.has_point_size) s += "  gl_PointSize = max(a_point_size, 1.0);\n";
  else s += "  gl_PointSize = max(u_point_size, 1.0);\n";

  const std::string vdiff = k.has_diffuse ? "a_diffuse" : "vec4(1.0)";
  const std::string vertex_specular = k.has_specular ? "a_specular" : "vec4(0.0)";
  if (k.lighting && !k.pretransformed) {
    // The vertex colour replaces the material's only when it is both asked for and present.
    // Ambient and emissive come from the material in either case.
    s += "  vec4 mdiff = " + std::string(k.color_vertex && k.has_diffuse ? "a_diffuse" : "u_mat_diffuse") + ";\n";
    s += "  vec4 mat_specular_src = " + std::string(k.color_vertex && k.has_specular ? "a_specular" : "u_mat_specular") + ";\n";
    s += "  vec3 col = u_mat_emissive.rgb + u_ambient.rgb * u_mat_ambient.rgb;\n  vec3 shine = vec3(0.0);\n";
    s += "  vec3 view = dot(eye.xyz, eye.xyz) > 0.0 ? normalize(-eye.xyz) : vec3(0.0, 0.0, -1.0);\n";
    // The first zero type ends the loop, so enabled lights must be packed at the front, and light
    // i of the key must match element i of the uniform arrays.
    for (int i = 0; i < kMaxLights && k.light_types[i]; ++i) {
      const std::string I = N(i);
      s += "  {\n    vec3 L; float att = 1.0;\n";
      if (static_cast<LightType>(k.light_types[i]) == LightType::Directional) {
        // The direction is used as it comes, so the uniform has to be of unit length and in camera
        // space, like n.
        s += "    L = -u_light_direction[" + I + "];\n";
      } else {
        s += "    vec3 d = u_light_position[" + I + "] - eye.xyz; float dist = length(d);\n";
        s += "    L = dist > 0.0 ? d / dist : vec3(0.0);\n";
        s += "    vec4 at = u_light_attenuation[" + I + "];\n";
        // Beyond the range the light gives nothing. Otherwise factors of 1, 0.1 and 0 at distance
        // 10 give 1 / 2 = 0.5; the lower bound guards against factors that are all zero.
        s += "    att = dist > at.w ? 0.0 : 1.0 / max(at.x + at.y * dist + at.z * dist * dist, 1e-6);\n";
        if (static_cast<LightType>(k.light_types[i]) == LightType::Spot) {
          s += "    vec4 sp = u_light_spot[" + I + "];\n";
          s += "    float rho = dot(-L, u_light_direction[" + I + "]);\n";
          // These are cosines, so a larger value means a smaller angle: above sp.x lies the inner
          // cone, at or below sp.y the outside. With sp.x 0.9, sp.y 0.7 and a falloff of 1, a rho
          // of 0.8 gives half the light.
          s += "    att *= rho > sp.x ? 1.0 : (rho <= sp.y ? 0.0 : pow(clamp((rho - sp.y) / max(sp.x - sp.y, 1e-6), 0.0, 1.0), sp.z));\n";
        }
      }
      s += "    float nl = max(dot(n, L), 0.0);\n";
      // The light's ambient part fades with distance and cone but not with the angle to the
      // surface, so it also reaches faces turned away.
      s += "    col += att * (u_light_ambient[" + I + "].rgb * u_mat_ambient.rgb + nl * u_light_diffuse[" + I +
           "].rgb * mdiff.rgb);\n";
      if (k.specular_enable) {
        // The highlight uses the half vector between light and viewer. The test of nl keeps it off
        // faces turned away from the light.
        s += "    if (nl > 0.0) shine += att * pow(max(dot(n, normalize(L + view)), 0.0), u_mat_power) * u_light_specular[" +
             I + "].rgb * mat_specular_src.rgb;\n";
      }
      s += "  }\n";
    }
    s += "  v_diffuse = vec4(clamp(col, 0.0, 1.0), mdiff.a);\n  v_specular = vec4(clamp(shine, 0.0, 1.0), mat_specular_src.a);\n";
  } else {
    s += "  v_diffuse = " + vdiff + ";\n  v_specular = " + vertex_specular + ";\n";
  }
  // The fog factor: from the vertex's distance in the vertex fog mode, else
  // the specular alpha (clear when the vertex has no specular colour).
  const bool fog_from_specular = k.has_specular || (k.lighting && !k.pretransformed);
  s += std::string("  v_fog = ") + (fog_from_specular ? "v_specular.a" : "1.0") + ";\n";
  // Pretransformed vertices have no eye position and keep the factor above. In the linear case a
  // start of 10 and an end of 50 give (50 - 20) / 40 = 0.75 at depth 20; an equal start and end
  // become a hard step instead of a division by zero.
  if (!k.pretransformed) {
    s +=
        "  if (u_fog_vertex != 0) {\n"
        "    float d = u_fog_range != 0 ? length(eye.xyz) : eye.z;\n"
        "    if (u_fog_vertex == 1) v_fog = exp(-d * u_fog.z);\n"
        "    else if (u_fog_vertex == 2) v_fog = exp(-(d * u_fog.z) * (d * u_fog.z));\n"
        "    else v_fog = u_fog.y != u_fog.x ? (u_fog.y - d) / (u_fog.y - u_fog.x) : (d < u_fog.x ? 1.0 : 0.0);\n"
        "  }\n";
  }

  for (int st = 0; st < kMaxStages; ++st) {
    const StageKey& stage = k.stages[st];
    if (!EmitsCoords(k, st)) continue;
    std::string src;
    switch (stage.coord_gen) {
      case 1: src = "vec4(n, 1.0)"; break;
      case 2: src = "vec4(eye.xyz, 1.0)"; break;
      case 3: src = "vec4(reflect(dot(eye.xyz, eye.xyz) > 0.0 ? normalize(eye.xyz) : vec3(0.0), n), 1.0)"; break;
      default: {
        const int set = stage.coord_set;
        // A set number out of range counts as a missing set and gets the constant coordinates of
        // the default case.
        const int comps = set < kTexCoordSets ? k.tex_components[set] : 0;
        const std::string a = "a_tex" + N(set);
        // Missing components: a 1 right after the last one, zeros after it.
        switch (comps) {
          case 1: src = "vec4(" + a + ".x, 1.0, 0.0, 0.0)"; break;
          // The 1 in third place makes the third column of the texture matrix act as a translation
          // for two-component coordinates.
          case 2: src = "vec4(" + a + ".xy, 1.0, 0.0)"; break;
          case 3: src = "vec4(" + a + ".xyz, 1.0)"; break;
          case 4: src = a; break;
          default: src = "vec4(0.0, 0.0, 1.0, 0.0)"; break;
        }
      }
    }
    // Any non-zero count applies the whole matrix. The count itself matters later, when the
    // fragment shader chooses the divisor.
    if (stage.transform && !k.pretransformed) src = "u_tex_matrix[" + N(st) + "] * " + src;
    s += "  v_tex" + N(st) + " = " + src + ";\n";
  }
  s += "}\n";
  return s;
}

std::string FragmentShader(const FixedFunctionKey& k) {
  std::string s = "#version 330 core\n";
  const char* interp = k.flat_shading ? "flat " : "smooth ";
  s += std::string(interp) + "in vec4 v_diffuse;\n" + interp + "in vec4 v_specular;\n";
  for (int st = 0; st < k.stage_count; ++st) {
    // Tests sampling alone: coordinates emitted just for shader_coords have no reader in this
    // shader.
    if (!StageSamples(k.stages[st])) continue;
    s += "in vec4 v_tex" + N(st) + ";\nuniform sampler2D u_texture" + N(st) + ";\n";
  }
  s +=
      "uniform vec4 u_tfactor;\n"
      "uniform float u_alpha_ref;\n"
      "uniform vec4 u_bump_matrix[8];\n"     // m00, m01, m10, m11
      "uniform vec2 u_bump_luminance[8];\n"  // scale, offset
      "out vec4 o_color;\n";
  // Supplies the Fog function called near the end of main, and so has to stand before it.
  s += kFogFragmentGlsl;
  // cur starts as the diffuse colour, so a first stage that reads the current colour gets that.
  // The registers live outside the stage blocks and carry values from one stage to the next.
  s +=
      "void main() {\n"
      "  vec4 cur = v_diffuse;\n  vec4 tmp = vec4(0.0);\n  vec4 tex = vec4(0.0);\n"
      "  vec2 bump = vec2(0.0);\n  float lum = 1.0;\n";
  bool after_bump = false;
  bool after_luminance = false;
  for (int st = 0; st < k.stage_count; ++st) {
    const StageKey& stage = k.stages[st];
    const std::string S = N(st);
    s += "  {\n";
    if (StageSamples(stage)) {
      std::string coord = "v_tex" + S + ".xy";
      if (stage.projected && stage.transform >= 2) {
        // The divisor is the last component the transform produces: y for a count of 2, z for 3, w
        // for 4. Counts of 0 and 1 are not divided.
        const char* last = stage.transform == 2 ? "y" : stage.transform == 3 ? "z" : "w";
        coord = "(v_tex" + S + ".xy / v_tex" + S + "." + last + ")";
      }
      if (k.point_sprite) coord = "gl_PointCoord";
      // Added after the projection or the sprite coordinate is chosen, so that the offset is not
      // divided or replaced.
      if (after_bump) coord = "(" + coord + " + bump)";
      s += "    tex = texture(u_texture" + S + ", " + coord + ");\n";
      if (after_luminance) s += "    tex.rgb *= lum;\n";
    }
    // A bump result reaches just the next stage. The flags are cleared once that stage has had its
    // chance to sample, and an unused offset is not passed further.
    after_bump = after_luminance = false;
    if (IsBump(stage.color_op)) {
      s += "    vec4 m = u_bump_matrix[" + S + "];\n";
      // Multiplies the row (r, g) by the matrix stored as m00, m01, m10, m11, hence x and z for
      // the first component and y and w for the second.
      s += "    bump = vec2(m.x * tex.r + m.z * tex.g, m.y * tex.r + m.w * tex.g);\n";
      after_bump = true;
      if (static_cast<TextureOp>(stage.color_op) == TextureOp::BumpEnvMapLuminance) {
        s += "    lum = clamp(tex.b * u_bump_luminance[" + S + "].x + u_bump_luminance[" + S + "].y, 0.0, 1.0);\n";
        after_luminance = true;
      }
    }
    // A stage that reads a texture it does not have passes the colour on.
    const bool color_ok = stage.has_texture || !RefersToTexture(stage.color_op, stage.color_arg);
    const bool alpha_ok = stage.has_texture || !RefersToTexture(stage.alpha_op, stage.alpha_arg);
    const std::string c = color_ok ? Op(stage.color_op, stage.color_arg) : "cur";
    // A disabled alpha operation keeps the current alpha. The colour operation needs no such test,
    // because Op already answers Disable with cur.
    const std::string a = alpha_ok && static_cast<TextureOp>(stage.alpha_op) != TextureOp::Disable
                              ? Op(stage.alpha_op, stage.alpha_arg)
                              : "cur";
    // Both results are computed before either register is written, so the alpha operation still
    // sees the old colour. The clamp acts per stage: doubling 0.8 * 0.8 gives 1.28, and the next
    // stage reads 1.0.
    s += "    vec4 c = clamp(" + c + ", 0.0, 1.0);\n";
    s += "    vec4 a = clamp(" + a + ", 0.0, 1.0);\n";
    s += std::string("    ") + (stage.result_temp ? "tmp" : "cur") + " = vec4(c.rgb, a.a);\n";
    s += "  }\n";
  }
  // Specular is added after the last stage, so textures do not darken it, and before the fog,
  // which then covers it too.
  if (k.specular_enable) s += "  cur.rgb = clamp(cur.rgb + v_specular.rgb, 0.0, 1.0);\n";
  s += "  cur.rgb = Fog(cur.rgb);\n";
  if (k.alpha_func) {
    const char* cmp = CompareText(k.alpha_func);
    if (!cmp) s += "  discard;\n";
    else if (*cmp) s += "  if (!(floor(cur.a * 255.0 + 0.5) " + std::string(cmp) + " u_alpha_ref)) discard;\n";
  }
  s += "  o_color = cur;\n}\n";
  return s;
}

}  // namespace

// A bound texture that neither operation reads gets no sampler and, unless a pixel shader wants
// them, no coordinates.
bool StageSamples(const StageKey& stage) {
  return stage.has_texture &&
         (RefersToTexture(stage.color_op, stage.color_arg) || RefersToTexture(stage.alpha_op, stage.alpha_arg));
}

bool EmitsCoords(const FixedFunctionKey& key, int stage) {
  // Checked before stage_count, so a pixel shader gets its coordinates even from stages past the
  // end of the list. A value of 0x05 asks for v_tex0 and v_tex2.
  if (key.shader_coords & (1u << stage)) return true;
  return stage < key.stage_count && StageSamples(key.stages[stage]);
}

ShaderSources GenerateFixedFunction(const FixedFunctionKey& key) { return {VertexShader(key), FragmentShader(key)}; }

}  // namespace gfx::gl
