/*
 * Takes the parsed options through to an exit code. RunPlayer settles which document to play,
 * opens it and reads it once as a check, then passes it to the headless run here or to the window
 * run. The headless run builds context, device and scene in that order, then either writes one
 * picture or times a series of frames. Scenes keep references to the options and the source, so
 * both live in RunPlayer until the run is over.
 */
#include "player/player.h"

#include <stb/stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>
#include <ostream>

#include "core/errors.h"
#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_api.h"
#include "gfx/gl/gl_device.h"
#include "platform/module_resources.h"
#include "player/config_store.h"
#include "player/file_temp_files.h"
#include "player/window.h"

namespace player {

// Expects a scene whose Prepare has succeeded. Render target 0 is read back after the last frame,
// so the pixels are those of the wanted time.
bool RenderScreenshot(ScenePlayer& scene, const PlayerOptions& options, std::vector<std::uint32_t>* argb,
                      std::uint32_t* width, std::uint32_t* height) {
  DrawFramesUntil(scene, options.at, options.fps);
  gfx::Ref<gfx::Surface> back;
  if (core::Failed(scene.device()->GetRenderTarget(0, &back))) return false;
  return gfx::gl::ReadSurfacePixels(back.Get(), argb, width, height);
}

// Alpha is dropped: the pixel 0xFF336699 is stored as the bytes 33, 66, 99 (hexadecimal), and the
// PNG is opaque.
bool WritePng(const std::string& path, const std::vector<std::uint32_t>& argb, std::uint32_t width,
              std::uint32_t height) {
  std::vector<std::uint8_t> rgb(std::size_t(width) * height * 3);
  // Stops at the end of the shorter buffer; pixels missing from argb stay black.
  for (std::size_t i = 0; i < argb.size() && i * 3 + 2 < rgb.size(); ++i) {
    rgb[3 * i] = static_cast<std::uint8_t>(argb[i] >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(argb[i] >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(argb[i]);
  }
  // The last argument is the length of a row in bytes, with no padding between rows. stb returns 0
  // on failure.
  return stbi_write_png(path.c_str(), static_cast<int>(width), static_cast<int>(height), 3, rgb.data(),
                        static_cast<int>(width) * 3) != 0;
}

namespace {

// Processor time of the whole process, not time on the clock; only the difference between two
// calls is used.
double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

int RunHeadless(const PlayerOptions& options, const SceneSource& source, platform::SettingsStore& settings,
                std::ostream& out, std::ostream& err) {
  std::string error;
  auto context = gfx::gl::EglContext::CreateHeadless(&error);
  if (!context) {
    err << "glimmerplayer: " << error << "\n";
    return kExitNoDisplay;
  }
  // 0 means that --size was not given.
  const std::uint32_t w = options.width ? options.width : kHeadlessWidth;
  const std::uint32_t h = options.height ? options.height : kHeadlessHeight;
  auto device = gfx::gl::CreateGlDevice(context, w, h);
  if (!device) {
    err << "glimmerplayer: the OpenGL device could not be made (" << context->Renderer() << ")\n";
    return kExitNoDisplay;
  }
  // Declared before the scene and so destroyed after it, because the scene keeps a reference to
  // it.
  FileTempFiles temp_files;
  ScenePlayer scene(options, source, device, w, h, settings, temp_files, nullptr);
  if (core::Failed(scene.Prepare())) {
    err << "glimmerplayer: " << options.document << ": " << core::ErrorMessage(core::kErrMissingMedia) << "\n";
    return kExitDocument;
  }
  if (!options.screenshot.empty()) {
    std::vector<std::uint32_t> argb;
    std::uint32_t rw = 0, rh = 0;
    if (!RenderScreenshot(scene, options, &argb, &rw, &rh) || !WritePng(options.screenshot, argb, rw, rh)) {
      err << "glimmerplayer: cannot write " << options.screenshot << "\n";
      return kExitDocument;
    }
    return kExitOk;
  }
  // Frames as fast as the device draws them, the scene's time advancing by
  // one frame of the frame rate each.
  const std::uint64_t frames = options.frames ? *options.frames : 600;
  // The longest interval between two frames tells a pause that the mean
  // rate hides (a slide prepared inside one frame, say). The first frame
  // has no frame before it: its time is the start-up's.
  const auto start = std::chrono::steady_clock::now();
  const double cpu_start = CpuSeconds();
  auto previous = start;
  double longest = 0;
  for (std::uint64_t i = 0; i < frames; ++i) {
    // The time is worked out from the frame number, not summed up, so rounding does not pile up:
    // frame 45 at 30 fps is at 1.5 s.
    scene.DrawFrame(static_cast<float>(static_cast<double>(i) / options.fps));
    // Waits until the drawing is done; otherwise the clock would measure only how fast commands
    // are queued.
    glFinish();
    const auto now = std::chrono::steady_clock::now();
    if (i > 0) longest = std::max(longest, std::chrono::duration<double>(now - previous).count());
    previous = now;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double cpu = CpuSeconds() - cpu_start;
  // For example, 600 frames in 4 s with 1.2 s of CPU time give 150 frames per second and 2 ms CPU
  // per frame. ParseOptions refuses --frames 0, so the division by frames has no zero divisor.
  out << "glimmerplayer: " << frames << " frames at " << w << "x" << h << " on " << context->Renderer() << ": "
      << wall << " s, " << static_cast<double>(frames) / wall << " frames per second, " << 1000.0 * cpu / frames
      << " ms CPU per frame, longest interval between frames " << 1000.0 * longest << " ms\n";
  return kExitOk;
}

}  // namespace

// On Linux /proc/self/exe links to the running program, so neither the working directory nor PATH
// matters. The ".." steps are folded in the text alone: /usr/bin/../share becomes /usr/share.
std::filesystem::path InstalledDataFolder() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || program.empty()) return {};
  return (program.parent_path() / GLIMMER_DATA_FROM_BIN).lexically_normal();
}

int RunPlayer(const PlayerOptions& given, std::ostream& out, std::ostream& err) {
  // A copy, since the demo's path may be filled in below.
  PlayerOptions options = given;
  const std::filesystem::path data = InstalledDataFolder();
  std::error_code ec;
  if (options.document.empty()) {
    // Without a document the installed demo plays.
    const std::filesystem::path demo = data / "demo.scene";
    // An empty data folder is tested first: demo would then be the relative "demo.scene" and could
    // match a file in the working directory.
    if (data.empty() || !std::filesystem::is_regular_file(demo, ec)) {
      err << "glimmerplayer: no document given and no installed demo (" << demo.string()
          << "): name a .scene document or a .scr saver\n";
      return kExitUsage;
    }
    options.document = demo.string();
  }
  // Kept empty for the same reason: joining would give a relative "media".
  const std::filesystem::path media = data.empty() ? data : data / "media";
  SceneSource source;
  std::string error;
  // A media folder that does not exist is passed as an empty path, which means no default media.
  if (!OpenSceneSource(options.document, &source, &error,
                       std::filesystem::is_directory(media, ec) ? media : std::filesystem::path())) {
    err << "glimmerplayer: " << error << "\n";
    return kExitDocument;
  }
  // Reading the document before any context or window exists gives a message with the offset of
  // the problem; a failed Prepare later reports only a general error.
  if (auto problem = CheckDocument(source.document)) {
    err << "glimmerplayer: " << options.document << ": " << *problem << "\n";
    return kExitDocument;
  }
  ConfigFileStore settings(DefaultConfigPath());
  int code;
  if (options.IsHeadless()) code = RunHeadless(options, source, settings, out, err);
  else code = RunInWindow(options, source, settings, out, err);
  return code;
}

}  // namespace player
