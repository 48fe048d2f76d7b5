/*
 * Carries out the program's drawing interfaces on Direct3D 9, with D3DX for images, effects,
 * shader assembly and meshes. A device enters through WrapDevice, and what it creates comes back
 * as reference-counted wrappers, each holding one native reference; objects passed in again are
 * unwrapped to the native pointer before the call. Creation methods clear their output first and
 * fill it only on success. Image loading tries the program's own decoders before D3DX, whose
 * functions are reached through D3DX9() and may be absent. Meshes come back as plain arrays, not
 * as device buffers.
 */
#include "gfx/d3d9/d3d9_device.h"

#include <d3dx9.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/d3d9/d3dx9_library.h"
#include "gfx/dds_header.h"
#include "gfx/effect_data.h"
#include "gfx/image_decode.h"
#include "gfx/results.h"

namespace gfx::d3d9 {
namespace {

// Our structures are laid out as Direct3D's, so they pass through as they are.
static_assert(sizeof(core::Matrix) == sizeof(D3DMATRIX));
// Only sizes are compared. Swapping two fields of equal size would still compile and send wrong
// values, because the calls below reinterpret these structures instead of converting them.
static_assert(sizeof(Light) == sizeof(D3DLIGHT9));
static_assert(sizeof(Material) == sizeof(D3DMATERIAL9));
static_assert(sizeof(VertexElement) == sizeof(D3DVERTEXELEMENT9));
static_assert(sizeof(core::Vec3) == sizeof(D3DXVECTOR3));

// Our result codes are Direct3D's.
static_assert(kNotAvailable == static_cast<HResult>(D3DERR_NOTAVAILABLE));
// Equal values let a result cross in both directions without a table: Assemble returns
// kNotAvailable as an HRESULT, and Hr changes only the type.
static_assert(kInvalidCall == static_cast<HResult>(D3DERR_INVALIDCALL));
static_assert(kNotFound == static_cast<HResult>(D3DERR_NOTFOUND));
static_assert(kInvalidData == static_cast<HResult>(D3DXERR_INVALIDDATA));
static_assert(kOutOfVideoMemory == static_cast<HResult>(D3DERR_OUTOFVIDEOMEMORY));

HResult Hr(HRESULT hr) { return static_cast<HResult>(hr); }

// Holds one reference to a Direct3D object for one of our objects.
template <typename Interface, typename Native>
class Wrapper : public RefCounted<Interface> {
 public:
  explicit Wrapper(Native* native) : native_(native) {}  // takes over the reference
  ~Wrapper() override {
    if (native_) native_->Release();
  }
  // Borrowed: no reference is added, so the pointer is good only while something else, normally
  // this wrapper, holds one.
  Native* native() const { return native_; }

 protected:
  Native* native_;
};

// Gives the borrowed native pointer behind an interface object. A null object gives null, and so
// does an object of another class, because the dynamic_cast fails; setters then pass that null on
// to Direct3D, which for a texture or shader means unbinding.
template <typename W, typename Native, typename Interface>
Native* Unwrap(Interface* object) {
  auto* w = dynamic_cast<W*>(object);
  return w ? w->native() : nullptr;
}

SurfaceDesc Convert(const D3DSURFACE_DESC& d) {
  return {static_cast<Format>(d.Format), d.Usage, static_cast<Pool>(d.Pool), d.Width, d.Height};
}

class D3D9Surface : public Wrapper<Surface, IDirect3DSurface9> {
 public:
  using Wrapper::Wrapper;
  HResult GetDesc(SurfaceDesc* desc) override {
    D3DSURFACE_DESC d;
    const HRESULT hr = native_->GetDesc(&d);
    // d is filled only when the call succeeds, so on failure the caller's desc keeps its old
    // contents. A null desc is allowed.
    if (SUCCEEDED(hr) && desc) *desc = Convert(d);
    return Hr(hr);
  }
};

class D3D9Texture : public Wrapper<Texture, IDirect3DTexture9> {
 public:
  using Wrapper::Wrapper;
  std::uint32_t LevelCount() override { return native_->GetLevelCount(); }
  HResult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) override {
    D3DSURFACE_DESC d;
    const HRESULT hr = native_->GetLevelDesc(level, &d);
    if (SUCCEEDED(hr) && desc) *desc = Convert(d);
    return Hr(hr);
  }
  // Direct3D adds a reference for the caller, which the new wrapper takes over. Two calls for the
  // same level give two wrappers of one surface, so compare NativeSurface results, not wrapper
  // addresses, to tell surfaces apart.
  HResult GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    IDirect3DSurface9* s = nullptr;
    const HRESULT hr = native_->GetSurfaceLevel(level, &s);
    if (SUCCEEDED(hr)) *surface = MakeRef<D3D9Surface>(s);
    return Hr(hr);
  }
  // Locks the whole level, as no rectangle is passed. A failure gives pitch 0 and null bits
  // instead of stale values. Rows must be stepped by pitch, which can be larger than the row's own
  // bytes.
  HResult LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) override {
    if (!locked) return kInvalidCall;
    D3DLOCKED_RECT r{};
    const HRESULT hr = native_->LockRect(level, &r, nullptr, flags);
    locked->pitch = SUCCEEDED(hr) ? r.Pitch : 0;
    locked->bits = SUCCEEDED(hr) ? r.pBits : nullptr;
    return Hr(hr);
  }
  HResult UnlockRect(std::uint32_t level) override { return Hr(native_->UnlockRect(level)); }
};

template <typename Interface, typename Native>
class D3D9Buffer : public Wrapper<Interface, Native> {
 public:
  using Wrapper<Interface, Native>::Wrapper;
  std::uint32_t Length() override {
    // Vertex and index buffers have different description structures, so the native type picks one
    // at compile time; both have a Size in bytes. A failed query reads as length 0.
    typename std::conditional<std::is_same_v<Native, IDirect3DVertexBuffer9>, D3DVERTEXBUFFER_DESC,
                              D3DINDEXBUFFER_DESC>::type d{};
    return SUCCEEDED(this->native_->GetDesc(&d)) ? d.Size : 0;
  }
  // Offset and size are in bytes. Unlike LockRect, this does not clear data on failure, so the
  // result must be checked before data is used.
  HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
    return Hr(this->native_->Lock(offset, size, data, flags));
  }
  HResult Unlock() override { return Hr(this->native_->Unlock()); }
};
using D3D9VertexBuffer = D3D9Buffer<VertexBuffer, IDirect3DVertexBuffer9>;
using D3D9IndexBuffer = D3D9Buffer<IndexBuffer, IDirect3DIndexBuffer9>;

class D3D9Declaration : public Wrapper<VertexDeclaration, IDirect3DVertexDeclaration9> {
 public:
  using Wrapper::Wrapper;
};
class D3D9VertexShader : public Wrapper<VertexShader, IDirect3DVertexShader9> {
 public:
  using Wrapper::Wrapper;
};
class D3D9PixelShader : public Wrapper<PixelShader, IDirect3DPixelShader9> {
 public:
  using Wrapper::Wrapper;
};

// The calls go in a fixed order: SetTechnique, Begin, then BeginPass, the draws and EndPass for
// each pass, and End last. A parameter changed between BeginPass and EndPass reaches the device
// only after CommitChanges.
class D3D9Effect : public Wrapper<Effect, ID3DXEffect> {
 public:
  using Wrapper::Wrapper;

  // The name is copied because D3DX needs a terminating zero, which a string_view does not
  // promise. An unknown technique is an error, whereas the setters below accept an unknown
  // parameter.
  HResult SetTechnique(std::string_view name) override {
    D3DXHANDLE t = native_->GetTechniqueByName(std::string(name).c_str());
    return t ? Hr(native_->SetTechnique(t)) : kInvalidCall;
  }
  HResult Begin(std::uint32_t* passes, std::uint32_t flags) override {
    UINT n = 0;
    const HRESULT hr = native_->Begin(&n, flags);
    // Zero passes on failure, so a loop over the passes does nothing.
    if (passes) *passes = SUCCEEDED(hr) ? n : 0;
    return Hr(hr);
  }
  HResult BeginPass(std::uint32_t pass) override { return Hr(native_->BeginPass(pass)); }
  HResult CommitChanges() override { return Hr(native_->CommitChanges()); }
  HResult EndPass() override { return Hr(native_->EndPass()); }
  HResult End() override { return Hr(native_->End()); }

  // An undeclared parameter counts as success, so one list of settings can serve effects that
  // declare only part of it. The name is looked up again on each call; no handle is kept.
  HResult SetTexture(std::string_view name, Texture* texture) override {
    D3DXHANDLE p = Param(name);
    return p ? Hr(native_->SetTexture(p, NativeTexture(texture))) : core::kOk;
  }
  HResult SetFloat(std::string_view name, float value) override {
    D3DXHANDLE p = Param(name);
    return p ? Hr(native_->SetFloat(p, value)) : core::kOk;
  }
  // The count passed on is of floats, not vectors: four float4 registers take 16 values.
  HResult SetFloatArray(std::string_view name, std::span<const float> values) override {
    D3DXHANDLE p = Param(name);
    return p ? Hr(native_->SetFloatArray(p, values.data(), static_cast<UINT>(values.size()))) : core::kOk;
  }
  HResult SetVector(std::string_view name, const core::Vec4& value) override {
    D3DXHANDLE p = Param(name);
    return p ? Hr(native_->SetVector(p, reinterpret_cast<const D3DXVECTOR4*>(&value))) : core::kOk;
  }
  HResult SetMatrix(std::string_view name, const core::Matrix& value) override {
    D3DXHANDLE p = Param(name);
    return p ? Hr(native_->SetMatrix(p, reinterpret_cast<const D3DXMATRIX*>(&value))) : core::kOk;
  }
  // To be called before the device is reset, with OnResetDevice after it: an effect can hold
  // resources that do not survive a reset and would make it fail.
  HResult OnLostDevice() override { return Hr(native_->OnLostDevice()); }
  HResult OnResetDevice() override { return Hr(native_->OnResetDevice()); }

 private:
  // Parameters the effect does not declare come back null and are skipped.
  D3DXHANDLE Param(std::string_view name) { return native_->GetParameterByName(nullptr, std::string(name).c_str()); }
};

class D3D9Device : public Wrapper<Device, IDirect3DDevice9> {
 public:
  // The base class releases one reference when destroyed, but the caller of WrapDevice keeps its
  // own, so one is added here. The other wrappers take the reference their native call returned
  // and add none.
  explicit D3D9Device(IDirect3DDevice9* device) : Wrapper(device) { native_->AddRef(); }

  // Values are raw 32-bit words. A state that Direct3D reads as a float needs the float's bits, so
  // 1.0 is passed as 0x3F800000, not as 1.
  HResult SetRenderState(RenderState state, std::uint32_t value) override {
    return Hr(native_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value));
  }
  HResult SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) override {
    return Hr(native_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(type), value));
  }
  HResult SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) override {
    return Hr(native_->SetSamplerState(sampler, static_cast<D3DSAMPLERSTATETYPE>(type), value));
  }
  HResult SetTransform(TransformState state, const core::Matrix& matrix) override {
    return Hr(native_->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(state),
                                    reinterpret_cast<const D3DMATRIX*>(&matrix)));
  }
  HResult SetLight(std::uint32_t index, const Light& light) override {
    return Hr(native_->SetLight(index, reinterpret_cast<const D3DLIGHT9*>(&light)));
  }
  HResult LightEnable(std::uint32_t index, bool enable) override { return Hr(native_->LightEnable(index, enable)); }
  HResult SetMaterial(const Material& material) override {
    return Hr(native_->SetMaterial(reinterpret_cast<const D3DMATERIAL9*>(&material)));
  }
  // Null empties the stage. Direct3D keeps its own reference to a bound texture, so dropping the
  // wrapper does not free the texture while it is bound.
  HResult SetTexture(std::uint32_t stage, Texture* texture) override {
    return Hr(native_->SetTexture(stage, NativeTexture(texture)));
  }

  // The pool decides what a device reset demands: a default-pool buffer must be released before
  // it, a managed one need not be. The same holds for index buffers and textures.
  HResult CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                             Ref<VertexBuffer>* buffer) override {
    if (!buffer) return kInvalidCall;
    *buffer = nullptr;
    IDirect3DVertexBuffer9* vb = nullptr;
    const HRESULT hr = native_->CreateVertexBuffer(length, usage, fvf, static_cast<D3DPOOL>(pool), &vb, nullptr);
    if (SUCCEEDED(hr)) *buffer = MakeRef<D3D9VertexBuffer>(vb);
    return Hr(hr);
  }
  HResult CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                            Ref<IndexBuffer>* buffer) override {
    if (!buffer) return kInvalidCall;
    *buffer = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    const HRESULT hr = native_->CreateIndexBuffer(length, usage, static_cast<D3DFORMAT>(format),
                                                  static_cast<D3DPOOL>(pool), &ib, nullptr);
    if (SUCCEEDED(hr)) *buffer = MakeRef<D3D9IndexBuffer>(ib);
    return Hr(hr);
  }
  HResult CreateVertexDeclaration(std::span<const VertexElement> elements,
                                  Ref<VertexDeclaration>* declaration) override {
    if (!declaration) return kInvalidCall;
    *declaration = nullptr;
    // Callers leave out the end marker. Direct3D receives no count and reads until it meets the
    // marker, so three elements become an array of four.
    std::vector<VertexElement> all(elements.begin(), elements.end());
    all.push_back(kDeclEnd);
    IDirect3DVertexDeclaration9* decl = nullptr;
    const HRESULT hr =
        native_->CreateVertexDeclaration(reinterpret_cast<const D3DVERTEXELEMENT9*>(all.data()), &decl);
    if (SUCCEEDED(hr)) *declaration = MakeRef<D3D9Declaration>(decl);
    return Hr(hr);
  }
  // SetFVF and SetVertexDeclaration set the same piece of device state, so the later call wins.
  HResult SetFVF(std::uint32_t fvf) override { return Hr(native_->SetFVF(fvf)); }
  HResult SetVertexDeclaration(VertexDeclaration* declaration) override {
    return Hr(native_->SetVertexDeclaration(
        Unwrap<D3D9Declaration, IDirect3DVertexDeclaration9>(declaration)));
  }
  // Offset and stride are in bytes: with stride 32 and offset 64, vertex 0 is the third one in the
  // buffer.
  HResult SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                          std::uint32_t stride) override {
    return Hr(native_->SetStreamSource(stream, Unwrap<D3D9VertexBuffer, IDirect3DVertexBuffer9>(buffer), offset,
                                       stride));
  }
  HResult SetIndices(IndexBuffer* buffer) override {
    return Hr(native_->SetIndices(Unwrap<D3D9IndexBuffer, IDirect3DIndexBuffer9>(buffer)));
  }

  // No rectangles are given, so the clear covers the current viewport, which may be smaller than
  // the target.
  HResult Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) override {
    return Hr(native_->Clear(0, nullptr, flags, color, z, stencil));
  }
  HResult BeginScene() override { return Hr(native_->BeginScene()); }
  HResult EndScene() override { return Hr(native_->EndScene()); }
  // The count is of primitives, not vertices: a count of 2 reads 6 vertices as a triangle list but
  // 4 as a strip.
  HResult DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) override {
    return Hr(native_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(type), start_vertex, count));
  }
  // base_vertex is added to each index: index 5 with base 100 fetches vertex 105. min_index and
  // vertex_count describe the index range before that addition, so 0 and 6 would cover this index.
  HResult DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                               std::uint32_t vertex_count, std::uint32_t start_index, std::uint32_t count) override {
    return Hr(native_->DrawIndexedPrimitive(static_cast<D3DPRIMITIVETYPE>(type), base_vertex, min_index,
                                            vertex_count, start_index, count));
  }

  HResult CreateVertexShader(std::string_view assembly, Ref<VertexShader>* shader) override {
    return CreateShader<D3D9VertexShader>(assembly, shader, &IDirect3DDevice9::CreateVertexShader);
  }
  HResult CreatePixelShader(std::string_view assembly, Ref<PixelShader>* shader) override {
    return CreateShader<D3D9PixelShader>(assembly, shader, &IDirect3DDevice9::CreatePixelShader);
  }
  HResult SetVertexShader(VertexShader* shader) override {
    return Hr(native_->SetVertexShader(Unwrap<D3D9VertexShader, IDirect3DVertexShader9>(shader)));
  }
  HResult SetPixelShader(PixelShader* shader) override {
    return Hr(native_->SetPixelShader(Unwrap<D3D9PixelShader, IDirect3DPixelShader9>(shader)));
  }
  // The count is of registers of four floats, so a count of 2 reads 8 floats from values. The
  // integer forms count the same way.
  HResult SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return Hr(native_->SetVertexShaderConstantF(start, values, count));
  }
  HResult SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) override {
    return Hr(native_->SetPixelShaderConstantF(start, values, count));
  }
  HResult SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Hr(native_->SetVertexShaderConstantI(start, values, count));
  }
  HResult SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Hr(native_->SetPixelShaderConstantI(start, values, count));
  }
  // BOOL is an int on Windows, so the array passes unconverted. A boolean register holds one
  // value: a count of 2 reads 2 ints, not 8.
  HResult SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Hr(native_->SetVertexShaderConstantB(start, values, count));
  }
  HResult SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) override {
    return Hr(native_->SetPixelShaderConstantB(start, values, count));
  }

  HResult CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels, std::uint32_t usage,
                        Format format, Pool pool, Ref<Texture>* texture) override {
    if (!texture) return kInvalidCall;
    *texture = nullptr;
    IDirect3DTexture9* t = nullptr;
    const HRESULT hr = native_->CreateTexture(width, height, levels, usage, static_cast<D3DFORMAT>(format),
                                              static_cast<D3DPOOL>(pool), &t, nullptr);
    if (SUCCEEDED(hr)) *texture = MakeRef<D3D9Texture>(t);
    return Hr(hr);
  }
  HResult GetRenderTarget(std::uint32_t index, Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    IDirect3DSurface9* s = nullptr;
    const HRESULT hr = native_->GetRenderTarget(index, &s);
    if (SUCCEEDED(hr) && s) *surface = MakeRef<D3D9Surface>(s);
    return Hr(hr);
  }
  // A change of target 0 also makes Direct3D reset the viewport to the whole new surface.
  HResult SetRenderTarget(std::uint32_t index, Surface* surface) override {
    return Hr(native_->SetRenderTarget(index, NativeSurface(surface)));
  }
  // With no depth buffer bound the result is a not-found code and the surface stays null. Passing
  // that null to SetDepthStencilSurface restores the same state.
  HResult GetDepthStencilSurface(Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    IDirect3DSurface9* s = nullptr;
    const HRESULT hr = native_->GetDepthStencilSurface(&s);
    if (SUCCEEDED(hr) && s) *surface = MakeRef<D3D9Surface>(s);
    return Hr(hr);
  }
  HResult SetDepthStencilSurface(Surface* surface) override {
    return Hr(native_->SetDepthStencilSurface(NativeSurface(surface)));
  }

  HResult CreateTextureFromFileInMemory(const void* data, std::size_t size, const TextureLoad& load,
                                        Ref<Texture>* texture, ImageInfo* info) override {
    if (!texture) return kInvalidCall;
    *texture = nullptr;
    // False from either of these two means only that the next loader should try. Pictures and bump
    // maps they accept therefore load even when D3DX is absent, and kNotAvailable is left for the
    // rest.
    if (CreatePictureTexture(data, size, load, texture, info)) return core::kOk;
    if (CreateBumpTexture(data, size, load, texture, info)) return core::kOk;
    const auto fn = D3DX9().CreateTextureFromFileInMemoryEx;
    if (!fn) return kNotAvailable;
    if (!data || size == 0 || size > 0xFFFFFFFFu) return kInvalidCall;
    D3DXIMAGE_INFO src{};
    IDirect3DTexture9* t = nullptr;
    const HRESULT hr = fn(native_, data, static_cast<UINT>(size), load.width, load.height, load.mip_levels,
                          load.usage, static_cast<D3DFORMAT>(load.format), static_cast<D3DPOOL>(load.pool),
                          load.filter, load.mip_filter, load.color_key, &src, nullptr, &t);
    if (FAILED(hr)) return Hr(hr);
    *texture = MakeRef<D3D9Texture>(t);
    // src describes the file, not the texture: a 300 x 200 picture loaded at the default size
    // gives a 512 x 256 texture, while info says 300 x 200.
    if (info) {
      info->width = src.Width;
      info->height = src.Height;
      info->depth = src.Depth;
      info->mip_levels = src.MipLevels;
      info->format = static_cast<Format>(src.Format);
      info->file_format = static_cast<ImageFileFormat>(src.ImageFileFormat);
    }
    return core::kOk;
  }

  // A picture (one level of the default, rounded size, managed) that our own
  // decoder reads, decoded by it: the size, format and filtering the D3DX
  // loader gives it, in about half the time D3DX takes under Wine. False for
  // anything else, which D3DX then loads.
  bool CreatePictureTexture(const void* data, std::size_t size, const TextureLoad& load, Ref<Texture>* texture,
                            ImageInfo* info) {
    // Zero and kDefault both ask for the rounded size. A request for a set size, a mip chain, a
    // usage or another pool goes on to the other loaders.
    const auto default_side = [](std::uint32_t side) { return side == kDefault || side == 0; };
    if (!default_side(load.width) || !default_side(load.height) || load.mip_levels != 1 ||
        load.usage != Usage::None || load.pool != Pool::Managed)
      return false;
    DecodedImage image;
    // DDS files are refused even when the decoder reads them. The two formats let through have 4
    // bytes per pixel, which the row size below relies on.
    if (!DecodeImage(data, size, load, &image) || image.info.file_format == ImageFileFormat::Dds ||
        (image.format != Format::A8R8G8B8 && image.format != Format::X8R8G8B8) || image.levels.size() != 1 ||
        image.level_count != 1)
      return false;
    // For a decoded size of 256 x 128 a row is 1024 bytes, and the level must hold exactly 131072.
    // The copy reads that many, so any other length is refused.
    const std::size_t row = std::size_t(image.width) * 4;
    const std::vector<std::uint8_t>& texels = image.levels[0];
    if (texels.size() != row * image.height) return false;
    if (!ManagedTexture(image.width, image.height, image.format, texels.data(), row, texture)) return false;
    if (info) *info = image.info;
    return true;
  }

  // A DDS file of a signed bump format (V8U8, V16U16, Q8W8V8U8), one level
  // of its own size: Wine's D3DX loader does not read these, so its top
  // level is copied as it is. False for anything else.
  bool CreateBumpTexture(const void* data, std::size_t size, const TextureLoad& load, Ref<Texture>* texture,
                         ImageInfo* info) {
    DdsHeader header;
    if (load.mip_levels != 1 || load.pool != Pool::Managed || load.usage != Usage::None ||
        !ReadDdsHeader(data, size, &header) || header.cube_map || header.depth != 1)
      return false;
    if (header.format != Format::V8U8 && header.format != Format::V16U16 && header.format != Format::Q8W8V8U8)
      return false;
    // All the sizes accepted here give the file's own size, because the texels are copied and not
    // rescaled. Any other size is left to D3DX.
    if ((load.width != kDefault && load.width != kFileSize && load.width != 0) ||
        (load.height != kDefault && load.height != kFileSize && load.height != 0))
      return false;
    // ReadDdsHeader has checked that the top level follows the 128 bytes.
    const std::size_t row = std::size_t(header.width) * BytesPerPixel(header.format);
    // For V8U8, 2 bytes per pixel, a 64 x 64 level has rows of 128 bytes and needs 128 + 8192 =
    // 8320 bytes in the file.
    if (size < 128 + row * header.height) return false;
    if (!ManagedTexture(header.width, header.height, header.format, static_cast<const std::uint8_t*>(data) + 128, row,
                        texture))
      return false;
    if (info) {
      *info = ImageInfo{};
      info->width = header.width;
      info->height = header.height;
      info->depth = 1;
      // This is the file's level count; the texture made here has one level whatever it says.
      info->mip_levels = header.mip_levels;
      info->format = header.format;
      info->file_format = ImageFileFormat::Dds;
    }
    return true;
  }

  // A one-level managed texture whose rows (row bytes each, one after the
  // other) come from texels.
  bool ManagedTexture(std::uint32_t width, std::uint32_t height, Format format, const std::uint8_t* texels,
                      std::size_t row, Ref<Texture>* texture) {
    IDirect3DTexture9* t = nullptr;
    if (FAILED(native_->CreateTexture(width, height, 1, 0, static_cast<D3DFORMAT>(format), D3DPOOL_MANAGED, &t,
                                      nullptr)))
      return false;
    D3DLOCKED_RECT locked{};
    if (FAILED(t->LockRect(0, &locked, nullptr, 0)) || !locked.pBits) {
      // No wrapper owns t yet, so it must be released by hand on this path.
      t->Release();
      return false;
    }
    // Copied row by row because the texture's pitch can exceed the packed row; one single copy
    // would then shift each row after the first.
    for (std::uint32_t y = 0; y < height; ++y)
      std::memcpy(static_cast<std::uint8_t*>(locked.pBits) + std::size_t(y) * locked.Pitch, texels + y * row, row);
    t->UnlockRect(0);
    *texture = MakeRef<D3D9Texture>(t);
    return true;
  }

  // Null rectangles mean the whole of both surfaces, so differing sizes are scaled with the
  // filter. The last 0 turns the colour key off.
  HResult LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) override {
    const auto fn = D3DX9().LoadSurfaceFromSurface;
    if (!fn) return kNotAvailable;
    IDirect3DSurface9* dst = NativeSurface(target);
    IDirect3DSurface9* src = NativeSurface(source);
    if (!dst || !src) return kInvalidCall;
    return Hr(fn(dst, nullptr, nullptr, src, nullptr, nullptr, filter, 0));
  }

  HResult LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) override;

  HResult CreateEffect(const void* data, std::size_t size, Ref<Effect>* effect) override {
    if (!effect) return kInvalidCall;
    *effect = nullptr;
    const auto fn = D3DX9().CreateEffect;
    if (!fn) return kNotAvailable;
    if (!data || size == 0 || size > 0xFFFFFFFFu) return kInvalidCall;
    // D3DX9 believes every offset and count in the data; malformed data
    // from a document must not get that far.
    if (!CheckEffectData(data, size)) return D3DXERR_INVALIDDATA;
    ID3DXEffect* fx = nullptr;
    // No macros, includes or parameter pool are given, and the compiler's messages are not asked
    // for, so a failure shows only in the result code.
    const HRESULT hr = fn(native_, data, static_cast<UINT>(size), nullptr, nullptr, 0, nullptr, &fx, nullptr);
    if (SUCCEEDED(hr)) *effect = MakeRef<D3D9Effect>(fx);
    return Hr(hr);
  }

 private:
  // Assembles the text and makes the shader of the kind `create` makes.
  template <typename W, typename Interface, typename Native>
  HResult CreateShader(std::string_view assembly, Ref<Interface>* shader,
                       HRESULT (STDMETHODCALLTYPE IDirect3DDevice9::*create)(const DWORD*, Native**)) {
    if (!shader) return kInvalidCall;
    *shader = nullptr;
    ID3DXBuffer* code = nullptr;
    HRESULT hr = Assemble(assembly, &code);
    if (FAILED(hr)) return Hr(hr);
    Native* made = nullptr;
    hr = (native_->*create)(static_cast<const DWORD*>(code->GetBufferPointer()), &made);
    // The shader no longer needs the assembled code once the create call returns. Releasing it
    // before looking at hr covers success and failure alike.
    code->Release();
    if (SUCCEEDED(hr)) *shader = MakeRef<W>(made);
    return Hr(hr);
  }

  static HRESULT Assemble(std::string_view text, ID3DXBuffer** code) {
    const auto fn = D3DX9().AssembleShader;
    if (!fn) return kNotAvailable;
    ID3DXBuffer* errors = nullptr;
    const HRESULT hr = fn(text.data(), static_cast<UINT>(text.size()), nullptr, nullptr, 0, code, &errors);
    // D3DX may hand back messages; their text is dropped, but the buffer still has to be released.
    if (errors) errors->Release();
    return hr;
  }
};

// Releases a COM object at the end of a scope.
template <typename T>
struct Held {
  // Public so that its address can be passed as an output parameter. A Held must not be copied,
  // since both copies would release the same object.
  T* p = nullptr;
  ~Held() {
    if (p) p->Release();
  }
};

// Turns a mesh file into plain vertex and index arrays with a bounding sphere. The device serves
// only to make temporary system-memory meshes, which the Held objects release on every return. The
// caller's mesh is emptied first and filled in the last step, so a failure at any point leaves it
// empty.
HResult D3D9Device::LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) {
  if (!mesh) return kInvalidCall;
  *mesh = MeshData{};
  const D3DX9Library& x = D3DX9();
  if (!x.LoadMeshFromXInMemory || !x.ComputeNormals || !x.ComputeBoundingSphere) return kNotAvailable;
  if (!data || size == 0 || size > 0xFFFFFFFFu) return kInvalidCall;

  // 1. Load into system memory, keeping the adjacency.
  Held<ID3DXMesh> loaded;
  Held<ID3DXBuffer> adjacency;
  HRESULT hr = x.LoadMeshFromXInMemory(data, static_cast<DWORD>(size), D3DXMESH_SYSTEMMEM, native_, &adjacency.p,
                                       nullptr, nullptr, nullptr, &loaded.p);
  if (FAILED(hr)) return Hr(hr);
  // 2. Clone to position + normal + one texture coordinate, 16-bit indices.
  Held<ID3DXMesh> clone;
  // Without the 32-bit option the clone has 16-bit indices, which the index copy below depends on;
  // a mesh too large for them fails here.
  hr = loaded.p->CloneMeshFVF(D3DXMESH_SYSTEMMEM, MeshData::kFvf, native_, &clone.p);
  if (FAILED(hr)) return Hr(hr);
  // The copies and the bounding sphere step through the vertices by kStride, so a different layout
  // must stop here.
  if (clone.p->GetNumBytesPerVertex() != MeshData::kStride) return kInvalidCall;
  // Three entries per face, naming the neighbours. Cloning keeps the face order, so the loaded
  // mesh's adjacency fits the clone; optimising can reorder faces, so the normals must be computed
  // before it.
  auto* adj = static_cast<DWORD*>(adjacency.p->GetBufferPointer());
  // 3. Recompute the normals.
  hr = x.ComputeNormals(clone.p, adj);
  if (FAILED(hr)) return Hr(hr);
  // 4. Optimise in place. Vertex-cache order only speeds drawing up; a D3DX9
  // without it (Wine's answers "not implemented") still compacts and sorts.
  hr = clone.p->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE, adj, nullptr,
                                nullptr, nullptr);
  if (hr == E_NOTIMPL)
    hr = clone.p->OptimizeInplace(D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT, adj, nullptr, nullptr, nullptr);
  if (FAILED(hr)) return Hr(hr);

  MeshData out;
  // The counts are read after optimising, because compacting can remove unused vertices and faces.
  out.vertex_count = clone.p->GetNumVertices();
  out.face_count = clone.p->GetNumFaces();
  void* vertices = nullptr;
  hr = clone.p->LockVertexBuffer(D3DLOCK_READONLY, &vertices);
  if (FAILED(hr)) return Hr(hr);
  const auto* vbytes = static_cast<const std::uint8_t*>(vertices);
  out.vertices.assign(vbytes, vbytes + std::size_t(out.vertex_count) * MeshData::kStride);
  D3DXVECTOR3 center;
  float radius = 0;
  // Reads through the locked pointer, so it must come before the unlock. It can treat each vertex
  // as a vector because the position comes first.
  hr = x.ComputeBoundingSphere(static_cast<const D3DXVECTOR3*>(vertices), out.vertex_count, MeshData::kStride,
                               &center, &radius);
  // Unlocked before hr is tested, so that a failed sphere does not leave the buffer locked.
  clone.p->UnlockVertexBuffer();
  if (FAILED(hr)) return Hr(hr);
  out.center = {center.x, center.y, center.z};
  out.radius = radius;
  void* indices = nullptr;
  hr = clone.p->LockIndexBuffer(D3DLOCK_READONLY, &indices);
  if (FAILED(hr)) return Hr(hr);
  const auto* ibytes = static_cast<const std::uint16_t*>(indices);
  // Three indices per face: 12 faces give 36 values of 2 bytes.
  out.indices.assign(ibytes, ibytes + std::size_t(out.face_count) * 3);
  clone.p->UnlockIndexBuffer();
  *mesh = std::move(out);
  return core::kOk;
}

}  // namespace

// The caller's reference is left alone, as the wrapper adds its own. Each call makes a new
// wrapper, even for a device wrapped before.
Ref<Device> WrapDevice(IDirect3DDevice9* device) {
  if (!device) return nullptr;
  return MakeRef<D3D9Device>(device);
}

// These three lend the native pointer without adding a reference; whoever keeps it beyond the
// wrapper's life must call AddRef.
IDirect3DDevice9* NativeDevice(Device* device) { return Unwrap<D3D9Device, IDirect3DDevice9>(device); }
IDirect3DSurface9* NativeSurface(Surface* surface) { return Unwrap<D3D9Surface, IDirect3DSurface9>(surface); }
IDirect3DTexture9* NativeTexture(Texture* texture) { return Unwrap<D3D9Texture, IDirect3DTexture9>(texture); }

}  // namespace gfx::d3d9
