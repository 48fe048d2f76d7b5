#include "lights/water_surface.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/random.h"
#include "core/scene_context.h"

// The hot loops of the surface come in a second build for processors
// with AVX2, picked at load time where the platform can (ELF on x86-64);
// elsewhere they are built once, for the baseline. Without FMA in the set,
// both builds round every operation alike, so their results are the same.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define WATER_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define WATER_VECTOR_CLONES
#endif

std::int32_t EntryIndex(float cosine) {
  // Clamped first (a non-number takes 0), then rounded to the nearest step,
  // ties to even: adding and taking away 1.5 x 2^23 leaves no fraction bits.
  float step = cosine * 255.0f;
  step = step > 0.0f ? step : 0.0f;
  step = step < 255.0f ? step : 255.0f;
  constexpr float kRound = 12582912.0f;
  return static_cast<std::int32_t>((step + kRound) - kRound);
}

namespace {

RefractionTable ComputeRefractionTable() {
  RefractionTable table;
  for (int i = 0; i < RefractionTable::kSize; ++i) {
    // Snell's law for the cosine a between view direction and normal, every
    // step in single precision.
    const float a = static_cast<float>(i) / 256.0f;
    const float b = std::sin(std::acos(a));
    const float c = b / RefractionTable::kWaterIndex;
    const float d = std::cos(std::asin(c));
    RefractionEntry& e = table.entries[i];
    e.a = (b / c) * d - a;
    e.b = -c / b;
    const std::uint32_t f = static_cast<std::uint32_t>(255 - i);
    e.colour = ((f * f * f) & 0xFFFF0000u) << 8;
  }
  return table;
}

// Grid sizes come from document settings and picture proportions: a float
// far beyond any usable grid is cut before it becomes an integer.
std::uint32_t TruncateCount(float value) {
  constexpr float kLimit = 1u << 30;
  if (!(value > 0.0f)) return 0;
  return static_cast<std::uint32_t>(std::min(value, kLimit));
}

}  // namespace

const RefractionEntry& RefractionTable::ForCosine(float cosine) const { return entries[EntryIndex(cosine)]; }

const RefractionTable* BuildRefractionTable() {
  static const RefractionTable table = ComputeRefractionTable();
  return &table;
}

std::vector<std::uint16_t> StripIndices(std::uint32_t columns, std::uint32_t rows) {
  const std::uint64_t n = std::uint64_t(columns) * rows;
  const std::uint64_t total = 2 * n;
  std::vector<std::uint16_t> out;
  if (n == 0 || n > WaterSurface::kMaxVertices) return out;
  out.reserve(total);

  std::int64_t x = 0, y = 0;
  std::int64_t w = columns, h = rows;
  std::uint64_t planned = 0;
  bool inside = true;
  auto emit = [&](std::int64_t row, std::int64_t column) {
    if (row < 0 || column < 0 || row >= std::int64_t(rows) || column >= std::int64_t(columns) ||
        out.size() >= total) {
      inside = false;
      return;
    }
    out.push_back(static_cast<std::uint16_t>(row * columns + column));
  };

  // Ring by ring: along the top edge pairing each vertex with the one below,
  // down the right edge, back along the bottom, up the left, then one ring in.
  while (planned < total && inside && w > 0 && h > 0) {
    if (w > 0) {
      for (std::int64_t i = 0; i < w; ++i, ++x) emit(y, x), emit(y + 1, x);
      --x, ++y;
      planned += 2 * w;
    }
    if (h > 1) {
      for (std::int64_t i = 0; i < h - 1; ++i, ++y) emit(y, x), emit(y, x - 1);
      --y, --x;
      planned += 2 * h - 2;
    }
    if (w > 1) {
      for (std::int64_t i = 0; i < w - 1; ++i, --x) emit(y, x), emit(y - 1, x);
      ++x, --y;
      planned += 2 * w - 2;
    }
    if (h > 2) {
      for (std::int64_t i = 0; i < h - 2; ++i, --y) emit(y, x), emit(y, x + 1);
      planned += 2 * h - 4;
    }
    h -= 2, w -= 2;
    ++y, ++x;
  }
  return out;
}

void WaterSurface::ResizeSurface(float width, float height, float rowFactor, float columnFactor) {
  const std::uint32_t columns0 = TruncateCount(columnFactor * 128.0f);
  std::uint32_t columns = columns0 & ~1u;
  std::uint32_t rows = TruncateCount(static_cast<float>(columns0) * (height / width) * rowFactor) & ~1u;
  std::uint64_t n = std::uint64_t(columns) * rows;
  if (n > kMaxVertices) {
    columns = (kMaxVertices / rows) & ~1u;
    n = std::uint64_t(columns) * rows;
  }

  width_ = width;
  height_ = height;
  invWidth_ = 1.0f / width;
  invHeight_ = 1.0f / height;
  columns_ = columns;
  rows_ = rows;
  vertexCount_ = static_cast<std::uint32_t>(n);
  indexCount_ = 2 * vertexCount_;
  mean_ = 0;
  heights_.assign(vertexCount_, 0.0f);
  velocities_.assign(vertexCount_, 0.0f);
  ReleaseBuffers();
  CreateBuffers();
}

void WaterSurface::CreateBuffers() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || vertexCount_ == 0) return;

  const std::vector<std::uint16_t> indices = StripIndices(columns_, rows_);
  if (indices.size() == indexCount_ &&
      core::Succeeded(device->CreateIndexBuffer(indexCount_ * 2, gfx::Usage::WriteOnly, gfx::Format::Index16,
                                                gfx::Pool::Default, &indexBuffer_))) {
    void* data = nullptr;
    if (core::Succeeded(indexBuffer_->Lock(0, 0, &data, gfx::LockFlags::None))) {
      std::copy(indices.begin(), indices.end(), static_cast<std::uint16_t*>(data));
      indexBuffer_->Unlock();
    }
  }
  device->CreateVertexBuffer(vertexCount_ * sizeof(WaterVertex), gfx::Usage::Dynamic | gfx::Usage::WriteOnly,
                             kWaterVertexFvf, gfx::Pool::Default, &vertexBuffer_);
}

void WaterSurface::RowScratch::Resize(std::uint32_t columns) {
  for (auto* r : {&up, &row, &down}) r->resize(columns + 2);
  for (auto* r : {&px, &nx, &ny, &nz, &ex, &ey, &ez, &cosine, &a, &b, &u, &v}) r->resize(columns);
  colour.resize(columns);
}

void WaterSurface::ReleaseBuffers() {
  indexBuffer_.Reset();
  vertexBuffer_.Reset();
}

void WaterSurface::RandomDrop() {
  if (columns_ < 3 || rows_ < 3) return;
  const std::uint32_t x = static_cast<std::uint32_t>(core::Random()) % (columns_ - 2) + 1;
  const std::uint32_t y = static_cast<std::uint32_t>(core::Random()) % (rows_ - 2) + 1;
  const float s = stoneStrength;
  float* v = velocities_.data();
  const std::uint32_t c = columns_;
  const std::uint32_t at = y * c + x;
  v[at] -= s * 0.25f;
  v[at - 1] -= s * 0.125f;
  v[at + 1] -= s * 0.125f;
  v[at - c] -= s * 0.125f;
  v[at + c] -= s * 0.125f;
  v[at - c - 1] -= s * 0.0625f;
  v[at - c + 1] -= s * 0.0625f;
  v[at + c - 1] -= s * 0.0625f;
  v[at + c + 1] -= s * 0.0625f;
}

WATER_VECTOR_CLONES void WaterSurface::SimulateStep() {
  const std::uint32_t columns = columns_, rows = rows_;
  if (vertexCount_ == 0) return;
  float* const h = heights_.data();
  float* const v = velocities_.data();
  const float keep = damping;
  constexpr float kDiagonal = 1.0f / 12.0f, kEdge = 1.0f / 6.0f;

  // The sum of the new velocities and the heights, in eight running partial
  // sums so the additions need not wait for one another.
  constexpr int kLanes = 8;
  float lanes[kLanes] = {};

  // Velocities of the inner rows; the heights are not touched yet, so every
  // average sees the heights of the start of the step.
  for (std::uint32_t y = 1; y + 1 < rows; ++y) {
    const float* __restrict up = h + (y - 1) * columns;
    const float* __restrict row = h + y * columns;
    const float* __restrict down = h + (y + 1) * columns;
    float* __restrict vel = v + y * columns;
    for (std::size_t x = 1; x + 1 < columns; ++x) {
      const float diagonal = up[x - 1] + up[x + 1] + down[x - 1] + down[x + 1];
      const float edge = up[x] + row[x - 1] + row[x + 1] + down[x];
      const float m = diagonal * kDiagonal + edge * kEdge;
      vel[x] = (m - row[x]) * 0.25f + vel[x] * keep;
    }
    // The last column's right-hand neighbours are those of column 0.
    const std::uint32_t x = columns - 1;
    if (x > 0) {
      const float diagonal = up[x - 1] + up[0] + down[x - 1] + down[0];
      const float edge = up[x] + row[x - 1] + row[0] + down[x];
      const float m = diagonal * kDiagonal + edge * kEdge;
      vel[x] = (m - row[x]) * 0.25f + vel[x] * keep;
    }
    // Column 0 rests.
    vel[0] = 0.0f;
    std::size_t i = 1;
    for (; i + kLanes <= columns; i += kLanes) {
      for (int k = 0; k < kLanes; ++k) lanes[k] += vel[i + k] + row[i + k];
    }
    for (; i < columns; ++i) lanes[0] += vel[i] + row[i];
  }

  // Rest cells: the first and last rows and the first column.
  std::fill_n(h, columns, 0.0f);
  std::fill_n(v, columns, 0.0f);
  if (rows > 1) {
    std::fill_n(h + (rows - 1) * columns, columns, 0.0f);
    std::fill_n(v + (rows - 1) * columns, columns, 0.0f);
  }
  for (std::uint32_t y = 1; y + 1 < rows; ++y) h[y * columns] = 0.0f;

  float sum = 0.0f;
  for (float lane : lanes) sum += lane;
  const float mean = sum / static_cast<float>(vertexCount_);
  mean_ = mean;

  const float k = gain;
  const std::uint32_t n = vertexCount_;
  float* __restrict heights = h;
  const float* __restrict velocities = v;
  for (std::size_t i = 0; i < n; ++i) heights[i] = velocities[i] * k - mean + heights[i];
}

namespace {

// The passes of WriteVertices over one row of n vertices. Each is a plain
// loop over separate arrays that the compiler turns into vector code.

// row with its last element before and its first after: n + 2 values.
void WrapRow(const float* __restrict row, std::size_t n, float* __restrict out) {
  out[0] = row[n - 1];
  for (std::size_t x = 0; x < n; ++x) out[x + 1] = row[x];
  out[n + 1] = row[0];
}

struct RowArrays {
  float* __restrict nx;
  float* __restrict ny;
  float* __restrict nz;
  float* __restrict ex;
  float* __restrict ey;
  float* __restrict ez;
};

// Normal from the 3 x 3 neighbourhood (left minus right columns, previous
// minus next rows, over wrapped rows) and the unit vector towards the eye;
// gives the cosine between them.
WATER_VECTOR_CLONES void NormalsAndView(const float* __restrict up, const float* __restrict row,
                                        const float* __restrict down, const float* __restrict px, std::size_t n,
                                        core::Vec3 eye, float pz, RowArrays r, float* __restrict cosine) {
  const float vz = eye.z - pz;
  for (std::size_t x = 0; x < n; ++x) {
    const float left = up[x] + row[x] + down[x];
    const float right = up[x + 2] + row[x + 2] + down[x + 2];
    const float a = left - right;
    const float c = (up[x] + up[x + 1] + up[x + 2]) - (down[x] + down[x + 1] + down[x + 2]);
    const float inv = 1.0f / std::sqrt(a * a + 1.0f + c * c);
    const float nx = a * inv, ny = inv, nz = c * inv;
    const float vx = eye.x - px[x], vy = eye.y - row[x + 1];
    // The tiny term keeps an eye on the surface itself from dividing by 0;
    // beside any real distance it vanishes in rounding.
    const float e = 1.0f / std::sqrt(vx * vx + vy * vy + vz * vz + 1e-30f);
    const float ex = vx * e, ey = vy * e, ez = vz * e;
    r.nx[x] = nx;
    r.ny[x] = ny;
    r.nz[x] = nz;
    r.ex[x] = ex;
    r.ey[x] = ey;
    r.ez[x] = ez;
    cosine[x] = ex * nx + ey * ny + ez * nz;
  }
}

// The refracted direction T = b (a N + e) from the vertex meets the sphere of
// radius 35 around the point 20 units below the surface; where it lands on
// the picture gives the texture coordinates. A ray that misses the sphere
// (only far out on very wide pictures) is taken to touch it.
WATER_VECTOR_CLONES void Refract(const RowArrays& r, const float* __restrict ea, const float* __restrict eb,
                                 const float* __restrict px, const float* __restrict h, std::size_t n, float pz,
                                 float g, float su, float sv, float* __restrict u, float* __restrict v) {
  for (std::size_t x = 0; x < n; ++x) {
    const float tx = (r.nx[x] * ea[x] + r.ex[x]) * eb[x];
    const float ty = (r.ny[x] * ea[x] + r.ey[x]) * eb[x];
    const float tz = (r.nz[x] * ea[x] + r.ez[x]) * eb[x];
    const float qy = h[x] - 20.0f;
    const float beta = tx * px[x] + ty * qy + tz * pz;
    const float reach = std::max(beta * beta - ((px[x] * px[x] + qy * qy + pz * pz) - 1225.0f), 0.0f);
    const float along = g * (-beta + std::sqrt(reach));
    u[x] = su * (px[x] + tx * along) + 0.5f;
    v[x] = sv * (pz + tz * along) + 0.5f;
  }
}

// One row of separate arrays into the vertices' layout. Nine fields of four
// bytes make a vertex; with SSE2, four vertices at a time are turned from
// columns into rows, so that each vertex takes two 16-byte stores and one
// 4-byte store instead of nine small ones (the stores were a third of the
// whole write).
static_assert(offsetof(WaterVertex, nx) == 12 && offsetof(WaterVertex, ny) == 16 &&
              offsetof(WaterVertex, v) == 32);

void Interleave(const float* __restrict px, const float* __restrict py, float pz, const RowArrays& r,
                const std::uint32_t* __restrict colour, const float* __restrict u, const float* __restrict v,
                std::size_t n, WaterVertex* __restrict out) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128 z = _mm_set1_ps(pz);
  for (; x + 4 <= n; x += 4) {
    __m128 a0 = _mm_loadu_ps(px + x), a1 = _mm_loadu_ps(py + x), a2 = z, a3 = _mm_loadu_ps(r.nx + x);
    __m128 b0 = _mm_loadu_ps(r.ny + x), b1 = _mm_loadu_ps(r.nz + x);
    __m128 b2 = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(colour + x)));
    __m128 b3 = _mm_loadu_ps(u + x);
    _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
    _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
    const __m128 front[4] = {a0, a1, a2, a3}, middle[4] = {b0, b1, b2, b3};
    for (int k = 0; k < 4; ++k) {
      WaterVertex* vertex = out + x + k;
      _mm_storeu_ps(&vertex->x, front[k]);
      _mm_storeu_ps(&vertex->ny, middle[k]);
      vertex->v = v[x + k];
    }
  }
#endif
  for (; x < n; ++x) {
    WaterVertex& vertex = out[x];
    vertex.x = px[x];
    vertex.y = py[x];
    vertex.z = pz;
    vertex.nx = r.nx[x];
    vertex.ny = r.ny[x];
    vertex.nz = r.nz[x];
    vertex.diffuse = colour[x];
    vertex.u = u[x];
    vertex.v = v[x];
  }
}

}  // namespace

WATER_VECTOR_CLONES void WaterSurface::WriteVertices(const core::Vec3& eye, WaterVertex* out) const {
  const std::size_t columns = columns_, rows = rows_;
  if (vertexCount_ == 0) return;
  const RefractionTable& table = *(refraction ? refraction : BuildRefractionTable());
  const float* const h = heights_.data();
  const float dx = columns > 1 ? width_ / static_cast<float>(columns - 1) : 0.0f;
  const float dz = rows > 1 ? height_ / static_cast<float>(rows - 1) : 0.0f;
  const float left = -width_ * 0.5f, top = -height_ * 0.5f;
  const float g = depth;
  const float shrink = 1.0f - 0.05f * g;
  const float su = shrink * invWidth_, sv = shrink * invHeight_;

  // One row at a time in passes over short arrays, so that all but the table
  // look-up run on whole vector registers.
  RowScratch& s = scratch_;
  s.Resize(static_cast<std::uint32_t>(columns));
  float* px = s.px.data();
  for (std::size_t x = 0; x < columns; ++x) px[x] = left + static_cast<float>(x) * dx;
  const RowArrays r{s.nx.data(), s.ny.data(), s.nz.data(), s.ex.data(), s.ey.data(), s.ez.data()};

  // The wrapped rows above, at and below the current one; each row is
  // wrapped once and then moves up a place.
  float* up = s.up.data();
  float* at = s.row.data();
  float* down = s.down.data();
  WrapRow(h + (rows - 1) * columns, columns, up);
  WrapRow(h, columns, at);
  for (std::size_t y = 0; y < rows; ++y) {
    const float* row = h + y * columns;
    const float pz = top + static_cast<float>(y) * dz;
    if (y > 0) {
      std::swap(up, at);    // up: the row before
      std::swap(at, down);  // at: this row
    }
    WrapRow(h + (y + 1 < rows ? y + 1 : 0) * columns, columns, down);
    NormalsAndView(up, at, down, px, columns, eye, pz, r, s.cosine.data());

    for (std::size_t x = 0; x < columns; ++x) {
      const RefractionEntry& e = table.entries[EntryIndex(s.cosine[x])];
      s.a[x] = e.a;
      s.b[x] = e.b;
      s.colour[x] = e.colour;
    }
    Refract(r, s.a.data(), s.b.data(), px, row, columns, pz, g, su, sv, s.u.data(), s.v.data());

    Interleave(px, row, pz, r, s.colour.data(), s.u.data(), s.v.data(), columns, out + y * columns);
  }
}

void WaterSurface::StepSurface(const core::Vec3& eye) {
  for (int i = 0; i < kSubSteps; ++i) SimulateStep();
  if (!vertexBuffer_) return;
  void* data = nullptr;
  if (core::Failed(vertexBuffer_->Lock(0, 0, &data, gfx::LockFlags::Discard))) return;
  WriteVertices(eye, static_cast<WaterVertex*>(data));
  vertexBuffer_->Unlock();
}

void WaterSurface::DrawSurface() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device || !vertexBuffer_ || !indexBuffer_ || vertexCount_ < 2) return;
  device->SetFVF(kWaterVertexFvf);
  device->SetStreamSource(0, vertexBuffer_.Get(), 0, sizeof(WaterVertex));
  device->SetIndices(indexBuffer_.Get());
  device->DrawIndexedPrimitive(gfx::PrimitiveType::TriangleStrip, 0, 0, vertexCount_, 0, indexCount_ - 2);
}
