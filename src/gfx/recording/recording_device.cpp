/*
 * Implements a graphics device that draws nothing: its device calls check their arguments, update
 * a small copy of the device state and end in Record, which writes one line of text and hands back
 * the result code. The objects it creates are local classes that share the device's log through a
 * shared pointer or take only a name from it. Buffers and textures own plain memory that locks
 * expose, while effects just write down what they are told. Creation functions clear the output
 * pointer first, check next, and make the object last, so a refused call neither leaves a stale
 * pointer nor uses up a name.
 */
#include "gfx/recording/recording_device.h"


#include <algorithm>
#include <cstring>

#include "gfx/dds_header.h"
#include "gfx/effect_data.h"
#include "gfx/image_header.h"
#include "gfx/recording/names.h"
#include "gfx/results.h"
#include "gfx/shader_assembler.h"
#include "gfx/x_mesh.h"

namespace gfx {
namespace {

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Reads n floats in a row from v and joins them as "{a, b, c}"; n of 0 gives "{}". Callers pass
// the address of a struct's first member, so the members that follow must be adjacent floats in
// the order to be logged.
std::string Floats(const float* v, std::size_t n) {
  std::string s = "{";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ", ";
    s += FloatText(v[i]);
  }
  return s + "}";
}

std::string Ints(const int* v, std::size_t n) {
  std::string s = "{";
  for (std::size_t i = 0; i < n; ++i) {
    if (i) s += ", ";
    s += std::to_string(v[i]);
  }
  return s + "}";
}

// Treats the matrix as 16 consecutive floats, so the text runs row by row: m[0][0] to m[0][3],
// then m[1][0] and so on.
std::string MatrixText(const core::Matrix& m) { return Floats(&m.m[0][0], 16); }

// Bytes of memory with bounded locks, shared by both buffer kinds.
template <typename Interface>
class RecordedBuffer : public RefCounted<Interface>, public RecordedObject {
 public:
  // The contents start as length zero bytes. The name must come from the member log_, because the
  // parameter has already been moved from when the body runs.
  RecordedBuffer(std::shared_ptr<RecordingLog> log, std::string kind, std::uint32_t length)
      : log_(std::move(log)), bytes_(length) {
    name_ = log_->NewName(kind);
  }
  std::uint32_t Length() override { return static_cast<std::uint32_t>(bytes_.size()); }
  HResult Lock(std::uint32_t offset, std::uint32_t size, void** data, std::uint32_t flags) override {
    // A size of 0 means "to the end of the buffer". The sum is made in 64 bits because a 32-bit
    // one could wrap: offset 0xFFFFFFF0 plus size 0x20 would become 0x10 and pass the range check.
    const std::uint64_t end = size == 0 ? bytes_.size() : std::uint64_t(offset) + size;
    // The offset needs its own test, since with size 0 the end equals the buffer length whatever
    // the offset is. An offset equal to the length passes and yields a pointer to zero usable
    // bytes. A second lock before Unlock is refused, even for another range.
    const bool ok = data && !locked_ && offset <= bytes_.size() && end <= bytes_.size();
    log_->Add(name_ + ".Lock(" + std::to_string(offset) + ", " + std::to_string(size) + ", " +
              std::to_string(flags) + ")" + (ok ? "" : " -> failed"));
    if (!ok) {
      // A refused lock clears the caller's pointer, so an address from an earlier lock can't be
      // mistaken for the result of this one.
      if (data) *data = nullptr;
      return kInvalidCall;
    }
    locked_ = true;
    *data = bytes_.data() + offset;
    return core::kOk;
  }
  // The line is logged before the check and reads the same either way; only the return code tells
  // that the buffer wasn't locked.
  HResult Unlock() override {
    log_->Add(name_ + ".Unlock()");
    if (!locked_) return kInvalidCall;
    locked_ = false;
    return core::kOk;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::shared_ptr<RecordingLog> log_;
  // Sized once in the constructor and not resized afterwards, which keeps the pointers handed out
  // by Lock valid for the life of the buffer.
  std::vector<std::uint8_t> bytes_;
  bool locked_ = false;
};

using RecordedVertexBuffer = RecordedBuffer<VertexBuffer>;
using RecordedIndexBuffer = RecordedBuffer<IndexBuffer>;

class RecordedTexture;

// A description with a name and no pixels of its own. It stands for one level of a texture, or for
// the device's back buffer or depth-stencil surface, which are made with a null owner.
class RecordedSurface : public RefCounted<Surface>, public RecordedObject {
 public:
  RecordedSurface(std::string name, const SurfaceDesc& desc, Ref<Texture> owner)
      : desc_(desc), owner_(std::move(owner)) {
    name_ = std::move(name);
  }
  HResult GetDesc(SurfaceDesc* desc) override {
    if (!desc) return kInvalidCall;
    *desc = desc_;
    return core::kOk;
  }
  const SurfaceDesc& Desc() const { return desc_; }

 private:
  SurfaceDesc desc_;
  Ref<Texture> owner_;  // a texture's level keeps its texture alive
};

// A texture whose levels each have their own byte array and lock flag, so different levels can be
// locked at the same time. Sizes, formats and pool all derive from the description of the top
// level.
class RecordedTexture : public RefCounted<Texture>, public RecordedObject {
 public:
  RecordedTexture(std::shared_ptr<RecordingLog> log, const SurfaceDesc& top, std::uint32_t levels)
      : log_(std::move(log)), top_(top), levels_(levels), memory_(levels), locked_(levels, false) {
    name_ = log_->NewName("tex");
  }
  std::uint32_t LevelCount() override { return levels_; }
  // Each level halves both sides, rounding down but never below 1: for an 8x2 top level, level 2
  // is 8 >> 2 = 2 wide and max(1, 2 >> 2 = 0) = 1 high. LockRect and GetSurfaceLevel also rely on
  // this method to reject a level out of range.
  HResult GetLevelDesc(std::uint32_t level, SurfaceDesc* desc) override {
    if (level >= levels_ || !desc) return kInvalidCall;
    *desc = top_;
    desc->width = std::max(1u, top_.width >> level);
    desc->height = std::max(1u, top_.height >> level);
    return core::kOk;
  }
  // Makes a new surface object on each call, so two requests for the same level give different
  // pointers with the same log name, such as "tex1/0". Code that compares surfaces by address must
  // keep the one it got.
  HResult GetSurfaceLevel(std::uint32_t level, Ref<Surface>* surface) override {
    if (!surface) return kInvalidCall;
    *surface = nullptr;
    SurfaceDesc desc;
    if (GetLevelDesc(level, &desc) != core::kOk) return kInvalidCall;
    *surface = MakeRef<RecordedSurface>(name_ + "/" + std::to_string(level), desc, Ref<Texture>(this));
    return core::kOk;
  }
  HResult LockRect(std::uint32_t level, LockedRect* locked, std::uint32_t flags) override {
    SurfaceDesc desc;
    // The order matters: GetLevelDesc rejects a level out of range before locked_ is indexed with
    // it, and it fills desc for the size computation below. Textures in the default pool can be
    // locked only if they were created as dynamic.
    const bool ok = locked && GetLevelDesc(level, &desc) == core::kOk && !locked_[level] &&
                    (top_.pool != Pool::Default || (top_.usage & Usage::Dynamic) != 0);
    log_->Add(name_ + ".LockRect(" + std::to_string(level) + ", " + std::to_string(flags) + ")" +
              (ok ? "" : " -> failed"));
    if (!ok) return kInvalidCall;
    // Memory for a level is made on its first lock.
    std::uint32_t pitch;
    std::uint32_t rows;
    // Compressed formats are stored in blocks of 4x4 pixels, so both sides round up to whole
    // blocks and a "row" is a row of blocks. A 10x6 DXT1 level has (10 + 3) / 4 = 3 blocks across,
    // giving a pitch of 24, and (6 + 3) / 4 = 2 rows, so 48 bytes. A 1x1 level still takes one
    // block.
    if (IsBlockCompressed(desc.format)) {
      pitch = ((desc.width + 3) / 4) * (desc.format == Format::DXT1 ? 8 : 16);
      rows = (desc.height + 3) / 4;
    } else {
      pitch = desc.width * BytesPerPixel(desc.format);
      rows = desc.height;
    }
    auto& mem = memory_[level];
    // Later locks find the array already filled and skip the resize, so bytes written under an
    // earlier lock are still there. The size can't differ between locks, because the description
    // of a level is fixed.
    if (mem.empty()) mem.resize(std::size_t(pitch) * rows);
    locked_[level] = true;
    locked->pitch = static_cast<std::int32_t>(pitch);
    locked->bits = mem.data();
    return core::kOk;
  }
  HResult UnlockRect(std::uint32_t level) override {
    log_->Add(name_ + ".UnlockRect(" + std::to_string(level) + ")");
    // The range test has to come first, since locked_ has no entry for a level past the end.
    if (level >= levels_ || !locked_[level]) return kInvalidCall;
    locked_[level] = false;
    return core::kOk;
  }

 private:
  std::shared_ptr<RecordingLog> log_;
  SurfaceDesc top_;
  std::uint32_t levels_;
  // One array per level, empty until that level is first locked; the index is the level number.
  std::vector<std::vector<std::uint8_t>> memory_;
  std::vector<bool> locked_;
};

// This class and the two shader classes below carry nothing but a name. They log no calls of their
// own, so they borrow the log during construction instead of sharing ownership of it.
class RecordedDeclaration : public RefCounted<VertexDeclaration>, public RecordedObject {
 public:
  explicit RecordedDeclaration(RecordingLog& log) { name_ = log.NewName("decl"); }
};
class RecordedVertexShader : public RefCounted<VertexShader>, public RecordedObject {
 public:
  explicit RecordedVertexShader(RecordingLog& log) { name_ = log.NewName("vs"); }
};
class RecordedPixelShader : public RefCounted<PixelShader>, public RecordedObject {
 public:
  explicit RecordedPixelShader(RecordingLog& log) { name_ = log.NewName("ps"); }
};

// Accepts any technique and parameter; every technique has one pass.
class RecordedEffect : public RefCounted<Effect>, public RecordedObject {
 public:
  explicit RecordedEffect(std::shared_ptr<RecordingLog> log) : log_(std::move(log)) { name_ = log_->NewName("effect"); }

  HResult SetTechnique(std::string_view name) override { return Add("SetTechnique(" + Quote(name) + ")"); }
  // Reports the single pass through the optional output, so a caller that loops over the passes
  // runs its body once, with pass 0.
  HResult Begin(std::uint32_t* passes, std::uint32_t flags) override {
    if (passes) *passes = 1;
    return Add("Begin(" + std::to_string(flags) + ")");
  }
  // Pass 0 is the only index that exists; any other is logged with the failure mark and refused.
  // Whether Begin was called before isn't tracked.
  HResult BeginPass(std::uint32_t pass) override {
    return Add("BeginPass(" + std::to_string(pass) + ")", pass == 0 ? core::kOk : kInvalidCall);
  }
  HResult CommitChanges() override { return Add("CommitChanges()"); }
  HResult EndPass() override { return Add("EndPass()"); }
  HResult End() override { return Add("End()"); }
  // Only the texture's name goes into the log; the effect takes no reference, so it doesn't keep
  // the texture alive.
  HResult SetTexture(std::string_view name, Texture* texture) override {
    return Add("SetTexture(" + Quote(name) + ", " + RecordingDevice::NameOf(texture) + ")");
  }
  HResult SetFloat(std::string_view name, float value) override {
    return Add("SetFloat(" + Quote(name) + ", " + FloatText(value) + ")");
  }
  HResult SetFloatArray(std::string_view name, std::span<const float> values) override {
    return Add("SetFloatArray(" + Quote(name) + ", " + Floats(values.data(), values.size()) + ")");
  }
  HResult SetVector(std::string_view name, const core::Vec4& v) override {
    return Add("SetVector(" + Quote(name) + ", " + Floats(&v.x, 4) + ")");
  }
  HResult SetMatrix(std::string_view name, const core::Matrix& m) override {
    return Add("SetMatrix(" + Quote(name) + ", " + MatrixText(m) + ")");
  }
  HResult OnLostDevice() override { return Add("OnLostDevice()"); }
  HResult OnResetDevice() override { return Add("OnResetDevice()"); }

 private:
  // Effect counterpart of the device's Record: it puts the effect's name in front, marks a failing
  // result and returns it unchanged, so that each method can be a single return statement.
  HResult Add(const std::string& call, HResult result = core::kOk) {
    log_->Add(name_ + "." + call + (core::Failed(result) ? " -> failed" : ""));
    return result;
  }
  std::shared_ptr<RecordingLog> log_;
};

// Assembles shader text; true when it is valid assembly of the wanted kind.
bool Assembles(std::string_view text, bool pixel) {
  AssembledCode code;
  // The kind is compared only after assembly succeeded, as code has no meaningful content
  // otherwise. Valid pixel shader text is thus still refused where a vertex shader is wanted, and
  // the other way round.
  return AssembleShader(text, &code) && code.pixel == pixel;
}

}  // namespace

// RecordedObject is a separate base class beside the interface, so reaching it from an Object
// takes a dynamic_cast across the hierarchy. An object from some other implementation lacks that
// base and is logged as "foreign" rather than failing.
std::string RecordingDevice::NameOf(Object* object) {
  if (!object) return "null";
  if (auto* r = dynamic_cast<RecordedObject*>(object)) return r->Name();
  return "foreign";
}

// The two built-in surfaces have fixed names and don't draw on the per-kind numbering. The render
// target starts as the very same object as the back buffer, so comparing the two pointers tells
// whether drawing has been redirected.
RecordingDevice::RecordingDevice(std::uint32_t width, std::uint32_t height)
    : log_(std::make_shared<RecordingLog>()) {
  back_buffer_ = MakeRef<RecordedSurface>("backbuffer",
                                          SurfaceDesc{Format::A8R8G8B8, Usage::RenderTarget, Pool::Default, width, height},
                                          nullptr);
  depth_stencil_ = MakeRef<RecordedSurface>(
      "depthstencil", SurfaceDesc{Format::D24S8, Usage::DepthStencil, Pool::Default, width, height}, nullptr);
  render_target_ = back_buffer_;
}

RecordingDevice::~RecordingDevice() = default;

// Common end of the device calls. The failure mark is appended after the whole text, so a line may
// show a result and a failure together, as in "GetRenderTarget(1) -> null -> failed".
HResult RecordingDevice::Record(std::string line, HResult result) {
  if (core::Failed(result)) line += " -> failed";
  log_->Add(std::move(line));
  return result;
}

std::uint32_t RecordingDevice::RenderStateValue(RenderState state) const { return states_.Render(state); }
std::uint32_t RecordingDevice::StageStateValue(std::uint32_t stage, TextureStageState type) const {
  return states_.Stage(stage, type);
}
std::uint32_t RecordingDevice::SamplerStateValue(std::uint32_t sampler, SamplerState type) const {
  return states_.Sampler(sampler, type);
}
// A transform that was never set reads as the identity matrix. The lookup uses find, since
// operator[] would add an entry and isn't available in a const method.
core::Matrix RecordingDevice::TransformValue(TransformState state) const {
  auto it = transforms_.find(static_cast<std::uint32_t>(state));
  return it == transforms_.end() ? core::Identity() : it->second;
}
// The pointer is borrowed: the device holds the reference, and setting another texture on the
// stage may release this one. Null stands both for a stage never set and for one set to null.
Texture* RecordingDevice::TextureOn(std::uint32_t stage) const {
  auto it = textures_.find(stage);
  return it == textures_.end() ? nullptr : it->second.Get();
}
core::Vec4 RecordingDevice::VertexConstant(std::uint32_t reg) const {
  auto it = vs_constants_.find(reg);
  return it == vs_constants_.end() ? core::Vec4{} : it->second;
}
core::Vec4 RecordingDevice::PixelConstant(std::uint32_t reg) const {
  auto it = ps_constants_.find(reg);
  return it == ps_constants_.end() ? core::Vec4{} : it->second;
}

HResult RecordingDevice::SetRenderState(RenderState state, std::uint32_t value) {
  // The state block decides whether the state is acceptable. The call is logged in either case, so
  // a refused state still shows up in the log with its failure mark.
  const bool kept = states_.SetRender(static_cast<std::uint32_t>(state), value);
  // The gfx:: prefix is needed here and in the calls below, because the member function
  // NameOf(Object*) hides the overloads of the namespace that name enum values.
  return Record("SetRenderState(" + gfx::NameOf(state) + ", " + RenderStateValueName(state, value) + ")",
                kept ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::SetTextureStageState(std::uint32_t stage, TextureStageState type, std::uint32_t value) {
  const std::string line = "SetTextureStageState(" + std::to_string(stage) + ", " + gfx::NameOf(type) + ", " +
                           StageStateValueName(type, value) + ")";
  return Record(line, states_.SetStage(stage, static_cast<std::uint32_t>(type), value) ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::SetSamplerState(std::uint32_t sampler, SamplerState type, std::uint32_t value) {
  const std::string line = "SetSamplerState(" + std::to_string(sampler) + ", " + gfx::NameOf(type) + ", " +
                           SamplerStateValueName(type, value) + ")";
  return Record(line,
                states_.SetSampler(sampler, static_cast<std::uint32_t>(type), value) ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::SetTransform(TransformState state, const core::Matrix& matrix) {
  transforms_[static_cast<std::uint32_t>(state)] = matrix;
  return Record("SetTransform(" + gfx::NameOf(state) + ", " + MatrixText(matrix) + ")");
}

// Light settings go to the log only; no copy is kept that could be read back later. The same holds
// for LightEnable and SetMaterial.
HResult RecordingDevice::SetLight(std::uint32_t index, const Light& l) {
  return Record("SetLight(" + std::to_string(index) + ", type " + std::to_string(static_cast<int>(l.type)) +
                ", diffuse " + Floats(&l.diffuse.r, 4) + ", specular " + Floats(&l.specular.r, 4) + ", ambient " +
                Floats(&l.ambient.r, 4) + ", direction " + Floats(&l.direction.x, 3) + ")");
}

HResult RecordingDevice::LightEnable(std::uint32_t index, bool enable) {
  return Record("LightEnable(" + std::to_string(index) + ", " + (enable ? "TRUE" : "FALSE") + ")");
}

HResult RecordingDevice::SetMaterial(const Material& m) {
  return Record("SetMaterial(diffuse " + Floats(&m.diffuse.r, 4) + ", ambient " + Floats(&m.ambient.r, 4) +
                ", specular " + Floats(&m.specular.r, 4) + ", emissive " + Floats(&m.emissive.r, 4) + ", power " +
                FloatText(m.power) + ")");
}

HResult RecordingDevice::SetTexture(std::uint32_t stage, Texture* texture) {
  const std::string line = "SetTexture(" + std::to_string(stage) + ", " + NameOf(texture) + ")";
  // Stages 0 to 15 exist. The line was built beforehand so that a refused call still names the
  // stage and the texture, and the texture already bound elsewhere is left alone.
  if (stage >= 16) return Record(line, kInvalidCall);
  // The stored reference keeps the texture alive while it is bound, even if the caller drops its
  // own. Setting null stores an empty reference and so releases the previous texture.
  textures_[stage] = Ref<Texture>(texture);
  return Record(line);
}

HResult RecordingDevice::CreateVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t fvf, Pool pool,
                                            Ref<VertexBuffer>* buffer) {
  if (buffer) *buffer = nullptr;
  std::string args = std::to_string(length) + ", " + UsageName(usage) + ", " + FvfName(fvf) + ", " + gfx::NameOf(pool);
  // Refuses an empty buffer and the combination of dynamic usage with the managed pool, which
  // Direct3D 9 doesn't allow either. The object is made only after this test, so after a failure
  // the next success still gets the next number in sequence.
  if (!buffer || length == 0 || ((usage & Usage::Dynamic) && pool == Pool::Managed))
    return Record("CreateVertexBuffer(" + args + ")", kInvalidCall);
  auto vb = MakeRef<RecordedVertexBuffer>(log_, "vb", length);
  *buffer = vb;
  return Record("CreateVertexBuffer(" + args + ") -> " + vb->Name());
}

HResult RecordingDevice::CreateIndexBuffer(std::uint32_t length, std::uint32_t usage, Format format, Pool pool,
                                           Ref<IndexBuffer>* buffer) {
  if (buffer) *buffer = nullptr;
  std::string args =
      std::to_string(length) + ", " + UsageName(usage) + ", " + gfx::NameOf(format) + ", " + gfx::NameOf(pool);
  // Same rules as for vertex buffers, with the addition that the format must be one of the two
  // index formats.
  if (!buffer || length == 0 || (format != Format::Index16 && format != Format::Index32) ||
      ((usage & Usage::Dynamic) && pool == Pool::Managed))
    return Record("CreateIndexBuffer(" + args + ")", kInvalidCall);
  auto ib = MakeRef<RecordedIndexBuffer>(log_, "ib", length);
  *buffer = ib;
  return Record("CreateIndexBuffer(" + args + ") -> " + ib->Name());
}

HResult RecordingDevice::CreateVertexDeclaration(std::span<const VertexElement> elements,
                                                 Ref<VertexDeclaration>* declaration) {
  if (declaration) *declaration = nullptr;
  std::string args;
  for (const auto& e : elements) {
    // An empty string means that this is the first element, so no separator is written before it.
    if (!args.empty()) args += ", ";
    args += "{" + std::to_string(e.stream) + ", " + std::to_string(e.offset) + ", type " + std::to_string(e.type) +
            ", usage " + std::to_string(e.usage) + ", " + std::to_string(e.usage_index) + "}";
  }
  if (!declaration || elements.empty()) return Record("CreateVertexDeclaration(" + args + ")", kInvalidCall);
  auto decl = MakeRef<RecordedDeclaration>(*log_);
  *declaration = decl;
  return Record("CreateVertexDeclaration(" + args + ") -> " + decl->Name());
}

// The vertex format code and the declaration are two ways to describe the same thing, and the
// latest one set wins. Setting a code therefore drops the declaration.
HResult RecordingDevice::SetFVF(std::uint32_t fvf) {
  fvf_ = fvf;
  declaration_ = nullptr;
  return Record("SetFVF(" + FvfName(fvf) + ")");
}

HResult RecordingDevice::SetVertexDeclaration(VertexDeclaration* declaration) {
  declaration_ = Ref<VertexDeclaration>(declaration);
  // Only a real declaration replaces the format code. Passing null removes the declaration but
  // leaves the code as it was.
  if (declaration) fvf_ = 0;
  return Record("SetVertexDeclaration(" + NameOf(declaration) + ")");
}

HResult RecordingDevice::SetStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t offset,
                                         std::uint32_t stride) {
  // Stream 0 alone is remembered, for CurrentStream0; other streams, and the offset and stride of
  // every stream, appear only in the log.
  if (stream == 0) stream0_ = Ref<VertexBuffer>(buffer);
  return Record("SetStreamSource(" + std::to_string(stream) + ", " + NameOf(buffer) + ", " + std::to_string(offset) +
                ", " + std::to_string(stride) + ")");
}

HResult RecordingDevice::SetIndices(IndexBuffer* buffer) {
  indices_ = Ref<IndexBuffer>(buffer);
  return Record("SetIndices(" + NameOf(buffer) + ")");
}

HResult RecordingDevice::Clear(std::uint32_t flags, std::uint32_t color, float z, std::uint32_t stencil) {
  return Record("Clear(" + ClearFlagsName(flags) + ", " + Hex(color) + ", " + FloatText(z) + ", " +
                std::to_string(stencil) + ")");
}

// The flag is set even when the call fails because a scene is already open. After two BeginScene
// calls the second has failed, and a single EndScene still closes the scene successfully.
HResult RecordingDevice::BeginScene() {
  const bool ok = !in_scene_;
  in_scene_ = true;
  return Record("BeginScene()", ok ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::EndScene() {
  const bool ok = in_scene_;
  in_scene_ = false;
  return Record("EndScene()", ok ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::DrawPrimitive(PrimitiveType type, std::uint32_t start_vertex, std::uint32_t count) {
  return Record("DrawPrimitive(" + gfx::NameOf(type) + ", " + std::to_string(start_vertex) + ", " +
                std::to_string(count) + ")");
}

// The one draw call that checks state: it fails while no index buffer is set. The ranges aren't
// compared with the size of the buffer.
HResult RecordingDevice::DrawIndexedPrimitive(PrimitiveType type, std::int32_t base_vertex, std::uint32_t min_index,
                                              std::uint32_t vertex_count, std::uint32_t start_index,
                                              std::uint32_t count) {
  return Record("DrawIndexedPrimitive(" + gfx::NameOf(type) + ", " + std::to_string(base_vertex) + ", " +
                    std::to_string(min_index) + ", " + std::to_string(vertex_count) + ", " +
                    std::to_string(start_index) + ", " + std::to_string(count) + ")",
                indices_ ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::CreateVertexShader(std::string_view assembly, Ref<VertexShader>* shader) {
  if (shader) *shader = nullptr;
  // A missing output pointer and text that doesn't assemble give the same error code. The line
  // leaves the shader text out, so the log alone doesn't tell which shader was created.
  if (!shader || !Assembles(assembly, false)) return Record("CreateVertexShader()", kInvalidData);
  auto vs = MakeRef<RecordedVertexShader>(*log_);
  *shader = vs;
  return Record("CreateVertexShader() -> " + vs->Name());
}

HResult RecordingDevice::CreatePixelShader(std::string_view assembly, Ref<PixelShader>* shader) {
  if (shader) *shader = nullptr;
  if (!shader || !Assembles(assembly, true)) return Record("CreatePixelShader()", kInvalidData);
  auto ps = MakeRef<RecordedPixelShader>(*log_);
  *shader = ps;
  return Record("CreatePixelShader() -> " + ps->Name());
}

HResult RecordingDevice::SetVertexShader(VertexShader* shader) {
  vertex_shader_ = Ref<VertexShader>(shader);
  return Record("SetVertexShader(" + NameOf(shader) + ")");
}

HResult RecordingDevice::SetPixelShader(PixelShader* shader) {
  pixel_shader_ = Ref<PixelShader>(shader);
  return Record("SetPixelShader(" + NameOf(shader) + ")");
}

HResult RecordingDevice::SetVertexShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) {
  if (!values) return Record("SetVertexShaderConstantF(" + std::to_string(start) + ", null)", kInvalidCall);
  // The count is in registers of four floats, not in floats. With start 2 and count 2,
  // values[0..3] go to register 2 and values[4..7] to register 3, so the caller must supply 4 *
  // count floats.
  for (std::uint32_t i = 0; i < count; ++i)
    vs_constants_[start + i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
  return Record("SetVertexShaderConstantF(" + std::to_string(start) + ", " + Floats(values, 4 * count) + ")");
}

// Works like the vertex version but writes to a map of its own, so register 0 of one kind never
// overwrites register 0 of the other.
HResult RecordingDevice::SetPixelShaderConstantF(std::uint32_t start, const float* values, std::uint32_t count) {
  if (!values) return Record("SetPixelShaderConstantF(" + std::to_string(start) + ", null)", kInvalidCall);
  for (std::uint32_t i = 0; i < count; ++i)
    ps_constants_[start + i] = {values[4 * i], values[4 * i + 1], values[4 * i + 2], values[4 * i + 3]};
  return Record("SetPixelShaderConstantF(" + std::to_string(start) + ", " + Floats(values, 4 * count) + ")");
}

// Integer registers hold four ints each, hence 4 * count values are read. They are logged but not
// stored, unlike the float constants.
HResult RecordingDevice::SetVertexShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) {
  const std::string call = "SetVertexShaderConstantI(" + std::to_string(start) + ", ";
  if (!values) return Record(call + "null)", kInvalidCall);
  return Record(call + Ints(values, 4 * std::size_t(count)) + ")");
}

HResult RecordingDevice::SetPixelShaderConstantI(std::uint32_t start, const int* values, std::uint32_t count) {
  const std::string call = "SetPixelShaderConstantI(" + std::to_string(start) + ", ";
  if (!values) return Record(call + "null)", kInvalidCall);
  return Record(call + Ints(values, 4 * std::size_t(count)) + ")");
}

// Boolean registers take one int each, so count values are read here and not 4 * count. The ints
// are logged as given, without being reduced to 0 or 1.
HResult RecordingDevice::SetVertexShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) {
  const std::string call = "SetVertexShaderConstantB(" + std::to_string(start) + ", ";
  if (!values) return Record(call + "null)", kInvalidCall);
  return Record(call + Ints(values, count) + ")");
}

HResult RecordingDevice::SetPixelShaderConstantB(std::uint32_t start, const int* values, std::uint32_t count) {
  const std::string call = "SetPixelShaderConstantB(" + std::to_string(start) + ", ";
  if (!values) return Record(call + "null)", kInvalidCall);
  return Record(call + Ints(values, count) + ")");
}

HResult RecordingDevice::CreateTexture(std::uint32_t width, std::uint32_t height, std::uint32_t levels,
                                       std::uint32_t usage, Format format, Pool pool, Ref<Texture>* texture) {
  if (texture) *texture = nullptr;
  const std::string args = std::to_string(width) + ", " + std::to_string(height) + ", " + std::to_string(levels) +
                           ", " + UsageName(usage) + ", " + gfx::NameOf(format) + ", " + gfx::NameOf(pool);
  // The longest possible mip chain for this size. It stays 0 when a side is 0, which keeps
  // FullMipCount from being called with an empty size.
  const std::uint32_t full = width && height ? FullMipCount(width, height) : 0;
  // A format is usable if it has a size per pixel or is block-compressed, as LockRect needs one of
  // the two to compute the pitch. Render targets must be in the default pool, and dynamic textures
  // can't be managed.
  const bool ok = texture && width && height && width <= kMaxTextureSize && height <= kMaxTextureSize &&
                  levels <= full && (BytesPerPixel(format) || IsBlockCompressed(format)) &&
                  !((usage & Usage::RenderTarget) && pool != Pool::Default) &&
                  !((usage & Usage::Dynamic) && pool == Pool::Managed);
  if (!ok) return Record("CreateTexture(" + args + ")", kInvalidCall);
  // A request for 0 levels means the full chain. The log line keeps the 0 that was asked for,
  // while LevelCount reports the real number.
  auto tex = MakeRef<RecordedTexture>(log_, SurfaceDesc{format, usage, pool, width, height}, levels ? levels : full);
  *texture = tex;
  return Record("CreateTexture(" + args + ") -> " + tex->Name());
}

HResult RecordingDevice::GetRenderTarget(std::uint32_t index, Ref<Surface>* surface) {
  if (!surface) return Record("GetRenderTarget(" + std::to_string(index) + ")", kInvalidCall);
  *surface = index == 0 ? render_target_ : nullptr;
  return Record("GetRenderTarget(" + std::to_string(index) + ") -> " + NameOf(surface->Get()),
                *surface ? core::kOk : kInvalidCall);
}

// Only target 0 exists, and its surface must have been created with render target usage. Null is
// refused, so together with the constructor this guarantees that there is a render target at all
// times.
HResult RecordingDevice::SetRenderTarget(std::uint32_t index, Surface* surface) {
  const std::string line = "SetRenderTarget(" + std::to_string(index) + ", " + NameOf(surface) + ")";
  SurfaceDesc desc;
  if (index != 0 || !surface || surface->GetDesc(&desc) != core::kOk || !(desc.usage & Usage::RenderTarget))
    return Record(line, kInvalidCall);
  render_target_ = Ref<Surface>(surface);
  return Record(line);
}

HResult RecordingDevice::GetDepthStencilSurface(Ref<Surface>* surface) {
  if (!surface) return Record("GetDepthStencilSurface()", kInvalidCall);
  *surface = depth_stencil_;
  // Direct3D answers "not found" when no depth-stencil surface is set.
  return Record("GetDepthStencilSurface() -> " + NameOf(surface->Get()), *surface ? core::kOk : kNotFound);
}

// Null is accepted here, unlike for the render target: it removes the surface, and
// GetDepthStencilSurface then returns kNotFound.
HResult RecordingDevice::SetDepthStencilSurface(Surface* surface) {
  depth_stencil_ = Ref<Surface>(surface);
  return Record("SetDepthStencilSurface(" + NameOf(surface) + ")");
}

// Creates a texture sized after an image file by reading only the file's header; no pixels are
// decoded into it. A successful call leaves two lines in the log, first the one from the inner
// CreateTexture and then its own.
HResult RecordingDevice::CreateTextureFromFileInMemory(const void* data, std::size_t size, const TextureLoad& load,
                                                       Ref<Texture>* texture, ImageInfo* info) {
  if (texture) *texture = nullptr;
  ImageInfo source;
  std::string line = "CreateTextureFromFileInMemory(" + std::to_string(size) + " bytes, mips " +
                     (load.mip_levels == kDefault ? std::string("default") : std::to_string(load.mip_levels)) +
                     ", " + UsageName(load.usage) + ", " + gfx::NameOf(load.pool) + ", filter " +
                     std::to_string(load.filter) + ", mip filter " + std::to_string(load.mip_filter) + ")";
  if (!texture || !ReadImageHeader(data, size, &source)) return Record(line, kInvalidData);
  // Sizes: the default rounds the file's size up to powers of two;
  // 0xFFFFFFFE keeps it as it is, 0xFFFFFFFD is "from the file".
  auto side = [](std::uint32_t wanted, std::uint32_t from_file) {
    // For a 100x60 file with default sizes this gives a 128x64 texture. The two sides are treated
    // separately, so one may be fixed by the caller while the other follows the file.
    if (wanted == kDefault || wanted == 0) return RoundUpToPowerOfTwo(from_file);
    if (wanted == 0xFFFFFFFE || wanted == 0xFFFFFFFD) return from_file;
    return wanted;
  };
  const std::uint32_t w = side(load.width, source.width);
  const std::uint32_t h = side(load.height, source.height);
  std::uint32_t levels = load.mip_levels;
  // Here 0 is passed on to CreateTexture, which turns it into the full chain. Explicit counts and
  // the file's own count are capped at the chain length of the final size, since CreateTexture
  // would refuse a larger number.
  if (levels == kDefault || levels == 0) levels = 0;  // full chain
  else if (levels == 0xFFFFFFFD) levels = std::min(source.mip_levels, FullMipCount(w, h));
  else levels = std::min(levels, FullMipCount(w, h));
  const Format format = load.format == Format::FromFile || load.format == Format::Unknown ? source.format : load.format;
  Ref<Texture> made;
  // The result goes into a local reference first, so the caller's pointer stays null on failure.
  // The error code of the inner call is passed on, and both log lines then carry the failure mark.
  const HResult hr = CreateTexture(w, h, levels, load.usage, format, load.pool, &made);
  if (core::Failed(hr)) return Record(line, hr);
  *texture = made;
  // Describes the file, not the texture: a 100x60 image reports 100x60 even though the texture may
  // be 128x64. It is left untouched when the call fails.
  if (info) *info = source;
  return Record(line + " -> " + NameOf(made.Get()) + " from " + std::to_string(source.width) + "x" +
                std::to_string(source.height));
}

// Checks only that both surfaces are present; no pixels are copied, so the target's contents don't
// change.
HResult RecordingDevice::LoadSurfaceFromSurface(Surface* target, Surface* source, std::uint32_t filter) {
  return Record("LoadSurfaceFromSurface(" + NameOf(target) + ", " + NameOf(source) + ", " + std::to_string(filter) +
                    ")",
                target && source ? core::kOk : kInvalidCall);
}

HResult RecordingDevice::LoadMeshFromMemory(const void* data, std::size_t size, MeshData* mesh) {
  const std::string line = "LoadMeshFromMemory(" + std::to_string(size) + " bytes)";
  if (!mesh) return Record(line, kInvalidCall);
  // The two error codes differ on purpose of the caller's handling: a missing output is an invalid
  // call, unreadable mesh text is invalid data. The counts logged below come from the mesh that
  // was just read.
  if (!ReadXMesh(data, size, mesh)) return Record(line, kInvalidData);
  return Record(line + " -> " + std::to_string(mesh->vertex_count) + " vertices, " +
                std::to_string(mesh->face_count) + " faces");
}

HResult RecordingDevice::CreateEffect(const void* data, std::size_t size, Ref<Effect>* effect) {
  if (effect) *effect = nullptr;
  // Data the Direct3D 9 device would refuse is refused here too.
  const bool ok = effect && CheckEffectData(data, size);
  // The log gives only the size of the data, and the effect object doesn't keep the data either. A
  // null output pointer ends in the same error code as refused data.
  if (!ok) return Record("CreateEffect(" + std::to_string(size) + " bytes)", kInvalidData);
  auto fx = MakeRef<RecordedEffect>(log_);
  *effect = fx;
  return Record("CreateEffect(" + std::to_string(size) + " bytes) -> " + fx->Name());
}

}  // namespace gfx
