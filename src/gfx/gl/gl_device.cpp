#include "gfx/gl/gl_device.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "gfx/dds_header.h"
#include "gfx/effect_data.h"
#include "gfx/gl/fixed_function.h"
#include "gfx/gl/gl_effect.h"
#include "gfx/gl/gl_api.h"
#include "gfx/image_decode.h"
#include "gfx/results.h"
#include "gfx/shader_assembler.h"
#include "gfx/gl/shader_translate.h"
#include "gfx/gl/translate.h"
#include "gfx/x_mesh.h"

namespace gfx::gl {
namespace {

constexpr std::uint32_t kMaxTextureSide = kMaxImageSide;
constexpr int kStreams = 4;

using Context = std::shared_ptr<EglContext>;

// --- buffers ----------------------------------------------------------------

// Bytes kept in memory for locking and an OpenGL buffer that receives the
// locked range on Unlock.
template <typename Interface>
class GlBuffer : public RefCounted<Interface> {
 public:
  GlBuffer(Context context, std::uint32_t length) : context_(std::move(context)), bytes_(length) {
    glGenBuffers(1, &name_);
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    glBufferData(GL_COPY_WRITE_BUFFER, length, nullptr, GL_DYNAMIC_DRAW);
  }
  ~GlBuffer() override { glDeleteBuffers(1, &name_); }

  std::uint32_t Length() override { return static_cast<std::uint32_t>(bytes_.size()); }
  HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
    const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t(offset) + size;
    if (!data || locked_ || offset > bytes_.size() || end > bytes_.size()) {
      if (data) *data = nullptr;
      return kInvalidCall;
    }
    locked_ = true;
    discard_ = (flags & LockFlags::Discard) != 0;
    lock_begin_ = offset;
    lock_end_ = static_cast<std::uint32_t>(end);
    *data = bytes_.data() + offset;
    return core::kOk;
  }
  HResult Unlock() override {
    if (!locked_) return kInvalidCall;
    locked_ = false;
    if (lock_end_ <= lock_begin_) return core::kOk;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name_);
    if (discard_ || (lock_begin_ == 0 && lock_end_ == bytes_.size())) {
      // New storage for the whole buffer: draws still queued keep the old
      // one, and nothing waits for them.
      glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes_.size()), bytes_.data(), GL_DYNAMIC_DRAW);
    } else {
      glBufferSubData(GL_COPY_WRITE_BUFFER, lock_begin_, lock_end_ - lock_begin_, bytes_.data() + lock_begin_);
    }
    return core::kOk;
  }
  GLuint name() const { return name_; }
  // Index buffers: whether the indices are 32-bit.
  bool wide = false;

 private:
  Context context_;
  GLuint name_ = 0;
  std::vector<std::uint8_t> bytes_;
  bool locked_ = false;
  bool discard_ = false;
  std::uint32_t lock_begin_ = 0, lock_end_ = 0;
};
using GlVertexBuffer = GlBuffer<VertexBuffer>;
using GlIndexBuffer = GlBuffer<IndexBuffer>;

class GlDeclaration : public RefCounted<VertexDeclaration> {
 public:
  explicit GlDeclaration(VertexLayout layout) : layout_(layout) {}
  const VertexLayout& layout() const { return layout_; }

 private:
  VertexLayout layout_;
};

// --- textures and surfaces ----------------------------------------------------

std::uint32_t LevelSide(std::uint32_t side, std::uint32_t level) { return std::max(1u, side >> level); }

class GlTexture : public RefCounted<Texture> {
 public:
  GlTexture(Context context, const SurfaceDesc& top, std::uint32_t levels, const TextureFormat& tf)
      : context_(std::move(context)), top_(top), levels_(levels), tf_(tf), memory_(levels), locked_(levels, false), read_only_(levels, false) {
    glGenTextures(1, &name_);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::uint32_t l = 0; l < levels; ++l) {
      const GLsizei w = LevelSide(top.width, l), h = LevelSide(top.height, l);
      if (tf.compressed) {
        glCompressedTexImage2D(GL_TEXTURE_2D, l, tf.internal_format, w, h, 0,
                               static_cast<GLsizei>(LevelBytes(top.format, w, h)), nullptr);
      } else {
        glTexImage2D(GL_TEXTURE_2D, l, tf.internal_format, w, h, 0, tf.format, tf.type, nullptr);
      }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels - 1));
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, tf.swizzle.data());
  }
  ~GlTexture() override { glDeleteTextures(1, &name_); }

  std::uint32_t LevelCount() override { return levels_; }
  HResult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) override {
    if (level >= levels_ || !desc) return kInvalidCall;
    *desc = top_;
    desc->width = LevelSide(top_.width, level);
    desc->height = LevelSide(top_.height, level);
    return core::kOk;
  }
  HResult GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) override;
  HResult LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) override {
    if (!locked || level >= levels_ || locked_[level]) return kInvalidCall;
    // As Direct3D: textures in video memory lock only when dynamic.
    if (top_.pool == Pool::Default && !(top_.usage & Usage::Dynamic)) return kInvalidCall;
    const std::uint32_t w = LevelSide(top_.width, level), h = LevelSide(top_.height, level);
    const std::uint32_t pitch = Pitch(w);
    auto& mem = memory_[level];
    mem.resize(static_cast<std::size_t>(LevelBytes(top_.format, w, h)));
    // The texels drawn, copied or loaded so far, unless the caller throws
    // them away.
    if (!(flags & LockFlags::Discard)) ReadLevel(level, mem.data());
    locked_[level] = true;
    read_only_[level] = (flags & LockFlags::ReadOnly) != 0;
    locked->pitch = static_cast<std::int32_t>(pitch);
    locked->bits = mem.data();
    return core::kOk;
  }
  HResult UnlockRect(std::uint32_t level) override {
    if (level >= levels_ || !locked_[level]) return kInvalidCall;
    locked_[level] = false;
    if (!read_only_[level]) Upload(level, memory_[level].data());
    // Dynamic textures keep their memory for the next frame's lock.
    if (!(top_.usage & Usage::Dynamic)) std::vector<std::uint8_t>().swap(memory_[level]);
    return core::kOk;
  }

  // Texels of a level in the format's memory layout, rows from the top.
  void Upload(std::uint32_t level, const std::uint8_t* texels) {
    const GLsizei w = LevelSide(top_.width, level), h = LevelSide(top_.height, level);
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    if (tf_.compressed) {
      glCompressedTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, tf_.internal_format,
                                static_cast<GLsizei>(LevelBytes(top_.format, w, h)), texels);
    } else {
      glTexSubImage2D(GL_TEXTURE_2D, level, 0, 0, w, h, tf_.format, tf_.type, texels);
    }
  }
  void GenerateLevelsFrom(std::uint32_t uploaded) {
    if (uploaded >= levels_ || tf_.compressed) return;
    glBindTexture(GL_TEXTURE_2D, name_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, static_cast<GLint>(uploaded - 1));
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
  }

  GLuint name() const { return name_; }
  const SurfaceDesc& top() const { return top_; }
  const TextureFormat& format() const { return tf_; }

 private:
  std::uint32_t Pitch(std::uint32_t w) const {
    if (IsBlockCompressed(top_.format)) return ((w + 3) / 4) * (top_.format == Format::DXT1 ? 8 : 16);
    return w * BytesPerPixel(top_.format);
  }
  void ReadLevel(std::uint32_t level, std::uint8_t* out) {
    glBindTexture(GL_TEXTURE_2D, name_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (tf_.compressed) glGetCompressedTexImage(GL_TEXTURE_2D, level, out);
    else glGetTexImage(GL_TEXTURE_2D, level, tf_.format, tf_.type, out);
  }

  Context context_;
  GLuint name_ = 0;
  SurfaceDesc top_;
  std::uint32_t levels_;
  TextureFormat tf_;
  std::vector<std::vector<std::uint8_t>> memory_;
  std::vector<bool> locked_;
  std::vector<bool> read_only_;
};

// A level of a texture, or a depth-stencil buffer of its own.
class GlSurface : public RefCounted<Surface> {
 public:
  GlSurface(Ref<GlTexture> texture, std::uint32_t level) : texture_(std::move(texture)), level_(level) {
    texture_->GetLevelDesc(level, &desc_);
  }
  GlSurface(Context context, std::uint32_t width, std::uint32_t height) : context_(std::move(context)) {
    desc_ = {Format::D24S8, Usage::DepthStencil, Pool::Default, width, height};
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
  }
  ~GlSurface() override {
    if (depth_) glDeleteRenderbuffers(1, &depth_);
  }
  HResult GetDesc(SurfaceDesc* desc) override {
    if (!desc) return kInvalidCall;
    *desc = desc_;
    return core::kOk;
  }
  const SurfaceDesc& desc() const { return desc_; }
  GlTexture* texture() const { return texture_.Get(); }
  std::uint32_t level() const { return level_; }
  GLuint depth() const { return depth_; }
  // Attaches the surface as the colour (or depth-stencil) buffer of the
  // framebuffer bound to target.
  void Attach(GLenum target) const {
    if (texture_) glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->name(), level_);
    else glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  }

 private:
  Context context_;
  Ref<GlTexture> texture_;
  std::uint32_t level_ = 0;
  GLuint depth_ = 0;
  SurfaceDesc desc_;
};

HResult GlTexture::GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) {
  if (!surface) return kInvalidCall;
  *surface = nullptr;
  if (level >= levels_) return kInvalidCall;
  *surface = MakeRef<GlSurface>(Ref<GlTexture>(this), level);
  return core::kOk;
}

GlSurface* AsGl(Surface* s) { return dynamic_cast<GlSurface*>(s); }
GlTexture* AsGl(Texture* t) { return dynamic_cast<GlTexture*>(t); }

// --- the program cache --------------------------------------------------------

struct Program {
  GLuint id = 0;
  GLint world_view = -1, projection = -1, screen = -1, tex_matrix = -1, point_size = -1;
  GLint mat_diffuse = -1, mat_ambient = -1, mat_specular = -1, mat_emissive = -1, mat_power = -1, ambient = -1;
  GLint light_diffuse = -1, light_specular = -1, light_ambient = -1, light_position = -1, light_direction = -1,
        light_attenuation = -1, light_spot = -1;
  GLint tfactor = -1, alpha_ref = -1, bump_matrix = -1, bump_luminance = -1;
  GLint vertex_constants = -1, pixel_constants = -1, alpha_func = -1;
  GLint fog_mode = -1, fog = -1, fog_color = -1, fog_vertex = -1, fog_range = -1;
  GLint vertex_ints = -1, vertex_bools = -1, pixel_ints = -1, pixel_bools = -1;
};

GLuint Compile(GLenum kind, const std::string& source) {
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

// A program of two compiled shaders (which stay the caller's).
Program Link(GLuint vs, GLuint fs) {
  Program p;
  if (!vs || !fs) return p;
  GLuint id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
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
  auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
  p.world_view = at("u_world_view");
  p.projection = at("u_projection");
  p.screen = at("u_screen");
  p.tex_matrix = at("u_tex_matrix");
  p.point_size = at("u_point_size");
  p.mat_diffuse = at("u_mat_diffuse");
  p.mat_ambient = at("u_mat_ambient");
  p.mat_specular = at("u_mat_specular");
  p.mat_emissive = at("u_mat_emissive");
  p.mat_power = at("u_mat_power");
  p.ambient = at("u_ambient");
  p.light_diffuse = at("u_light_diffuse");
  p.light_specular = at("u_light_specular");
  p.light_ambient = at("u_light_ambient");
  p.light_position = at("u_light_position");
  p.light_direction = at("u_light_direction");
  p.light_attenuation = at("u_light_attenuation");
  p.light_spot = at("u_light_spot");
  p.tfactor = at("u_tfactor");
  p.alpha_ref = at("u_alpha_ref");
  p.bump_matrix = at("u_bump_matrix");
  p.bump_luminance = at("u_bump_luminance");
  p.vertex_constants = at("vc");
  p.pixel_constants = at("pc");
  p.alpha_func = at("u_alpha_func");
  p.fog_mode = at("u_fog_mode");
  p.fog = at("u_fog");
  p.fog_color = at("u_fog_color");
  p.fog_vertex = at("u_fog_vertex");
  p.fog_range = at("u_fog_range");
  p.vertex_ints = at("vi");
  p.vertex_bools = at("vb");
  p.pixel_ints = at("pi");
  p.pixel_bools = at("pb");
  glUseProgram(id);
  for (int s = 0; s < kShaderSamplers; ++s) {
    // Generated stages name their samplers u_textureN, translated shaders sN.
    for (const std::string& name : {"u_texture" + std::to_string(s), "s" + std::to_string(s)}) {
      const GLint loc = glGetUniformLocation(id, name.c_str());
      if (loc >= 0) glUniform1i(loc, s);
    }
  }
  return p;
}

// A program of generated sources, vertex or fragment side replaced by an
// already compiled shader when given.
Program Link(const ShaderSources& sources, GLuint vertex = 0, GLuint fragment = 0) {
  const GLuint vs = vertex ? vertex : Compile(GL_VERTEX_SHADER, sources.vertex);
  const GLuint fs = fragment ? fragment : Compile(GL_FRAGMENT_SHADER, sources.fragment);
  const Program p = Link(vs, fs);
  if (vs && !vertex) glDeleteShader(vs);
  if (fs && !fragment) glDeleteShader(fs);
  return p;
}

// --- shaders ------------------------------------------------------------------

// A translated shader, compiled with smooth colours and no fog when made,
// and in the other forms (flat colours, fog) when first drawn so. Programs
// are cached by the shader's serial number, never reused for another
// shader.
template <typename Interface>
class GlShader : public RefCounted<Interface> {
 public:
  GlShader(Context context, TranslatedShader translated, GLuint id, std::uint64_t serial)
      : context_(std::move(context)), translated_(std::move(translated)), serial_(serial) {
    forms_[0] = id;
  }
  ~GlShader() override {
    for (GLuint id : forms_)
      if (id) glDeleteShader(id);
  }
  const TranslatedShader& translated() const { return translated_; }
  // The compiled shader in a form; 0 when that form does not compile.
  GLuint id(bool flat_colours, bool fog) {
    fog = fog && translated_.pixel;  // vertex shaders always give v_fog
    GLuint& id = forms_[(flat_colours ? 1 : 0) + (fog ? 2 : 0)];
    if (!id)
      id = Compile(translated_.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, ShaderText(translated_, flat_colours, fog));
    return id;
  }
  std::uint64_t serial() const { return serial_; }

 private:
  Context context_;
  TranslatedShader translated_;
  GLuint forms_[4] = {};  // smooth, flat, smooth with fog, flat with fog
  std::uint64_t serial_;
};
using GlVertexShader = GlShader<VertexShader>;
using GlPixelShader = GlShader<PixelShader>;

constexpr std::uint32_t kVertexConstantRegisters = 256;
constexpr std::uint32_t kPixelConstantRegisters = 224;

void Uniform(GLint loc, const ColorValue& c) {
  if (loc >= 0) glUniform4f(loc, c.r, c.g, c.b, c.a);
}

// --- the device ----------------------------------------------------------------

class GlDevice : public RefCounted<Device>, public EffectHost {
 public:
  GlDevice(Context context, std::uint32_t width, std::uint32_t height) : context_(std::move(context)) {
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
      const auto* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, i));
      if (name && std::string_view(name) == "GL_EXT_texture_compression_s3tc") s3tc_ = true;
    }
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenFramebuffers(1, &fbo_);
    glGenFramebuffers(1, &copy_fbo_);
    glGenSamplers(kShaderSamplers, samplers_.data());
    // Flat shading takes the first vertex's colour, as Direct3D does.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_PROGRAM_POINT_SIZE);
    // Sprite coordinates from the top of the picture in the device's
    // upside-down drawing.
    glPointParameteri(GL_POINT_SPRITE_COORD_ORIGIN, GL_LOWER_LEFT);
    SetDefaults();

    Ref<Texture> back;
    CreateTexture(width, height, 1, Usage::RenderTarget, Format::X8R8G8B8, Pool::Default, &back);
    if (back) back->GetSurfaceLevel(0, &back_buffer_);
    depth_stencil_ = MakeRef<GlSurface>(context_, width, height);
    render_target_ = back_buffer_;
    targets_dirty_ = true;
  }
  ~GlDevice() override {
    textures_ = {};
    streams_ = {};
    indices_ = nullptr;
    for (auto& [key, program] : programs_) glDeleteProgram(program.id);
    glDeleteSamplers(kShaderSamplers, samplers_.data());
    glDeleteFramebuffers(1, &fbo_);
    glDeleteFramebuffers(1, &copy_fbo_);
    glDeleteVertexArrays(1, &vao_);
  }

  bool Valid() const { return back_buffer_ != nullptr; }
  Surface* BackBuffer() const { return back_buffer_.Get(); }
  const Context& context() const { return context_; }
  GLuint copy_fbo() const { return copy_fbo_; }

  // --- states
  HResult SetRenderState(RenderState state, std::uint32_t value) override {
    const auto i = static_cast<std::uint32_t>(state);
    if (i >= render_states_.size()) return kInvalidCall;
    render_states_[i] = value;
    return core::kOk;
  }
  HResult SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) override {
    const auto i = static_cast<std::uint32_t>(type);
    if (stage >= kMaxStages || i >= stage_states_[0].size()) return kInvalidCall;
    stage_states_[stage][i] = value;
    return core::kOk;
  }
  HResult SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) override {
    const auto i = static_cast<std::uint32_t>(type);
    if (sampler >= kShaderSamplers || i >= sampler_states_[0].size()) return kInvalidCall;
    sampler_states_[sampler][i] = value;
    return core::kOk;
  }
  HResult SetTransform(TransformState state, const core::Matrix& matrix) override {
    switch (state) {
      case TransformState::World: world_ = matrix; break;
      case TransformState::View: view_ = matrix; break;
      case TransformState::Projection: projection_ = matrix; break;
      default: {
        const auto i = static_cast<std::uint32_t>(state) - static_cast<std::uint32_t>(TransformState::Texture0);
        if (i >= kMaxStages) return kInvalidCall;
        texture_matrices_[i] = matrix;
      }
    }
    return core::kOk;
  }
  HResult SetLight(std::uint32_t index, const Light& light) override {
    if (index >= kMaxLights) return kInvalidCall;
    lights_[index] = light;
    return core::kOk;
  }
  HResult LightEnable(std::uint32_t index, bool enable) override {
    if (index >= kMaxLights) return kInvalidCall;
    light_enabled_[index] = enable;
    return core::kOk;
  }
  HResult SetMaterial(const Material& material) override {
    material_ = material;
    return core::kOk;
  }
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
    ib->wide = format == Format::Index32;
    *buffer = ib;
    return core::kOk;
  }
  HResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                  Ref<VertexDeclaration>* declaration) override {
    if (!declaration) return kInvalidCall;
    *declaration = nullptr;
    const VertexLayout layout = LayoutOfDeclaration(elements);
    if (!layout.valid) return kInvalidCall;
    *declaration = MakeRef<GlDeclaration>(layout);
    return core::kOk;
  }
  HResult SetFVF(std::uint32_t fvf) override {
    layout_ = LayoutOfFvf(fvf);
    declaration_ = nullptr;
    return core::kOk;
  }
  HResult SetVertexDeclaration(VertexDeclaration* declaration) override {
    auto* d = dynamic_cast<GlDeclaration*>(declaration);
    if (declaration && !d) return kInvalidCall;
    declaration_ = Ref<VertexDeclaration>(declaration);
    if (d) layout_ = d->layout();
    return core::kOk;
  }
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
    if (!ApplyTargets()) return kInvalidCall;
    GLbitfield mask = 0;
    // A clear fills the whole target whatever the write masks say.
    if (flags & ClearFlags::Target) {
      const auto c = ColorFloats(color);
      glClearColor(c[0], c[1], c[2], c[3]);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      mask |= GL_COLOR_BUFFER_BIT;
    }
    if ((flags & (ClearFlags::ZBuffer | ClearFlags::Stencil)) && !depth_attached_) return kInvalidCall;
    if (flags & ClearFlags::ZBuffer) {
      glClearDepth(z);
      glDepthMask(GL_TRUE);
      mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & ClearFlags::Stencil) {
      glClearStencil(static_cast<GLint>(stencil));
      glStencilMask(0xFF);
      mask |= GL_STENCIL_BUFFER_BIT;
    }
    glDisable(GL_SCISSOR_TEST);
    glClear(mask);
    return core::kOk;
  }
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
    const std::uint32_t vertices = VertexCount(type, count);
    if (vertices == 0) return kInvalidCall;
    if (!PrepareDraw(std::uint64_t(start_vertex) + vertices, 0)) return kInvalidCall;
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(start_vertex), static_cast<GLsizei>(vertices));
    return core::kOk;
  }
  HResult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index, std::uint32_t count) override {
    const std::uint32_t indices = VertexCount(type, count);
    auto* ib = dynamic_cast<GlIndexBuffer*>(indices_.Get());
    if (indices == 0 || !ib) return kInvalidCall;
    const bool wide = ib->wide;
    const std::uint64_t index_size = wide ? 4 : 2;
    if ((std::uint64_t(start_index) + indices) * index_size > ib->Length()) return kInvalidCall;
    const std::int64_t last = std::int64_t(base_vertex) + min_index + vertex_count;
    if (base_vertex < 0 || !PrepareDraw(static_cast<std::uint64_t>(std::max<std::int64_t>(last, 0)), ib->name()))
      return kInvalidCall;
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
  HResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return SetConstants(vertex_constants_, kVertexConstantRegisters, start, values, count);
  }
  HResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return SetConstants(pixel_constants_, kPixelConstantRegisters, start, values, count);
  }
  HResult SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return SetConstants(vertex_ints_, kIntConstants, start, values, count);
  }
  HResult SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return SetConstants(pixel_ints_, kIntConstants, start, values, count);
  }
  HResult SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return SetConstants(vertex_bools_, kBoolConstants, start, values, count);
  }
  HResult SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return SetConstants(pixel_bools_, kBoolConstants, start, values, count);
  }
  // --- what effects read back
  Device& EffectDevice() override { return *this; }
  std::uint32_t RenderStateValue(std::uint32_t state) const override {
    return state < render_states_.size() ? render_states_[state] : 0;
  }
  std::uint32_t StageStateValue(std::uint32_t stage, std::uint32_t type) const override {
    return stage < kMaxStages && type < stage_states_[0].size() ? stage_states_[stage][type] : 0;
  }
  std::uint32_t SamplerStateValue(std::uint32_t sampler, std::uint32_t type) const override {
    return sampler < kShaderSamplers && type < sampler_states_[0].size() ? sampler_states_[sampler][type] : 0;
  }
  Texture* TextureAt(std::uint32_t stage) const override {
    return stage < kShaderSamplers ? textures_[stage].Get() : nullptr;
  }
  VertexShader* CurrentVertexShader() const override { return vertex_shader_.Get(); }
  core::Matrix TransformValue(TransformState state) const override {
    switch (state) {
      case TransformState::World: return world_;
      case TransformState::View: return view_;
      case TransformState::Projection: return projection_;
      default: {
        const auto i = static_cast<std::uint32_t>(state) - static_cast<std::uint32_t>(TransformState::Texture0);
        return i < kMaxStages ? texture_matrices_[i] : core::Identity();
      }
    }
  }
  bool LightValue(std::uint32_t index, Light* light, bool* enabled) const override {
    if (index >= kMaxLights) return false;
    *light = lights_[index];
    *enabled = light_enabled_[index];
    return true;
  }
  Material MaterialValue() const override { return material_; }
  PixelShader* CurrentPixelShader() const override { return pixel_shader_.Get(); }

  // --- textures, surfaces, render targets
  HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Ref<Texture>* texture) override {
    if (!texture) return kInvalidCall;
    *texture = nullptr;
    const std::uint32_t full = width && height ? FullMipCount(width, height) : 0;
    if (!width || !height || width > kMaxTextureSide || height > kMaxTextureSide || levels > full)
      return kInvalidCall;
    if (((usage & Usage::RenderTarget) && (pool != Pool::Default || !IsRenderTargetFormat(format))) ||
        ((usage & Usage::Dynamic) && pool == Pool::Managed))
      return kInvalidCall;
    const TextureFormat tf = TextureFormatOf(format);
    if (!tf.internal_format) return kInvalidCall;
    if (tf.compressed && !s3tc_) return kNotAvailable;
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
    return *surface ? core::kOk : kInvalidCall;
  }
  HResult SetRenderTarget(std::uint32_t index, Surface* surface) override {
    GlSurface* s = AsGl(surface);
    if (index != 0 || !s || !s->texture() || !(s->desc().usage & Usage::RenderTarget)) return kInvalidCall;
    render_target_ = Ref<Surface>(surface);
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
    if (!DecodeImage(data, size, load, &image)) return kInvalidData;
    Ref<Texture> made;
    const HResult hr =
        CreateTexture(image.width, image.height, image.level_count, load.usage, image.format, load.pool, &made);
    if (core::Failed(hr)) return hr;
    auto* t = AsGl(made.Get());
    for (std::uint32_t l = 0; l < image.levels.size(); ++l) t->Upload(l, image.levels[l].data());
    t->GenerateLevelsFrom(static_cast<std::uint32_t>(image.levels.size()));
    *texture = made;
    if (info) *info = image.info;
    return core::kOk;
  }
  HResult LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) override {
    GlSurface* dst = AsGl(target);
    GlSurface* src = AsGl(source);
    if (!dst || !src || !dst->texture() || !src->texture()) return kInvalidCall;
    if (dst->texture()->format().compressed || src->texture()->format().compressed) return kNotAvailable;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, copy_fbo_);
    src->Attach(GL_READ_FRAMEBUFFER);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_);
    dst->Attach(GL_DRAW_FRAMEBUFFER);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    const std::uint32_t kind = filter == ImageFilter::Default ? ImageFilter::Triangle : (filter & 0xFF);
    const GLenum gl_filter = kind == ImageFilter::None || kind == ImageFilter::Point ? GL_NEAREST : GL_LINEAR;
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
    if (!ReadEffectData(data, size, &description)) return kInvalidData;
    return CreateGlEffect(this, this, std::move(description), effect);
  }

 private:
  void SetDefaults() {
    render_states_.fill(0);
    auto rs = [&](RenderState s, std::uint32_t v) { render_states_[static_cast<std::uint32_t>(s)] = v; };
    rs(RenderState::ZEnable, kTrue);  // the device has a depth-stencil surface from the start
    rs(RenderState::FillMode, 3);
    rs(RenderState::ShadeMode, static_cast<std::uint32_t>(Shade::Gouraud));
    rs(RenderState::ZWriteEnable, kTrue);
    rs(RenderState::SrcBlend, static_cast<std::uint32_t>(Blend::One));
    rs(RenderState::DestBlend, static_cast<std::uint32_t>(Blend::Zero));
    rs(RenderState::CullMode, static_cast<std::uint32_t>(Cull::CounterClockwise));
    rs(RenderState::ZFunc, static_cast<std::uint32_t>(Compare::LessEqual));
    rs(RenderState::AlphaFunc, static_cast<std::uint32_t>(Compare::Always));
    rs(RenderState::TextureFactor, 0xFFFFFFFFu);
    rs(RenderState::Lighting, kTrue);
    rs(RenderState::ColorVertex, kTrue);
    rs(RenderState::PointSize, 0x3F800000u);  // 1.0f
    rs(RenderState::PointSizeMin, 0x3F800000u);
    rs(RenderState::PointSizeMax, 0x42800000u);  // 64.0f
    rs(RenderState::ColorWriteEnable, 0xF);
    rs(RenderState::BlendOp, 1);
    rs(RenderState::FogEnd, 0x3F800000u);      // 1.0f
    rs(RenderState::FogDensity, 0x3F800000u);  // 1.0f
    for (std::uint32_t s = 0; s < kMaxStages; ++s) {
      auto& st = stage_states_[s];
      st.fill(0);
      auto ts = [&](TextureStageState t, std::uint32_t v) { st[static_cast<std::uint32_t>(t)] = v; };
      ts(TextureStageState::ColorOp,
         static_cast<std::uint32_t>(s == 0 ? TextureOp::Modulate : TextureOp::Disable));
      ts(TextureStageState::ColorArg1, TextureArg::Texture);
      ts(TextureStageState::ColorArg2, TextureArg::Current);
      ts(TextureStageState::AlphaOp,
         static_cast<std::uint32_t>(s == 0 ? TextureOp::SelectArg1 : TextureOp::Disable));
      ts(TextureStageState::AlphaArg1, TextureArg::Texture);
      ts(TextureStageState::AlphaArg2, TextureArg::Current);
      ts(TextureStageState::TexCoordIndex, s);
      ts(TextureStageState::ColorArg0, TextureArg::Current);
      ts(TextureStageState::AlphaArg0, TextureArg::Current);
      ts(TextureStageState::ResultArg, TextureArg::Current);
      texture_matrices_[s] = core::Identity();
    }
    for (std::uint32_t s = 0; s < kShaderSamplers; ++s) {
      auto& sm = sampler_states_[s];
      sm.fill(0);
      auto ss = [&](SamplerState t, std::uint32_t v) { sm[static_cast<std::uint32_t>(t)] = v; };
      ss(SamplerState::AddressU, static_cast<std::uint32_t>(TextureAddress::Wrap));
      ss(SamplerState::AddressV, static_cast<std::uint32_t>(TextureAddress::Wrap));
      ss(SamplerState::AddressW, static_cast<std::uint32_t>(TextureAddress::Wrap));
      ss(SamplerState::MagFilter, static_cast<std::uint32_t>(TextureFilter::Point));
      ss(SamplerState::MinFilter, static_cast<std::uint32_t>(TextureFilter::Point));
      ss(SamplerState::MaxAnisotropy, 1);
    }
    world_ = view_ = projection_ = core::Identity();
    material_ = Material{};
    material_.diffuse = {1, 1, 1, 0};
    material_.ambient = {1, 1, 1, 0};
    light_enabled_.fill(false);
  }

  // Registers of N / registers values each.
  template <typename T, std::size_t N>
  static HResult SetConstants(std::array<T, N>& to, std::uint32_t registers, std::uint32_t start, const T* values,
                              std::uint32_t count) {
    if (!values || start > registers || count > registers - start) return kInvalidCall;
    const std::size_t width = N / registers;
    std::copy_n(values, width * count, to.begin() + width * start);
    return core::kOk;
  }

  template <typename Shader>
  HResult MakeShader(std::span<const std::uint8_t> code, bool pixel, Ref<Shader>* shader) {
    TranslatedShader translated;
    if (!TranslateShader(code, &translated) || translated.pixel != pixel) return kInvalidCall;
    const GLuint id = Compile(pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER, translated.glsl);
    if (!id) return kInvalidCall;
    *shader = MakeRef<Shader>(context_, std::move(translated), id, next_shader_serial_++);
    return core::kOk;
  }

  std::uint32_t Rs(RenderState s) const { return render_states_[static_cast<std::uint32_t>(s)]; }
  std::uint32_t Ts(int stage, TextureStageState t) const { return stage_states_[stage][static_cast<std::uint32_t>(t)]; }

  // Binds the framebuffer with the current render target and, when it is at
  // least as large, the depth-stencil surface.
  bool ApplyTargets() {
    GlSurface* rt = AsGl(render_target_.Get());
    if (!rt) return false;
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    if (targets_dirty_) {
      rt->Attach(GL_FRAMEBUFFER);
      GlSurface* ds = AsGl(depth_stencil_.Get());
      depth_attached_ = ds && ds->desc().width >= rt->desc().width && ds->desc().height >= rt->desc().height;
      glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                depth_attached_ ? ds->depth() : 0);
      glViewport(0, 0, static_cast<GLsizei>(rt->desc().width), static_cast<GLsizei>(rt->desc().height));
      targets_dirty_ = false;
    }
    return true;
  }

  FixedFunctionKey MakeKey() const {
    FixedFunctionKey k;
    const VertexLayout& l = layout_;
    k.pretransformed = l.pretransformed;
    k.has_normal = l[VertexInput::Normal].present;
    k.has_diffuse = l[VertexInput::Diffuse].present;
    k.has_specular = l[VertexInput::Specular].present;
    k.has_point_size = l[VertexInput::PointSize].present;
    for (int i = 0; i < kTexCoordSets; ++i) {
      const VertexAttribute& a = l[TexCoordInput(i)];
      k.tex_components[i] = a.present ? a.components : 0;
    }
    k.lighting = Rs(RenderState::Lighting) != 0 && !l.pretransformed;
    if (k.lighting) {
      k.color_vertex = Rs(RenderState::ColorVertex) != 0;
      int n = 0;
      for (int i = 0; i < kMaxLights; ++i)
        if (light_enabled_[i]) k.light_types[n++] = static_cast<std::uint8_t>(lights_[i].type);
    }
    k.specular_enable = Rs(RenderState::SpecularEnable) != 0;
    k.normalize_normals = Rs(RenderState::NormalizeNormals) != 0;
    if (Rs(RenderState::AlphaTestEnable)) {
      const std::uint32_t f = Rs(RenderState::AlphaFunc);
      k.alpha_func = f >= 1 && f <= 8 && f != static_cast<std::uint32_t>(Compare::Always) ? static_cast<std::uint8_t>(f) : 0;
    }
    k.flat_shading = Rs(RenderState::ShadeMode) == static_cast<std::uint32_t>(Shade::Flat);
    k.fog = Rs(RenderState::FogEnable) != 0;
    k.point_sprite = Rs(RenderState::PointSpriteEnable) != 0;
    int count = 0;
    for (; count < kMaxStages; ++count) {
      const std::uint32_t op = Ts(count, TextureStageState::ColorOp);
      if (op == static_cast<std::uint32_t>(TextureOp::Disable) || op == 0 || op > 26) break;
      StageKey& s = k.stages[count];
      s.color_op = static_cast<std::uint8_t>(op);
      s.color_arg[0] = static_cast<std::uint8_t>(Ts(count, TextureStageState::ColorArg1));
      s.color_arg[1] = static_cast<std::uint8_t>(Ts(count, TextureStageState::ColorArg2));
      s.color_arg[2] = static_cast<std::uint8_t>(Ts(count, TextureStageState::ColorArg0));
      const std::uint32_t aop = Ts(count, TextureStageState::AlphaOp);
      s.alpha_op = static_cast<std::uint8_t>(aop <= 26 ? aop : 1);
      s.alpha_arg[0] = static_cast<std::uint8_t>(Ts(count, TextureStageState::AlphaArg1));
      s.alpha_arg[1] = static_cast<std::uint8_t>(Ts(count, TextureStageState::AlphaArg2));
      s.alpha_arg[2] = static_cast<std::uint8_t>(Ts(count, TextureStageState::AlphaArg0));
      s.result_temp = (Ts(count, TextureStageState::ResultArg) & 7) == TextureArg::Temp;
      s.has_texture = textures_[count] != nullptr;
      StageCoords(count, &s);
    }
    k.stage_count = static_cast<std::uint8_t>(count);
    if (pixel_shader_) {
      k.shader_coords = static_cast<std::uint8_t>(pixel_shader_->translated().tex_inputs);
      for (int st = 0; st < kMaxStages; ++st)
        if (k.shader_coords & (1u << st)) StageCoords(st, &k.stages[st]);
    }
    return k;
  }

  // How stage st makes its texture coordinates.
  void StageCoords(int st, StageKey* s) const {
    const std::uint32_t index = Ts(st, TextureStageState::TexCoordIndex);
    s->coord_set = static_cast<std::uint8_t>(std::min<std::uint32_t>(index & 0xFFFF, kTexCoordSets));
    const std::uint32_t gen = index >> 16;
    s->coord_gen = static_cast<std::uint8_t>(gen >= 1 && gen <= 3 ? gen : 0);
    const std::uint32_t flags = Ts(st, TextureStageState::TextureTransformFlags);
    s->transform = static_cast<std::uint8_t>(std::min<std::uint32_t>(flags & 0xFF, 4));
    s->projected = (flags & TextureTransform::Projected) != 0;
  }

  const Program* ProgramFor(const FixedFunctionKey& key) {
    std::string shader_key;
    if (vertex_shader_ || pixel_shader_) {
      // A translated side by its serial number, a generated side by its key.
      shader_key = key.flat_shading ? "flat shaders " : "shaders ";
      if (key.fog) shader_key += "fog ";
      shader_key += vertex_shader_ ? "v" + std::to_string(vertex_shader_->serial()) : std::string(key.Bytes());
      shader_key += pixel_shader_ ? " p" + std::to_string(pixel_shader_->serial()) : " " + std::string(key.Bytes());
    }
    const std::string_view bytes = shader_key.empty() ? key.Bytes() : std::string_view(shader_key);
    if (last_program_ && last_key_ == bytes) return last_program_;
    auto it = programs_.find(std::string(bytes));
    if (it == programs_.end()) {
      const bool flat = key.flat_shading != 0, fog = key.fog != 0;
      const GLuint vs = vertex_shader_ ? vertex_shader_->id(flat, fog) : 0;
      const GLuint fs = pixel_shader_ ? pixel_shader_->id(flat, fog) : 0;
      it = programs_.emplace(std::string(bytes), (vertex_shader_ && !vs) || (pixel_shader_ && !fs)
                                                     ? Program{}
                                                     : Link(GenerateFixedFunction(key), vs, fs))
               .first;
    }
    last_key_ = it->first;
    last_program_ = &it->second;
    return last_program_;
  }

  void ApplyRasterState() {
    const bool blend = Rs(RenderState::AlphaBlendEnable) != 0;
    if (blend) {
      glEnable(GL_BLEND);
      glBlendFunc(BlendFactor(Rs(RenderState::SrcBlend)), BlendFactor(Rs(RenderState::DestBlend)));
      glBlendEquation(BlendEquation(Rs(RenderState::BlendOp)));
    } else {
      glDisable(GL_BLEND);
    }
    const bool depth = depth_attached_ && Rs(RenderState::ZEnable) != 0;
    if (depth) {
      glEnable(GL_DEPTH_TEST);
      glDepthFunc(CompareFunc(Rs(RenderState::ZFunc)));
      glDepthMask(Rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
      glDisable(GL_DEPTH_TEST);
    }
    const GLenum cull = CulledFace(Rs(RenderState::CullMode));
    if (cull == GL_NONE) {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
      glFrontFace(GL_CCW);
      glCullFace(cull);
    }
    const std::uint32_t mask = Rs(RenderState::ColorWriteEnable);
    glColorMask(mask & 1, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    const std::uint32_t fill = Rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == 1 ? GL_POINT : fill == 2 ? GL_LINE : GL_FILL);
    glDisable(GL_SCISSOR_TEST);
  }

  void BindTextures(const FixedFunctionKey& key) {
    for (int s = 0; s < kShaderSamplers; ++s) {
      if (!pixel_shader_ && s >= kMaxStages) break;
      const bool used = pixel_shader_ ? pixel_shader_->translated().samplers[s] != SamplerKind::None
                                      : s < key.stage_count && StageSamples(key.stages[s]);
      if (!used) continue;
      auto* t = AsGl(textures_[s].Get());
      glActiveTexture(GL_TEXTURE0 + s);
      // A shader reading a sampler without a texture reads (0, 0, 0, 1).
      glBindTexture(GL_TEXTURE_2D, t ? t->name() : 0);
      if (!t) continue;
      const auto& sm = sampler_states_[s];
      auto v = [&](SamplerState st) { return sm[static_cast<std::uint32_t>(st)]; };
      const GLuint smp = samplers_[s];
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_S, AddressMode(v(SamplerState::AddressU)));
      glSamplerParameteri(smp, GL_TEXTURE_WRAP_T, AddressMode(v(SamplerState::AddressV)));
      glSamplerParameteri(smp, GL_TEXTURE_MAG_FILTER, MagFilter(v(SamplerState::MagFilter)));
      glSamplerParameteri(smp, GL_TEXTURE_MIN_FILTER,
                          MinFilter(v(SamplerState::MinFilter), v(SamplerState::MipFilter), t->LevelCount() > 1));
      const auto border = ColorFloats(v(SamplerState::BorderColor));
      glSamplerParameterfv(smp, GL_TEXTURE_BORDER_COLOR, border.data());
      glSamplerParameterf(smp, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(v(SamplerState::MipMapLodBias)));
      glSamplerParameterf(smp, GL_TEXTURE_MIN_LOD, static_cast<float>(v(SamplerState::MaxMipLevel)));
      glBindSampler(s, smp);
    }
    glActiveTexture(GL_TEXTURE0);
  }

  void SetUniforms(const Program& p, const FixedFunctionKey& key) {
    GlSurface* rt = AsGl(render_target_.Get());
    const float w = static_cast<float>(rt->desc().width), h = static_cast<float>(rt->desc().height);
    glUniform4f(p.screen, 2.0f / w, 2.0f / h, 1.0f / w, 1.0f / h);
    if (!key.pretransformed) {
      const core::Matrix wv = world_ * view_;
      glUniformMatrix4fv(p.world_view, 1, GL_FALSE, &wv.m[0][0]);
      glUniformMatrix4fv(p.projection, 1, GL_FALSE, &projection_.m[0][0]);
    }
    if (p.tex_matrix >= 0) glUniformMatrix4fv(p.tex_matrix, kMaxStages, GL_FALSE, &texture_matrices_[0].m[0][0]);
    if (p.point_size >= 0) {
      const float size = std::clamp(std::bit_cast<float>(Rs(RenderState::PointSize)), std::bit_cast<float>(Rs(RenderState::PointSizeMin)),
                                    std::max(std::bit_cast<float>(Rs(RenderState::PointSizeMin)), std::bit_cast<float>(Rs(RenderState::PointSizeMax))));
      glUniform1f(p.point_size, size);
    }
    if (p.tfactor >= 0) {
      const auto c = ColorFloats(Rs(RenderState::TextureFactor));
      glUniform4fv(p.tfactor, 1, c.data());
    }
    if (p.alpha_ref >= 0) glUniform1f(p.alpha_ref, static_cast<float>(Rs(RenderState::AlphaRef) & 0xFF));
    if (p.bump_matrix >= 0) {
      float m[kMaxStages * 4];
      float lum[kMaxStages * 2];
      for (int s = 0; s < kMaxStages; ++s) {
        m[4 * s + 0] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvMat00));
        m[4 * s + 1] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvMat01));
        m[4 * s + 2] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvMat10));
        m[4 * s + 3] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvMat11));
        lum[2 * s + 0] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvLScale));
        lum[2 * s + 1] = std::bit_cast<float>(Ts(s, TextureStageState::BumpEnvLOffset));
      }
      glUniform4fv(p.bump_matrix, kMaxStages, m);
      if (p.bump_luminance >= 0) glUniform2fv(p.bump_luminance, kMaxStages, lum);
    }
    if (p.vertex_constants >= 0) glUniform4fv(p.vertex_constants, kVertexConstants, vertex_constants_.data());
    if (p.pixel_constants >= 0) {
      const bool model3 = pixel_shader_ && pixel_shader_->translated().major == 3;
      glUniform4fv(p.pixel_constants, model3 ? kPixelConstants3 : kPixelConstants, pixel_constants_.data());
    }
    if (p.vertex_ints >= 0) glUniform4iv(p.vertex_ints, kIntConstants, vertex_ints_.data());
    if (p.vertex_bools >= 0) glUniform1iv(p.vertex_bools, kBoolConstants, vertex_bools_.data());
    if (p.pixel_ints >= 0) glUniform4iv(p.pixel_ints, kIntConstants, pixel_ints_.data());
    if (p.pixel_bools >= 0) glUniform1iv(p.pixel_bools, kBoolConstants, pixel_bools_.data());
    if (p.alpha_func >= 0) glUniform1i(p.alpha_func, Rs(RenderState::AlphaTestEnable) ? static_cast<GLint>(Rs(RenderState::AlphaFunc)) : 0);
    SetFogUniforms(p, key);
    if (!key.lighting) return;
    Uniform(p.mat_diffuse, material_.diffuse);
    Uniform(p.mat_ambient, material_.ambient);
    Uniform(p.mat_specular, material_.specular);
    Uniform(p.mat_emissive, material_.emissive);
    if (p.mat_power >= 0) glUniform1f(p.mat_power, material_.power);
    if (p.ambient >= 0) {
      const auto c = ColorFloats(Rs(RenderState::Ambient));
      glUniform4fv(p.ambient, 1, c.data());
    }
    float diffuse[32] = {}, specular[32] = {}, ambient[32] = {}, position[24] = {}, direction[24] = {},
          attenuation[32] = {}, spot[32] = {};
    int n = 0;
    for (int i = 0; i < kMaxLights; ++i) {
      if (!light_enabled_[i]) continue;
      const Light& l = lights_[i];
      std::memcpy(&diffuse[4 * n], &l.diffuse, 16);
      std::memcpy(&specular[4 * n], &l.specular, 16);
      std::memcpy(&ambient[4 * n], &l.ambient, 16);
      // Lights are placed in world space and lit in camera space.
      const core::Vec3 pos = core::TransformCoord(l.position, view_);
      core::Vec3 dir = core::TransformNormal(l.direction, view_);
      if (core::Length(dir) > 0) dir = core::Normalize(dir);
      std::memcpy(&position[3 * n], &pos, 12);
      std::memcpy(&direction[3 * n], &dir, 12);
      attenuation[4 * n + 0] = l.attenuation0;
      attenuation[4 * n + 1] = l.attenuation1;
      attenuation[4 * n + 2] = l.attenuation2;
      attenuation[4 * n + 3] = l.range;
      spot[4 * n + 0] = std::cos(l.theta / 2);
      spot[4 * n + 1] = std::cos(l.phi / 2);
      spot[4 * n + 2] = l.falloff;
      ++n;
    }
    if (n == 0) return;
    if (p.light_diffuse >= 0) glUniform4fv(p.light_diffuse, n, diffuse);
    if (p.light_specular >= 0) glUniform4fv(p.light_specular, n, specular);
    if (p.light_ambient >= 0) glUniform4fv(p.light_ambient, n, ambient);
    if (p.light_position >= 0) glUniform3fv(p.light_position, n, position);
    if (p.light_direction >= 0) glUniform3fv(p.light_direction, n, direction);
    if (p.light_attenuation >= 0) glUniform4fv(p.light_attenuation, n, attenuation);
    if (p.light_spot >= 0) glUniform4fv(p.light_spot, n, spot);
  }

  // Fog: the pixel's depth in the table mode, else the vertex side's
  // factor (a vertex shader's oFog, or the fixed-function vertex fog).
  void SetFogUniforms(const Program& p, const FixedFunctionKey& key) {
    const bool enabled = Rs(RenderState::FogEnable) != 0;
    const int mode = FogFragmentMode(enabled, Rs(RenderState::FogTableMode));
    if (p.fog_mode >= 0) glUniform1i(p.fog_mode, mode);
    if (!enabled) return;
    // Fixed-function vertices under a perspective projection measure the
    // pixel's distance from the camera, everything else its depth.
    const core::Matrix& m = projection_;
    const bool perspective = m.m[0][3] != 0 || m.m[1][3] != 0 || m.m[2][3] != 0 || m.m[3][3] != 1;
    const bool w_fog = !vertex_shader_ && !key.pretransformed && perspective;
    if (p.fog >= 0)
      glUniform4f(p.fog, std::bit_cast<float>(Rs(RenderState::FogStart)), std::bit_cast<float>(Rs(RenderState::FogEnd)),
                  std::bit_cast<float>(Rs(RenderState::FogDensity)), w_fog ? 1.0f : 0.0f);
    if (p.fog_color >= 0) {
      const auto c = ColorFloats(Rs(RenderState::FogColor));
      glUniform3f(p.fog_color, c[0], c[1], c[2]);
    }
    const std::uint32_t vertex_mode = Rs(RenderState::FogVertexMode);
    if (p.fog_vertex >= 0) glUniform1i(p.fog_vertex, mode == 1 && vertex_mode <= 3 ? static_cast<GLint>(vertex_mode) : 0);
    if (p.fog_range >= 0) glUniform1i(p.fog_range, Rs(RenderState::RangeFogEnable) != 0);
  }

  // Points the vertex inputs at the streams; false when a stream the layout
  // reads is missing or shorter than the vertices drawn.
  bool BindVertices(std::uint64_t vertex_end) {
    for (int i = 0; i < kVertexInputCount; ++i) {
      const VertexAttribute& a = layout_.inputs[i];
      if (!a.present) {
        glDisableVertexAttribArray(i);
        continue;
      }
      const Stream& stream = streams_[a.stream];
      auto* vb = dynamic_cast<GlVertexBuffer*>(stream.buffer.Get());
      const std::uint32_t stride = stream.stride ? stream.stride : layout_.stride;
      if (!vb || stride == 0) return false;
      const std::uint32_t type_bytes = a.type == GL_FLOAT ? 4 : a.type == GL_SHORT ? 2 : 1;
      const std::uint64_t last_byte = std::uint64_t(stream.offset) + (vertex_end ? (vertex_end - 1) * stride : 0) +
                                      a.offset + std::uint64_t(a.components) * type_bytes;
      if (last_byte > vb->Length()) return false;
      glBindBuffer(GL_ARRAY_BUFFER, vb->name());
      glEnableVertexAttribArray(i);
      const void* at = reinterpret_cast<const void*>(std::uintptr_t(stream.offset) + a.offset);
      glVertexAttribPointer(i, a.bgra ? GL_BGRA : a.components, a.type, a.normalized || a.bgra, stride, at);
    }
    return true;
  }

  bool PrepareDraw(std::uint64_t vertex_end, GLuint index_buffer) {
    if (!layout_.valid || !ApplyTargets()) return false;
    const FixedFunctionKey key = MakeKey();
    const Program* program = ProgramFor(key);
    if (!program->id) return false;
    glBindVertexArray(vao_);
    if (!BindVertices(vertex_end)) return false;
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index_buffer);
    ApplyRasterState();
    glUseProgram(program->id);
    BindTextures(key);
    SetUniforms(*program, key);
    return true;
  }

  struct Stream {
    Ref<VertexBuffer> buffer;
    std::uint32_t offset = 0, stride = 0;
  };

  Context context_;
  bool s3tc_ = false;
  GLuint vao_ = 0, fbo_ = 0, copy_fbo_ = 0;
  std::array<GLuint, kShaderSamplers> samplers_{};

  std::array<std::uint32_t, 256> render_states_{};
  std::array<std::array<std::uint32_t, 33>, kMaxStages> stage_states_{};
  std::array<std::array<std::uint32_t, 14>, kShaderSamplers> sampler_states_{};
  core::Matrix world_, view_, projection_;
  std::array<core::Matrix, kMaxStages> texture_matrices_;
  std::array<Light, kMaxLights> lights_{};
  std::array<bool, kMaxLights> light_enabled_{};
  Material material_;
  // Stages 0 to 7 feed the fixed-function stages; pixel shaders sample all 16.
  std::array<Ref<Texture>, kShaderSamplers> textures_;

  VertexLayout layout_;
  Ref<VertexDeclaration> declaration_;
  std::array<Stream, kStreams> streams_;
  Ref<IndexBuffer> indices_;

  Ref<Surface> back_buffer_, render_target_, depth_stencil_;
  bool targets_dirty_ = true;
  bool depth_attached_ = false;
  bool in_scene_ = false;

  Ref<GlVertexShader> vertex_shader_;
  Ref<GlPixelShader> pixel_shader_;
  std::array<float, 4 * kVertexConstantRegisters> vertex_constants_{};
  std::array<float, 4 * kPixelConstantRegisters> pixel_constants_{};
  std::array<int, 4 * kIntConstants> vertex_ints_{}, pixel_ints_{};
  std::array<int, kBoolConstants> vertex_bools_{}, pixel_bools_{};
  std::uint64_t next_shader_serial_ = 1;

  std::unordered_map<std::string, Program> programs_;
  std::string_view last_key_;
  const Program* last_program_ = nullptr;
};

}  // namespace

Ref<Device> CreateGlDevice(std::shared_ptr<EglContext> context, std::uint32_t width, std::uint32_t height) {
  if (!context || width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
  auto device = MakeRef<GlDevice>(std::move(context), width, height);
  if (!device->Valid()) return nullptr;
  return device;
}

bool ReadSurfacePixels(Surface* surface, std::vector<std::uint32_t>* argb, std::uint32_t* width,
                       std::uint32_t* height) {
  GlSurface* s = AsGl(surface);
  if (!s || !s->texture() || s->texture()->format().compressed || !argb) return false;
  const std::uint32_t w = s->desc().width, h = s->desc().height;
  GLuint fbo = 0;
  glGenFramebuffers(1, &fbo);
  GLint previous = 0;
  glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
  s->Attach(GL_READ_FRAMEBUFFER);
  argb->assign(std::size_t(w) * h, 0);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  // B, G, R, A bytes are an ARGB word; rows come out from the top.
  glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_BGRA, GL_UNSIGNED_BYTE, argb->data());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, previous);
  glDeleteFramebuffers(1, &fbo);
  if (width) *width = w;
  if (height) *height = h;
  return glGetError() == GL_NO_ERROR;
}

bool BlitBackBuffer(Device* device, const WindowRect& part, int window_height) {
  auto* d = dynamic_cast<GlDevice*>(device);
  if (!d || !d->context()->HasWindow()) return false;
  GlSurface* back = AsGl(d->BackBuffer());
  glBindFramebuffer(GL_READ_FRAMEBUFFER, d->copy_fbo());
  back->Attach(GL_READ_FRAMEBUFFER);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  // The back buffer's first row is the top of the picture, the window's the
  // bottom; the part's top edge lies window_height - y up from there.
  const int top = window_height - part.y;
  glBlitFramebuffer(0, 0, back->desc().width, back->desc().height, part.x, top, part.x + part.width,
                    top - part.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  // The next draw or clear binds the device's framebuffer again.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

void ClearWindow() {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
}

}  // namespace gfx::gl
