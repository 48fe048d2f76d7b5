/*
 * Runs a compiled effect on a Device. Prepare turns the description into current parameter values
 * and into shaders stored in the same order as the states of each pass. A caller then picks a
 * technique and goes through Begin, BeginPass, EndPass and End; the setters change stored values,
 * which reach the device at BeginPass or, inside an open pass, at CommitChanges. Begin reads what
 * the technique is about to change through the EffectHost into saved_, and End writes it back.
 * Begin, End and the pass calls check begun_ and pass_ and return kInvalidCall when out of order.
 */
#include "gfx/gl/gl_effect.h"

#include <algorithm>
#include <bit>
#include <map>
#include <span>
#include <memory>
#include <string>
#include <vector>

#include "gfx/effect_states.h"
#include "gfx/results.h"

namespace gfx::gl {
namespace {

using namespace effect_op;

constexpr std::uint32_t kStages = 8;
constexpr std::uint32_t kSamplers = 16;

struct Parameter {
  // Points into the effect's own description_.parameters, so that vector must not grow or be
  // replaced once Prepare has run. Integer parameters are held in `values` as floats too; the
  // described type tells WordOf how to turn them back.
  const EffectParameter* described = nullptr;
  std::vector<float> values;  // numeric parameters
  Ref<Texture> texture;       // texture parameters
};

// A shader state of a pass, made into a device shader, with its table.
// States that name one shader object share what is made of it.
struct PassShader {
  // All three stay null for a state that is not a shader and for a shader state without code.
  // Where Prepare makes a shader it sets `constants` as well, and ApplyParameters dereferences it
  // on that ground.
  Ref<VertexShader> vertex;
  Ref<PixelShader> pixel;
  std::shared_ptr<const std::vector<ShaderConstant>> constants;
};

// What Begin saved, to be put back by End.
struct Saved {
  // The kind decides which fields count: kSampler uses index, state and value; kTransform puts the
  // TransformState into state and the matrix into matrix; kLight puts the enabled flag into value.
  enum Kind { kRender, kStage, kSampler, kTexture, kVertexShader, kPixelShader, kTransform, kLight, kMaterial } kind;
  std::uint32_t index = 0, state = 0, value = 0;
  Ref<Texture> texture;
  Ref<VertexShader> vertex;
  Ref<PixelShader> pixel;
  core::Matrix matrix;
  Light light;
  Material material;
};

// The index matters just for texture matrices: with index 2 the default case gives Texture0 + 2.
// Nothing here bounds it, so both callers compare it with kStages first.
TransformState TransformOf(std::uint32_t op, std::uint32_t index) {
  switch (op) {
    case kFirstTransform: return TransformState::Projection;
    case kFirstTransform + 1: return TransformState::View;
    case kFirstTransform + 2: return TransformState::World;
    default: return static_cast<TransformState>(static_cast<std::uint32_t>(TransformState::Texture0) + index);
  }
}

// Fills the plain numbers of a record. Callers that keep a texture, shader, matrix, light or
// material set that field afterwards.
Saved Kept(Saved::Kind kind, std::uint32_t index = 0, std::uint32_t state = 0, std::uint32_t value = 0) {
  Saved s{};
  s.kind = kind;
  s.index = index;
  s.state = state;
  s.value = value;
  return s;
}

// Needs at least four floats; the callers check the size before they come here.
ColorValue ColorOf(std::span<const float> v) { return {v[0], v[1], v[2], v[3]}; }

class GlEffect : public RefCounted<Effect> {
 public:
  GlEffect(Object* owner, EffectHost* host, EffectDescription description)
      : owner_(owner), host_(host), description_(std::move(description)) {
    owner_->AddRef();
  }
  ~GlEffect() override {
    // The shaders and the parameters' textures are dropped by hand, because members are destroyed
    // only after this body has run, when the owner may already be gone.
    shaders_.clear();
    params_.clear();
    owner_->Release();
  }

  // Has to succeed before the effect is used: params_ and shaders_ get their sizes here, and the
  // other methods index them by the description without checking again.
  HResult Prepare() {
    params_.resize(description_.parameters.size());
    for (std::size_t i = 0; i < params_.size(); ++i) {
      const EffectParameter& p = description_.parameters[i];
      params_[i].described = &p;
      if (!p.IsNumeric()) continue;
      // The same word reads differently by type: 0x3F800000 is 1.0 for a float parameter, while
      // 0xFFFFFFFF in an integer one becomes -1.0.
      for (std::uint32_t v : p.values)
        params_[i].values.push_back(p.type == EffectParameter::kFloat ? std::bit_cast<float>(v) : static_cast<float>(std::int32_t(v)));
    }
    shaders_.resize(description_.techniques.size());
    // Lives just for the length of Prepare. The operation is part of the key, so a vertex and a
    // pixel shader state with the same object id do not get each other's entry.
    std::map<std::pair<std::uint32_t, std::uint32_t>, PassShader> made_of_objects;  // by operation, object id
    for (std::size_t t = 0; t < shaders_.size(); ++t) {
      const auto& passes = description_.techniques[t].passes;
      shaders_[t].resize(passes.size());
      for (std::size_t p = 0; p < passes.size(); ++p) {
        for (const EffectState& s : passes[p].states) {
          PassShader made;
          const std::span<const std::uint8_t> code = description_.ShaderCode(s);
          if ((s.operation == kVertexShader || s.operation == kPixelShader) && !code.empty()) {
            // A state without code of its own got it from the object whose id is its first value.
            // Code held in the state itself is compiled for that state alone and stays out of the
            // map.
            const bool object = s.code.empty();
            const auto key = std::make_pair(s.operation, object ? s.values[0] : 0u);
            const auto it = object ? made_of_objects.find(key) : made_of_objects.end();
            if (it != made_of_objects.end()) {
              made = it->second;
            } else {
              const HResult hr = s.operation == kVertexShader ? host_->CreateVertexShaderFromCode(code, &made.vertex)
                                                                : host_->CreatePixelShaderFromCode(code, &made.pixel);
              // The first refusal ends the whole preparation. CreateGlEffect then drops the
              // half-built effect, and what was made so far goes with it.
              if (core::Failed(hr)) return hr;
              auto constants = std::make_shared<std::vector<ShaderConstant>>();
              if (!ReadConstantTable(code, constants.get())) return kInvalidCall;
              made.constants = std::move(constants);
              if (object) made_of_objects[key] = made;
            }
          }
          // Pushed for every state, even when empty, so that shaders_[t][p][i] belongs to
          // states[i]. BeginPass, ApplyParameters and Save rely on this pairing.
          shaders_[t][p].push_back(std::move(made));
        }
      }
    }
    return core::kOk;
  }

  // --- techniques and passes
  HResult SetTechnique(std::string_view name) override {
    // The first technique of that name wins. An unknown name leaves the current choice as it was.
    for (std::size_t t = 0; t < description_.techniques.size(); ++t) {
      if (description_.techniques[t].name == name) {
        technique_ = t;
        return core::kOk;
      }
    }
    return kInvalidCall;
  }
  HResult Begin(std::uint32_t* passes, std::uint32_t flags) override {
    // technique_ starts at 0, so an effect without techniques is caught by this size check and not
    // by an index out of range later.
    if (begun_ || technique_ >= description_.techniques.size()) return kInvalidCall;
    saved_.clear();
    // With kDoNotSaveState the list stays empty, and the Restore in End then has nothing to put
    // back.
    if (!(flags & EffectBegin::kDoNotSaveState)) Save(flags);
    if (passes) *passes = static_cast<std::uint32_t>(Technique().passes.size());
    begun_ = true;
    return core::kOk;
  }
  HResult BeginPass(std::uint32_t pass) override {
    if (!begun_ || pass_ >= 0 || pass >= Technique().passes.size()) return kInvalidCall;
    pass_ = static_cast<int>(pass);
    // The states go first, in the order of the description, and the parameters follow. Where a
    // shader's sampler carries states for a sampler the pass also sets, the parameter's states are
    // therefore applied after them.
    for (std::size_t i = 0; i < Pass().states.size(); ++i) ApplyState(Pass().states[i], PassShaders()[i]);
    ApplyParameters();
    return core::kOk;
  }
  HResult CommitChanges() override {
    if (pass_ < 0) return kInvalidCall;
    // Needed after a setter is called inside an open pass, because the setters touch stored values
    // and not the device.
    ApplyParameters();
    return core::kOk;
  }
  HResult EndPass() override {
    if (pass_ < 0) return kInvalidCall;
    // Nothing on the device changes here; the pass's states stay in force until another pass
    // replaces them or End restores the saved ones.
    pass_ = -1;
    return core::kOk;
  }
  HResult End() override {
    if (!begun_) return kInvalidCall;
    begun_ = false;
    // Closes a pass that is still open, so End also works without a preceding EndPass.
    pass_ = -1;
    Restore();
    return core::kOk;
  }

  // --- parameters by name; names the effect does not declare are skipped
  HResult SetTexture(std::string_view name, Texture* texture) override {
    Parameter* p = Find(name);
    if (!p) return core::kOk;
    if (!p->described->IsTexture()) return kInvalidCall;
    p->texture = Ref<Texture>(texture);
    return core::kOk;
  }
  HResult SetFloat(std::string_view name, float value) override { return SetFloats(name, {&value, 1}); }
  HResult SetFloatArray(std::string_view name, std::span<const float> values) override {
    return SetFloats(name, values);
  }
  HResult SetVector(std::string_view name, const core::Vec4& value) override {
    const float v[4] = {value.x, value.y, value.z, value.w};
    return SetFloats(name, v);
  }
  HResult SetMatrix(std::string_view name, const core::Matrix& value) override {
    Parameter* p = Find(name);
    if (!p) return core::kOk;
    const EffectParameter& d = *p->described;
    // The comparison relies on the matrix classes coming after the scalar and vector ones in the
    // enumeration.
    if (!d.IsNumeric() || d.cls < EffectParameter::kMatrixRows) return kInvalidCall;
    // Kept row after row, as the matrix is given.
    for (std::uint32_t r = 0; r < d.rows && r < 4; ++r)
      for (std::uint32_t c = 0; c < d.columns && c < 4; ++c) p->values[r * d.columns + c] = value.m[r][c];
    // The row stride is the parameter's own column count, not four: in a 4x3 parameter m[1][2]
    // lands in values[1 * 3 + 2], the sixth float. For an array of matrices this fills the first
    // element and leaves the others.
    return core::kOk;
  }

  HResult OnLostDevice() override { return core::kOk; }
  HResult OnResetDevice() override { return core::kOk; }

 private:
  const EffectTechnique& Technique() const { return description_.techniques[technique_]; }
  const EffectPass& Pass() const { return Technique().passes[static_cast<std::size_t>(pass_)]; }
  const std::vector<PassShader>& PassShaders() const { return shaders_[technique_][static_cast<std::size_t>(pass_)]; }
  Device& device() { return host_->EffectDevice(); }

  Parameter* Find(std::string_view name) {
    // A linear search that returns the first match. The pointer stays good because params_ keeps
    // its size after Prepare.
    for (Parameter& p : params_)
      if (p.described->name == name) return &p;
    return nullptr;
  }

  HResult SetFloats(std::string_view name, std::span<const float> values) {
    Parameter* p = Find(name);
    if (!p) return core::kOk;
    if (!p->described->IsNumeric()) return kInvalidCall;
    // Surplus input is ignored, and input that is too short leaves the tail alone: two floats
    // given to a four-float parameter replace its first two and keep the rest.
    const std::size_t n = std::min(values.size(), p->values.size());
    std::copy_n(values.begin(), n, p->values.begin());
    return core::kOk;
  }

  // The texture a state names: by the parameter's name, or by the object
  // the state's value is.
  Texture* TextureOf(const EffectState& s) {
    // An object id is compared with the first described value of each texture parameter. When
    // nothing matches the result is null, which ApplySamplerState passes on as the texture to set.
    for (Parameter& p : params_) {
      if (!p.described->IsTexture()) continue;
      if (!s.parameter.empty() ? p.described->name == s.parameter
                               : !s.values.empty() && !p.described->values.empty() && p.described->values[0] == s.values[0])
        return p.texture.Get();
    }
    return nullptr;
  }

  // The word a render, stage or sampler state sets: the current value of
  // the parameter it names (a float's bits, an int as it is), else its own.
  bool WordOf(const EffectState& s, std::uint32_t* word) {
    if (!s.parameter.empty()) {
      const Parameter* p = Find(s.parameter);
      // A named parameter that cannot supply a number makes the state fail; the state's own words
      // are not used in its place, unlike in FloatsOf.
      if (!p || !p->described->IsNumeric() || p->values.empty()) return false;
      *word = p->described->type == EffectParameter::kFloat
                  ? std::bit_cast<std::uint32_t>(p->values[0])
                  : static_cast<std::uint32_t>(static_cast<std::int32_t>(p->values[0]));
      // For instance, a float parameter holding 1.5 gives the word 0x3FC00000, and an integer
      // parameter holding 7.0 gives 7.
      return true;
    }
    if (s.values.empty()) return false;
    *word = s.values[0];
    return true;
  }

  void ApplySamplerState(const EffectState& s, std::uint32_t sampler) {
    std::uint32_t word = 0;
    if (s.operation == kTexture) {
      device().SetTexture(sampler, TextureOf(s));
    } else if (s.operation > kTexture && s.operation <= kLastSampler && WordOf(s, &word)) {
      // The sampler operations follow kTexture in the order of SamplerState, so the difference is
      // the state's number: the operation right after kTexture is state 1. Save uses the same
      // subtraction and has to change together with this one.
      device().SetSamplerState(sampler, static_cast<SamplerState>(s.operation - kTexture), word);
    }
  }

  // The floats of a state's value: those of the parameter it names, else
  // its own words.
  std::vector<float> FloatsOf(const EffectState& s) {
    if (!s.parameter.empty()) {
      const Parameter* p = Find(s.parameter);
      // A name that is missing or not numeric falls through to the state's own words.
      if (p && p->described->IsNumeric()) return p->values;
    }
    std::vector<float> out;
    for (std::uint32_t w : s.values)
      out.push_back(s.type == EffectParameter::kFloat ? std::bit_cast<float>(w) : static_cast<float>(std::int32_t(w)));
    return out;
  }

  // Transforms, material and lights: each state changes its part of what
  // the device holds. Values too short for their state are skipped.
  void ApplyFixedFunctionState(const EffectState& s) {
    const std::uint32_t op = s.operation;
    const std::vector<float> v = FloatsOf(s);
    // The ranges are tested from the lowest up, so each branch needs just its upper bound.
    // ApplyState has already checked that op is at least kFirstTransform.
    if (op <= kLastTransform) {
      if (v.size() < 16 || (op == kLastTransform && s.index >= kStages)) return;
      core::Matrix m;
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) m.m[r][c] = v[4 * r + c];
      device().SetTransform(TransformOf(op, s.index), m);
    } else if (op <= kLastMaterial) {
      // The device takes a material as a whole, so the current one is read, one part is replaced
      // and everything is set again. Two states that change different parts thus add up.
      Material m = host_->MaterialValue();
      const std::size_t need = op == kLastMaterial ? 1 : 4;
      if (v.size() < need) return;
      switch (op - kFirstMaterial) {
        case 0: m.diffuse = ColorOf(v); break;
        case 1: m.ambient = ColorOf(v); break;
        case 2: m.specular = ColorOf(v); break;
        case 3: m.emissive = ColorOf(v); break;
        default: m.power = v[0]; break;
      }
      device().SetMaterial(m);
    } else if (op <= kLastLight) {
      Light l;
      bool enabled = false;
      // A light the device does not have is left out and not created, since there would be no
      // values for its other fields.
      if (!host_->LightValue(s.index, &l, &enabled)) return;
      const std::uint32_t field = op - kFirstLight;
      // Fields 1 to 3 are colours and need four floats, 4 and 5 are vectors and need three, and
      // the others need one. The check comes before the switch because its cases index v directly.
      const std::size_t need = field >= 1 && field <= 3 ? 4 : field == 4 || field == 5 ? 3 : 1;
      if (v.size() < need) return;
      switch (field) {
        case 0: {
          // The type is a whole number taken from the state's own word, not from the floats.
          // Outside 1 to 3 the light stays as it is, which keeps the cast below within that range.
          const std::uint32_t type = s.values.empty() ? 0 : s.values[0];
          if (type < 1 || type > 3) return;
          l.type = static_cast<LightType>(type);
          break;
        }
        case 1: l.diffuse = ColorOf(v); break;
        case 2: l.specular = ColorOf(v); break;
        case 3: l.ambient = ColorOf(v); break;
        case 4: l.position = {v[0], v[1], v[2]}; break;
        case 5: l.direction = {v[0], v[1], v[2]}; break;
        case 6: l.range = v[0]; break;
        case 7: l.falloff = v[0]; break;
        case 8: l.attenuation0 = v[0]; break;
        case 9: l.attenuation1 = v[0]; break;
        case 10: l.attenuation2 = v[0]; break;
        case 11: l.theta = v[0]; break;
        default: l.phi = v[0]; break;
      }
      device().SetLight(s.index, l);
    } else if (op == kLightEnable && !v.empty()) {
      Light l;
      bool enabled = false;
      // LightValue is asked just to learn whether the light exists; the values it fills in are not
      // used.
      if (host_->LightValue(s.index, &l, &enabled)) device().LightEnable(s.index, v[0] != 0);
    }
  }

  void ApplyState(const EffectState& s, const PassShader& shader) {
    const std::uint32_t op = s.operation;
    if (s.expression) return;  // values computed by expressions are not kept
    if (op >= kFirstTransform && op <= kLightEnable) {
      ApplyFixedFunctionState(s);
    } else if (op == kVertexShader) {
      device().SetVertexShader(shader.vertex.Get());
    } else if (op == kPixelShader) {
      device().SetPixelShader(shader.pixel.Get());
    } else if (op >= kTexture && op <= kLastSampler) {
      ApplySamplerState(s, s.index);
    } else if (std::uint32_t word = 0; !WordOf(s, &word)) {
      // `word` is declared in this condition and stays in scope for the branches below, which both
      // need a word. A state that has none stops here.
      return;
    } else if (op < kFirstStage) {
      // Operations below kFirstStage are positions in kRenderStates, not render state numbers; the
      // table gives the device's number.
      device().SetRenderState(static_cast<RenderState>(kRenderStates[op]), word);
    } else if (op < kFirstStage + std::size(kStageStates)) {
      // The stage operations index kStageStates from their own start, so kFirstStage + 2 takes
      // entry 2. An operation past that table is ignored.
      device().SetTextureStageState(s.index, static_cast<TextureStageState>(kStageStates[op - kFirstStage]),
                                    word);
    }
  }

  // The parameters the pass's shaders read: constants and samplers.
  void ApplyParameters() {
    // Called by BeginPass and CommitChanges with a pass open, as Pass() and PassShaders() index by
    // pass_.
    const auto& states = Pass().states;
    const auto& shaders = PassShaders();
    for (std::size_t i = 0; i < states.size(); ++i) {
      // States that name a parameter follow it.
      const std::uint32_t op = states[i].operation;
      // Texture states are set again even without a parameter name, because they can refer to a
      // texture parameter by object id and its texture may have changed. Shader states are not
      // repeated, as no setter changes them.
      if (op == kTexture) ApplySamplerState(states[i], states[i].index);
      else if (!states[i].parameter.empty() && op != kVertexShader && op != kPixelShader)
        ApplyState(states[i], shaders[i]);
      const PassShader& shader = shaders[i];
      if (!shader.vertex && !shader.pixel) continue;
      for (const ShaderConstant& k : *shader.constants) {
        Parameter* p = Find(k.name);
        // The shader reads a constant this effect does not declare; its registers are left alone.
        if (!p) continue;
        if (k.set == ShaderConstant::kSampler) {
          // The sampler number comes from the shader's table, not from the state's own index,
          // because the shader decides which sampler the parameter occupies.
          if (p->described->IsSampler())
            for (const EffectState& s : p->described->sampler_states) ApplySamplerState(s, k.index);
        } else if (k.set == ShaderConstant::kFloat4 && p->described->IsNumeric() && k.count > 0) {
          // k.index is the first register and k.count the number of them, so the data must hold
          // four floats for each of k.count registers. Registers sizes its result that way.
          const std::vector<float> registers = Registers(*p, k);
          if (shader.vertex) device().SetVertexShaderConstantF(k.index, registers.data(), k.count);
          else device().SetPixelShaderConstantF(k.index, registers.data(), k.count);
        }
      }
    }
  }

  // A numeric parameter laid out in k.count registers: each element starts
  // a register; matrices take a register per column (or per row).
  static std::vector<float> Registers(const Parameter& p, const ShaderConstant& k) {
    const EffectParameter& d = *p.described;
    // Everything starts at zero, so components without a value behind them are sent as 0.
    std::vector<float> out(4 * std::size_t(k.count), 0.0f);
    // The shader's table has the say on rows or columns when it calls the constant a matrix;
    // otherwise the parameter's own class is used.
    const std::uint32_t cls = k.cls == EffectParameter::kMatrixRows || k.cls == EffectParameter::kMatrixColumns ? k.cls : d.cls;
    const std::uint32_t rows = d.rows, columns = d.columns;
    // A 4x3 matrix takes three registers by columns and four by rows; scalars and vectors take one
    // per element.
    const std::uint32_t per_element = cls == EffectParameter::kMatrixColumns ? columns
                                      : cls == EffectParameter::kMatrixRows  ? rows
                                                                             : 1;
    // A parameter that is no array counts zero elements and is laid out as one.
    const std::uint32_t elements = std::max(1u, d.elements);
    const std::size_t element_size = std::size_t(rows) * columns;
    for (std::uint32_t e = 0; e < elements; ++e) {
      for (std::uint32_t r = 0; r < per_element; ++r) {
        const std::size_t reg = std::size_t(e) * per_element + r;
        // The shader may use fewer registers than the parameter fills, such as three of a 4x4
        // matrix. The rest is cut off here, before it could be written past the end of `out`.
        if (reg >= k.count) return out;
        for (std::uint32_t c = 0; c < 4; ++c) {
          std::size_t at = SIZE_MAX;
          if (cls == EffectParameter::kMatrixColumns) {
            // Values are stored by rows, so a column is gathered with a stride of `columns`: for a
            // 4x3 matrix register 1 takes values 1, 4, 7 and 10. In an array, the first register
            // of element 1 is register 3 and starts at value 12.
            if (c < rows) at = e * element_size + std::size_t(c) * columns + r;
          } else if (cls == EffectParameter::kMatrixRows) {
            if (c < columns) at = e * element_size + std::size_t(r) * columns + c;
          } else if (c < element_size) {
            // Three single floats in an array go to out[0], out[4] and out[8], the x of three
            // registers, and are not packed into one.
            at = e * element_size + c;
          }
          if (at < p.values.size()) out[4 * reg + c] = p.values[at];
        }
      }
    }
    return out;
  }

  // Keeps the current value of everything the technique's passes set.
  void Save(std::uint32_t flags) {
    // The two narrower flags each leave out one group. The sampler flag covers the textures bound
    // to samplers as well as their states.
    const bool shaders = !(flags & EffectBegin::kDoNotSaveShaderState);
    const bool samplers = !(flags & EffectBegin::kDoNotSaveSamplerState);
    // Shared by the pass's own sampler states and those of its shaders' sampler parameters, which
    // are numbered by different sources.
    auto sampler = [&](const EffectState& s, std::uint32_t index) {
      if (!samplers || index >= kSamplers) return;
      if (s.operation == kTexture) {
        saved_.push_back(Kept(Saved::kTexture, index));
        saved_.back().texture = Ref<Texture>(host_->TextureAt(index));
      } else if (s.operation > kTexture && s.operation <= kLastSampler) {
        const std::uint32_t type = s.operation - kTexture;
        saved_.push_back(Kept(Saved::kSampler, index, type, host_->SamplerStateValue(index, type)));
      }
    };
    const auto& technique = Technique();
    // Walks every pass of the technique, not just the first, because Restore runs once, in End,
    // after any of them may have been applied.
    for (std::size_t p = 0; p < technique.passes.size(); ++p) {
      const auto& states = technique.passes[p].states;
      for (std::size_t i = 0; i < states.size(); ++i) {
        const EffectState& s = states[i];
        const std::uint32_t op = s.operation;
        if (op == kVertexShader && shaders) {
          saved_.push_back(Kept(Saved::kVertexShader));
          saved_.back().vertex = Ref<VertexShader>(host_->CurrentVertexShader());
        } else if (op == kPixelShader && shaders) {
          saved_.push_back(Kept(Saved::kPixelShader));
          saved_.back().pixel = Ref<PixelShader>(host_->CurrentPixelShader());
        } else if (op >= kTexture && op <= kLastSampler) {
          sampler(s, s.index);
        } else if (op < kFirstStage) {
          saved_.push_back(Kept(Saved::kRender, 0, kRenderStates[op], host_->RenderStateValue(kRenderStates[op])));
        } else if (op < kFirstStage + std::size(kStageStates) && s.index < kStages) {
          const std::uint32_t type = kStageStates[op - kFirstStage];
          saved_.push_back(Kept(Saved::kStage, s.index, type, host_->StageStateValue(s.index, type)));
        } else if (op >= kFirstTransform && op <= kLastTransform) {
          if (op < kLastTransform || s.index < kStages) {
            const TransformState transform = TransformOf(op, s.index);
            saved_.push_back(Kept(Saved::kTransform, 0, static_cast<std::uint32_t>(transform)));
            saved_.back().matrix = host_->TransformValue(transform);
          }
        } else if (op >= kFirstMaterial && op <= kLastMaterial) {
          saved_.push_back(Kept(Saved::kMaterial));
          saved_.back().material = host_->MaterialValue();
        } else if (op >= kFirstLight && op <= kLightEnable) {
          Saved kept = Kept(Saved::kLight, s.index);
          bool enabled = false;
          // A light the device lacks gets no record; ApplyFixedFunctionState skips it for the same
          // reason, so there is nothing to undo.
          if (host_->LightValue(s.index, &kept.light, &enabled)) {
            // The flag is kept along with the values, so one record undoes both a change to a
            // light field and a kLightEnable state.
            kept.value = enabled;
            saved_.push_back(kept);
          }
        }
        // The samplers the pass's shaders read.
        const auto& constants = shaders_[technique_][p][i].constants;
        // Null for states that made no shader.
        if (!constants) continue;
        for (const ShaderConstant& k : *constants) {
          if (k.set != ShaderConstant::kSampler) continue;
          Parameter* param = Find(k.name);
          if (param && param->described->IsSampler())
            for (const EffectState& ss : param->described->sampler_states) sampler(ss, k.index);
        }
      }
    }
  }

  // Puts back what Save kept, the earliest value of each last.
  void Restore() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      switch (it->kind) {
        case Saved::kRender: device().SetRenderState(static_cast<RenderState>(it->state), it->value); break;
        case Saved::kStage:
          device().SetTextureStageState(it->index, static_cast<TextureStageState>(it->state), it->value);
          break;
        case Saved::kSampler:
          device().SetSamplerState(it->index, static_cast<SamplerState>(it->state), it->value);
          break;
        case Saved::kTexture: device().SetTexture(it->index, it->texture.Get()); break;
        case Saved::kVertexShader: device().SetVertexShader(it->vertex.Get()); break;
        case Saved::kPixelShader: device().SetPixelShader(it->pixel.Get()); break;
        case Saved::kTransform: device().SetTransform(static_cast<TransformState>(it->state), it->matrix); break;
        case Saved::kMaterial: device().SetMaterial(it->material); break;
        case Saved::kLight:
          device().SetLight(it->index, it->light);
          device().LightEnable(it->index, it->value != 0);
          break;
      }
    }
    // Drops the references to the saved textures and shaders, so the effect does not hold on to
    // them between uses.
    saved_.clear();
  }

  Object* owner_;
  // Not counted; it stays valid through the reference held on owner_.
  EffectHost* host_;
  EffectDescription description_;
  std::vector<Parameter> params_;
  std::vector<std::vector<std::vector<PassShader>>> shaders_;  // per technique, pass, state
  std::size_t technique_ = 0;
  bool begun_ = false;
  // The open pass, or -1 when there is none. Pass() and PassShaders() must not be called while it
  // is -1.
  int pass_ = -1;
  std::vector<Saved> saved_;
};

}  // namespace

HResult CreateGlEffect(Object* owner, EffectHost* host, EffectDescription description, Ref<Effect>* effect) {
  *effect = nullptr;
  // The caller's pointer is null until Prepare has succeeded, so a failure cannot hand out a
  // half-built effect.
  auto made = MakeRef<GlEffect>(owner, host, std::move(description));
  const HResult hr = made->Prepare();
  if (core::Failed(hr)) return hr;
  *effect = made;
  return core::kOk;
}

}  // namespace gfx::gl
