#include "player/window.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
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

// The screen's virtual root: the window a screensaver daemon names in
// XSCREENSAVER_WINDOW, else the one a child of the root names in its
// __SWM_VROOT property (virtual desktops and daemons put it over the real
// root), else the real root. Drawing on the real root under such a window
// shows nothing.
Window VirtualRoot(Display* display) {
  const Window root = DefaultRootWindow(display);
  PlayerOptions named;
  std::string ignored;
  if (ApplyScreensaverWindow(std::getenv(kScreensaverWindowVariable), &named, &ignored) &&
      named.target == Target::WindowId) {
    XWindowAttributes attributes{};
    g_x_error = 0;
    if (XGetWindowAttributes(display, named.window_id, &attributes) && !g_x_error) return named.window_id;
  }
  const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
  Window root_back = 0, parent = 0, *children = nullptr;
  unsigned count = 0;
  Window found = root;
  if (XQueryTree(display, root, &root_back, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && found == root; ++i) {
      Atom type = 0;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      g_x_error = 0;
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format, &items, &after,
                             &data) == Success &&
          !g_x_error && type == XA_WINDOW && format == 32 && items == 1 && data)
        found = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  return found;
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

// The player in an X window, in the life cycle of an X screen saver: Init
// opens the display and the window and makes a scene for each part of it,
// Draw shows one frame of every part, Reshape follows the window's size,
// Event answers one X event, Free puts everything away. It keeps all its
// state itself; only the stop flag of the signal handlers and the code of
// the last X error live outside it, where the handlers can reach them.
class WindowSaver {
 public:
  WindowSaver(const PlayerOptions& options, const SceneSource& source, platform::SettingsStore& settings,
              std::ostream& err)
      : options_(options), source_(source), settings_(settings), err_(err) {}
  WindowSaver(const WindowSaver&) = delete;
  WindowSaver& operator=(const WindowSaver&) = delete;
  ~WindowSaver() { Free(); }

  // kExitOk when every part has a scene ready to draw; otherwise the exit
  // code, with the reason written to err.
  int Init() {
    display_ = XOpenDisplay(nullptr);
    if (!display_) {
      err_ << "glimmerplayer: cannot open the X display (use --headless or --screenshot without one)\n";
      return kExitNoDisplay;
    }
    XSetErrorHandler(OnXError);
    close_atom_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    if (!OpenWindow()) return kExitNoDisplay;
    rects_ = Layout();
    clear_ = !CoversWindow(rects_, first_width_, first_height_);
    // Monitors that come, go or change while the player runs: RandR tells
    // the root window.
    int error_base = 0;
    if (!own_ && XRRQueryExtension(display_, &randr_event_base_, &error_base)) {
      randr_ = true;
      XRRSelectInput(display_, DefaultRootWindow(display_),
                     RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    }
    std::string error;
    window_context_ = gfx::gl::EglContext::CreateForX11Window(display_, window_, &error);
    if (!window_context_) {
      err_ << "glimmerplayer: " << error << "\n";
      return kExitNoDisplay;
    }
    window_context_->SetSwapInterval(0);
    audio_.emplace();
    temp_files_.emplace();
    for (const PixelRect& rect : rects_) {
      if (const int code = AddPart(rect); code != kExitOk) return code;
    }
    return kExitOk;
  }

  // Every part draws the same moment into its rectangle of the window's
  // back buffer; one swap shows them together.
  void Draw(float time) {
    for (std::size_t i = 0; i < parts_.size(); ++i) {
      WindowPart& part = *parts_[i];
      if (parts_.size() > 1) part.context->MakeCurrent();
      if (i == 0 && clear_) gfx::gl::ClearWindow();
      part.scene->HandleAudioEvents();
      part.scene->DrawFrame(time);
      const PixelRect r = ScalePart(part.rect, first_width_, first_height_, width_, height_);
      gfx::gl::BlitBackBuffer(part.device.Get(), {r.x, r.y, r.width, r.height}, height_);
      if (i + 1 < parts_.size()) part.context->Flush();
    }
    for (std::size_t i = 0; i + 1 < parts_.size(); ++i) parts_[i]->context->WaitUntilDrawn();
    parts_.back()->context->SwapBuffers();
  }

  // The parts keep their places, scaled to the window's new size.
  void Reshape(int width, int height) {
    width_ = width;
    height_ = height;
  }

  // After a change of the monitors: when the window's parts are no longer
  // the ones playing, every part goes and the new ones get a scene each,
  // laid out for the window's size now. kExitOk, or why no scene could be
  // made.
  int FollowMonitors() {
    monitors_changed_ = false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display_, window_, &attributes)) return kExitOk;
    const int w = attributes.width, h = attributes.height;
    const std::vector<PixelRect> rects = Layout(w, h);
    if (rects == rects_ && w == first_width_ && h == first_height_) return kExitOk;
    parts_.clear();
    first_width_ = width_ = w;
    first_height_ = height_ = h;
    rects_ = rects;
    clear_ = !CoversWindow(rects_, w, h);
    for (const PixelRect& rect : rects_) {
      if (const int code = AddPart(rect); code != kExitOk) return code;
    }
    return kExitOk;
  }

  // False when the event ends the player: a key, a mouse button or the
  // window manager's close in the player's own window.
  bool Event(const XEvent& event) {
    if (randr_ && (event.type == randr_event_base_ + RRScreenChangeNotify ||
                   event.type == randr_event_base_ + RRNotify)) {
      XRRUpdateConfiguration(const_cast<XEvent*>(&event));
      monitors_changed_ = true;
      return true;
    }
    if (event.type == ConfigureNotify) {
      if (event.xconfigure.window != window_) return true;
      Reshape(event.xconfigure.width, event.xconfigure.height);
      return true;
    }
    return !(own_ && (event.type == KeyPress || event.type == ButtonPress ||
                      (event.type == ClientMessage && static_cast<Atom>(event.xclient.data.l[0]) == close_atom_)));
  }

  // Answers the events waiting; false when one of them ends the player
  // (or a change of the monitors leaves a part without a scene, the code
  // then in *code).
  bool HandleEvents(int* code) {
    bool go_on = true;
    while (XPending(display_)) {
      XEvent event;
      XNextEvent(display_, &event);
      go_on = Event(event) && go_on;
    }
    // Monitors defined with xrandr --setmonitor come and go without any
    // RandR event: they are looked at once a second as well.
    if (!own_ && std::chrono::steady_clock::now() - last_monitor_check_ >= std::chrono::seconds(1))
      monitors_changed_ = true;
    if (monitors_changed_) {
      last_monitor_check_ = std::chrono::steady_clock::now();
      *code = FollowMonitors();
      if (*code != kExitOk) return false;
    }
    return go_on;
  }

  // The scenes and their devices, each with its context current, then the
  // music, the window and the display.
  void Free() {
    parts_.clear();
    temp_files_.reset();
    audio_.reset();
    window_context_ = nullptr;
    if (display_) {
      if (own_) XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
    display_ = nullptr;
  }

 private:
  // The window to play in: the player's own, the root window or the one
  // handed over, and its first size.
  bool OpenWindow() {
    switch (options_.target) {
      case Target::Root: window_ = VirtualRoot(display_); break;
      case Target::WindowId: window_ = options_.window_id; break;
      default: {
        const unsigned w = options_.width ? options_.width : kWindowWidth;
        const unsigned h = options_.height ? options_.height : kWindowHeight;
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, w, h, 0, 0, 0);
        XStoreName(display_, window_, "glimmerplayer");
        XSetWMProtocols(display_, window_, &close_atom_, 1);
        XSelectInput(display_, window_, KeyPressMask | ButtonPressMask | StructureNotifyMask);
        XMapWindow(display_, window_);
        own_ = true;
      }
    }
    XWindowAttributes attributes{};
    g_x_error = 0;
    if (!XGetWindowAttributes(display_, window_, &attributes) || g_x_error) {
      err_ << "glimmerplayer: no window " << window_ << " on the display\n";
      return false;
    }
    if (!own_) XSelectInput(display_, window_, StructureNotifyMask);
    first_width_ = width_ = attributes.width;
    first_height_ = height_ = attributes.height;
    return true;
  }

  // The parts of the window at the size given (the first size by default):
  // the whole of the player's own window, a scene per monitor of any other.
  std::vector<PixelRect> Layout(int width = 0, int height = 0) {
    if (!width) width = first_width_, height = first_height_;
    if (own_) return {{0, 0, width, height}};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return MonitorParts({x, y, width, height}, ScreenMonitors(display_));
  }

  // A scene for one part of the window, on a context of its own (the first
  // part's is the window's). One play list is heard, the first part's (the
  // primary monitor's); the others step theirs silently.
  int AddPart(const PixelRect& rect) {
    std::string error;
    auto& part = *parts_.emplace_back(std::make_unique<WindowPart>());
    part.rect = rect;
    part.context = parts_.size() == 1 ? window_context_
                                      : gfx::gl::EglContext::CreateForSameWindow(window_context_, &error);
    if (!part.context) {
      err_ << "glimmerplayer: " << error << "\n";
      return kExitNoDisplay;
    }
    part.context->MakeCurrent();
    const auto w = static_cast<std::uint32_t>(rect.width), h = static_cast<std::uint32_t>(rect.height);
    part.device = gfx::gl::CreateGlDevice(part.context, w, h);
    if (!part.device) {
      err_ << "glimmerplayer: the OpenGL device could not be made (" << part.context->Renderer() << ")\n";
      return kExitNoDisplay;
    }
    part.scene = std::make_unique<ScenePlayer>(options_, source_, part.device, w, h, settings_, *temp_files_,
                                               parts_.size() == 1 ? &*audio_ : nullptr);
    if (core::Failed(part.scene->Prepare())) {
      err_ << "glimmerplayer: " << options_.document << ": " << core::ErrorMessage(core::kErrMissingMedia) << "\n";
      return kExitDocument;
    }
    return kExitOk;
  }

  const PlayerOptions& options_;
  const SceneSource& source_;
  platform::SettingsStore& settings_;
  std::ostream& err_;

  Display* display_ = nullptr;
  Window window_ = 0;
  bool own_ = false;
  Atom close_atom_ = 0;
  int first_width_ = 0, first_height_ = 0;  // the size the parts were laid out for
  int width_ = 0, height_ = 0;              // the window's current size
  std::vector<PixelRect> rects_;
  bool clear_ = false;  // the parts leave some of the window uncovered
  bool randr_ = false;  // RandR tells of monitor changes
  int randr_event_base_ = 0;
  bool monitors_changed_ = false;
  std::chrono::steady_clock::time_point last_monitor_check_ = std::chrono::steady_clock::now();
  std::shared_ptr<gfx::gl::EglContext> window_context_;
  std::optional<GstAudioPlayer> audio_;
  std::optional<FileTempFiles> temp_files_;
  std::vector<std::unique_ptr<WindowPart>> parts_;
};

// Frames at a steady rate from the first one; late frames are not made up.
class FramePacer {
 public:
  explicit FramePacer(int fps)
      : start_(Clock::now()), next_(start_),
        period_(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / fps))) {}
  // Seconds since the first frame.
  float Time() const { return std::chrono::duration<float>(Clock::now() - start_).count(); }
  // Sleeps until the next frame is due.
  void Wait() {
    next_ += period_;
    const auto now = Clock::now();
    if (next_ > now) std::this_thread::sleep_for(next_ - now);
    else next_ = now;
  }

 private:
  using Clock = std::chrono::steady_clock;
  Clock::time_point start_, next_;
  Clock::duration period_;
};

}  // namespace

int RunInWindow(const PlayerOptions& options, const SceneSource& source, platform::SettingsStore& settings,
                std::ostream& out, std::ostream& err) {
  // A daemon may end the player while it is still getting ready: the
  // signal then ends it as soon as it is.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  WindowSaver saver(options, source, settings, err);
  int code = saver.Init();
  if (code == kExitOk) {
    FramePacer pacer(options.fps);
    for (std::uint64_t frame = 0; !g_stop; ++frame) {
      if (options.frames && frame >= *options.frames) break;
      if (!saver.HandleEvents(&code)) break;
      saver.Draw(pacer.Time());
      pacer.Wait();
    }
  }
  saver.Free();
  out.flush();
  return code;
}

}  // namespace player
