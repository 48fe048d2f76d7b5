/*
 * Keeps a grid of packed glyph cells moving and hands it out as quads. In a step FeedColumns
 * writes glyphs or blanks, StartRuns gives idle feeders new work, and repeated NextGlyph calls
 * then scan the cells row by row, ageing each one after reading it. Code that changes a cell's
 * glow has to set kChanged as well, or the scan will not age it. These functions share one random
 * sequence, so reordering them changes the rain.
 */
#include "lights/matrix_grid.h"

#include <algorithm>

#include "core/random.h"

namespace matrix_code {
namespace {

int Rand() { return core::Random(); }

}  // namespace

// The extra one covers a partly filled cell at the edge and keeps the count at 1 or more: 650
// pixels in cells of 16 give 41.
int GridColumns(int pictureWidth, int cellSize) { return std::max(pictureWidth, 0) / std::max(cellSize, 1) + 1; }

int GridRows(int pictureHeight, int cellSize) { return std::max(pictureHeight, 0) / std::max(cellSize, 1) + 1; }

int CappedCellSize(int cellSize, int pictureWidth, int pictureHeight) {
  // From cell size 1, a 1920 x 1080 picture ends at 6: size 5 still makes 385 * 217 = 83545 cells,
  // size 6 makes 321 * 181 = 58101.
  int size = std::max(cellSize, 1);
  // Ends at the latest when one cell covers the picture (four cells).
  while (static_cast<long long>(GridColumns(pictureWidth, size)) * GridRows(pictureHeight, size) > kMaxCells) ++size;
  return size;
}

int DensityChance(int density) {
  struct Step {
    int below;
    int chance;
  };
  static constexpr Step kSteps[] = {{10, 85}, {15, 60}, {20, 45}, {25, 25}, {30, 20}, {35, 15},
                                    {45, 10}, {50, 8},  {55, 7},  {65, 5},  {80, 3},  {90, 2}};
  // The first limit above the density wins: 20 is not below 20, so it takes the next step and a
  // chance of one in 25.
  for (const Step& s : kSteps)
    if (density < s.below) return s.chance;
  return 1;
}

int GlyphCount(std::uint32_t stripWidth, std::uint32_t stripHeight) {
  if (stripWidth == 0) return 2;
  // At most 255 glyphs fit the cell's glyph byte.
  return static_cast<int>(std::min<std::uint32_t>(stripHeight / stripWidth + 2, 255));
}

void ReseedSpinners(MatrixGrid& grid) {
  for (std::uint32_t& cell : grid.cells) cell &= ~kSpinner;
  if (grid.spinnerCount <= 1 || grid.cells.empty()) return;
  const std::uint32_t marks = std::min<std::uint32_t>(grid.spinnerCount - 1, static_cast<std::uint32_t>(grid.CellCount()));
  // Two draws may hit the same cell, so fewer cells than marks can end up as spinners.
  for (std::uint32_t k = 0; k < marks; ++k) {
    const int column = Rand() % grid.columns;
    const int row = Rand() % grid.rows;
    grid.Cell(row, column) |= kSpinner;
  }
}

void InsertGlyph(MatrixGrid& grid, int row, int column, int glyph) {
  if (row >= grid.rows || column < 0 || column >= grid.columns) return;
  std::uint32_t* target;
  if (row < 0) {
    // Runs from the bottom up so that a cell reads the one above before that is overwritten. Glyph
    // and glow move down; the spinner bit stays in its place.
    for (int r = grid.rows - 1; r >= 1; --r) {
      std::uint32_t& dst = grid.Cell(r, column);
      const std::uint32_t src = grid.Cell(r - 1, column);
      if (GlyphOf(dst) != 0 && GlyphOf(src) == 0) {
        dst = WithGlow(dst, -1);  // the trail's end fades out
      } else {
        dst = (dst & ~0xFFFFu) | (src & 0xFFFFu);
      }
      dst |= kChanged;
    }
    target = &grid.Cell(0, column);
  } else {
    target = &grid.Cell(row, column);
  }
  *target = WithGlyph(*target, static_cast<std::uint32_t>(glyph)) | kChanged;
  if (glyph != 0) *target = WithGlow(*target, row < 0 ? 0 : Rand() % 2 + 1);
}

void FeedColumns(MatrixGrid& grid, bool suppress) {
  for (int column = 0; column < grid.columns; ++column) {
    Feeder& f = grid.feeders[column];
    if (f.throttle != 0) {
      --f.throttle;
    } else {
      if (f.remaining > 0) {
        InsertGlyph(grid, f.row, column, suppress ? 0 : Rand() % grid.glyphCount + 1);
        --f.remaining;
      } else {
        // A feeder without glyphs still emits blanks: at the top they scroll the column empty,
        // further down they wipe the cells below the run.
        InsertGlyph(grid, f.row, column, 0);
      }
      if (f.row >= 0) ++f.row;
    }
    if (Rand() % 10 == 0) {
      const int a = Rand() % 5;
      f.throttle = a + Rand() % 5;
    }
  }
}

void StartRuns(MatrixGrid& grid) {
  if (grid.glow) {
    // A grid one column wide has no half to light glyphs in.
    const int span = (grid.columns / 2) * grid.glowSpan;
    // With 41 columns and a glowSpan of 10 the span is 200 and n lies between -1 and 18; below 1
    // nothing is lit.
    const int n = span > 0 ? (Rand() % span) / 10 - 1 : 0;
    for (int k = 0; k < n; ++k) {
      const int column = Rand() % grid.columns;
      const int row = Rand() % grid.rows;
      std::uint32_t& cell = grid.Cell(row, column);
      if (GlyphOf(cell) != 0 && GlowOf(cell) == 0) cell = WithGlow(cell, Rand() % 20) | kChanged;
    }
  }
  const int chance = DensityChance(grid.density);
  for (int column = 0; column < grid.columns; ++column) {
    Feeder& f = grid.feeders[column];
    if (f.remaining > 0) continue;
    if (Rand() % chance != 0) continue;
    f.remaining = Rand() % grid.rows + 3;
    const int a = Rand() % 5;
    f.throttle = a + Rand() % 5;
    if (Rand() % 4 != 0) f.remaining = 0;  // three runs in four are blanks that erase
    // Insert mode 0 starts runs at the top, 1 inside the grid, and other modes toss a coin per
    // run.
    const bool inside = grid.insertAtTop && grid.insertInside ? (Rand() & 1) != 0 : grid.insertInside;
    // A grid one row high has no upper half: runs start in its one row.
    const int half = grid.rows / 2;
    f.row = inside ? (half > 0 ? Rand() % half : 0) : -1;
  }
  if (Rand() % 500 == 0) ReseedSpinners(grid);
}

void AgeCell(MatrixGrid& grid, std::uint32_t& cell) {
  if (!(cell & kChanged)) return;
  cell &= ~kChanged;
  // A glow of 2 takes two scans to reach 0, and a third drops the changed bit unless the cell is a
  // spinner.
  const int glow = GlowOf(cell);
  if (glow > 0) {
    cell = WithGlow(cell, glow - 1) | kChanged;
  } else if (glow < 0) {
    cell = WithGlow(cell, glow + 1) | kChanged;
    // Emptied before the spinner test below, which would otherwise put a new glyph into the faded
    // cell.
    if (glow + 1 == 0) cell = WithGlyph(cell, 0);
  }
  if ((cell & kSpinner) && GlyphOf(cell) != 0)
    cell = WithGlyph(cell, static_cast<std::uint32_t>(Rand() % grid.glyphCount)) | kChanged;
}

bool NextGlyph(GridCursor& cursor, float left, float top, GlyphQuad& quad) {
  MatrixGrid& grid = cursor.grid;
  quad.column = quad.row = 0;
  const float step = 1.0f / static_cast<float>(grid.glyphCount);
  while (cursor.row < grid.rows) {
    std::uint32_t& cell = grid.Cell(cursor.row, cursor.column);
    bool found = false;
    if (const std::uint32_t glyph = GlyphOf(cell); glyph != 0) {
      ++cursor.visible;
      quad.x = left + quad.halfWidth + 2 * quad.halfWidth * static_cast<float>(cursor.column);
      quad.y = top + quad.halfHeight + 2 * quad.halfHeight * static_cast<float>(cursor.row);
      quad.z = 0;
      quad.column = cursor.column;
      quad.row = cursor.row;
      const int glow = GlowOf(cell);
      quad.kind = glow > 0 || (cell & kSpinner) ? GlyphQuad::kGlowing
                  : glow == 0                   ? GlyphQuad::kNormal
                                                : GlyphQuad::kFading;
      quad.leftU = 0;
      quad.rightU = 1;
      // Glyph numbers start at 1 because 0 means empty: glyph 5 of 32 spans v from 0.125 to
      // 0.15625.
      quad.topV = static_cast<float>(glyph - 1) * step;
      quad.bottomV = static_cast<float>(glyph) * step;
      quad.colourMask = 0xFFFFFFFFu;
      found = true;
    }
    // Aged after the quad is filled, so a glow of 1 is still shown once.
    AgeCell(grid, cell);
    if (++cursor.column >= grid.columns) {
      cursor.column = 0;
      ++cursor.row;
    }
    if (found) return true;
  }
  quad.colourMask &= 0x00FFFFFFu;
  return false;
}

}  // namespace matrix_code

// Members are initialised in the order of their declaration, so columns and rows are ready when
// cells and feeders are sized from them.
MatrixGrid::MatrixGrid(const GridParams& params, int width, int height)
    : pictureWidth(std::max(width, 0)),
      pictureHeight(std::max(height, 0)),
      insertMode(params.insertMode),
      density(params.density),
      spinnerCount(static_cast<std::uint32_t>(params.spinnerCount)),
      glyphCount(std::max(params.glyphCount, 1)),
      glow(params.glowFlag != 0),
      columns(matrix_code::GridColumns(pictureWidth, params.cellSize)),
      rows(matrix_code::GridRows(pictureHeight, params.cellSize)),
      cells(static_cast<std::size_t>(columns) * rows, 0u),
      feeders(static_cast<std::size_t>(columns)),
      insertAtTop(params.insertMode != 1),
      insertInside(params.insertMode != 0) {}
