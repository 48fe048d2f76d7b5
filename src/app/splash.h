#pragma once
// The picture a screen shows from the moment its window opens until its
// drawing device presents the first frame: the background picture of the
// slide the show opens with, placed as the slide's layer places it (fitted
// between black bars, or stretched over the screen), so that the first frame
// takes its place without a jump. Making a device takes a good part of a
// second; the picture needs none.
//
// The document is read once for this: the copy read here is the one the
// first scene slot then plays (see SlotServices::read_already).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "document/scene_document.h"
#include "scene/slide_show.h"

namespace app {

// A picture as 32-bit pixels, bytes B, G, R and one unused, rows from the
// top: what a window's drawing surface takes as it is.
struct SplashPicture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes
};

struct SplashRect {
  int left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const SplashRect&, const SplashRect&) = default;
};

// The opening slide's background picture, from the bytes its texture is to
// be made from (resources' lookup, nothing made on a device). None when the
// show has no slide, the slide no layer, the link no picture, or its bytes
// no picture of 32-bit texels (a compressed DDS picture, say); picture sides
// are bounded as for textures (gfx::kMaxImageSide). The decoded picture is
// also kept in the resources' texture cache, so that the slide's texture is
// made from it rather than from the file decoded again.
std::optional<SplashPicture> OpeningPicture(const DS_SlideShow_Light& show, DS_DocResManager& resources);

// Where a picture of picture_width x picture_height lies in an area of
// area_width x area_height pixels: all of the area when stretched, else the
// largest centred rectangle of the picture's shape, as the layer places it
// (layers::FitSpec), to the nearest pixel. Empty when either has no size.
SplashRect SplashPlacement(std::uint32_t picture_width, std::uint32_t picture_height, int area_width,
                           int area_height, bool stretch);

// A run's splash: the document read (with its media made when asked, so
// that no device is needed) and its opening picture. A document that cannot
// be read leaves both empty; the slot's own reading then reports it.
struct Splash {
  std::optional<SceneDocument> document;
  std::optional<SplashPicture> picture;
};
Splash ReadSplash(std::span<const std::uint8_t> document_bytes);

}  // namespace app
