/*
 * Runs a queue of picture files between its callers, who do all device and texture work, and one
 * decoder thread. Defer appends a job, Decoder works through the queue, and FillDecoded or FillAll
 * takes finished jobs off the front and copies their texels. lock_ guards the queue, its index and
 * ending_, while decoding and copying run outside it. KeepDecoded and MakeFromKept form a second
 * path that reuses one decoded picture and bypasses the queue.
 */
#include "document/deferred_pictures.h"

#include <algorithm>
#include <cstring>

namespace {
thread_local DeferredPictures* g_deferring = nullptr;
}  // namespace

DeferredPictures::~DeferredPictures() {
  {
    const std::lock_guard<std::mutex> hold(lock_);
    // Set under lock_ so that the decoder cannot miss it between testing its wait condition and
    // going to sleep. The join then lasts until a decode in progress ends; jobs behind it are
    // dropped.
    ending_ = true;
  }
  changed_.notify_all();
  if (decoder_.joinable()) decoder_.join();
}

gfx::Ref<gfx::Texture> DeferredPictures::MakePlanned(gfx::Device& device, std::span<const std::uint8_t> bytes,
                                                     const gfx::TextureLoad& load, gfx::DecodedImage* plan) {
  const auto default_side = [](std::uint32_t side) { return side == gfx::kDefault || side == 0; };
  if (!default_side(load.width) || !default_side(load.height) || load.mip_levels != 1 ||
      load.usage != gfx::Usage::None || load.pool != gfx::Pool::Managed)
    return nullptr;
  if (!gfx::PlanImage(bytes.data(), bytes.size(), load, plan) || plan->level_count != 1) return nullptr;
  gfx::Ref<gfx::Texture> made;
  if (core::Failed(device.CreateTexture(plan->width, plan->height, 1, gfx::Usage::None, plan->format,
                                        gfx::Pool::Managed, &made)))
    return nullptr;
  return made;
}

bool DeferredPictures::Defer(gfx::Device& device, std::span<const std::uint8_t> bytes, const gfx::TextureLoad& load,
                             gfx::Ref<gfx::Texture>* texture, gfx::ImageInfo* info) {
  gfx::DecodedImage plan;
  gfx::Ref<gfx::Texture> made = MakePlanned(device, bytes, load, &plan);
  if (!made) return false;
  auto job = std::make_shared<Job>();
  job->texture = made;
  // The job holds its own bytes and its own texture reference, so the caller may let go of both
  // after this call.
  job->bytes.assign(bytes.begin(), bytes.end());
  job->load = load;
  {
    const std::lock_guard<std::mutex> hold(lock_);
    jobs_.push_back(std::move(job));
    // The thread starts with the first job and waits for lock_ until this block ends.
    if (!decoder_.joinable()) decoder_ = std::thread([this] { Decoder(); });
  }
  changed_.notify_all();
  *texture = std::move(made);
  if (info) *info = plan.info;
  return true;
}

void DeferredPictures::Decoder() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    changed_.wait(hold, [this] { return ending_ || next_to_decode_ < jobs_.size(); });
    if (ending_) return;
    const std::shared_ptr<Job> job = jobs_[next_to_decode_];
    hold.unlock();
    gfx::DecodedImage image;
    // A file that fails now (its header promised more than its data holds)
    // leaves its texture as it was made.
    if (!gfx::DecodeImage(job->bytes.data(), job->bytes.size(), job->load, &image)) image = gfx::DecodedImage{};
    hold.lock();
    job->image = std::move(image);
    // Set even when decoding failed: a front job that never counted as decoded would hold up those
    // behind it and keep FillAll waiting.
    job->decoded = true;
    // Swapping with an empty vector gives the memory back, where clear() would keep the capacity.
    std::vector<std::uint8_t>().swap(job->bytes);
    // While the lock was off, FillDecoded may have removed earlier jobs and lowered the index with
    // them, so it still names this job. With A, B and C queued and C decoding, the index is 2;
    // removing A makes it 1, and this step makes it 2, the new queue length.
    ++next_to_decode_;
    changed_.notify_all();
  }
}

void DeferredPictures::Fill(gfx::Texture& texture, const gfx::DecodedImage& image) {
  if (image.levels.empty()) return;
  gfx::SurfaceDesc desc;
  if (core::Failed(texture.GetLevelDesc(0, &desc)) || desc.width != image.width || desc.height != image.height)
    return;
  const std::size_t row = std::size_t(image.width) * 4;
  const std::vector<std::uint8_t>& texels = image.levels[0];
  if (texels.size() != row * image.height) return;
  gfx::LockedRect locked;
  if (core::Failed(texture.LockRect(0, &locked, gfx::LockFlags::None)) || !locked.bits) return;
  // Rows are copied singly because the pitch may exceed the row. At a width of 100 a row is 400
  // bytes; with a pitch of 512, row 2 goes from byte 800 to byte 1024.
  for (std::uint32_t y = 0; y < image.height; ++y)
    std::memcpy(static_cast<std::uint8_t*>(locked.bits) + std::size_t(y) * static_cast<std::size_t>(locked.pitch),
                &texels[y * row], row);
  texture.UnlockRect(0);
}

// Takes no lock, nor does MakeFromKept, because the decoder never touches the kept picture;
// callers must not run the two at the same time.
void DeferredPictures::KeepDecoded(std::span<const std::uint8_t> bytes, gfx::DecodedImage image) {
  kept_bytes_.assign(bytes.begin(), bytes.end());
  kept_ = std::move(image);
}

bool DeferredPictures::MakeFromKept(gfx::Device& device, std::span<const std::uint8_t> bytes,
                                    const gfx::TextureLoad& load, gfx::Ref<gfx::Texture>* texture,
                                    gfx::ImageInfo* info) {
  // A mismatch here leaves the kept picture for a later call. Past this test it is used up, even
  // when false is returned below.
  if (kept_.levels.empty() || load.color_key != 0 || !std::ranges::equal(bytes, kept_bytes_)) return false;
  gfx::DecodedImage kept = std::move(kept_);
  kept_ = gfx::DecodedImage{};
  std::vector<std::uint8_t>().swap(kept_bytes_);
  gfx::DecodedImage plan;
  gfx::Ref<gfx::Texture> made = MakePlanned(device, bytes, load, &plan);
  // Four bytes a texel, so 300 by 200 must hold 240000 bytes; this is checked before ResizeTexels
  // gets a bare pointer without a length.
  const std::size_t texels = std::size_t(kept.width) * kept.height * 4;
  if (!made || plan.format != kept.format || kept.width != plan.info.width || kept.height != plan.info.height ||
      kept.levels[0].size() != texels)
    return false;
  // The filters weigh each channel on its own, so rescaling the stored
  // texels gives what decoding the file to this size gives.
  plan.levels.push_back(
      gfx::ResizeTexels(kept.levels[0].data(), kept.width, kept.height, plan.width, plan.height, load.filter));
  Fill(*made, plan);
  *texture = std::move(made);
  if (info) *info = plan.info;
  return true;
}

int DeferredPictures::FillDecoded(int limit) {
  int filled = 0;
  while (filled < limit) {
    std::shared_ptr<Job> job;
    {
      const std::lock_guard<std::mutex> hold(lock_);
      // Stopping at the first undecoded job keeps the order. A decoded front job also means
      // next_to_decode_ is at least 1, so the decrement below cannot wrap.
      if (jobs_.empty() || !jobs_.front()->decoded) break;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      --next_to_decode_;
    }
    Fill(*job->texture, job->image);
    ++filled;
  }
  return filled;
}

void DeferredPictures::FillAll() {
  for (;;) {
    {
      std::unique_lock<std::mutex> hold(lock_);
      if (jobs_.empty()) return;
      changed_.wait(hold, [this] { return jobs_.empty() || jobs_.front()->decoded; });
    }
    // Takes lock_ itself, so the block above must release it first. Should another thread fill the
    // job in between, the loop simply tests again.
    FillDecoded(1);
  }
}

std::size_t DeferredPictures::Waiting() const {
  const std::lock_guard<std::mutex> hold(lock_);
  // Decoded pictures count until FillDecoded removes them; one being copied no longer does.
  return jobs_.size();
}

DeferPicturesScope::DeferPicturesScope(DeferredPictures& pictures) : previous_(g_deferring) {
  g_deferring = &pictures;
}

// Restoring the outer value lets scopes nest. They must end in reverse order, on the thread that
// made them, as g_deferring is per thread.
DeferPicturesScope::~DeferPicturesScope() { g_deferring = previous_; }

DeferredPictures* DeferPicturesScope::Current() { return g_deferring; }
