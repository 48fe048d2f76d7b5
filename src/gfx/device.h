#pragma once
// The drawing device the scene code draws with: the part of Direct3D 9 and
// D3DX9 that the layers, brushes, sprites and 3D objects use. Results are
// HRESULT-style codes (core/errors.h); objects come back as counted
// references through out-parameters, null on failure.
//
// Two implementations: gfx/d3d9 forwards to a real Direct3D 9 device and
// D3DX9 (Windows), gfx/recording records every call for native tests.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/errors.h"
#include "core/math.h"
#include "gfx/ref.h"
#include "gfx/types.h"

namespace gfx {

using core::HResult;

class Surface : public Object {
 public:
  virtual HResult GetDesc(SurfaceDesc* desc) = 0;
};

class Texture : public Object {
 public:
  virtual std::uint32_t LevelCount() = 0;
  virtual HResult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) = 0;
  virtual HResult GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) = 0;
  // Locks a whole mip level. Dynamic textures are locked with Discard.
  virtual HResult LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) = 0;
  virtual HResult UnlockRect(std::uint32_t level) = 0;
};

class VertexBuffer : public Object {
 public:
  virtual std::uint32_t Length() = 0;
  // size 0 locks from offset to the end.
  virtual HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HResult Unlock() = 0;
};

class IndexBuffer : public Object {
 public:
  virtual std::uint32_t Length() = 0;
  virtual HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) = 0;
  virtual HResult Unlock() = 0;
};

class VertexDeclaration : public Object {};
class VertexShader : public Object {};
class PixelShader : public Object {};

// A compiled effect. Parameters are set by name; a name the effect does not
// declare is skipped and reported as success, so one scene class can drive
// effects that use only some of its parameters.
class Effect : public Object {
 public:
  // Fails when the effect has no technique of that name.
  virtual HResult SetTechnique(std::string_view name) = 0;
  virtual HResult Begin(std::uint32_t* passes, std::uint32_t flags) = 0;
  virtual HResult BeginPass(std::uint32_t pass) = 0;
  virtual HResult CommitChanges() = 0;
  virtual HResult EndPass() = 0;
  virtual HResult End() = 0;

  virtual HResult SetTexture(std::string_view name, Texture* texture) = 0;
  virtual HResult SetFloat(std::string_view name, float value) = 0;
  virtual HResult SetFloatArray(std::string_view name, std::span<const float> values) = 0;
  virtual HResult SetVector(std::string_view name, const core::Vec4& value) = 0;
  virtual HResult SetMatrix(std::string_view name, const core::Matrix& value) = 0;

  virtual HResult OnLostDevice() = 0;
  virtual HResult OnResetDevice() = 0;
};

class Device : public Object {
 public:
  // --- states
  virtual HResult SetRenderState(RenderState state, std::uint32_t value) = 0;
  virtual HResult SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) = 0;
  virtual HResult SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) = 0;
  virtual HResult SetTransform(TransformState state, const core::Matrix& matrix) = 0;
  virtual HResult SetLight(std::uint32_t index, const Light& light) = 0;
  virtual HResult LightEnable(std::uint32_t index, bool enable) = 0;
  virtual HResult SetMaterial(const Material& material) = 0;
  virtual HResult SetTexture(std::uint32_t stage, Texture* texture) = 0;

  // --- buffers and vertex formats
  virtual HResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                     Ref<VertexBuffer>* buffer) = 0;
  virtual HResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                    Ref<IndexBuffer>* buffer) = 0;
  // The elements without the closing kDeclEnd (the device adds it).
  virtual HResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                          Ref<VertexDeclaration>* declaration) = 0;
  virtual HResult SetFVF(std::uint32_t fvf) = 0;
  virtual HResult SetVertexDeclaration(VertexDeclaration* declaration) = 0;
  virtual HResult SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                  std::uint32_t stride) = 0;
  virtual HResult SetIndices(IndexBuffer* buffer) = 0;

  // --- drawing
  virtual HResult Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) = 0;
  virtual HResult BeginScene() = 0;
  virtual HResult EndScene() = 0;
  virtual HResult DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t primitive_count) = 0;
  virtual HResult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                                       std::uint32_t vertex_count, std::uint32_t start_index,
                                       std::uint32_t primitive_count) = 0;

  // --- shaders from assembly text (shader model 1 to 3)
  virtual HResult CreateVertexShader(std::string_view assembly, Ref<VertexShader>* shader) = 0;
  virtual HResult CreatePixelShader(std::string_view assembly, Ref<PixelShader>* shader) = 0;
  virtual HResult SetVertexShader(VertexShader* shader) = 0;
  virtual HResult SetPixelShader(PixelShader* shader) = 0;
  // count = number of 4-float registers; values holds 4 * count floats.
  virtual HResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) = 0;
  // Integer constants (loop counts): count = number of 4-int registers.
  virtual HResult SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) = 0;
  // Boolean constants (branches): one int per register, zero for false.
  virtual HResult SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) = 0;
  virtual HResult SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) = 0;

  // --- textures, surfaces, render targets
  virtual HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                                Format format, Pool pool, Ref<Texture>* texture) = 0;
  virtual HResult GetRenderTarget(std::uint32_t index, Ref<Surface>* surface) = 0;
  virtual HResult SetRenderTarget(std::uint32_t index, Surface* surface) = 0;
  virtual HResult GetDepthStencilSurface(Ref<Surface>* surface) = 0;
  // null detaches the depth-stencil surface.
  virtual HResult SetDepthStencilSurface(Surface* surface) = 0;

  // --- the D3DX9 part
  // A texture from a complete image file in memory (PNG, JPEG, BMP, TGA,
  // DDS). info (optional) receives the source image's description.
  virtual HResult CreateTextureFromFileInMemory(const void* data, std::size_t size, const TextureLoad& load,
                                                Ref<Texture>* texture, ImageInfo* info) = 0;
  // Copies (and rescales) the whole source surface into the whole target.
  virtual HResult LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) = 0;
  // A mesh from a complete .x file (text or binary) in memory, see MeshData.
  virtual HResult LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) = 0;
  // An effect from compiled effect data; malformed data is refused (see
  // effect_data.h) before it reaches an effect loader.
  virtual HResult CreateEffect(const void* data, std::size_t size, Ref<Effect>* effect) = 0;
};

}  // namespace gfx
