/*
 * Checks compiled effect data by reading it back. ParseWithMojoShader gives MojoShader's effect
 * parser a set of callbacks in place of a graphics device, then copies the parameters, techniques
 * and passes it found into a ParsedEffect that points to none of the parser's memory. CheckEffect
 * compares this copy with the description and reports the first difference. Items are matched by
 * position, so the data must keep the description's order.
 */
#include "effect_check.h"

// The installed library is built with effect support; its header shows
// the effect parser only when told so.
#define MOJOSHADER_EFFECT_SUPPORT
#include <mojoshader/mojoshader.h>
#include <mojoshader/mojoshader_effects.h>

#include <cstring>

namespace fxbuild {
namespace {

// A shader "back end" for the parser that only parses the bytecode.
void* MOJOSHADERCALL CompileShader(const char* mainfn, const unsigned char* tokens, const unsigned int size,
                                   const MOJOSHADER_swizzle* swiz, const unsigned int swizcount,
                                   const MOJOSHADER_samplerMap* smap, const unsigned int smapcount) {
  // The parse result itself serves as the shader object: MojoShader hands this pointer back to
  // GetParseData and DeleteShader, which cast it to the same type. Errors in the bytecode stay in
  // its error_count, read when shaders are counted.
  return const_cast<MOJOSHADER_parseData*>(MOJOSHADER_parse(MOJOSHADER_PROFILE_BYTECODE, mainfn, tokens, size, swiz,
                                                            swizcount, smap, smapcount, nullptr, nullptr, nullptr));
}
void MOJOSHADERCALL AddRef(void*) {}
void MOJOSHADERCALL DeleteShader(void* shader) {
  MOJOSHADER_freeParseData(static_cast<const MOJOSHADER_parseData*>(shader));
}
MOJOSHADER_parseData* MOJOSHADERCALL GetParseData(void* shader) { return static_cast<MOJOSHADER_parseData*>(shader); }
// No pass is ever applied here, so the binding and uniform callbacks have nothing to do.
void MOJOSHADERCALL BindShaders(void*, void*) {}
void MOJOSHADERCALL GetBoundShaders(void** v, void** p) { *v = *p = nullptr; }
void MOJOSHADERCALL MapUniforms(float**, int**, unsigned char**, float**, int**, unsigned char**) {}
void MOJOSHADERCALL UnmapUniforms() {}
const char* MOJOSHADERCALL GetError() { return ""; }

}  // namespace

// On failure error is set and out is left as it was; on success out is replaced whole.
bool ParseWithMojoShader(const std::vector<std::uint8_t>& data, ParsedEffect* out, std::string* error) {
  MOJOSHADER_effectShaderContext ctx{};
  ctx.compileShader = CompileShader;
  ctx.shaderAddRef = AddRef;
  ctx.deleteShader = DeleteShader;
  ctx.getParseData = GetParseData;
  ctx.bindShaders = BindShaders;
  ctx.getBoundShaders = GetBoundShaders;
  ctx.mapUniformBufferMemory = MapUniforms;
  ctx.unmapUniformBufferMemory = UnmapUniforms;
  ctx.getError = GetError;
  // The null and zero pairs mean no swizzles and no sampler mappings.
  MOJOSHADER_effect* fx = MOJOSHADER_compileEffect(data.data(), static_cast<unsigned>(data.size()), nullptr, 0,
                                                   nullptr, 0, &ctx);
  if (!fx) {
    *error = "MojoShader returned no effect";
    return false;
  }
  // The parser's fixed error results (not an effect, cut short) are static
  // objects with nothing else in them: they are not to be deleted.
  const bool static_error = fx->error_count > 0 && !fx->objects && !fx->params && !fx->techniques;
  // An effect may come back with errors attached. Unless it is one of the static results, it still
  // has to be deleted below.
  bool ok = fx->error_count == 0;
  if (!ok) {
    *error = std::string("MojoShader: ") + (fx->errors && fx->errors[0].error ? fx->errors[0].error : "error");
  } else {
    *out = ParsedEffect{};
    for (int i = 0; i < fx->param_count; ++i) {
      const MOJOSHADER_effectValue& v = fx->params[i].value;
      ParsedEffect::Param p;
      p.name = v.name ? v.name : "";
      // Type and class stay plain MojoShader numbers, which CheckEffect compares with the
      // description's enumerators by casting those.
      p.type = v.type.parameter_type;
      p.cls = v.type.parameter_class;
      p.rows = v.type.rows;
      p.columns = v.type.columns;
      p.elements = v.type.elements;
      // The class is tested first because valuesF shares a union with pointers to other kinds of
      // data, as objects have. Scalars, vectors and both matrix classes come before the object
      // class in the enum.
      if (p.cls <= MOJOSHADER_SYMCLASS_MATRIX_COLUMNS && v.valuesF)
        p.values.assign(v.valuesF, v.valuesF + v.value_count);
      // For a sampler, value_count counts its states, not numbers.
      if (p.type >= MOJOSHADER_SYMTYPE_SAMPLER && p.type <= MOJOSHADER_SYMTYPE_SAMPLERCUBE)
        p.sampler_states = v.value_count;
      out->params.push_back(std::move(p));
    }
    for (int t = 0; t < fx->technique_count; ++t) {
      const MOJOSHADER_effectTechnique& tech = fx->techniques[t];
      ParsedEffect::Technique pt;
      pt.name = tech.name ? tech.name : "";
      // Name and state count are pushed together, so the same index in both lists means the same
      // pass.
      for (unsigned p = 0; p < tech.pass_count; ++p) {
        pt.passes.push_back(tech.passes[p].name ? tech.passes[p].name : "");
        pt.state_counts.push_back(tech.passes[p].state_count);
      }
      out->techniques.push_back(std::move(pt));
    }
    for (int o = 0; o < fx->object_count; ++o) {
      const MOJOSHADER_effectObject& obj = fx->objects[o];
      // The pointer is what CompileShader returned, hence the cast. A shader that is missing or
      // has errors is not counted, which CheckEffect later sees as a wrong total.
      if ((obj.type == MOJOSHADER_SYMTYPE_PIXELSHADER || obj.type == MOJOSHADER_SYMTYPE_VERTEXSHADER) &&
          obj.shader.shader && static_cast<MOJOSHADER_parseData*>(obj.shader.shader)->error_count == 0)
        ++out->shaders;
    }
  }
  if (!static_error) MOJOSHADER_deleteEffect(fx);
  return ok;
}

bool CheckEffect(const std::vector<std::uint8_t>& data, const EffectDescription& effect, std::string* error) {
  ParsedEffect parsed;
  if (!ParseWithMojoShader(data, &parsed, error)) return false;
  // Returns false so that a check can report and leave in one statement.
  auto fail = [&](const std::string& what) {
    *error = "check against MojoShader: " + what;
    return false;
  };
  // Equal sizes must be settled first, since the loop uses one index for both lists.
  if (parsed.params.size() != effect.params.size()) return fail("parameter count differs");
  for (std::size_t i = 0; i < effect.params.size(); ++i) {
    const Parameter& want = effect.params[i];
    const ParsedEffect::Param& got = parsed.params[i];
    if (got.name != want.name) return fail("parameter " + std::to_string(i) + " is '" + got.name + "'");
    if (got.type != static_cast<std::uint32_t>(want.type) || got.cls != static_cast<std::uint32_t>(want.cls))
      return fail("parameter '" + want.name + "' has another type");
    if (want.type == ParamType::Sampler && got.sampler_states != want.sampler_states.size())
      return fail("sampler '" + want.name + "' has another state count");
    // Textures and samplers are left out, as rows and elements describe numeric data.
    if (want.cls != ParamClass::Object && (got.elements != want.elements || got.rows != want.rows))
      return fail("parameter '" + want.name + "' has another size");
  }
  if (parsed.techniques.size() != effect.techniques.size()) return fail("technique count differs");
  // Counts uses, not declarations: two passes sharing a vertex shader but with their own pixel
  // shaders make 4, though 3 shaders are declared. A pass state set to a null shader adds nothing.
  std::uint32_t shader_uses = 0;
  for (std::size_t t = 0; t < effect.techniques.size(); ++t) {
    const Technique& want = effect.techniques[t];
    const ParsedEffect::Technique& got = parsed.techniques[t];
    if (got.name != want.name) return fail("technique " + std::to_string(t) + " is '" + got.name + "'");
    if (got.passes.size() != want.passes.size()) return fail("technique '" + want.name + "' has another pass count");
    for (std::size_t p = 0; p < want.passes.size(); ++p) {
      if (got.passes[p] != want.passes[p].name || got.state_counts[p] != want.passes[p].states.size())
        return fail("pass '" + want.passes[p].name + "' differs");
      for (const State& s : want.passes[p].states)
        if (s.kind == State::Kind::ShaderRef) ++shader_uses;
    }
  }
  if (parsed.shaders != shader_uses)
    return fail(std::to_string(parsed.shaders) + " shaders parsed, " + std::to_string(shader_uses) + " expected");
  return true;
}

}  // namespace fxbuild
