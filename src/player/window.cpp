#include "player/window.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

#include "gfx/gl/egl_context.h"
#include "gfx/gl/gl_device.h"
#include "player/file_temp_files.h"
#include "player/gst_audio_player.h"
#include "player/monitor_layout.h"
#include "player/player.h"

// Last: Xlib's macros (None, Always, Status) would change the names above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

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

// The screen's monitors as RandR 1.5 lists them; none without RandR 1.5.
std::vector<Monitor> ScreenMonitors(Display* display) {
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base) || !XRRQueryVersion(display, &major, &minor) ||
      major < 1 || (major == 1 && minor < 5))
    return {};
  int count = 0;
  XRRMonitorInfo* list = XRRGetMonitors(display, DefaultRootWindow(display), True, &count);
  std::vector<Monitor> monitors;
  for (int i = 0; list && i < count; ++i)
    monitors.push_back({{list[i].x, list[i].y, list[i].width, list[i].height}, list[i].primary != 0});
  if (list) XRRFreeMonitors(list);
  return monitors;
}

// One scene of the window: a monitor's part of it, drawn by a device of the
// part's size on a context of its own (the first part's context is the
// window's own).
struct WindowPart {
  PixelRect rect;  // in the window at its first size
  std::shared_ptr<gfx::gl::EglContext> context;
  gfx::Ref<gfx::Device> device;
  std::unique_ptr<ScenePlayer> scene;

  WindowPart() = default;
  WindowPart(const WindowPart&) = delete;
  WindowPart& operator=(const WindowPart&) = delete;
  ~WindowPart() {
    // The scene's and the device's OpenGL objects go while their own
    // context is the current one.
    if (context) context->MakeCurrent();
    scene.reset();
    device = nullptr;
  }
};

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

  // The root window, or a window handed over that spans several monitors,
  // plays a scene on each monitor; the player's own window plays one.
  const int first_width = attributes.width, first_height = attributes.height;
  std::vector<PixelRect> rects{{0, 0, first_width, first_height}};
  if (!own) {
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    rects = MonitorParts({x, y, first_width, first_height}, ScreenMonitors(display));
  }
  const bool clear = !CoversWindow(rects, first_width, first_height);

  int code = kExitOk;
  {
    std::string error;
    auto window_context = gfx::gl::EglContext::CreateForX11Window(display, window, &error);
    if (!window_context) {
      err << "glimmerplayer: " << error << "\n";
      XCloseDisplay(display);
      return kExitNoDisplay;
    }
    window_context->SetSwapInterval(0);
    GstAudioPlayer audio;
    FileTempFiles temp_files;
    std::vector<std::unique_ptr<WindowPart>> parts;
    for (const PixelRect& rect : rects) {
      auto& part = *parts.emplace_back(std::make_unique<WindowPart>());
      part.rect = rect;
      part.context = parts.size() == 1 ? window_context
                                       : gfx::gl::EglContext::CreateForSameWindow(window_context, &error);
      if (!part.context) {
        err << "glimmerplayer: " << error << "\n";
        code = kExitNoDisplay;
        break;
      }
      part.context->MakeCurrent();
      const auto w = static_cast<std::uint32_t>(rect.width), h = static_cast<std::uint32_t>(rect.height);
      part.device = gfx::gl::CreateGlDevice(part.context, w, h);
      if (!part.device) {
        err << "glimmerplayer: the OpenGL device could not be made (" << part.context->Renderer() << ")\n";
        code = kExitNoDisplay;
        break;
      }
      // One play list is heard, the first part's (the primary monitor's);
      // the others step theirs silently.
      part.scene = std::make_unique<ScenePlayer>(options, source, part.device, w, h, settings, temp_files,
                                                 parts.size() == 1 ? &audio : nullptr);
      if (core::Failed(part.scene->Prepare())) {
        err << "glimmerplayer: " << options.document << ": " << core::ErrorMessage(core::kErrMissingMedia)
            << "\n";
        code = kExitDocument;
        break;
      }
    }
    if (code == kExitOk) {
      std::signal(SIGINT, OnSignal);
      std::signal(SIGTERM, OnSignal);
      using Clock = std::chrono::steady_clock;
      const auto start = Clock::now();
      const auto period = std::chrono::duration<double>(1.0 / options.fps);
      auto next = start;
      int width = first_width, height = first_height;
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
        // Every part draws the same moment into its rectangle of the
        // window's back buffer; one swap shows them together.
        const float time = std::chrono::duration<float>(Clock::now() - start).count();
        for (std::size_t i = 0; i < parts.size(); ++i) {
          WindowPart& part = *parts[i];
          if (parts.size() > 1) part.context->MakeCurrent();
          if (i == 0 && clear) gfx::gl::ClearWindow();
          part.scene->HandleAudioEvents();
          part.scene->DrawFrame(time);
          const PixelRect r = ScalePart(part.rect, first_width, first_height, width, height);
          gfx::gl::BlitBackBuffer(part.device.Get(), {r.x, r.y, r.width, r.height}, height);
          if (i + 1 < parts.size()) part.context->Flush();
        }
        for (std::size_t i = 0; i + 1 < parts.size(); ++i) parts[i]->context->WaitUntilDrawn();
        parts.back()->context->SwapBuffers();
        next += std::chrono::duration_cast<Clock::duration>(period);
        const auto now = Clock::now();
        if (next > now) std::this_thread::sleep_for(next - now);
        else next = now;  // late frames are not made up
      }
    }
  }
  if (own) XDestroyWindow(display, window);
  XCloseDisplay(display);
  out.flush();
  return code;
}

}  // namespace player
