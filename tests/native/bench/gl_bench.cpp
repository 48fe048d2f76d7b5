// What a 1920x1080 frame costs the OpenGL device on this machine's
// renderer, one kind of full-screen pass at a time: the floor under the
// player's frame rate. Real time per frame with glFinish, and the CPU of
// the whole process (the renderer's own threads included).
//  - BM_GlClear: clear only.
//  - BM_GlPicture/point|linear: clear and one full-screen picture, drawn
//    from a 2048x2048 texture as the slide show draws a rounded-up picture.
//  - BM_GlPictureAndVeil: the picture and a blended untextured quad over
//    the whole screen, as a fade draws.
//  - BM_GlPictureThroughPixelShader: the picture through a translated
//    ps_2_0 shader with a dependent read, shaped like the heat distortion.
//  - BM_GlPictureFill/filled:0|1: the fill of a deferred picture (lock,
//    copy the decoded texels in, unlock) of a new 2048x2048 texture, and
//    the same into one that was filled before, whose lock reads the old
//    texels back.
// Run: build/native/tests/native/bench/gl_bench

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_device.h"

namespace {

using namespace gfx;

// The picture's side is the power of two at or above both screen sides.
constexpr std::uint32_t kWidth = 1920, kHeight = 1080, kPicture = 2048;

// The field order and the 20-byte size must match Fvf::XYZRHW | Fvf::Diffuse, since Veil passes
// sizeof as the stride. Positions are already in screen pixels.
struct ColorVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
};
// Laid out as Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1, 28 bytes a vertex.
struct TexVertex {
  float x, y, z, rhw;
  std::uint32_t diffuse;
  float u, v;
};

// The device and everything one benchmark draws with. Make must have returned true before Frame is
// called. Members are destroyed in reverse order, so the textures, buffers and shader are let go
// before the device, and the device before this reference to the context.
struct Bench {
  std::shared_ptr<gl::EglContext> context;
  Ref<Device> device;
  Ref<Texture> picture;
  Ref<VertexBuffer> picture_quad, veil_quad;
  Ref<PixelShader> distortion;

  bool Make(benchmark::State& state) {
    std::string error;
    context = gl::EglContext::CreateHeadless(&error);
    if (!context) {
      state.SkipWithError(error.c_str());
      return false;
    }
    device = gl::CreateGlDevice(context, kWidth, kHeight);
    if (!device || core::Failed(device->CreateTexture(kPicture, kPicture, 1, 0, Format::A8R8G8B8, Pool::Managed,
                                                      &picture))) {
      state.SkipWithError("no device or texture");
      return false;
    }
    LockedRect locked;
    picture->LockRect(0, &locked, 0);
    // Rows are found by the pitch, which may be larger than the 8192 bytes of texels in a row.
    for (std::uint32_t y = 0; y < kPicture; ++y) {
      auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(locked.bits) + y * locked.pitch);
      // Gives neighbouring texels unrelated colours: texel (1, 0) is 0xFF009E37. The products can
      // run past 24 bits, but the OR keeps alpha at 255 whatever they put there.
      for (std::uint32_t x = 0; x < kPicture; ++x) row[x] = 0xFF000000u | (x * 0x9E37u ^ y * 0x79B9u);
    }
    picture->UnlockRect(0);
    // Direct3D 9 puts pixel centres at whole coordinates, so a quad covering the screen runs from
    // -0.5 to 1919.5 and 1079.5. The corners go top left, top right, bottom left, bottom right,
    // the order a two-triangle strip needs.
    const float r = kWidth - 0.5f, b = kHeight - 0.5f;
    const TexVertex tv[4] = {{-0.5f, -0.5f, 0, 1, 0xFFFFFFFF, 0, 0},
                             {r, -0.5f, 0, 1, 0xFFFFFFFF, 1, 0},
                             {-0.5f, b, 0, 1, 0xFFFFFFFF, 0, 1},
                             {r, b, 0, 1, 0xFFFFFFFF, 1, 1}};
    // Black with alpha 128 of 255: blended over the picture it leaves about half of its
    // brightness.
    const ColorVertex cv[4] = {{-0.5f, -0.5f, 0, 1, 0x80000000},
                               {r, -0.5f, 0, 1, 0x80000000},
                               {-0.5f, b, 0, 1, 0x80000000},
                               {r, b, 0, 1, 0x80000000}};
    picture_quad = Fill(tv, sizeof tv);
    veil_quad = Fill(cv, sizeof cv);
    // Set once here, as no pass changes these three.
    device->SetRenderState(RenderState::Lighting, 0);
    device->SetRenderState(RenderState::ZEnable, 0);
    device->SetRenderState(RenderState::CullMode, static_cast<std::uint32_t>(Cull::None));
    // Registers c0 to c2 of the shader below, four floats each; c3 is defined in the shader's own
    // text.
    const float constants[] = {0.01f, 0, 0, 0, 0.1f, 0.2f, 0, 0, 0.5f, 0.5f, 0, 0};
    device->SetPixelShaderConstantF(0, constants, 3);
    // The first lookup is at t0 * 0.5 + (0.1, 0.2), so corner (1, 1) reads (0.6, 0.7). Its red and
    // green, less 0.5 and times 0.01, shift the second lookup by at most 0.005, about 10 of 2048
    // texels. The second read depends on the first, which is the cost being measured.
    return picture_quad && veil_quad &&
           core::Succeeded(device->CreatePixelShader(
               "ps_2_0\ndef c3, 0.5, 0.5, 0, 0\ndcl t0.xy\ndcl_2d s0\nmad r0.xy, t0, c2, c1\ntexld r1, r0, s0\n"
               "sub r1.xy, r1, c3\nmad r2.xy, r1, c0.x, t0\ntexld r3, r2, s0\nmov oC0, r3\n",
               &distortion));
  }

  // Returns null if the buffer can't be created or locked; Make tests the results for that.
  Ref<VertexBuffer> Fill(const void* data, std::uint32_t bytes) {
    Ref<VertexBuffer> vb;
    void* p = nullptr;
    if (core::Failed(device->CreateVertexBuffer(bytes, Usage::WriteOnly, 0, Pool::Managed, &vb)) ||
        core::Failed(vb->Lock(0, bytes, &p, 0)))
      return nullptr;
    std::memcpy(p, data, bytes);
    vb->Unlock();
    return vb;
  }

  // Sets each state it shares with Veil again, because the veil of the frame before leaves
  // blending on, no texture bound and the diffuse colour selected. The stage takes the texture
  // alone, so the vertex colour has no effect.
  void Picture(TextureFilter filter) {
    device->SetTexture(0, picture.Get());
    device->SetSamplerState(0, SamplerState::MinFilter, static_cast<std::uint32_t>(filter));
    device->SetSamplerState(0, SamplerState::MagFilter, static_cast<std::uint32_t>(filter));
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Texture);
    device->SetRenderState(RenderState::AlphaBlendEnable, 0);
    device->SetFVF(Fvf::XYZRHW | Fvf::Diffuse | Fvf::Tex1);
    device->SetStreamSource(0, picture_quad.Get(), 0, sizeof(TexVertex));
    device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  }

  // Has no texture, so the colour comes from the vertices. It blends with what the target already
  // holds and therefore has to follow the picture.
  void Veil() {
    device->SetTexture(0, nullptr);
    device->SetTextureStageState(0, TextureStageState::ColorOp, static_cast<std::uint32_t>(TextureOp::SelectArg1));
    device->SetTextureStageState(0, TextureStageState::ColorArg1, TextureArg::Diffuse);
    device->SetRenderState(RenderState::AlphaBlendEnable, 1);
    device->SetRenderState(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::SrcAlpha));
    device->SetRenderState(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::InvSrcAlpha));
    device->SetFVF(Fvf::XYZRHW | Fvf::Diffuse);
    device->SetStreamSource(0, veil_quad.Get(), 0, sizeof(ColorVertex));
    device->DrawPrimitive(PrimitiveType::TriangleStrip, 0, 2);
  }

  // The shader is bound for the picture only and taken off before the veil, which relies on the
  // fixed texture stages for its colour.
  void Frame(bool picture_pass, TextureFilter filter, bool veil, bool shader = false) {
    device->BeginScene();
    device->Clear(ClearFlags::Target, 0xFF000000, 1.0f, 0);
    device->SetPixelShader(shader ? distortion.Get() : nullptr);
    if (picture_pass) Picture(filter);
    device->SetPixelShader(nullptr);
    if (veil) Veil();
    device->EndScene();
    // Waits until the renderer has finished the frame; without it the loop would time little more
    // than the queueing of commands.
    glFinish();
  }
};

// Setup and the first frame lie outside the timed loop.
void Run(benchmark::State& state, bool picture_pass, TextureFilter filter, bool veil, bool shader = false) {
  Bench bench;
  if (!bench.Make(state)) return;
  bench.Frame(picture_pass, filter, veil, shader);  // compiles the programs
  for (auto _ : state) bench.Frame(picture_pass, filter, veil, shader);
}

// The filter is not used here, as no picture is drawn.
void BM_GlClear(benchmark::State& state) { Run(state, false, TextureFilter::Point, false); }
void BM_GlPicture(benchmark::State& state) {
  Run(state, true, state.range(0) ? TextureFilter::Linear : TextureFilter::Point, false);
}
void BM_GlPictureAndVeil(benchmark::State& state) { Run(state, true, TextureFilter::Linear, true); }
void BM_GlPictureThroughPixelShader(benchmark::State& state) {
  Run(state, true, TextureFilter::Linear, false, true);
}

void BM_GlPictureFill(benchmark::State& state) {
  Bench bench;
  if (!bench.Make(state)) return;
  // 8192 bytes a row, so one fill copies 16 MiB.
  const std::size_t row = std::size_t(kPicture) * 4;
  const std::vector<std::uint8_t> texels(row * kPicture, 0x5A);
  const auto fill = [&](Texture* texture) {
    LockedRect locked;
    if (core::Failed(texture->LockRect(0, &locked, 0))) return;
    for (std::uint32_t y = 0; y < kPicture; ++y)
      std::memcpy(static_cast<std::uint8_t*>(locked.bits) + y * std::size_t(locked.pitch), &texels[y * row], row);
    texture->UnlockRect(0);
  };
  // Each pass takes a new texture, since a texture left from the pass before would already be
  // filled. With filled:1 an untimed fill comes first, so the timed lock meets a texture that has
  // content.
  for (auto _ : state) {
    state.PauseTiming();
    Ref<Texture> texture;
    bench.device->CreateTexture(kPicture, kPicture, 1, 0, Format::A8R8G8B8, Pool::Managed, &texture);
    if (state.range(0)) fill(texture.Get());
    // Finishes the untimed work before the clock resumes, so that none of it is charged to the
    // fill.
    glFinish();
    state.ResumeTiming();
    fill(texture.Get());
    // Brings any upload the unlock has queued into the measured time.
    glFinish();
  }
}

// UseRealTime makes elapsed time, not CPU time, decide how many iterations run, which suits passes
// that spend their time waiting in glFinish.
BENCHMARK(BM_GlClear)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GlPicture)->ArgName("linear")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GlPictureAndVeil)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GlPictureThroughPixelShader)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK(BM_GlPictureFill)->ArgName("filled")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
