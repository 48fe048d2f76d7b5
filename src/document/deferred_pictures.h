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

 private:
  struct Job {
    gfx::Ref<gfx::Texture> texture;
    std::vector<std::uint8_t> bytes;
    gfx::TextureLoad load;
    gfx::DecodedImage image;
    bool decoded = false;  // the decoder is done with it (image may be empty)
  };
  void Decoder();
  static void Fill(Job& job);

  mutable std::mutex lock_;
  std::condition_variable changed_;
  // In the order deferred; the decoder works from the front, the frame loop
  // fills and removes from the front.
  std::deque<std::shared_ptr<Job>> jobs_;
  std::size_t next_to_decode_ = 0;  // index into jobs_
  bool ending_ = false;
  std::thread decoder_;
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
