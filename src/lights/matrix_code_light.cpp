/*
 * Turns the stored settings into a grid of falling glyphs and shows it as a batch of coloured
 * quads. CreateDeviceResources copies the settings into gridParams and builds the grid, the batch
 * and the brightness table; Move then steps the grid and rewrites the batch, which DrawImage
 * blends over the background. RebuildGrid has to run before ResizeQuads, because it writes the
 * capped cell size the batch is counted from. Changing the stretch or reloading the picture starts
 * again from an empty grid.
 */
#include "lights/matrix_code_light.h"

#include <algorithm>

#include "core/scene_context.h"
#include "document/param_io.h"
#include "document/resource_manager.h"

namespace {
const bool registered = LightRegistry().Register<DS_MatrixCodeLight>(u"DS_MatrixCodeLight");

using gfx::RenderState;
using gfx::TextureStageState;
constexpr std::uint32_t Value(auto e) { return static_cast<std::uint32_t>(e); }

// A stored colour (red in the low byte) in the device's order, with alpha.
std::uint32_t DeviceColour(std::uint32_t colorref, std::uint32_t alpha) {
  // The stored 0x00408000 has red 0x00, green 0x80 and blue 0x40; with alpha 0xFF it becomes
  // 0xFF008040.
  const std::uint32_t r = colorref & 0xFF, g = (colorref >> 8) & 0xFF, b = (colorref >> 16) & 0xFF;
  return alpha << 24 | r << 16 | g << 8 | b;
}
}  // namespace

DS_MatrixCodeLight::DS_MatrixCodeLight() { layers::ResizeBatch(glyphQuads, 0); }

DS_MatrixCodeLight::~DS_MatrixCodeLight() = default;

void DS_MatrixCodeLight::Transfer(FieldIO& io) {
  Header(io, matrixHeader);
  params::UInt32Direct(io, "cellSize", cellSize);
  params::UInt32Direct(io, "density", density);
  params::UInt32Direct(io, "spinnerCount", spinnerCount);
  params::ULongDirect(io, "glowEnabled", glowEnabled);
  params::ULongDirect(io, "backgroundMode", backgroundMode);
  params::ULongDirect(io, "insertMode", insertMode);
  params::Int32Direct(io, "glyphColour", glyphColour);
  params::Int32Direct(io, "glowColour", glowColour);
  params::UInt32Set(io, "transparency", transparency);
  // At version 1 the glyph image is skipped, and the link keeps the value it had before.
  if (matrixHeader.version > 1) glyphImage.Transfer(io, "glyphImage");
  DS_2D_Light::Transfer(io);
}

// Frees the old grid before the new one is allocated, and the new cursor's counters start at zero.
// The setting is limited to 2^30 because a larger unsigned value could turn negative as an int.
void DS_MatrixCodeLight::RebuildGrid() {
  cursor.reset();
  const core::ScreenMapping& mapping = LaidOut().mapping;
  // The cell size as set, raised where the picture would get more cells
  // than the batch should hold.
  gridParams.cellSize = matrix_code::CappedCellSize(static_cast<int>(std::min<std::uint32_t>(cellSize.value, 1u << 30)),
                                                    mapping.imageWidth, mapping.imageHeight);
  MatrixGrid grid(gridParams, mapping.imageWidth, mapping.imageHeight);
  matrix_code::ReseedSpinners(grid);
  cursor = std::make_unique<GridCursor>(std::move(grid));
}

// Uses the same formulas and capped size as MatrixGrid's constructor, so the batch has one quad
// per cell; Move relies on that to scan the whole grid.
void DS_MatrixCodeLight::ResizeQuads() {
  const core::ScreenMapping& mapping = LaidOut().mapping;
  layers::ResizeBatch(glyphQuads, matrix_code::GridColumns(mapping.imageWidth, gridParams.cellSize) *
                                      matrix_code::GridRows(mapping.imageHeight, gridParams.cellSize));
}

void DS_MatrixCodeLight::CreateDeviceResources() {
  DS_2D_Light::CreateDeviceResources();
  Layout(1, 1);

  DS_DocResManager* manager = core::CurrentScene().resources;
  const ImageSet* set = manager ? &manager->GetImageSet(glyphImage) : nullptr;
  glyphTexture = nullptr;
  std::uint32_t strip_width = 0, strip_height = 0;
  // Without a manager or a texture the strip size stays 0: GlyphCount then gives 2, and DrawImage
  // leaves the glyphs out.
  if (set && !set->textures.empty() && set->textures.front().texture) {
    glyphTexture = set->textures.front().texture;
    strip_width = set->textures.front().width;
    strip_height = set->textures.front().height;
  }
  gridParams.glyphCount = matrix_code::GlyphCount(strip_width, strip_height);
  layers::SetBatchTexture(glyphQuads, glyphTexture.Get());

  gridParams.density = static_cast<std::int32_t>(std::clamp<std::uint32_t>(density.value, 1, 100));
  gridParams.spinnerCount = static_cast<std::int32_t>(spinnerCount.value);
  gridParams.glowFlag = glowEnabled.value;
  gridParams.insertMode = insertMode.value;
  RebuildGrid();
  ResizeQuads();
  BuildLuminance();
}

void DS_MatrixCodeLight::BuildLuminance() {
  if (backgroundMode.value == 0) {
    luminance.reset();
    return;
  }
  if (backgroundMode.value != 1) return;
  luminance = std::make_unique<float[]>(kLuminanceSide * kLuminanceSide);
  // Until the picture is read, every point counts as bright: a slide
  // without a picture shows its glyphs at the layer's opacity.
  std::fill_n(luminance.get(), kLuminanceSide * kLuminanceSide, 1.0f);
  gfx::Device* device = core::CurrentScene().device;
  gfx::Texture* picture = imageQuad.texture.Get();
  if (!device || !picture) return;
  gfx::Ref<gfx::Texture> small;
  gfx::Ref<gfx::Surface> source, target;
  if (core::Failed(device->CreateTexture(kLuminanceSide, kLuminanceSide, 0, 0, gfx::Format::X8R8G8B8,
                                         gfx::Pool::Managed, &small)) ||
      !small || core::Failed(picture->GetSurfaceLevel(0, &source)) || core::Failed(small->GetSurfaceLevel(0, &target)) ||
      core::Failed(device->LoadSurfaceFromSurface(target.Get(), source.Get(), gfx::ImageFilter::Triangle)))
    return;
  gfx::LockedRect locked;
  if (core::Failed(small->LockRect(0, &locked, gfx::LockFlags::ReadOnly)) || !locked.bits) return;
  for (int row = 0; row < kLuminanceSide; ++row) {
    // Rows are stepped by the pitch, which may exceed 256 * 4 bytes. A pixel lies in memory as
    // blue, green, red, unused, hence p[2] for red.
    const auto* p = static_cast<const std::uint8_t*>(locked.bits) + static_cast<std::ptrdiff_t>(row) * locked.pitch;
    for (int column = 0; column < kLuminanceSide; ++column, p += 4)
      luminance[row * kLuminanceSide + column] = 0.299f * p[2] / 255.0f + 0.587f * p[1] / 255.0f + 0.114f * p[0] / 255.0f;
  }
  small->UnlockRect(0);
}

std::uint32_t DS_MatrixCodeLight::QuadColour(const GlyphQuad& quad) const {
  const float opacity = transparency.derived;
  float a = quad.kind == GlyphQuad::kFading ? opacity * 0.5f : opacity;
  // In mode 1 the brightness replaces the alpha chosen above, so fading glyphs are not halved
  // there, while glowing ones keep the plain opacity even over dark parts.
  if (backgroundMode.value == 1 && quad.kind != GlyphQuad::kGlowing && luminance && cursor) {
    const MatrixGrid& grid = cursor->grid;
    const int y = kLuminanceSide * quad.row / grid.rows, x = kLuminanceSide * quad.column / grid.columns;
    a = opacity * luminance[y * kLuminanceSide + x];
  }
  const std::uint32_t c = quad.kind == GlyphQuad::kGlowing ? glowColour.value : glyphColour.value;
  const auto alpha = static_cast<std::uint32_t>(static_cast<std::int32_t>(a * 255.0f)) & 0xFFu;
  // The mask clears the alpha of the quads left over after the last glyph, so they do not show.
  return DeviceColour(static_cast<std::uint32_t>(c), alpha) & quad.colourMask;
}

// Advances one step per call whatever the time, so the speed of the rain follows the rate of the
// calls.
void DS_MatrixCodeLight::Move(float) {
  if (!cursor) return;
  const core::ScreenMapping& mapping = LaidOut().mapping;
  const core::QuadSpec& q = mapping.imageQuad;
  const auto cell = static_cast<float>(gridParams.cellSize);
  GlyphQuad quad;
  // A layer without a picture has nothing to divide its cells over.
  if (mapping.imageWidth > 0 && mapping.imageHeight > 0) {
    quad.halfWidth = (q.Right() - q.Left()) * 0.5f * cell / static_cast<float>(mapping.imageWidth);
    quad.halfHeight = (q.Bottom() - q.Top()) * 0.5f * cell / static_cast<float>(mapping.imageHeight);
  }
  GridCursor& c = *cursor;
  c.column = c.row = 0;
  // Last step's count must be saved before it is cleared: if it filled the whole batch, the
  // feeders emit blanks in this step and make room again.
  c.previousVisible = c.visible;
  c.visible = 0;
  matrix_code::FeedColumns(c.grid, c.previousVisible >= glyphQuads.quadCount);
  matrix_code::StartRuns(c.grid);
  layers::LockBatch(glyphQuads);
  // A call passes at least one cell until the grid ends, so this many calls age the whole grid
  // even when few glyphs are found. The quad is reused to carry the half sizes along.
  for (int i = 0; i < glyphQuads.quadCount; ++i) {
    matrix_code::NextGlyph(c, q.Left(), q.Top(), quad);
    layers::SetBatchQuad(glyphQuads, i, {quad.x, quad.y, 0}, {quad.halfWidth, 0, 0}, {0, quad.halfHeight, 0});
    layers::SetBatchQuadColour(glyphQuads, i, QuadColour(quad));
    layers::SetBatchQuadTexCoords(glyphQuads, i, quad.leftU, quad.rightU, quad.topV, quad.bottomV);
  }
  layers::UnlockBatch(glyphQuads);
}

void DS_MatrixCodeLight::DrawImage() {
  gfx::Device* device = core::CurrentScene().device;
  if (!device) return;
  if (backgroundMode.value == 0) DS_2D_Light::DrawImage();
  else if (backgroundMode.value == 1) device->Clear(gfx::ClearFlags::Target, 0x00000000u, 1.0f, 0);
  // Without a glyph strip there is nothing to draw the glyphs with.
  if (!glyphTexture) return;
  device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kTrue);
  layers::DrawBatch(glyphQuads);
  device->SetRenderState(RenderState::AlphaBlendEnable, gfx::kFalse);
}

void DS_MatrixCodeLight::RecreateVolatileResources() {
  DS_2D_Light::RecreateVolatileResources();
  if (gfx::Device* device = core::CurrentScene().device) {
    device->SetTextureStageState(0, TextureStageState::ColorOp, Value(gfx::TextureOp::Modulate));
    device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::Modulate));
  }
}

// Sets the alpha operation after the base has drawn, because DrawImage sets just the colour
// operation itself and needs this one for the glyphs' transparency.
void DS_MatrixCodeLight::DrawOverlayQuad(const DS_TexturedMesh<DX_V::RhwCT>& node) {
  DS_2D_Light::DrawOverlayQuad(node);
  if (gfx::Device* device = core::CurrentScene().device)
    device->SetTextureStageState(0, TextureStageState::AlphaOp, Value(gfx::TextureOp::Modulate));
}

// The brightness table needs no rebuild here: it samples the picture at fixed points, and
// QuadColour scales the new grid to it.
void DS_MatrixCodeLight::SetStretch(bool flag) {
  stretch = flag;
  Layout(layoutWidth, layoutHeight);
  RebuildGrid();
  ResizeQuads();
}

void DS_MatrixCodeLight::ReloadImage() {
  // The base goes first, since BuildLuminance reads the picture texture held in imageQuad.
  DS_2D_Light::ReloadImage();
  BuildLuminance();
  RebuildGrid();
  ResizeQuads();
}
