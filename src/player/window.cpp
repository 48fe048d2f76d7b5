#include "player/window.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <ostream>
#include <thread>

#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_device.h"
#include "player/file_temp_files.h"
#include "player/gst_audio_player.h"
#include "player/player.h"

// Last: Xlib's macros (None, Always, Status) would change the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace player {
namespace {

std::atomic<bool> g_stop{false};
void OnSignal(int) { g_stop = true; }

// X errors (a window id that names no window) end in a failed call, not in
// the default handler's exit.
int g_x_error = 0;
int OnXError(Display*, XErrorEvent* e) {
  g_x_error = e->error_code;
  return 0;
}

}  // namespace

int RunInWindow(const PlayerOptions& options, const SceneSource& source, platform::SettingsStore& settings,
                std::ostream& out, std::ostream& err) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    err << "glimmerplayer: cannot open the X display (use --headless or --screenshot without one)\n";
    return kExitNoDisplay;
  }
  XSetErrorHandler(OnXError);
  Window window = 0;
  bool own = false;
  Atom close_atom = XInternAtom(display, "WM_DELETE_WINDOW", False);
  switch (options.target) {
    case Target::Root: window = DefaultRootWindow(display); break;
    case Target::WindowId: window = options.window_id; break;
    default: {
      const unsigned w = options.width ? options.width : kWindowWidth;
      const unsigned h = options.height ? options.height : kWindowHeight;
      window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, w, h, 0, 0, 0);
      XStoreName(display, window, "glimmerplayer");
      XSetWMProtocols(display, window, &close_atom, 1);
      XSelectInput(display, window, KeyPressMask | ButtonPressMask | StructureNotifyMask);
      XMapWindow(display, window);
      own = true;
    }
  }
  XWindowAttributes attributes{};
  g_x_error = 0;
  if (!XGetWindowAttributes(display, window, &attributes) || g_x_error) {
    err << "glimmerplayer: no window " << options.window_id << " on the display\n";
    XCloseDisplay(display);
    return kExitNoDisplay;
  }
  if (!own) XSelectInput(display, window, StructureNotifyMask);

  int code = kExitOk;
  {
    std::string error;
    auto context = gfx::gl::EglContext::CreateForX11Window(display, window, &error);
    if (!context) {
      err << "glimmerplayer: " << error << "\n";
      XCloseDisplay(display);
      return kExitNoDisplay;
    }
    context->SetSwapInterval(0);
    int width = attributes.width, height = attributes.height;
    const auto w = static_cast<std::uint32_t>(width), h = static_cast<std::uint32_t>(height);
    auto device = gfx::gl::CreateGlDevice(context, w, h);
    GstAudioPlayer audio;
    FileTempFiles temp_files;
    if (!device) {
      err << "glimmerplayer: the OpenGL device could not be made (" << context->Renderer() << ")\n";
      code = kExitNoDisplay;
    } else {
      ScenePlayer scene(options, source, device, w, h, settings, temp_files, &audio);
      if (core::Failed(scene.Prepare())) {
        err << "glimmerplayer: " << options.document << ": " << core::ErrorMessage(core::kErrMissingMedia) << "\n";
        code = kExitDocument;
      } else {
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        const auto period = std::chrono::duration<double>(1.0 / options.fps);
        auto next = start;
        for (std::uint64_t frame = 0; !g_stop; ++frame) {
          if (options.frames && frame >= *options.frames) break;
          while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify) {
              width = event.xconfigure.width;
              height = event.xconfigure.height;
            } else if (own && (event.type == KeyPress || event.type == ButtonPress ||
                               (event.type == ClientMessage &&
                                static_cast<Atom>(event.xclient.data.l[0]) == close_atom))) {
              g_stop = true;
            }
          }
          scene.HandleAudioEvents();
          scene.DrawFrame(std::chrono::duration<float>(Clock::now() - start).count());
          gfx::gl::PresentBackBuffer(device.Get(), width, height);
          next += std::chrono::duration_cast<Clock::duration>(period);
          const auto now = Clock::now();
          if (next > now) std::this_thread::sleep_for(next - now);
          else next = now;  // late frames are not made up
        }
      }
    }
  }
  if (own) XDestroyWindow(display, window);
  XCloseDisplay(display);
  out.flush();
  return code;
}

}  // namespace player
