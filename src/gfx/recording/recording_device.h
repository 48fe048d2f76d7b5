#pragma once
// A device that draws nothing and records every call, with its arguments,
// as one line of text in call order, for example
//   SetTextureStageState(0, ColorOp, SelectArg1)
//   SetStreamSource(0, vb1, 0, 20)
//   DrawPrimitive(TriangleStrip, 0, 2)
// Objects are named by kind and a number per kind (tex1, vb2, effect1), in
// creation order. Calls on objects (buffer locks, effect parameters) go to
// the same log, prefixed with the object's name ("effect1.SetFloat(...)").
//
// Its objects behave plausibly: buffers and texture levels keep the bytes
// written into them, textures from image files know the source size and
// round their own size up to powers of two, shaders are assembled (so bad
// assembly fails), effects accept any technique and parameter names, meshes
// come from .x files in text form.
// It also keeps the current value of every state so that tests can ask in
// which state something was drawn.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gfx/device.h"
#include "gfx/state_block.h"

namespace gfx {

// The log shared by a recording device and its objects.
struct RecordingLog {
  std::vector<std::string> lines;
  std::map<std::string, int> next_id;  // per object kind

  std::string NewName(const std::string& kind) { return kind + std::to_string(++next_id[kind]); }
  void Add(std::string line) { lines.push_back(std::move(line)); }
};

// Objects of the recording device know their log name.
class RecordedObject {
 public:
  virtual ~RecordedObject() = default;
  const std::string& Name() const { return name_; }

 protected:
  std::string name_;
};

class RecordingDevice : public RefCounted<Device> {
 public:
  // The device starts with a back buffer (A8R8G8B8) and a D24S8
  // depth-stencil surface of the given size.
  explicit RecordingDevice(std::uint32_t back_buffer_width = 800, std::uint32_t back_buffer_height = 600);
  ~RecordingDevice() override;

  // --- what tests read
  const std::vector<std::string>& Log() const { return log_->lines; }
  void ClearLog() { log_->lines.clear(); }
  // Current values; Direct3D 9's defaults for states never set (as a
  // device with a depth-stencil surface: depth testing on).
  std::uint32_t RenderStateValue(RenderState state) const;
  std::uint32_t StageStateValue(std::uint32_t stage, TextureStageState type) const;
  std::uint32_t SamplerStateValue(std::uint32_t sampler, SamplerState type) const;
  core::Matrix TransformValue(TransformState state) const;
  Texture* TextureOn(std::uint32_t stage) const;
  // A 4-float register of the shader constants.
  core::Vec4 VertexConstant(std::uint32_t reg) const;
  core::Vec4 PixelConstant(std::uint32_t reg) const;
  std::uint32_t CurrentFvf() const { return fvf_; }
  VertexBuffer* CurrentStream0() const { return stream0_.Get(); }
  Surface* BackBuffer() const { return back_buffer_.Get(); }
  Surface* CurrentRenderTarget() const { return render_target_.Get(); }
  Surface* CurrentDepthStencil() const { return depth_stencil_.Get(); }
  // The log name of an object of this device ("tex3"), "null" for none.
  static std::string NameOf(Object* object);

  // --- Device
  HResult SetRenderState(RenderState state, std::uint32_t value) override;
  HResult SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) override;
  HResult SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) override;
  HResult SetTransform(TransformState state, const core::Matrix& matrix) override;
  HResult SetLight(std::uint32_t index, const Light& light) override;
  HResult LightEnable(std::uint32_t index, bool enable) override;
  HResult SetMaterial(const Material& material) override;
  HResult SetTexture(std::uint32_t stage, Texture* texture) override;
  HResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                             Ref<VertexBuffer>* buffer) override;
  HResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                            Ref<IndexBuffer>* buffer) override;
  HResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                  Ref<VertexDeclaration>* declaration) override;
  HResult SetFVF(std::uint32_t fvf) override;
  HResult SetVertexDeclaration(VertexDeclaration* declaration) override;
  HResult SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                          std::uint32_t stride) override;
  HResult SetIndices(IndexBuffer* buffer) override;
  HResult Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override;
  HResult BeginScene() override;
  HResult EndScene() override;
  HResult DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) override;
  HResult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index,
                               std::uint32_t primitive_count) override;
  HResult CreateVertexShader(std::string_view assembly, Ref<VertexShader>* shader) override;
  HResult CreatePixelShader(std::string_view assembly, Ref<PixelShader>* shader) override;
  HResult SetVertexShader(VertexShader* shader) override;
  HResult SetPixelShader(PixelShader* shader) override;
  HResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override;
  HResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override;
  HResult SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override;
  HResult SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override;
  HResult SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override;
  HResult SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override;
  HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Ref<Texture>* texture) override;
  HResult GetRenderTarget(std::uint32_t index, Ref<Surface>* surface) override;
  HResult SetRenderTarget(std::uint32_t index, Surface* surface) override;
  HResult GetDepthStencilSurface(Ref<Surface>* surface) override;
  HResult SetDepthStencilSurface(Surface* surface) override;
  HResult CreateTextureFromFileInMemory(const void* data, std::size_t size, const TextureLoad& load,
                                        Ref<Texture>* texture, ImageInfo* info) override;
  HResult LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) override;
  HResult LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) override;
  HResult CreateEffect(const void* data, std::size_t size, Ref<Effect>* effect) override;

  // The largest texture side this device accepts (as a device's caps).
  static constexpr std::uint32_t kMaxTextureSize = 8192;

 private:
  HResult Record(std::string line, HResult result = core::kOk);

  std::shared_ptr<RecordingLog> log_;
  StateBlock states_;  // render, texture-stage and sampler states
  std::map<std::uint32_t, core::Matrix> transforms_;
  std::map<std::uint32_t, Ref<Texture>> textures_;
  std::map<std::uint32_t, core::Vec4> vs_constants_, ps_constants_;
  std::uint32_t fvf_ = 0;
  Ref<VertexBuffer> stream0_;
  Ref<IndexBuffer> indices_;
  Ref<VertexShader> vertex_shader_;
  Ref<PixelShader> pixel_shader_;
  Ref<VertexDeclaration> declaration_;
  Ref<Surface> back_buffer_, render_target_, depth_stencil_;
  bool in_scene_ = false;
};

}  // namespace gfx
