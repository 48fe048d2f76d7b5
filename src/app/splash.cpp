#include "app/splash.h"

#include <cmath>
#include <exception>

#include "gfx/image_decode.h"
#include "layers/quads.h"

namespace app {

namespace {

// The file's own size and format, one level, no filter: the pixels as they
// are stored, for the splash, and kept for the slide's texture (made from
// the same bytes), which is then not decoded again.
std::optional<SplashPicture> Decode(std::span<const std::uint8_t> bytes, DS_DocResManager& resources) {
  if (bytes.empty()) return std::nullopt;
  gfx::TextureLoad load;
  load.width = load.height = gfx::kFileSize;
  load.mip_levels = 1;
  load.filter = gfx::ImageFilter::None;
  gfx::DecodedImage image;
  if (!gfx::DecodeImage(bytes.data(), bytes.size(), load, &image)) return std::nullopt;
  if (image.format != gfx::Format::X8R8G8B8 && image.format != gfx::Format::A8R8G8B8) return std::nullopt;
  if (image.levels.empty() || image.width == 0 || image.height == 0 ||
      image.levels[0].size() != std::size_t(image.width) * image.height * 4)
    return std::nullopt;
  SplashPicture picture{image.width, image.height, image.levels[0]};
  resources.Textures().Deferred.KeepDecoded(bytes, std::move(image));
  return picture;
}

}  // namespace

std::optional<SplashPicture> OpeningPicture(const DS_SlideShow_Light& show, DS_DocResManager& resources) {
  const DS_SlideContainer* slide = show.OpeningSlide();
  if (!slide || !slide->layer) return std::nullopt;
  const ImageFileBytes bytes = resources.FirstImageBytes(slide->layer->image);
  if (auto picture = Decode(bytes.first, resources)) return picture;
  return Decode(bytes.second, resources);
}

SplashRect SplashPlacement(std::uint32_t picture_width, std::uint32_t picture_height, int area_width,
                           int area_height, bool stretch) {
  if (picture_width == 0 || picture_height == 0 || area_width <= 0 || area_height <= 0) return {};
  if (stretch) return {0, 0, area_width, area_height};
  const core::QuadSpec fitted =
      layers::FitSpec(static_cast<float>(picture_width), static_cast<float>(picture_height),
                      static_cast<float>(area_width), static_cast<float>(area_height));
  const auto round = [](float v) { return static_cast<int>(std::lround(v)); };
  return {round(fitted.Left()), round(fitted.Top()), round(fitted.Right()), round(fitted.Bottom())};
}

Splash ReadSplash(std::span<const std::uint8_t> document_bytes) {
  Splash splash;
  try {
    splash.document = LoadSceneDocument(document_bytes, MediaTiming::WhenAsked);
  } catch (const std::exception&) {
    // A malformed document, or one that claims more than memory holds.
    return splash;
  }
  const auto* show = dynamic_cast<const DS_SlideShow_Light*>(splash.document->root.get());
  try {
    if (show) splash.picture = OpeningPicture(*show, *splash.document->resources);
  } catch (const std::exception&) {
    // No picture to show early; the document itself is fine.
  }
  return splash;
}

}  // namespace app
