// Direct3D 9's own checks beyond the drawing cases both devices run
// (tests/common/device_conformance.cpp): the device's picture loader
// against D3DX's, and what Wine's D3DX answers for effects.
#include <cstring>

#include "d3d9_fixture.h"
#include "gfx/d3d9/d3dx9_library.h"

namespace gfx::test {
namespace {

using DrawTest = D3D9Test;

// Every texel of a texture's top level, as 0xAARRGGBB words.
std::vector<std::uint32_t> Texels(IDirect3DTexture9* texture) {
  D3DSURFACE_DESC desc{};
  D3DLOCKED_RECT locked{};
  if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
    return {};
  std::vector<std::uint32_t> texels(std::size_t(desc.Width) * desc.Height);
  for (UINT y = 0; y < desc.Height; ++y)
    std::memcpy(&texels[std::size_t(y) * desc.Width], static_cast<const std::uint8_t*>(locked.pBits) + y * locked.Pitch,
                desc.Width * 4);
  texture->UnlockRect(0);
  return texels;
}

std::uint32_t Gradient(int x, int y, int, int) {
  return std::uint32_t(x * 4) << 24 | std::uint32_t(255 - x * 4) << 16 | std::uint32_t(y * 8) << 8 | std::uint32_t(x ^ y);
}

TEST_F(DrawTest, APictureDecodedByTheDeviceHasTheTexelsAndDescriptionD3DXGivesIt) {
  // A picture of power-of-two size, so no filter is involved: every texel,
  // its channel order and its alpha, must be the loader's.
  const auto png = MakePng(64, 32, Gradient);
  TextureLoad load;
  load.mip_levels = 1;
  load.filter = ImageFilter::Triangle;
  load.mip_filter = ImageFilter::None;
  Ref<Texture> ours;
  ImageInfo info;
  ASSERT_EQ(device->CreateTextureFromFileInMemory(png.data(), png.size(), load, &ours, &info), core::kOk);

  const auto fn = d3d9::D3DX9().CreateTextureFromFileInMemoryEx;
  ASSERT_NE(fn, nullptr);
  D3DXIMAGE_INFO want{};
  IDirect3DTexture9* theirs = nullptr;
  ASSERT_EQ(fn(native, png.data(), UINT(png.size()), D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
               D3DX_FILTER_TRIANGLE, D3DX_FILTER_NONE, 0, &want, nullptr, &theirs),
            D3D_OK);
  EXPECT_EQ(info.width, want.Width);
  EXPECT_EQ(info.height, want.Height);
  EXPECT_EQ(info.depth, want.Depth);
  EXPECT_EQ(info.mip_levels, want.MipLevels);
  EXPECT_EQ(std::uint32_t(info.format), std::uint32_t(want.Format));
  EXPECT_EQ(std::uint32_t(info.file_format), std::uint32_t(want.ImageFileFormat));
  SurfaceDesc desc;
  ASSERT_EQ(ours->GetLevelDesc(0, &desc), core::kOk);
  D3DSURFACE_DESC their_desc{};
  theirs->GetLevelDesc(0, &their_desc);
  EXPECT_EQ(std::uint32_t(desc.format), std::uint32_t(their_desc.Format));
  EXPECT_EQ(ours->LevelCount(), theirs->GetLevelCount());
  const auto ours_texels = Texels(d3d9::NativeTexture(ours.Get()));
  const auto their_texels = Texels(theirs);
  theirs->Release();
  ASSERT_EQ(ours_texels.size(), 64u * 32u);
  EXPECT_EQ(ours_texels, their_texels);
}

// Wine's D3DX9 answers "not implemented" for a reset (its effects hold
// nothing a reset loses); Windows answers success.
TEST_F(DrawTest, EffectsAnswerALostAndResetDevice) {
  const auto data = ReadFileBytes(GFX_TEST_EFFECT);
  Ref<Effect> fx;
  ASSERT_EQ(device->CreateEffect(data.data(), data.size(), &fx), core::kOk);
  EXPECT_EQ(fx->OnLostDevice(), core::kOk);
  const HResult reset = fx->OnResetDevice();
  EXPECT_TRUE(reset == core::kOk || reset == 0x80004001u) << std::hex << reset;
}

}  // namespace
}  // namespace gfx::test
