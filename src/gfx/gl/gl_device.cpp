/*
 * Implements a Direct3D 9 style device on OpenGL. The state, texture, stream, shader and constant
 * setters make no GL calls; they record values in the device's members, while the create calls for
 * textures, buffers and shaders build their objects at once. A draw call checks its ranges and
 * passes through PrepareDraw, which turns the recorded values into a framebuffer, a linked
 * program, vertex inputs, raster state, samplers and uniforms, in that order. Changes of render
 * target are gathered behind a dirty flag and reach the framebuffer at the next draw or clear. The
 * free functions at the end create a device, read a surface back and copy the back buffer to the
 * window. All of it issues GL calls directly, so the device's context has to be current.
 */
#include "gfx/gl/gl_device.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>

#include "gfx/dds_header.h"
#include "gfx/effect_data.h"
#include "gfx/gl/fixed_function.h"
#include "gfx/gl/gl_effect.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_program.h"
#include "gfx/gl/gl_resources.h"
#include "gfx/gl/program_key.h"
#include "gfx/image_decode.h"
#include "gfx/results.h"
#include "gfx/shader_assembler.h"
#include "gfx/gl/shader_translate.h"
#include "gfx/gl/surface_copy.h"
#include "gfx/gl/translate.h"
#include "gfx/state_block.h"
#include "gfx/x_mesh.h"

namespace gfx::gl {
namespace {

// Shares the image decoder's limit, so the side check in CreateTexture and the one for the back
// buffer in CreateGlDevice agree with what DecodeImage works to.
constexpr std::uint32_t kMaxTextureSide = kMaxImageSide;
// BindVertices indexes streams_ with the layout's stream number as it stands, so layouts must keep
// to streams 0 to 3.
constexpr int kStreams = 4;

// --- the device ----------------------------------------------------------------

class GlDevice : public RefCounted<Device>, public EffectHost {
 public:
  // Needs the context current from the first line on, as it queries and creates GL objects. A
  // constructor cannot return a result, so a back buffer that fails to appear shows only through
  // Valid().
  GlDevice(SharedContext context, std::uint32_t width, std::uint32_t height) : context_(std::move(context)) {
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    // A core profile has no single extension string; the names are fetched one by one by index.
    for (GLint i = 0; i < extensions; ++i) {
      const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
      if (name && std::string_view(name) == "GL_EXT_texture_compression_s3tc") s3tc_ = true;
    }
    // A core profile refuses vertex attribute setup and draws without a bound vertex array, so one
    // array object serves the whole device.
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    // fbo_ carries the current render target and copy_fbo_ the source of a copy. Keeping them
    // apart lets BlitBackBuffer read a surface without disturbing the drawing attachments.
    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &copy_fbo_);
    // Direct3D keeps filtering and addressing with the sampler stage, not with the texture. One GL
    // sampler object per unit gives the same split, so a texture bound on two stages can be
    // filtered in two ways.
    glGenSamplers(kShaderSamplers, samplers_.data());
    // Flat shading takes the first vertex's colour, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // With this on, the point size comes from what the vertex stage writes to gl_PointSize instead
    // of from glPointSize.
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Sprite coordinates from the top of the picture in the device's
    // upside-down drawing.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);

    // The back buffer is level 0 of an ordinary one-level render target texture, so
    // SetRenderTarget, surface copies and read-back treat it like other targets. If creation
    // fails, back_buffer_ stays null.
    Ref<Texture> back;
    CreateTexture(width, height, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &back);
    if (back) back->GetSurfaceLevel(0, &back_buffer_);
    // It has the back buffer's size, which satisfies the size test in ApplyTargets, so depth is
    // available from the first draw.
    depth_stencil_ = MakeRef<GlSurface>(context_, width, height);
    render_target_ = back_buffer_;
    targets_dirty_ = true;
  }
  // The GL names are deleted while the context must still be current. The body runs before the
  // members are destroyed, and context_, declared first among them, goes last, so shaders and
  // cached programs are released while this device still holds its share of the context.
  ~GlDevice() override {
    textures_ = {};
    streams_ = {};
    indices_ = nullptr;
    glDeleteSamplers(kShaderSamplers, samplers_.data());
    glDeleteFramebuffers(1, &fbo_);
    glDeleteFramebuffers(1, &copy_fbo_);
    glDeleteVertexArrays(1, &vao_);
  }

  bool Valid() const { return back_buffer_ != nullptr; }
  Surface* BackBuffer() const { return back_buffer_.Get(); }
  const SharedContext& context() const { return context_; }
  // Lent to BlitBackBuffer, which attaches the surface it reads here. Whoever borrows it must
  // attach a source afresh, since the attachment left by the last user stays.
  GLuint copy_fbo() const { return copy_fbo_; }

  // --- states
  HResult SetRenderState(RenderState state, std::uint32_t value) override {
    // The state block judges whether the state number is acceptable and Done turns its answer into
    // a result code. GL learns of the value at the next draw.
    return Done(states_.SetRender(static_cast<std::uint32_t>(state), value));
  }
  HResult SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) override {
    return Done(states_.SetStage(stage, static_cast<std::uint32_t>(type), value));
  }
  HResult SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) override {
    return Done(states_.SetSampler(sampler, static_cast<std::uint32_t>(type), value));
  }
  HResult SetTransform(TransformState state, const core::Matrix& matrix) override {
    return Done(states_.SetTransform(state, matrix));
  }
  HResult SetLight(std::uint32_t index, const Light& light) override { return Done(states_.SetLight(index, light)); }
  HResult LightEnable(std::uint32_t index, bool enable) override { return Done(states_.EnableLight(index, enable)); }
  HResult SetMaterial(const Material& material) override {
    states_.SetMaterial(material);
    return core::kOk;
  }
  // Null empties the stage. A texture that is not one of this backend's is refused before the
  // stage changes, because BindTextures needs its GL name.
  HResult SetTexture(std::uint32_t stage, Texture* texture) override {
    if (stage >= kShaderSamplers) return kInvalidCall;
    if (texture && !AsGl(texture)) return kInvalidCall;
    textures_[stage] = Ref<Texture>(texture);
    return core::kOk;
  }

  // --- buffers and vertex formats
  HResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                             Ref<VertexBuffer>* buffer) override {
    if (!buffer) return kInvalidCall;
    *buffer = nullptr;
    // Direct3D 9 does not allow dynamic buffers in the managed pool; the index buffer and texture
    // creators apply the same rule.
    if (length == 0 || ((usage & Usage::Dynamic) && pool == Pool::Managed)) return kInvalidCall;
    *buffer = MakeRef<GlVertexBuffer>(context_, length);
    return core::kOk;
  }
  HResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                            Ref<IndexBuffer>* buffer) override {
    if (!buffer) return kInvalidCall;
    *buffer = nullptr;
    if (length == 0 || (format != Format::Index16 && format != Format::Index32) ||
        ((usage & Usage::Dynamic) && pool == Pool::Managed))
      return kInvalidCall;
    auto ib = MakeRef<GlIndexBuffer>(context_, length);
    // The index width is fixed at creation and read back by DrawIndexedPrimitive, both for its
    // range check and for the GL index type.
    ib->wide = format == Format::Index32;
    *buffer = ib;
    return core::kOk;
  }
  HResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                  Ref<VertexDeclaration>* declaration) override {
    if (!declaration) return kInvalidCall;
    *declaration = nullptr;
    // The elements are worked out into a layout once, here, so that setting the declaration later
    // only has to copy it.
    const VertexLayout layout = LayoutOfDeclaration(elements);
    if (!layout.valid) return kInvalidCall;
    *declaration = MakeRef<GlDeclaration>(layout);
    return core::kOk;
  }
  // Replaces the layout and drops the declaration, so whichever of SetFVF and SetVertexDeclaration
  // came last decides how vertices are read. A format without a valid layout is accepted here and
  // refused when PrepareDraw tests layout_.valid.
  HResult SetFVF(std::uint32_t fvf) override {
    layout_ = LayoutOfFvf(fvf);
    declaration_ = nullptr;
    return core::kOk;
  }
  HResult SetVertexDeclaration(VertexDeclaration* declaration) override {
    // The cast gives null both for a null argument and for a foreign object; the next line refuses
    // only the second. With null the layout in use stays as it was.
    auto* d = dynamic_cast<GlDeclaration*>(declaration);
    if (declaration && !d) return kInvalidCall;
    declaration_ = Ref<VertexDeclaration>(declaration);
    if (d) layout_ = d->layout();
    return core::kOk;
  }
  // Offset and stride are stored unchecked, since the range they must cover is known only at the
  // draw; BindVertices does that test. A stride of 0 stands for the layout's own stride.
  HResult SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                          std::uint32_t stride) override {
    if (stream >= kStreams || (buffer && !dynamic_cast<GlVertexBuffer*>(buffer))) return kInvalidCall;
    streams_[stream] = {Ref<VertexBuffer>(buffer), offset, stride};
    return core::kOk;
  }
  HResult SetIndices(IndexBuffer* buffer) override {
    if (buffer && !dynamic_cast<GlIndexBuffer*>(buffer)) return kInvalidCall;
    indices_ = Ref<IndexBuffer>(buffer);
    return core::kOk;
  }

  // --- drawing
  HResult Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override {
    // Must come first: it binds the device's framebuffer and brings depth_attached_ up to date,
    // which the depth and stencil test below relies on.
    if (!ApplyTargets()) return kInvalidCall;
    GLbitfield mask = 0;
    // A clear fills the whole target whatever the write masks say.
    if (flags & ClearFlags::Target) {
      const auto c = ColorFloats(color);
      glClearColor(c[0], c[1], c[2], c[3]);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    // Asking for depth or stencil without such a surface attached fails the whole call, so a
    // colour clear requested along with it is not carried out either.
    if ((flags & (ClearFlags::ZBuffer | ClearFlags::Stencil)) && !depth_attached_) return kInvalidCall;
    if (flags & ClearFlags::ZBuffer) {
      glClearDepth(z);
      // glClear obeys the depth mask, so it is opened here. ApplyRasterState sets the mask again
      // for draws that test depth.
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::Stencil) {
      glClearStencil(static_cast<GLint>(stencil));
      glStencilMask(0xFF);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    // glClear is also limited by the scissor rectangle, which would leave the rest of the target
    // uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return core::kOk;
  }
  // Begin and end must alternate; a second begin or an unmatched end is an invalid call. The flag
  // serves this pairing alone and the draw calls do not consult it.
  HResult BeginScene() override {
    if (in_scene_) return kInvalidCall;
    in_scene_ = true;
    return core::kOk;
  }
  HResult EndScene() override {
    if (!in_scene_) return kInvalidCall;
    in_scene_ = false;
    return core::kOk;
  }
  HResult DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) override {
    // Direct3D counts primitives and GL counts vertices: two triangles of a list are 6 vertices. A
    // result of 0 means there is nothing to draw and is refused.
    const std::uint32_t vertices = VertexCount(type, count);
    if (vertices == 0) return kInvalidCall;
    // Passes the end of the vertex range, one past the last vertex: start 3 with 6 vertices gives
    // 9. The sum is made in 64 bits so that it cannot wrap.
    if (!PrepareDraw(std::uint64_t(start_vertex) + vertices, 0)) return kInvalidCall;
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(vertices));
    return core::kOk;
  }
  HResult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index, std::uint32_t count) override {
    // For an indexed draw the same count is the number of indices read, not of vertices.
    const std::uint32_t indices = VertexCount(type, count);
    auto* ib = dynamic_cast<GlIndexBuffer*>(indices_.Get());
    if (indices == 0 || !ib) return kInvalidCall;
    const bool wide = ib->wide;
    const std::uint64_t index_size = wide ? 4 : 2;
    // Checked in bytes and in 64 bits: start 6 with 3 indices of 2 bytes needs 9 * 2 = 18 bytes in
    // the buffer.
    if ((std::uint64_t(start_index) + indices) * index_size > ib->Length()) return kInvalidCall;
    // The end of the vertex range follows from the caller's description of it: base 100, min_index
    // 4 and vertex_count 20 give 124. BindVertices measures the streams against that number.
    const std::int64_t last = std::int64_t(base_vertex) + min_index + vertex_count;
    if (base_vertex < 0 || !PrepareDraw(static_cast<std::uint64_t>(std::max<std::int64_t>(last, 0)), ib->name()))
      return kInvalidCall;
    // With an element buffer bound, the pointer argument is a byte offset into it: start_index 6
    // gives 12 for 16-bit indices and 24 for 32-bit ones. GL adds base_vertex to the indices as it
    // fetches them.
    glDrawElementsBaseVertex(PrimitiveMode(type), static_cast<GLsizei>(indices),
                             wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(std::uintptr_t(start_index) * index_size), base_vertex);
    return core::kOk;
  }

  // --- shaders
  HResult CreateVertexShader(std::string_view assembly, Ref<VertexShader>* shader) override {
    if (!shader) return kInvalidCall;
    *shader = nullptr;
    std::vector<std::uint8_t> code;
    // Assembly text becomes bytecode first, so shaders written as text and those from effects
    // share one path through MakeShader.
    if (!AssembleShader(assembly, &code)) return kInvalidCall;
    return CreateVertexShaderFromCode(code, shader);
  }
  HResult CreatePixelShader(std::string_view assembly, Ref<PixelShader>* shader) override {
    if (!shader) return kInvalidCall;
    *shader = nullptr;
    std::vector<std::uint8_t> code;
    if (!AssembleShader(assembly, &code)) return kInvalidCall;
    return CreatePixelShaderFromCode(code, shader);
  }
  // Shaders from bytecode, as effects hold them.
  HResult CreateVertexShaderFromCode(std::span<const std::uint8_t> code, Ref<VertexShader>* shader) override {
    // MakeShader fills a reference of the concrete type, which is then handed on as the interface
    // type. On failure it stays null, so the caller's reference is cleared together with the error
    // code.
    Ref<GlVertexShader> made;
    const HResult hr = MakeShader(code, false, &made);
    *shader = made;
    return hr;
  }
  HResult CreatePixelShaderFromCode(std::span<const std::uint8_t> code, Ref<PixelShader>* shader) override {
    Ref<GlPixelShader> made;
    const HResult hr = MakeShader(code, true, &made);
    *shader = made;
    return hr;
  }
  // Null hands the vertex side back to the generated fixed-function code; SetPixelShader does the
  // same for the pixel side.
  HResult SetVertexShader(VertexShader* shader) override {
    auto* s = dynamic_cast<GlVertexShader*>(shader);
    if (shader && !s) return kInvalidCall;
    vertex_shader_ = Ref<GlVertexShader>(s);
    return core::kOk;
  }
  HResult SetPixelShader(PixelShader* shader) override {
    auto* s = dynamic_cast<GlPixelShader*>(shader);
    if (shader && !s) return kInvalidCall;
    pixel_shader_ = Ref<GlPixelShader>(s);
    return core::kOk;
  }
  // The six constant setters differ only in the register array and its size, which SetConstants
  // receives as the limit for start and count. The values belong to the device, not to a shader,
  // so they stay when the shader changes.
  HResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.vertex_floats, kVertexConstantRegisters, start, values, count));
  }
  HResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.pixel_floats, kPixelConstantRegisters, start, values, count));
  }
  HResult SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.vertex_ints, kIntConstants, start, values, count));
  }
  HResult SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.pixel_ints, kIntConstants, start, values, count));
  }
  HResult SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.vertex_bools, kBoolConstants, start, values, count));
  }
  HResult SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Done(SetConstants(constants_.pixel_bools, kBoolConstants, start, values, count));
  }
  // --- what effects read back
  Device& EffectDevice() override { return *this; }
  std::uint32_t RenderStateValue(std::uint32_t state) const override { return states_.Render(state); }
  std::uint32_t StageStateValue(std::uint32_t stage, std::uint32_t type) const override {
    return states_.Stage(stage, type);
  }
  std::uint32_t SamplerStateValue(std::uint32_t sampler, std::uint32_t type) const override {
    return states_.Sampler(sampler, type);
  }
  Texture* TextureAt(std::uint32_t stage) const override {
    // An out-of-range stage reads as empty here, whereas SetTexture reports it as an invalid call.
    return stage < kShaderSamplers ? textures_[stage].Get() : nullptr;
  }
  VertexShader* CurrentVertexShader() const override { return vertex_shader_.Get(); }
  core::Matrix TransformValue(TransformState state) const override { return states_.Transform(state); }
  bool LightValue(std::uint32_t index, Light* light, bool* enabled) const override {
    const Light* l = states_.LightAt(index);
    // When there is no such light, neither output is written, so the caller must look at the
    // result first.
    if (!l) return false;
    *light = *l;
    *enabled = states_.LightEnabled(index);
    return true;
  }
  Material MaterialValue() const override { return states_.MaterialValue(); }
  PixelShader* CurrentPixelShader() const override { return pixel_shader_.Get(); }

  // --- textures, surfaces, render targets
  HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Ref<Texture>* texture) override {
    if (!texture) return kInvalidCall;
    *texture = nullptr;
    // The mip count is worked out only for non-zero sides. A full chain for 256 x 64 has 9 levels,
    // down to 1 x 1, so asking for 10 is refused, while 0 asks for the whole chain.
    const std::uint32_t full = width && height ? FullMipCount(width, height) : 0;
    if (!width || !height || width > kMaxTextureSide || height > kMaxTextureSide || levels > full)
      return kInvalidCall;
    // A render target must live in the default pool and have a format that can be drawn to; a
    // dynamic texture must not be managed.
    if (((usage & Usage::RenderTarget) && (pool != Pool::Default || !IsRenderTargetFormat(format))) ||
        ((usage & Usage::Dynamic) && pool == Pool::Managed))
      return kInvalidCall;
    const TextureFormat tf = TextureFormatOf(format);
    // An internal format of 0 marks a format with no GL counterpart here.
    if (!tf.internal_format) return kInvalidCall;
    // The block-compressed formats depend on the extension looked up in the constructor, so this
    // is a lack of support rather than a wrong call.
    if (tf.compressed && !s3tc_) return kNotAvailable;
    // Empties GL's error flags first, so that the out-of-memory test after the creation speaks of
    // this texture and not of an earlier call.
    while (glGetError() != GL_NO_ERROR) {
    }
    auto t = MakeRef<GlTexture>(context_, SurfaceDesc{format, usage, pool, width, height}, levels ? levels : full, tf);
    if (glGetError() == GL_OUT_OF_MEMORY) return kOutOfVideoMemory;
    *texture = t;
    return core::kOk;
  }
  HResult GetRenderTarget(std::uint32_t index, Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = index == 0 ? render_target_ : nullptr;
    // Only target 0 exists; other indices leave the caller's reference null and fail.
    return *surface ? core::kOk : kInvalidCall;
  }
  HResult SetRenderTarget(std::uint32_t index, Surface* surface) override {
    GlSurface* s = AsGl(surface);
    // Target 0 cannot be taken away, so null is refused, and so are depth surfaces and textures
    // created without render target usage.
    if (index != 0 || !s || !s->texture() || !(s->desc().usage & Usage::RenderTarget)) return kInvalidCall;
    render_target_ = Ref<Surface>(surface);
    // Nothing is attached yet. Several changes of target before a draw cost one attachment, made
    // by ApplyTargets.
    targets_dirty_ = true;
    return core::kOk;
  }
  HResult GetDepthStencilSurface(Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = depth_stencil_;
    return *surface ? core::kOk : kNotFound;
  }
  HResult SetDepthStencilSurface(Surface* surface) override {
    GlSurface* s = AsGl(surface);
    // Null is allowed and means drawing without depth. The size is not compared here, because the
    // render target may still change before the next draw.
    if (surface && (!s || !s->depth())) return kInvalidCall;
    depth_stencil_ = Ref<Surface>(surface);
    targets_dirty_ = true;
    return core::kOk;
  }

  // --- the image, surface, mesh and effect helpers
  HResult CreateTextureFromFileInMemory(const void* data, std::size_t size, const TextureLoad& load,
                                        Ref<Texture>* texture, ImageInfo* info) override {
    if (!texture) return kInvalidCall;
    *texture = nullptr;
    DecodedImage image;
    // Decoding comes before creation because the image decides the size, level count and format.
    // On failure the caller's texture stays null and info is not written.
    if (!DecodeImage(data, size, load, &image)) return kInvalidData;
    Ref<Texture> made;
    const HResult hr =
        CreateTexture(image.width, image.height, image.level_count, load.usage, image.format, load.pool, &made);
    if (core::Failed(hr)) return hr;
    auto* t = AsGl(made.Get());
    // The decoded levels go in first, and the remaining ones are made from there: with 3 levels
    // decoded, 0 to 2 are uploaded and generation starts at 3.
    for (std::uint32_t l = 0; l < image.levels.size(); ++l) t->Upload(l, image.levels[l].data());
    t->GenerateLevelsFrom(static_cast<std::uint32_t>(image.levels.size()));
    *texture = made;
    if (info) *info = image.info;
    return core::kOk;
  }
  HResult LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) override {
    GlSurface* dst = AsGl(target);
    GlSurface* src = AsGl(source);
    // Both sides must be texture levels; the depth-stencil surface has no texture and is refused.
    if (!dst || !src || !dst->texture() || !src->texture()) return kInvalidCall;
    // GL cannot draw into a compressed texture, so such a target is ruled out before either way of
    // copying.
    if (dst->texture()->format().compressed) return kNotAvailable;
    if (NeedsFilteredCopy(*dst, *src)) return FilteredSurfaceCopy(*dst, *src, filter) ? core::kOk : kInvalidCall;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_fbo_);
    src->Attach(GL_READ_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    dst->Attach(GL_DRAW_FRAMEBUFFER);
    // The depth buffer attached for drawing may be smaller than the destination, and GL limits
    // writes to the area common to all attachments. Without this the copy could be cut short.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // The low byte names the filter and the higher bits are options: 0x10002 gives kind 2. The
    // default counts as the triangle filter, and kinds other than none and point come out as
    // linear, since a blit offers only nearest and linear.
    const std::uint32_t kind = filter == ImageFilter::Default ? ImageFilter::Triangle : (filter & 0xFF);
    const GLenum gl_filter = kind == ImageFilter::None || kind == ImageFilter::Point ? GL_NEAREST : GL_LINEAR;
    // A blit obeys the scissor test, unlike the fragment tests that it bypasses.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBlitFramebuffer(0, 0, src->desc().width, src->desc().height, 0, 0, dst->desc().width, dst->desc().height,
                      GL_COLOR_BUFFER_BIT, gl_filter);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    targets_dirty_ = true;  // the drawing framebuffer lent its attachment
    return core::kOk;
  }
  HResult LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) override {
    if (!mesh) return kInvalidCall;
    return ReadXMesh(data, size, mesh) ? core::kOk : kInvalidData;
  }
  HResult CreateEffect(const void* data, std::size_t size, Ref<Effect>* effect) override {
    if (!effect) return kInvalidCall;
    *effect = nullptr;
    EffectDescription description;
    // Data that cannot be read as an effect is reported as invalid data, apart from the invalid
    // call for a missing output pointer.
    if (!ReadEffectData(data, size, &description)) return kInvalidData;
    return CreateGlEffect(this, this, std::move(description), effect);
  }

 private:
  static HResult Done(bool ok) { return ok ? core::kOk : kInvalidCall; }

  // Translates bytecode to GLSL, compiles it and wraps both results in one object. The translation
  // is kept with the compiled shader because later draws ask it for samplers, texture inputs and
  // model version.
  template <typename Shader>
  HResult MakeShader(std::span<const std::uint8_t> code, bool pixel, Ref<Shader>* shader) {
    TranslatedShader translated;
    // The bytecode itself says which stage it is for; a pixel shader given to the vertex side, or
    // the reverse, is refused here rather than at link time.
    if (!TranslateShader(code, &translated) || translated.pixel != pixel) return kInvalidCall;
    const GLuint id = Compile(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, translated.glsl);
    if (!id) return kInvalidCall;
    *shader = MakeRef<Shader>(context_, std::move(translated), id, next_shader_serial_++);
    return core::kOk;
  }

  std::uint32_t Rs(RenderState s) const { return states_.Render(s); }

  // Binds the framebuffer with the current render target and, when it is at
  // least as large, the depth-stencil surface.
  bool ApplyTargets() {
    GlSurface* rt = AsGl(render_target_.Get());
    if (!rt) return false;
    // Bound on each call, even when nothing is dirty, because surface copies and BlitBackBuffer
    // leave other framebuffers bound.
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (targets_dirty_) {
      rt->Attach(GL_FRAMEBUFFER);
      GlSurface* ds = AsGl(depth_stencil_.Get());
      // Direct3D accepts a depth surface larger than the target: 1024 x 768 serves an 800 x 600
      // target, while 1024 x 512 fails on height. A smaller one is left off, as GL would otherwise
      // shrink the drawing area to it; drawing then goes on without depth.
      depth_attached_ = ds && ds->desc().width >= rt->desc().width && ds->desc().height >= rt->desc().height;
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depth_attached_ ? ds->depth() : 0);
      // The viewport covers the whole target and is set only when the targets change, so its size
      // follows the target without a call per draw.
      glViewport(0, 0, static_cast<GLsizei>(rt->desc().width), static_cast<GLsizei>(rt->desc().height));
      targets_dirty_ = false;
    }
    return true;
  }

  // Gathers what the choice of program depends on. Textured stages become a bit mask, so textures
  // on stages 0 and 2 give 1 + 4 = 5. With a pixel shader set, its texture inputs go in as well.
  FixedFunctionKey MakeKey() const {
    DrawBindings bindings;
    bindings.layout = &layout_;
    for (int st = 0; st < kMaxStages; ++st)
      if (textures_[st]) bindings.textured_stages |= 1u << st;
    if (pixel_shader_) bindings.shader_coords = static_cast<std::uint8_t>(pixel_shader_->translated().tex_inputs);
    return ProgramKey(states_, bindings);
  }

  // Sets these states anew for each draw instead of tracking changes, because clears and copies
  // alter the masks and the scissor test behind the recorded state.
  void ApplyRasterState() {
    const bool blend = Rs(RenderState::AlphaBlendEnable) != 0;
    if (blend) {
      glEnable(GL_BLEND);
      glBlendFunc(BlendFactor(Rs(RenderState::SrcBlend)), BlendFactor(Rs(RenderState::DestBlend)));
      glBlendEquation(BlendEquation(Rs(RenderState::BlendOp)));
    } else {
      glDisable(GL_BLEND);
    }
    // ZEnable alone is not enough: ApplyTargets may have left the depth surface off, and
    // depth_attached_ tells.
    const bool depth = depth_attached_ && Rs(RenderState::ZEnable) != 0;
    if (depth) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareFunc(Rs(RenderState::ZFunc)));
      glDepthMask(Rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
      // In GL, turning the depth test off also stops depth writes, so the depth mask needs no
      // setting on this branch.
      glDisable(GL_DEPTH_TEST);
    }
    const GLenum cull = CulledFace(Rs(RenderState::CullMode));
    if (cull == GL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      // The winding stays fixed; only the choice of face to cull varies with the cull mode.
      glFrontFace(GL_CCW);
      glCullFace(cull);
    }
    // Bits 0 to 3 stand for red, green, blue and alpha: a mask of 7 writes the colours and leaves
    // alpha alone.
    const std::uint32_t mask = Rs(RenderState::ColorWriteEnable);
    glColorMask(mask & 1, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    const std::uint32_t fill = Rs(RenderState::FillMode);
    // 1 is points and 2 is lines; other values fill.
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    glDisable(GL_SCISSOR_TEST);
  }

  void BindTextures(const FixedFunctionKey& key) {
    for (int s = 0; s < kShaderSamplers; ++s) {
      // Without a pixel shader only the fixed-function stages can sample, so the units beyond them
      // are left as they are.
      if (!pixel_shader_ && s >= kMaxStages) break;
      // A pixel shader declares its own samplers; otherwise the key tells. The test against
      // stage_count comes first, so stages past the end of the key are not looked at.
      const bool used = pixel_shader_ ? pixel_shader_->translated().samplers[s] != SamplerKind::None
                                      : s < key.stage_count && StageSamples(key.stages[s]);
      if (!used) continue;
      auto* t = AsGl(textures_[s].Get());
      glActiveTexture(GL_TEXTURE0 + s);
      // A shader reading a sampler without a texture reads (0, 0, 0, 1).
      glBindTexture(GL_TEXTURE_2D, t ? t->name() : 0);
      if (!t) continue;
      auto v = [&](SamplerState st) { return states_.Sampler(s, st); };
      // A sampler object bound to a unit overrides the parameters stored in the texture, so these
      // settings do not follow the texture to another stage.
      const GLuint smp = samplers_[s];
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, AddressMode(v(SamplerState::AddressU)));
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, AddressMode(v(SamplerState::AddressV)));
      glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, MagFilter(v(SamplerState::MagFilter)));
      // MinFilter is also told whether there is more than one level, since mip filtering means
      // nothing for a texture with a single one.
      glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER,
                          MinFilter(v(SamplerState::MinFilter), v(SamplerState::MipFilter), t->LevelCount() > 1));
      const auto border = ColorFloats(v(SamplerState::BorderColor));
      glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border.data());
      // Direct3D passes the bias as the bits of a float in an integer: 0x3F000000 is 0.5. A
      // numeric conversion would give a huge bias instead.
      glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(v(SamplerState::MipMapLodBias)));
      // Direct3D's maximum mip level is the largest picture allowed, which is GL's lowest level of
      // detail: 2 on a texture 256 wide starts at the level 64 wide.
      glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(v(SamplerState::MaxMipLevel)));
      glBindSampler(s, smp);
    }
    // Leaves unit 0 active, so that code binding a texture without choosing a unit does not land
    // on the last one used here.
    glActiveTexture(GL_TEXTURE0);
  }

  // Points the vertex inputs at the streams; false when a stream the layout
  // reads is missing or shorter than the vertices drawn.
  bool BindVertices(std::uint64_t vertex_end) {
    // Visits all inputs, including those the layout lacks, because the vertex array still
    // remembers what the previous draw enabled.
    for (int i = 0; i < kVertexInputCount; ++i) {
      const VertexAttribute& a = layout_.inputs[i];
      if (!a.present) {
        glDisableVertexAttribArray(i);
        continue;
      }
      const Stream& stream = streams_[a.stream];
      auto* vb = dynamic_cast<GlVertexBuffer*>(stream.buffer.Get());
      // A stream set with stride 0 steps by the layout's own stride; if that is 0 too, the draw is
      // refused.
      const std::uint32_t stride = stream.stride ? stream.stride : layout_.stride;
      if (!vb || stride == 0) return false;
      const std::uint32_t type_bytes = a.type == GL_FLOAT ? 4 : a.type == GL_SHORT ? 2 : 1;
      // The end of the last element read, not of the last whole vertex. With stride 24, three
      // floats at offset 12 and 4 vertices it is 3 * 24 + 12 + 12 = 96, so the buffer needs 96
      // bytes. An input that ends earlier in the vertex needs less.
      const std::uint64_t last_byte = std::uint64_t(stream.offset) + (vertex_end ? (vertex_end - 1) * stride : 0) +
                                      a.offset + std::uint64_t(a.components) * type_bytes;
      if (last_byte > vb->Length()) return false;
      // glVertexAttribPointer takes the buffer from this binding at the moment of the call, so the
      // bind has to come before it for each input.
      glBindBuffer(GL_ARRAY_BUFFER, vb->name());
      glEnableVertexAttribArray(i);
      const void* at = reinterpret_cast<const void*>(std::uintptr_t(stream.offset) + a.offset);
      // Direct3D colours lie in memory as B, G, R, A. Giving GL_BGRA as the size swaps them on
      // fetch, and GL accepts that only for normalized data.
      glVertexAttribPointer(i, a.bgra ? GL_BGRA : a.components, a.type, a.normalized || a.bgra, stride, at);
    }
    return true;
  }

  // Brings GL in line with the recorded state for one draw; false means the caller must not draw.
  // The targets come first because ApplyRasterState reads the depth_attached_ they settle. An
  // index_buffer of 0 stands for a draw without indices.
  bool PrepareDraw(std::uint64_t vertex_end, GLuint index_buffer) {
    if (!layout_.valid || !ApplyTargets()) return false;
    const FixedFunctionKey key = MakeKey();
    // Either shader may be null, in which case the key describes the generated code for that side.
    const Program& program = programs_.Find(key, vertex_shader_.Get(), pixel_shader_.Get());
    if (!program.id) return false;
    // The attribute pointers and the element buffer binding are stored in the vertex array object,
    // so it must be bound before both are set.
    glBindVertexArray(vao_);
    if (!BindVertices(vertex_end)) return false;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    ApplyRasterState();
    // glUniform calls act on the program in use, so it is made current before the uniforms are
    // set.
    glUseProgram(program.id);
    BindTextures(key);
    // Not null here, since ApplyTargets has already refused a missing target.
    GlSurface* rt = AsGl(render_target_.Get());
    UniformInputs uniforms;
    // The inputs point at the device's members and at the local key, so they hold only for the
    // length of this call.
    uniforms.states = &states_;
    uniforms.key = &key;
    uniforms.constants = &constants_;
    uniforms.target_width = static_cast<float>(rt->desc().width);
    uniforms.target_height = static_cast<float>(rt->desc().height);
    uniforms.vertex_shader = vertex_shader_ != nullptr;
    uniforms.pixel_model3 = pixel_shader_ && pixel_shader_->translated().major == 3;
    SetUniforms(program, uniforms);
    return true;
  }

  struct Stream {
    Ref<VertexBuffer> buffer;
    std::uint32_t offset = 0, stride = 0;
  };

  // Stays the first data member: members are destroyed in reverse order, so the GL objects held
  // below are released before this share of the context.
  SharedContext context_;
  bool s3tc_ = false;
  GLuint vao_ = 0, fbo_ = 0, copy_fbo_ = 0;
  std::array<GLuint, kShaderSamplers> samplers_{};

  StateBlock states_;
  // Stages 0 to 7 feed the fixed-function stages; pixel shaders sample all 16.
  std::array<Ref<Texture>, kShaderSamplers> textures_;

  // The layout that draws read, whichever setter it came from; the declaration beside it is only
  // held.
  VertexLayout layout_;
  Ref<VertexDeclaration> declaration_;
  std::array<Stream, kStreams> streams_;
  Ref<IndexBuffer> indices_;

  Ref<Surface> back_buffer_, render_target_, depth_stencil_;
  // Set whenever the attachments of fbo_ may no longer match render_target_ and depth_stencil_,
  // and cleared by ApplyTargets alone. Code that borrows fbo_ has to set it.
  bool targets_dirty_ = true;
  // Whether depth is really attached, as opposed to merely set; current only after ApplyTargets
  // has run.
  bool depth_attached_ = false;
  bool in_scene_ = false;

  Ref<GlVertexShader> vertex_shader_;
  Ref<GlPixelShader> pixel_shader_;
  ShaderConstants constants_;
  // Gives shaders of both kinds one running number, so no two shaders of a device share it.
  std::uint64_t next_shader_serial_ = 1;

  ProgramCache programs_;
};

}  // namespace

Ref<Device> CreateGlDevice(std::shared_ptr<EglContext> context, std::uint32_t width, std::uint32_t height) {
  // The size is checked before the device exists, because the constructor has no way to report a
  // wrong one.
  if (!context || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
  auto device = MakeRef<GlDevice>(std::move(context), width, height);
  // A device whose back buffer could not be created is dropped here, and the caller gets null.
  if (!device->Valid()) return nullptr;
  return device;
}

bool ReadSurfacePixels(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                       std::uint32_t* height) {
  GlSurface* s = AsGl(surface);
  // Compressed surfaces are refused because they cannot be attached to a framebuffer for reading.
  // width and height are optional; argb is not.
  if (!s || !s->texture() || s->texture()->format().compressed || !argb) return false;
  const std::uint32_t w = s->desc().width, h = s->desc().height;
  GLuint fbo = 0;
  // A temporary framebuffer, with the earlier read binding put back afterwards, leaves the
  // device's attachments as they were, so no dirty flag is needed.
  glGenFramebuffers(1, &fbo);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  s->Attach(GL_READ_FRAMEBUFFER);
  argb->assign(std::size_t(w) * h, 0);
  // Rows are packed without gaps: a pixel takes 4 bytes, so w * 4 already meets the alignment, and
  // a row length of 0 means w. This matches the w * h words allocated above.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // B, G, R, A bytes are an ARGB word; rows come out from the top.
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, argb->data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, previous);
  glDeleteFramebuffers(1, &fbo);
  // The sizes are written before the error check, so they can be set even when the result is
  // false; the early return leaves all outputs alone.
  if (width) *width = w;
  if (height) *height = h;
  return glGetError() == GL_NO_ERROR;
}

bool BlitBackBuffer(Device* device, const WindowRect& part, int window_height) {
  auto* d = dynamic_cast<GlDevice*>(device);
  // A device of another kind, or a context without a window, has nothing to show.
  if (!d || !d->context()->HasWindow()) return false;
  GlSurface* back = AsGl(d->BackBuffer());
  // Uses the copy framebuffer, so the attachments of the drawing framebuffer stay valid and
  // targets_dirty_ need not be set.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d->copy_fbo());
  back->Attach(GL_READ_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The back buffer's first row is the top of the picture, the window's the
  // bottom; the part's top edge lies window_height - y up from there.
  const int top = window_height - part.y;
  // The destination runs from top down to top - height, which turns the picture over. In a window
  // 600 high, a part at y 100 with height 200 has its top at 500 and its bottom at 300. Linear
  // filtering serves parts of another size than the back buffer.
  glBlitFramebuffer(0, 0, back->desc().width, back->desc().height, part.x, top, part.x + part.width,
                    top - part.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // The next draw or clear binds the device's framebuffer again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void ClearWindow() {
  // Framebuffer 0 is the window's own. Scissor and colour mask are opened because both limit
  // glClear and may be left over from a draw; the next draw or Clear sets what it needs again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace gfx::gl
