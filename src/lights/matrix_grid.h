#pragma once
// The falling-code simulation behind the matrix code layer: a grid of glyph
// cells, one feeder per column that pushes runs of glyphs (or blanks) into
// it, glowing, fading and spinning cells, and the scan that turns the grid
// into one quad per cell. Plain data and plain functions, so that every
// step is tested without a device; all random numbers come from the
// process's generator in a fixed order.
//
// The cells are 32-bit words kept row by row: the glyph in bits 0-7 (0 is
// empty), a signed glow in bits 8-15 (> 0 glowing and counting down, < 0
// fading and counting up until the glyph vanishes), a changed bit (the cell
// is aged at the next scan) and a spinner bit (the glyph keeps changing
// while the cell is changed). Everything is allocated when the grid is
// built; a step allocates nothing.

#include <cstdint>
#include <vector>

// The settings from which the glyph grid is built.
struct GridParams {
  std::int32_t cellSize = 16;
  std::int32_t density = 20;
  std::int32_t spinnerCount = 10;
  std::int32_t glowFlag = 0;
  std::int32_t insertMode = 0;
  std::int32_t glyphCount = 1;
};

namespace matrix_code {

constexpr std::uint32_t kGlyphMask = 0xFFu;
constexpr std::uint32_t kChanged = 1u << 16;
constexpr std::uint32_t kSpinner = 1u << 17;

inline std::uint32_t GlyphOf(std::uint32_t cell) { return cell & kGlyphMask; }
inline int GlowOf(std::uint32_t cell) { return static_cast<std::int8_t>((cell >> 8) & 0xFFu); }
inline std::uint32_t WithGlyph(std::uint32_t cell, std::uint32_t glyph) {
  return (cell & ~kGlyphMask) | (glyph & kGlyphMask);
}
inline std::uint32_t WithGlow(std::uint32_t cell, int glow) {
  return (cell & ~0xFF00u) | ((static_cast<std::uint32_t>(glow) & 0xFFu) << 8);
}

// Where a column's next glyph goes and how many are still to come.
struct Feeder {
  std::int32_t remaining = 0;  // glyphs still to emit
  std::int32_t throttle = 0;   // steps to wait
  std::int32_t row = 0;        // -1: insert at the top and scroll
};

}  // namespace matrix_code

struct MatrixGrid {
  // A grid for a picture of width x height pixels; nothing is allocated for
  // a picture without pixels beyond the one cell every grid has.
  MatrixGrid(const GridParams& params, int pictureWidth, int pictureHeight);

  std::uint32_t& Cell(int row, int column) { return cells[static_cast<std::size_t>(row) * columns + column]; }
  int CellCount() const { return columns * rows; }

  int pictureWidth = 0;
  int pictureHeight = 0;
  int insertMode = 0;
  int density = 0;
  // The stored count: that less one cells become spinners.
  std::uint32_t spinnerCount = 0;
  int glyphCount = 1;
  bool glow = false;
  int glowSpan = 10;
  int columns = 1;
  int rows = 1;
  std::vector<std::uint32_t> cells;
  std::vector<matrix_code::Feeder> feeders;
  bool insertAtTop = true;
  bool insertInside = true;
};

// The simulation and where the scan stands.
struct GridCursor {
  explicit GridCursor(MatrixGrid g) : grid(std::move(g)) {}
  MatrixGrid grid;
  int column = 0;
  int row = 0;
  int previousVisible = 0;
  int visible = 0;
};

// One cell's quad as the scan hands it out.
struct GlyphQuad {
  enum Kind : std::int32_t { kFading = 0, kNormal = 1, kGlowing = 2 };
  float halfWidth = 0, halfHeight = 0;
  float x = 0, y = 0, z = 0;
  float leftU = 0, rightU = 0;
  float topV = 0, bottomV = 0;
  std::uint32_t colourMask = 0;
  std::int32_t kind = 0;
  std::int32_t column = 0;
  std::int32_t row = 0;
};

namespace matrix_code {

// The most cells a grid gets: a cell size that would make more (one pixel
// cells on a large picture ask for millions of quads) is raised until the
// grid fits.
constexpr int kMaxCells = 65536;

// Columns and rows of a grid: picture size / cell size + 1 each way.
int GridColumns(int pictureWidth, int cellSize);
int GridRows(int pictureHeight, int cellSize);
// The smallest cell size, at least the asked one and 1, whose grid has at
// most kMaxCells cells.
int CappedCellSize(int cellSize, int pictureWidth, int pictureHeight);
// New runs start in one column out of this many per step.
int DensityChance(int density);
// The glyph count a strip of width x height pixels holds: height / width
// + 2; a missing strip (no width) counts as an empty one.
int GlyphCount(std::uint32_t stripWidth, std::uint32_t stripHeight);

// Clears every spinner and marks spinner count - 1 random cells (at most
// one per cell of the grid; none for a count of 0 or 1).
void ReseedSpinners(MatrixGrid& grid);
// Puts a glyph (0: a blank) at row of column; a row below 0 scrolls the
// column down by one and puts it at the top.
void InsertGlyph(MatrixGrid& grid, int row, int column, int glyph);
// One step of every column's feeder; suppress makes them emit blanks only.
void FeedColumns(MatrixGrid& grid, bool suppress);
// Lights random glyphs (with the glow flag), starts new runs in idle
// columns, now and then moves the spinners.
void StartRuns(MatrixGrid& grid);
// Ages one cell that is marked changed.
void AgeCell(MatrixGrid& grid, std::uint32_t& cell);
// The next cell with a glyph from the cursor on, written into quad (whose
// half sizes the caller set); every cell passed is aged. False at the end
// of the grid, where the quad keeps its place and loses its alpha.
bool NextGlyph(GridCursor& cursor, float left, float top, GlyphQuad& quad);

}  // namespace matrix_code
