#pragma once
// Pictures whose texels come later. While a scene prepares the slides it
// does not show first, each picture gets its texture at once, made to the
// size and format its file's header gives (so everything that places or
// sizes by it goes on as usual), and the file is decoded on a thread of its
// own. The frame loop copies the decoded texels into their textures a few
// at a time, so that no frame waits for a decoder and the slides' other
// preparation (and the random numbers it draws) keeps its order.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "gfx/device.h"
#include "gfx/image_decode.h"
#include "gfx/ref.h"

class DeferredPictures {
 public:
  DeferredPictures() = default;
  DeferredPictures(const DeferredPictures&) = delete;
  DeferredPictures& operator=(const DeferredPictures&) = delete;
  // Ends the decoder; pictures not filled yet stay as they are.
  ~DeferredPictures();

  // A texture for a picture file made with `device`, its texels to follow.
  // False (and nothing made) for a file or a load this cannot defer: DDS
  // files, other formats than 32-bit ARGB/XRGB, anything but one level of
  // the default, rounded size in the managed pool. The bytes are copied.
  bool Defer(gfx::Device& device, std::span<const std::uint8_t> bytes, const gfx::TextureLoad& load,
             gfx::Ref<gfx::Texture>* texture, gfx::ImageInfo* info);

  // Copies the texels of at most `limit` decoded pictures into their
  // textures, in the order they were deferred; never waits for the decoder.
  // How many were filled.
  int FillDecoded(int limit);
  // Waits for the decoder and fills every picture still waiting.
  void FillAll();
  // Pictures not filled yet.
  std::size_t Waiting() const;

  // A picture of `bytes` decoded already at its file's size with no colour
  // key (one level of 32-bit texels, as DecodeImage makes it for such a
  // load), kept for the texture to be made of the same bytes: that texture
  // is then made from these texels, rescaled as its load asks, rather than
  // from the file decoded again. The bytes are copied; one picture is kept.
  void KeepDecoded(std::span<const std::uint8_t> bytes, gfx::DecodedImage image);
  // Makes the texture of `bytes` with `device` from the picture kept for
  // the same bytes, which goes. False (nothing made) when none was kept for
  // them, or the load is not one Defer takes or asks for a colour key.
  bool MakeFromKept(gfx::Device& device, std::span<const std::uint8_t> bytes, const gfx::TextureLoad& load,
                    gfx::Ref<gfx::Texture>* texture, gfx::ImageInfo* info);

 private:
  struct Job {
    gfx::Ref<gfx::Texture> texture;
    std::vector<std::uint8_t> bytes;
    gfx::TextureLoad load;
    gfx::DecodedImage image;
    bool decoded = false;  // the decoder is done with it (image may be empty)
  };
  void Decoder();
  // The texture made to the plan of a picture of these bytes and load;
  // null when the load is not one taken here or the header is no picture.
  static gfx::Ref<gfx::Texture> MakePlanned(gfx::Device& device, std::span<const std::uint8_t> bytes,
                                            const gfx::TextureLoad& load, gfx::DecodedImage* plan);
  static void Fill(gfx::Texture& texture, const gfx::DecodedImage& image);

  mutable std::mutex lock_;
  std::condition_variable changed_;
  // In the order deferred; the decoder works from the front, the frame loop
  // fills and removes from the front.
  std::deque<std::shared_ptr<Job>> jobs_;
  std::size_t next_to_decode_ = 0;  // index into jobs_
  bool ending_ = false;
  std::thread decoder_;
  std::vector<std::uint8_t> kept_bytes_;  // whose picture kept_ is
  gfx::DecodedImage kept_;
};

// While one exists, the picture textures made through the texture cache on
// this thread are deferred to `pictures` where they can be.
class DeferPicturesScope {
 public:
  explicit DeferPicturesScope(DeferredPictures& pictures);
  ~DeferPicturesScope();
  DeferPicturesScope(const DeferPicturesScope&) = delete;
  DeferPicturesScope& operator=(const DeferPicturesScope&) = delete;

  // The pictures deferred to on this thread now; null when none.
  static DeferredPictures* Current();

 private:
  DeferredPictures* previous_;
};
