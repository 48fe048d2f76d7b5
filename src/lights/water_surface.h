#pragma once
// The rippling water of the water ring layer: a height field on a regular
// grid, moved by a damped wave equation on the processor, written every frame
// into a dynamic vertex buffer with refracted texture coordinates and drawn
// as one indexed triangle strip.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/math.h"
#include "gfx/device.h"

// What light passing into the water does, per step of the cosine between the
// view direction and the surface normal. Entry i belongs to the cosine i / 256.
struct RefractionEntry {
  float a = 0;  // refracted direction = b * (a * normal + view)
  float b = 0;
  std::uint32_t colour = 0;  // ARGB: only alpha, strongest at grazing angles
};

struct RefractionTable {
  static constexpr int kSize = 256;
  static constexpr float kWaterIndex = 1.333f;

  // The entry for a cosine: the nearest step, clamped into the table (a
  // surface tilted away from the eye, or one that has blown up to a
  // non-number, takes entry 0).
  const RefractionEntry& ForCosine(float cosine) const;

  std::array<RefractionEntry, kSize> entries{};
};

// The table index for a cosine (see ForCosine).
std::int32_t EntryIndex(float cosine);

// The one process-wide table, computed at the first call.
const RefractionTable* BuildRefractionTable();

// A vertex of the surface: XYZ | NORMAL | DIFFUSE | TEX1.
struct WaterVertex {
  float x, y, z;
  float nx, ny, nz;
  std::uint32_t diffuse;
  float u, v;
};
static_assert(sizeof(WaterVertex) == 36);
constexpr std::uint32_t kWaterVertexFvf = gfx::Fvf::XYZ | gfx::Fvf::Normal | gfx::Fvf::Diffuse | gfx::Fvf::Tex1;

// The indices of the strip over a columns x rows grid: it runs ring by ring
// from the border inwards, 2 x columns x rows indices for the even grids the
// surface makes. Never more than that many, and all below columns x rows.
std::vector<std::uint16_t> StripIndices(std::uint32_t columns, std::uint32_t rows);

class WaterSurface {
 public:
  // 16-bit indices reach this many vertices.
  static constexpr std::uint32_t kMaxVertices = 65536;
  static constexpr int kSubSteps = 4;

  WaterSurface() = default;
  WaterSurface(const WaterSurface&) = delete;
  WaterSurface& operator=(const WaterSurface&) = delete;

  // A new calm grid for a surface of width x height units: 128 x
  // columnFactor columns, rows in the surface's proportion times rowFactor,
  // both even, at most kMaxVertices cells (columns give way). The buffers are
  // made anew on the current device, if there is one.
  void ResizeSurface(float width, float height, float rowFactor, float columnFactor);
  // A stone falls at a random inner cell (two draws of the process-wide
  // generator, column first). A grid of fewer than three columns or rows
  // has no inner cell and takes no stone.
  void RandomDrop();
  // Four steps of the wave equation, then the vertex buffer is rewritten as
  // seen from eye.
  void StepSurface(const core::Vec3& eye);
  void DrawSurface();
  void ReleaseBuffers();

  // The parts of StepSurface.
  // One step: every inner cell's velocity moves towards the average of its
  // eight neighbours and is damped; the rest cells (first and last row,
  // first column) are set to 0; then heights follow the velocities, less the
  // mean change so the water level stays put.
  void SimulateStep();
  // Writes Columns() x Rows() vertices, row by row.
  void WriteVertices(const core::Vec3& eye, WaterVertex* out) const;

  std::uint32_t Columns() const { return columns_; }
  std::uint32_t Rows() const { return rows_; }
  std::uint32_t VertexCount() const { return vertexCount_; }
  std::uint32_t IndexCount() const { return indexCount_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  float Mean() const { return mean_; }
  // Cell (x, y) is element y x Columns() + x.
  std::span<float> Heights() { return heights_; }
  std::span<float> Velocities() { return velocities_; }
  std::span<const float> Heights() const { return heights_; }
  std::span<const float> Velocities() const { return velocities_; }
  gfx::VertexBuffer* VertexBuffer() const { return vertexBuffer_.Get(); }
  gfx::IndexBuffer* IndexBuffer() const { return indexBuffer_.Get(); }

  const RefractionTable* refraction = nullptr;
  float gain = 1.0f;           // k: how strongly velocity moves the height
  float stoneStrength = 0.5f;
  float damping = 0.99f;       // velocity kept per step
  float depth = 0.2f;          // g: how far the picture lies below the water

 private:
  void CreateBuffers();

  // Per-row working arrays of WriteVertices, kept between frames.
  struct RowScratch {
    std::vector<float> up, row, down;  // heights with wrapped ends
    std::vector<float> px, nx, ny, nz, ex, ey, ez, cosine, a, b, u, v;
    std::vector<std::uint32_t> colour;
    void Resize(std::uint32_t columns);
  };
  mutable RowScratch scratch_;

  float width_ = 0, height_ = 0;
  float invWidth_ = 1, invHeight_ = 1;
  float mean_ = 0;
  std::uint32_t indexCount_ = 0;
  std::uint32_t vertexCount_ = 0;
  std::uint32_t columns_ = 4, rows_ = 4;
  // The cells, as two arrays rather than (height, velocity) pairs, so each
  // pass streams through one array with whole vector registers.
  std::vector<float> heights_, velocities_;
  gfx::Ref<gfx::IndexBuffer> indexBuffer_;
  gfx::Ref<gfx::VertexBuffer> vertexBuffer_;
};
