// The falling-code simulation step by step, and the matrix code layer on the
// recording device: grid sizes, limits, the order of the random numbers,
// the glyphs' places and colours.

#include <gtest/gtest.h>

#include <vector>

#include "core/random.h"
#include "gfx/recording/recording_device.h"
#include "lights/matrix_code_light.h"
#include "lights/matrix_grid.h"
#include "test_screen.h"

namespace {

using namespace matrix_code;

// The defaults switch spinners, inside runs and glow off, so a test turns on just what it studies.
// Insert comes before glow in the argument list.
GridParams Params(int cell, int spinners = 0, int insert = 0, int glow = 0, int glyphs = 12) {
  GridParams p;
  p.cellSize = cell;
  p.density = 20;
  p.spinnerCount = spinners;
  p.glowFlag = glow;
  p.insertMode = insert;
  p.glyphCount = glyphs;
  return p;
}

int Spinners(const MatrixGrid& grid) {
  int n = 0;
  for (std::uint32_t c : grid.cells) n += (c & kSpinner) != 0;
  return n;
}

TEST(MatrixGrid, SizesAndLimits) {
  // Each side is the whole-number quotient plus one, so a partly covered cell at the edge is
  // counted: 1000 / 16 = 62 gives 63 columns, 500 / 16 = 31 gives 32 rows. A side of 0 still gives
  // one cell.
  const struct {
    const char* what;
    int width, height, cell;
    int columns, rows;
  } cases[] = {
      {"1000 x 500 at 16", 1000, 500, 16, 63, 32},
      {"cell size 0 counts as 1", 10, 5, 0, 11, 6},
      {"no picture: one cell", 0, 0, 16, 1, 1},
      {"narrower than a cell", 8, 40, 16, 1, 3},
  };
  for (const auto& c : cases) {
    MatrixGrid grid(Params(c.cell), c.width, c.height);
    EXPECT_EQ(grid.columns, c.columns) << c.what;
    EXPECT_EQ(grid.rows, c.rows) << c.what;
    EXPECT_EQ(grid.cells.size(), std::size_t(c.columns) * c.rows) << c.what;
    EXPECT_EQ(grid.feeders.size(), std::size_t(c.columns)) << c.what;
  }

  // One-pixel cells on 1920 x 1200 would be 1921 x 1201 cells: the size is
  // raised until the grid fits the limit, and no further.
  const int capped = CappedCellSize(1, 1920, 1200);
  EXPECT_LE(GridColumns(1920, capped) * GridRows(1200, capped), kMaxCells);
  // One size smaller must break the limit, which proves that the cap is the smallest size that
  // fits.
  EXPECT_GT(GridColumns(1920, capped - 1) * GridRows(1200, capped - 1), kMaxCells);
  EXPECT_EQ(CappedCellSize(16, 1920, 1080), 16);
  EXPECT_EQ(CappedCellSize(0, 4, 4), 1);

  const struct {
    int density, chance;
  } chances[] = {{0, 85},  {9, 85},  {10, 60}, {14, 60}, {15, 45}, {20, 25}, {25, 20}, {30, 15}, {35, 10},
                 {44, 10}, {45, 8},  {50, 7},  {55, 5},  {64, 5},  {65, 3},  {80, 2},  {89, 2},  {90, 1}, {150, 1}};
  // The result is the n of a chance of 1 in n, so it falls as density rises. Neighbours such as 9
  // and 10 pin both sides of a step.
  for (const auto& c : chances) EXPECT_EQ(DensityChance(c.density), c.chance) << "density " << c.density;

  EXPECT_EQ(GlyphCount(32, 320), 12u);
  EXPECT_EQ(GlyphCount(0, 0), 2) << "a missing strip";
  EXPECT_EQ(GlyphCount(1, 100000), 255) << "no more glyphs than the cell's byte holds";
}

TEST(MatrixGrid, SpinnersAreCountLessOneCellsDrawnColumnFirst) {
  // A count of n places n - 1 spinners at two random numbers each, so 6 uses 10. A count of 0 must
  // not wrap round when one is taken off, and a huge count stops at the grid's 12 cells, which is
  // 24 numbers.
  const struct {
    std::uint32_t count;
    int draws;  // random numbers used
  } cases[] = {{0, 0}, {1, 0}, {2, 2}, {6, 10}, {0xFFFFFFFFu, 2 * 4 * 3}};
  for (const auto& c : cases) {
    MatrixGrid grid(Params(10), 30, 20);  // 4 x 3 cells
    grid.spinnerCount = c.count;
    grid.cells[5] |= kSpinner;  // an old spinner goes
    core::SeedRandom(7);
    // The test records the numbers the code will get, then seeds again and runs it. If the next
    // number equals the one recorded after them, exactly that many were used.
    std::vector<int> expected;
    for (int k = 0; k < c.draws; ++k) expected.push_back(core::Random());
    const int after = core::Random();
    core::SeedRandom(7);
    ReseedSpinners(grid);
    EXPECT_EQ(core::Random(), after) << "count " << c.count;
    std::vector<std::uint32_t> want(12, 0);
    // The first number of a pair picks the column and the second the row. Two pairs may hit the
    // same cell, so there can be fewer spinners than pairs.
    for (int k = 0; k + 1 < c.draws; k += 2) want[(expected[k + 1] % 3) * 4 + expected[k] % 4] = kSpinner;
    EXPECT_EQ(grid.cells, want) << "count " << c.count;
    if (c.count <= 1) {
      EXPECT_EQ(Spinners(grid), 0);
    }
  }
}

TEST(MatrixGrid, FeedersDrawTheirNumbersInOrder) {
  MatrixGrid grid(Params(10, 0, 0, 0, 12), 0, 30);  // one column, 4 rows
  Feeder& f = grid.feeders[0];
  // The fields are the glyphs remaining, the throttle and the row. Row -1 means that the run
  // enters at the top.
  f = {2, 0, -1};
  core::SeedRandom(3);
  // Declarators in one declaration are evaluated from left to right, so the glyph takes the first
  // number and the throttle test the second.
  const int glyph_draw = core::Random(), throttle_test = core::Random();
  int throttle = f.throttle;
  if (throttle_test % 10 == 0) {
    const int a = core::Random();
    // The first number is stored in a statement of its own, because the order of two calls within
    // one sum is not fixed. The new throttle lies between 0 and 8.
    throttle = a % 5 + core::Random() % 5;
  }
  const int next = core::Random();
  core::SeedRandom(3);
  FeedColumns(grid, false);
  // Glyphs are numbered from 1 to 12, as 0 stands for a blank cell.
  EXPECT_EQ(GlyphOf(grid.Cell(0, 0)), std::uint32_t(glyph_draw % 12 + 1));
  EXPECT_EQ(GlowOf(grid.Cell(0, 0)), 0) << "a glyph entering at the top does not glow";
  EXPECT_EQ(f.remaining, 1);
  EXPECT_EQ(f.row, -1);
  EXPECT_EQ(f.throttle, throttle);
  EXPECT_EQ(core::Random(), next);

  // Suppressed: a blank, and the same draws after it.
  f = {2, 0, 1};
  core::SeedRandom(3);
  const int inside_throttle = core::Random();  // no glyph is drawn
  core::SeedRandom(3);
  FeedColumns(grid, true);
  // The run stood at row 1, so the blank is written there and the top cell is not involved.
  EXPECT_EQ(GlyphOf(grid.Cell(1, 0)), 0u);
  EXPECT_EQ(f.remaining, 1);
  EXPECT_EQ(f.row, 2) << "an inside run moves down by a row";
  // One draw in ten picks a new throttle, so its value is known to stay 0 only in the other cases.
  if (inside_throttle % 10 != 0) {
    EXPECT_EQ(f.throttle, 0);
  }
}

TEST(MatrixGrid, RunsStartByTheDensityAndEnterWhereTheModeSays) {
  for (int insert : {0, 1, 2}) {
    MatrixGrid grid(Params(10, 0, insert), 0, 90);  // one column, 10 rows
    grid.density = 100;                               // chance 1 in 1
    core::SeedRandom(11);
    // All five numbers are drawn even when the run turns out blank, so the sequence does not
    // depend on the outcome.
    const int chance = core::Random(), remaining = core::Random(), t1 = core::Random(), t2 = core::Random(),
              blank = core::Random();
    ASSERT_EQ(chance % 1, 0);
    int row = -1;
    if (insert == 1) row = core::Random() % 5;
    // Mode 2 spends one number on the choice and a second only if the first is odd. Otherwise the
    // row stays -1 and the run enters at the top.
    if (insert == 2 && (core::Random() & 1)) row = core::Random() % 5;
    core::SeedRandom(11);
    StartRuns(grid);
    const Feeder& f = grid.feeders[0];
    EXPECT_EQ(f.throttle, t1 % 5 + t2 % 5);
    // Three residues in four make a blank run with nothing remaining. Only a multiple of 4 keeps
    // the length, which is 3 to 12.
    EXPECT_EQ(f.remaining, blank % 4 != 0 ? 0 : remaining % 10 + 3) << "insert " << insert;
    EXPECT_EQ(f.row, row) << "insert " << insert;
  }

  // One row and one column with glow and runs inside: no division by zero.
  MatrixGrid tiny(Params(16, 5, 1, 1), 3, 3);
  tiny.density = 100;
  tiny.cells[0] = 1;
  // Many steps are needed because throttles and chances decide which branches run. Reaching the
  // end without a crash is the real check.
  for (int step = 0; step < 200; ++step) {
    StartRuns(tiny);
    FeedColumns(tiny, false);
  }
  EXPECT_EQ(tiny.cells.size(), 1u);
}

TEST(MatrixGrid, TrailsScrollDownAndTheirEndFadesOnce) {
  // One column of four rows, glyphs entering at the top.
  GridCursor cursor(MatrixGrid(Params(10, 0, 0, 0, 4), 0, 30));
  // The cursor owns the grid it scans, so changes go through this reference. A separate copy would
  // not be seen by the scan.
  MatrixGrid& grid = cursor.grid;
  // Inserting at row -1 pushes the column down first, so the 3 entered here ends up below the 2
  // entered next.
  InsertGlyph(grid, -1, 0, 3);
  InsertGlyph(grid, -1, 0, 2);
  EXPECT_EQ(GlyphOf(grid.Cell(0, 0)), 2u);
  EXPECT_EQ(GlyphOf(grid.Cell(1, 0)), 3u);

  // Kinds seen by the scan, frame by frame, as blanks push the trail down.
  const auto frame = [&] {
    std::vector<std::pair<int, int>> seen;  // (row, kind)
    // The scan resumes from the cursor's position, so both must go back to 0 or a second frame
    // would find nothing.
    cursor.column = cursor.row = 0;
    GlyphQuad q;
    while (NextGlyph(cursor, 0, 0, q)) seen.push_back({q.row, q.kind});
    return seen;
  };
  using Seen = std::vector<std::pair<int, int>>;
  EXPECT_EQ(frame(), (Seen{{0, GlyphQuad::kNormal}, {1, GlyphQuad::kNormal}}));
  InsertGlyph(grid, -1, 0, 0);
  EXPECT_EQ(frame(), (Seen{{1, GlyphQuad::kNormal}, {2, GlyphQuad::kNormal}})) << "a blank pushed the trail down";
  InsertGlyph(grid, -1, 0, 0);
  // Under the blank the trail's end stays and fades; the rest moved on.
  EXPECT_EQ(frame(), (Seen{{1, GlyphQuad::kFading}, {2, GlyphQuad::kNormal}, {3, GlyphQuad::kNormal}}));
  // No glyph was inserted since the last frame, so it is the scan itself that clears the fading
  // end.
  EXPECT_EQ(frame(), (Seen{{2, GlyphQuad::kNormal}, {3, GlyphQuad::kNormal}})) << "faded once, then gone";
}

TEST(MatrixGrid, TheScanPlacesGlyphsOnTheGridAndReadsTheirStripRows) {
  GridCursor cursor(MatrixGrid(Params(16, 0, 0, 0, 12), 64, 32));  // 5 x 3
  cursor.grid.Cell(1, 2) = WithGlyph(0, 1);
  cursor.grid.Cell(2, 4) = WithGlow(WithGlyph(0, 12), 3) | kChanged;
  // A spinner has no glow value here, yet the scan reports it as glowing.
  cursor.grid.Cell(0, 3) = WithGlyph(0, 5) | kSpinner;
  GlyphQuad q;
  q.halfWidth = 8, q.halfHeight = 4;
  // The order is row by row. Centres follow from the quad's half sizes, not the cell size: column
  // 3 gives 3 * 16 + 8 = 56, row 1 gives 1 * 8 + 4 = 12. Glyph 5 of 12 reads the strip from 4/12
  // to 5/12.
  const struct {
    int column, row;
    float x, y, top, bottom;
    int kind;
  } want[] = {{3, 0, 100 + 56, 50 + 4, 4.0f / 12, 5.0f / 12, GlyphQuad::kGlowing},
              {2, 1, 100 + 40, 50 + 12, 0, 1.0f / 12, GlyphQuad::kNormal},
              {4, 2, 100 + 72, 50 + 20, 11.0f / 12, 1, GlyphQuad::kGlowing}};
  for (const auto& w : want) {
    ASSERT_TRUE(NextGlyph(cursor, 100, 50, q));
    EXPECT_EQ(q.column, w.column);
    EXPECT_EQ(q.row, w.row);
    EXPECT_FLOAT_EQ(q.x, w.x);
    EXPECT_FLOAT_EQ(q.y, w.y);
    EXPECT_FLOAT_EQ(q.topV, w.top);
    EXPECT_FLOAT_EQ(q.bottomV, w.bottom);
    EXPECT_EQ(q.kind, w.kind);
    EXPECT_EQ(q.colourMask, 0xFFFFFFFFu);
  }
  // At the end of the grid the scan clears the mask's alpha byte, so quads left over in the buffer
  // can be written invisibly.
  EXPECT_FALSE(NextGlyph(cursor, 100, 50, q));
  EXPECT_EQ(q.colourMask, 0x00FFFFFFu) << "the rest are drawn without alpha";
  EXPECT_EQ(cursor.visible, 3);
  EXPECT_EQ(GlowOf(cursor.grid.Cell(2, 4)), 2) << "a glowing glyph was aged after it was drawn";
}

class MatrixLayerTest : public ::testing::Test {
 protected:
  // A picture of width x height on a 1920 x 1080 screen.
  void Prepare(DS_MatrixCodeLight& layer, int width, int height) {
    gfx::Ref<gfx::Texture> picture;
    ASSERT_EQ(device->CreateTexture(width, height, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, &picture),
              core::kOk);
    layer.CreateDeviceResources();
    layer.SetImage(picture, width, height, static_cast<float>(height) / width);
    layer.Layout(1, 1);
    // The grid is rebuilt before the quads are resized, since there must be one quad for each of
    // its cells.
    layer.RebuildGrid();
    layer.ResizeQuads();
    layer.RecreateVolatileResources();
    layer.Layout(1920, 1080);
  }
  gfx::Ref<gfx::RecordingDevice> device = gfx::MakeRef<gfx::RecordingDevice>(1920, 1080);
  TestScreen screen{1920, 1080, device.Get()};
};

TEST_F(MatrixLayerTest, OneQuadPerCellWithinTheLimit) {
  const struct {
    std::uint32_t cell;
    int width, height;
    int quads;
  } cases[] = {{16, 1000, 500, 2016}, {0, 100, 50, 101 * 51}, {16, 1920, 1080, 121 * 68}};
  for (const auto& c : cases) {
    DS_MatrixCodeLight layer;
    layer.cellSize.value = c.cell;
    Prepare(layer, c.width, c.height);
    EXPECT_EQ(layer.glyphQuads.quadCount, c.quads) << c.width << " x " << c.height;
    EXPECT_EQ(layer.cursor->grid.CellCount(), c.quads);
  }
  DS_MatrixCodeLight huge;
  // Uncapped, this would be 1921 * 1201 = 2307121 cells.
  huge.cellSize.value = 1;
  Prepare(huge, 1920, 1200);
  EXPECT_LE(huge.glyphQuads.quadCount, kMaxCells);
  EXPECT_EQ(huge.glyphQuads.quadCount, huge.cursor->grid.CellCount());
  EXPECT_EQ(huge.gridParams.glyphCount, 2) << "no glyph strip";
}

TEST_F(MatrixLayerTest, GlyphAlphaFollowsTransparencyKindAndPicture) {
  DS_MatrixCodeLight layer;
  layer.glyphColour.value = 0x00336699;  // red 0x99, green 0x66, blue 0x33
  layer.glowColour.value = 0x00FFFFFF;
  Prepare(layer, 400, 300);
  // Left half of the picture black, right half white.
  layer.luminance = std::make_unique<float[]>(256 * 256);
  // The map is 256 values wide, so the remainder is the horizontal position and each row is split
  // in the middle.
  for (int i = 0; i < 256 * 256; ++i) layer.luminance[i] = i % 256 < 128 ? 0.0f : 1.0f;
  const int columns = layer.cursor->grid.columns;
  // Settings hold red in the low byte, while the result has it above green and blue, so 0x336699
  // becomes 0x996633. In mode 0 fading halves the alpha, 255 / 2 = 127 or 0x7F. In mode 1
  // brightness sets it for normal and fading glyphs, but not for glowing ones. Transparency 50
  // halves it again.
  const struct {
    int mode;
    std::uint32_t setting;
    int kind, column;
    std::uint32_t colour;
  } cases[] = {
      {0, 0, GlyphQuad::kNormal, 0, 0xFF996633u},
      {0, 0, GlyphQuad::kGlowing, 0, 0xFFFFFFFFu},
      {0, 0, GlyphQuad::kFading, 0, 0x7F996633u},
      {0, 100, GlyphQuad::kNormal, 0, 0x00996633u},
      {0, 100, GlyphQuad::kGlowing, 0, 0x00FFFFFFu},
      {1, 0, GlyphQuad::kNormal, columns - 1, 0xFF996633u},
      {1, 0, GlyphQuad::kNormal, 0, 0x00996633u},
      {1, 0, GlyphQuad::kFading, columns - 1, 0xFF996633u},
      {1, 0, GlyphQuad::kGlowing, 0, 0xFFFFFFFFu},
      {1, 50, GlyphQuad::kNormal, columns - 1, 0x7F996633u},
  };
  for (const auto& c : cases) {
    layer.backgroundMode.value = c.mode;
    layer.transparency.SetValue(c.setting);
    GlyphQuad q;
    // The full mask leaves the alpha as computed. The row does not matter, as the brightness
    // changes only from left to right.
    q.kind = c.kind, q.column = c.column, q.row = 3, q.colourMask = 0xFFFFFFFFu;
    EXPECT_EQ(layer.QuadColour(q), c.colour) << "mode " << c.mode << " setting " << c.setting << " kind " << c.kind
                                             << " column " << c.column;
  }
}

TEST_F(MatrixLayerTest, EveryFrameWritesEveryQuadOnceAndFeedsOnlyBlanksWhenFull) {
  DS_MatrixCodeLight layer;
  layer.density.value = 100;
  Prepare(layer, 160, 80);  // 11 x 6 cells
  const int quads = layer.glyphQuads.quadCount;
  ASSERT_EQ(quads, 66);
  for (int frame = 0; frame < 50; ++frame) layer.Move(0);
  EXPECT_GT(layer.cursor->visible, 0);
  EXPECT_LE(layer.cursor->visible, quads);

  // A full grid last frame: the feeders emit blanks only.
  for (std::uint32_t& cell : layer.cursor->grid.cells) cell = WithGlyph(0, 1);
  // The feeders judge fullness by the last frame's count, not by the cells, so it has to be set by
  // hand as well.
  layer.cursor->visible = quads;
  // A throttle of 0 and row -1 make every column emit at the top in the very next frame, so each
  // top cell can be checked.
  for (Feeder& f : layer.cursor->grid.feeders) f = {5, 0, -1};
  layer.Move(0);
  int blanks_at_top = 0;
  for (int c = 0; c < layer.cursor->grid.columns; ++c) blanks_at_top += GlyphOf(layer.cursor->grid.Cell(0, c)) == 0;
  EXPECT_EQ(blanks_at_top, layer.cursor->grid.columns);
}

}  // namespace
