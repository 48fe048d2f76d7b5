// The device state block: Direct3D 9's values for states never set, as the
// block and the recording device answer them, and the program key, which
// must change exactly when a state that shapes the generated shaders does.

#include "gfx/state_block.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "gfx/gl/program_key.h"
#include "gfx/recording/recording_device.h"

namespace gfx {
namespace {

// Checks the device state block and the key that selects a generated program. One table of
// defaults is compared with a new StateBlock and a new RecordingDevice, and a further test covers
// the limits of the block's indices. For the key, a Draw holds the states, vertex layout and
// bindings of one draw; each row of kKeyCases changes a new Draw, and its key is compared with
// that of an unchanged one. U turns enum values into the plain 32-bit numbers that the tables and
// the block's setters work with.
constexpr std::uint32_t U(auto value) { return static_cast<std::uint32_t>(value); }

// Describe uses these values as indices into its list of names, so the order here and there has to
// stay the same.
enum class Kind { Render, Stage, Sampler };
// The state is a plain number because rows hold values of three different enums; kind says which
// enum to cast it back to. Render rows leave unit at 0, and the test does not use it for them.
struct DefaultCase {
  Kind kind;
  std::uint32_t unit;  // stage or sampler
  std::uint32_t state;
  std::uint32_t expected;
};

// Floating-point states are stored as their bit patterns, so 1.0f is expected as 0x3F800000, while
// 0.0f has all bits clear and can be written as 0. Some stage defaults depend on the stage: the
// colour operation is Modulate on stage 0 but Disable on stage 1, and the coordinate index equals
// the stage's own number, 5 on stage 5.
const DefaultCase kDefaults[] = {
    {Kind::Render, 0, U(RenderState::ZEnable), kTrue},
    {Kind::Render, 0, U(RenderState::ZWriteEnable), kTrue},
    {Kind::Render, 0, U(RenderState::ZFunc), U(Compare::LessEqual)},
    {Kind::Render, 0, U(RenderState::CullMode), U(Cull::CounterClockwise)},
    {Kind::Render, 0, U(RenderState::SrcBlend), U(Blend::One)},
    {Kind::Render, 0, U(RenderState::DestBlend), U(Blend::Zero)},
    {Kind::Render, 0, U(RenderState::AlphaBlendEnable), kFalse},
    {Kind::Render, 0, U(RenderState::AlphaFunc), U(Compare::Always)},
    {Kind::Render, 0, U(RenderState::ShadeMode), U(Shade::Gouraud)},
    {Kind::Render, 0, U(RenderState::Lighting), kTrue},
    {Kind::Render, 0, U(RenderState::TextureFactor), 0xFFFFFFFFu},
    {Kind::Render, 0, U(RenderState::ColorWriteEnable), 0xFu},
    {Kind::Render, 0, U(RenderState::PointSize), std::bit_cast<std::uint32_t>(1.0f)},
    {Kind::Render, 0, U(RenderState::PointSizeMax), std::bit_cast<std::uint32_t>(64.0f)},
    {Kind::Render, 0, U(RenderState::FogEnd), std::bit_cast<std::uint32_t>(1.0f)},
    {Kind::Render, 0, U(RenderState::FogStart), 0},
    {Kind::Stage, 0, U(TextureStageState::ColorOp), U(TextureOp::Modulate)},
    {Kind::Stage, 1, U(TextureStageState::ColorOp), U(TextureOp::Disable)},
    {Kind::Stage, 0, U(TextureStageState::AlphaOp), U(TextureOp::SelectArg1)},
    {Kind::Stage, 7, U(TextureStageState::AlphaOp), U(TextureOp::Disable)},
    {Kind::Stage, 3, U(TextureStageState::ColorArg1), TextureArg::Texture},
    {Kind::Stage, 3, U(TextureStageState::ColorArg2), TextureArg::Current},
    {Kind::Stage, 2, U(TextureStageState::ResultArg), TextureArg::Current},
    {Kind::Stage, 5, U(TextureStageState::TexCoordIndex), 5},
    {Kind::Stage, 0, U(TextureStageState::TextureTransformFlags), TextureTransform::Disable},
    {Kind::Sampler, 0, U(SamplerState::AddressU), U(TextureAddress::Wrap)},
    {Kind::Sampler, 15, U(SamplerState::AddressV), U(TextureAddress::Wrap)},
    {Kind::Sampler, 4, U(SamplerState::MagFilter), U(TextureFilter::Point)},
    {Kind::Sampler, 4, U(SamplerState::MinFilter), U(TextureFilter::Point)},
    {Kind::Sampler, 4, U(SamplerState::MipFilter), U(TextureFilter::None)},
    {Kind::Sampler, 9, U(SamplerState::MaxAnisotropy), 1},
};

std::string Describe(const DefaultCase& c) {
  const char* kinds[] = {"render", "stage", "sampler"};
  // A sampler row for unit 15 reads "sampler 15 state " and then the state's number, which tells a
  // failure in the loop apart from those of other rows.
  return std::string(kinds[static_cast<int>(c.kind)]) + " " + std::to_string(c.unit) + " state " +
         std::to_string(c.state);
}

TEST(StateBlock, NewBlockAndRecordingDeviceAnswerDirect3DDefaults) {
  // Nothing is set on the block or on the device before the loop, so every answer is the default
  // itself.
  const StateBlock block;
  const Ref<RecordingDevice> device = MakeRef<RecordingDevice>();
  for (const DefaultCase& c : kDefaults) {
    SCOPED_TRACE(Describe(c));
    switch (c.kind) {
      case Kind::Render:
        EXPECT_EQ(block.Render(c.state), c.expected);
        // Render states have a third source, the free function, which has to agree with both
        // objects or a reader of one would see another default than a reader of the other.
        EXPECT_EQ(DefaultRenderState(c.state), c.expected);
        EXPECT_EQ(device->RenderStateValue(static_cast<RenderState>(c.state)), c.expected);
        break;
      case Kind::Stage:
        EXPECT_EQ(block.Stage(c.unit, c.state), c.expected);
        EXPECT_EQ(device->StageStateValue(c.unit, static_cast<TextureStageState>(c.state)), c.expected);
        break;
      case Kind::Sampler:
        EXPECT_EQ(block.Sampler(c.unit, c.state), c.expected);
        EXPECT_EQ(device->SamplerStateValue(c.unit, static_cast<SamplerState>(c.state)), c.expected);
        break;
    }
  }
  // A 1 on the diagonal tells the identity default from a matrix of zeros. The second check takes
  // stage 7, the last texture transform.
  EXPECT_EQ(block.Transform(TransformState::World).m[1][1], 1.0f);
  EXPECT_EQ(block.Transform(TextureTransformOf(7)).m[3][3], 1.0f);
}

TEST(StateBlock, KeepsValuesInRangeAndRefusesTheRest) {
  StateBlock block;
  EXPECT_TRUE(block.SetRender(U(RenderState::CullMode), U(Cull::None)));
  EXPECT_TRUE(block.SetStage(7, U(TextureStageState::ColorOp), U(TextureOp::Add)));
  EXPECT_TRUE(block.SetSampler(15, U(SamplerState::MaxAnisotropy), 4));
  EXPECT_EQ(block.Render(RenderState::CullMode), U(Cull::None));
  EXPECT_EQ(block.Stage(7, TextureStageState::ColorOp), U(TextureOp::Add));
  // Stage 6 was not written, so it must still hold its default; an index off by one in the write
  // to stage 7 would show here.
  EXPECT_EQ(block.Stage(6, TextureStageState::ColorOp), U(TextureOp::Disable));
  EXPECT_EQ(block.Sampler(15, SamplerState::MaxAnisotropy), 4u);

  // The count constants are the first numbers past the end. Unit and state are tested separately,
  // each with the other one valid, so a check of only one of them would not pass.
  EXPECT_FALSE(block.SetRender(kRenderStateCount, 5));
  EXPECT_FALSE(block.SetStage(kStateStages, U(TextureStageState::ColorOp), 5));
  EXPECT_FALSE(block.SetStage(0, kStageStateCount, 5));
  EXPECT_FALSE(block.SetSampler(kStateSamplers, U(SamplerState::AddressU), 5));
  EXPECT_FALSE(block.SetSampler(0, kSamplerStateCount, 5));
  // Texture transforms are addressed through a computed TransformState, so the first stage past
  // the last has to be caught by the setter.
  EXPECT_FALSE(block.SetTransform(TextureTransformOf(kStateStages), core::Matrix{}));
  EXPECT_FALSE(block.SetLight(kStateLights, Light{}));
  EXPECT_FALSE(block.EnableLight(kStateLights, true));
  // Reading out of range answers 0, a null light or false instead of touching memory past the
  // arrays, so callers may ask without checking the index first.
  EXPECT_EQ(block.Render(kRenderStateCount), 0u);
  EXPECT_EQ(block.Stage(kStateStages, U(TextureStageState::ColorOp)), 0u);
  EXPECT_EQ(block.Sampler(kStateSamplers, U(SamplerState::AddressU)), 0u);
  // The refused sampler writes carried the value 5; sampler 0 still wraps, so none of them landed
  // there.
  EXPECT_EQ(block.Sampler(0, U(SamplerState::AddressU)), U(TextureAddress::Wrap));
  EXPECT_EQ(block.LightAt(kStateLights), nullptr);
  EXPECT_FALSE(block.LightEnabled(kStateLights));
}

// --- the program key ------------------------------------------------------------

// What a draw binds: position, normal, diffuse colour and two texture
// coordinates per vertex, a texture on stage 0.
struct Draw {
  // A new block, so a Draw starts from the Direct3D defaults, and the rows of kKeyCases count on
  // that.
  StateBlock states;
  gl::VertexLayout layout;
  gl::DrawBindings bindings;

  Draw() {
    layout.valid = true;
    // Marks which inputs the vertices carry. Specular is left out, so that a row below can add it
    // and see the key change.
    for (gl::VertexInput in : {gl::VertexInput::Position, gl::VertexInput::Normal, gl::VertexInput::Diffuse,
                               gl::TexCoordInput(0)})
      layout[in].present = true;
    layout[gl::TexCoordInput(0)].components = 2;
    bindings.textured_stages = 1;
  }
  std::string Key() {
    // The bindings hold a pointer to the layout. Setting it at each call makes it point at this
    // object's own layout even if the Draw was copied, and picks up changes a case made to it.
    bindings.layout = &layout;
    // The ProgramKey is a temporary; copying its bytes into a string lets a test keep the key and
    // compare it later.
    return std::string(gl::ProgramKey(states, bindings).Bytes());
  }
};

void Rs(Draw& d, RenderState s, std::uint32_t v) { d.states.SetRender(U(s), v); }
void Ts(Draw& d, std::uint32_t stage, TextureStageState t, std::uint32_t v) { d.states.SetStage(stage, U(t), v); }

struct KeyCase {
  const char* change;
  // A plain function pointer is enough because the lambdas in the table capture nothing; each
  // works only on the Draw it is given.
  void (*apply)(Draw&);
  bool shapes;  // the change needs another program
};

// Several rows rest on the defaults. Enabling the alpha test alone changes nothing because its
// function is Always, and an operation on stage 2 changes nothing because stage 1 is still
// disabled and ends the chain. Setting a light's values leaves the key alone, while enabling one
// changes it.
const KeyCase kKeyCases[] = {
    // Values that only feed uniforms or the raster state.
    {"fog start", [](Draw& d) { Rs(d, RenderState::FogStart, std::bit_cast<std::uint32_t>(0.5f)); }, false},
    {"fog colour", [](Draw& d) { Rs(d, RenderState::FogColor, 0xFF8000); }, false},
    {"texture factor", [](Draw& d) { Rs(d, RenderState::TextureFactor, 0x80FFFFFF); }, false},
    {"alpha reference", [](Draw& d) { Rs(d, RenderState::AlphaRef, 0x80); }, false},
    {"alpha blending", [](Draw& d) { Rs(d, RenderState::AlphaBlendEnable, kTrue); }, false},
    {"blend factors", [](Draw& d) { Rs(d, RenderState::SrcBlend, U(Blend::SrcAlpha)); }, false},
    {"cull mode", [](Draw& d) { Rs(d, RenderState::CullMode, U(Cull::None)); }, false},
    {"depth test", [](Draw& d) { Rs(d, RenderState::ZEnable, kFalse); }, false},
    {"alpha test that passes everything",
     [](Draw& d) { Rs(d, RenderState::AlphaTestEnable, kTrue); }, false},
    {"bump matrix", [](Draw& d) { Ts(d, 0, TextureStageState::BumpEnvMat00, 0x3F000000); }, false},
    {"stage after the first disabled one",
     [](Draw& d) { Ts(d, 2, TextureStageState::ColorOp, U(TextureOp::Modulate)); }, false},
    {"sampler filter", [](Draw& d) { d.states.SetSampler(0, U(SamplerState::MagFilter), U(TextureFilter::Linear)); },
     false},
    {"world transform", [](Draw& d) { d.states.SetTransform(TransformState::World, core::Matrix{}); }, false},
    {"material", [](Draw& d) { d.states.SetMaterial(Material{}); }, false},
    {"light set but not enabled", [](Draw& d) { d.states.SetLight(0, Light{}); }, false},
    // States that shape the shaders.
    {"lighting off", [](Draw& d) { Rs(d, RenderState::Lighting, kFalse); }, true},
    {"material from vertex colours off", [](Draw& d) { Rs(d, RenderState::ColorVertex, kFalse); }, true},
    {"a light enabled", [](Draw& d) { d.states.EnableLight(0, true); }, true},
    {"specular", [](Draw& d) { Rs(d, RenderState::SpecularEnable, kTrue); }, true},
    {"normalized normals", [](Draw& d) { Rs(d, RenderState::NormalizeNormals, kTrue); }, true},
    {"alpha test that compares",
     [](Draw& d) {
       // Both states are needed: with the test enabled and the function left at Always, the row
       // further up expects the same key as before.
       Rs(d, RenderState::AlphaTestEnable, kTrue);
       Rs(d, RenderState::AlphaFunc, U(Compare::Greater));
     },
     true},
    {"flat shading", [](Draw& d) { Rs(d, RenderState::ShadeMode, U(Shade::Flat)); }, true},
    {"fog on", [](Draw& d) { Rs(d, RenderState::FogEnable, kTrue); }, true},
    {"point sprites", [](Draw& d) { Rs(d, RenderState::PointSpriteEnable, kTrue); }, true},
    {"stage 0 operation", [](Draw& d) { Ts(d, 0, TextureStageState::ColorOp, U(TextureOp::SelectArg1)); }, true},
    {"stage 0 alpha argument", [](Draw& d) { Ts(d, 0, TextureStageState::AlphaArg1, TextureArg::Diffuse); }, true},
    {"stage 1 enabled", [](Draw& d) { Ts(d, 1, TextureStageState::ColorOp, U(TextureOp::Modulate)); }, true},
    {"stage 0 result to the temporary register",
     [](Draw& d) { Ts(d, 0, TextureStageState::ResultArg, TextureArg::Temp); }, true},
    {"stage 0 coordinate set", [](Draw& d) { Ts(d, 0, TextureStageState::TexCoordIndex, 1); }, true},
    {"stage 0 coordinates generated",
     [](Draw& d) { Ts(d, 0, TextureStageState::TexCoordIndex, TexCoordGen::CameraSpacePosition); }, true},
    {"stage 0 texture transform",
     [](Draw& d) { Ts(d, 0, TextureStageState::TextureTransformFlags, TextureTransform::Count2); }, true},
    {"no texture on stage 0", [](Draw& d) { d.bindings.textured_stages = 0; }, true},
    {"a pixel shader reading coordinates", [](Draw& d) { d.bindings.shader_coords = 2; }, true},
    {"specular colour in the vertices", [](Draw& d) { d.layout[gl::VertexInput::Specular].present = true; }, true},
};

TEST(ProgramKey, ChangesExactlyWithTheStatesThatShapeTheProgram) {
  Draw base;
  const std::string before = base.Key();
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.change);
    // A new Draw for each row, so changes do not add up and each one is judged by itself.
    Draw changed;
    c.apply(changed);
    // Compared in both directions. A key that misses a shaping state would let a draw reuse a
    // program built for other states, and a key that takes in a mere uniform value would ask for a
    // new program without need.
    EXPECT_EQ(changed.Key() != before, c.shapes);
  }
}

TEST(ProgramKey, PretransformedVerticesAreNotLit) {
  Draw base;
  // Both draws are pretransformed, so the layout cannot be the difference between their keys.
  base.layout.pretransformed = true;
  const std::string before = base.Key();
  Draw changed;
  changed.layout.pretransformed = true;
  // This and the next change each alter the key in the table above, where vertices are not
  // pretransformed; here they must drop out of it.
  changed.states.EnableLight(0, true);
  Rs(changed, RenderState::ColorVertex, kFalse);
  EXPECT_EQ(changed.Key(), before);
  // Turned off last, so the keys are compared once with lighting on and a light enabled, and once
  // with lighting off.
  Rs(changed, RenderState::Lighting, kFalse);
  EXPECT_EQ(changed.Key(), before);
}

}  // namespace
}  // namespace gfx
