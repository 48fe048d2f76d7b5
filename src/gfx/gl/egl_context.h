#pragma once
// An OpenGL context made through EGL: headless (no display at all, through
// Mesa's surfaceless platform or a small pbuffer) or drawing into an X11
// window. The context is current on the calling thread from creation on;
// every object of the OpenGL device holds the context so that it outlives
// them, and goes while its own context is the current one.
//
// Several contexts may draw into one window, one device each (a window
// spanning several monitors): they take turns being current on the one
// thread, each draws its part of the window's back buffer and marks the end
// of its drawing (Flush), and once every other one's drawing is done
// (WaitUntilDrawn) the last one swaps.

#include <memory>
#include <string>

namespace gfx::gl {

class EglContext {
 public:
  // A context without a window. On failure returns null and says why in
  // plain words ("no OpenGL context: ...").
  static std::shared_ptr<EglContext> CreateHeadless(std::string* error);
  // A context that draws into an existing X11 window of an open display
  // (an Xlib Display* and a Window id).
  static std::shared_ptr<EglContext> CreateForX11Window(void* x_display, unsigned long window, std::string* error);
  // Another context drawing into the window of `window_context`: its own
  // OpenGL state and objects, the same window surface, which it keeps.
  static std::shared_ptr<EglContext> CreateForSameWindow(const std::shared_ptr<EglContext>& window_context,
                                                         std::string* error);

  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  ~EglContext();

  bool MakeCurrent();
  // Shows the window's back buffer (nothing for a headless context).
  bool SwapBuffers();
  // 0 lets SwapBuffers return at once; 1 waits for the display's refresh.
  void SetSwapInterval(int interval);
  // Sends what the context was told to draw so far on its way and marks its
  // end; without fences it waits for the drawing at once.
  void Flush();
  // Waits until the drawing up to the last Flush is done.
  void WaitUntilDrawn();
  bool HasWindow() const { return window_surface_ != nullptr; }
  // The renderer's name as OpenGL reports it ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& Renderer() const { return renderer_; }

 private:
  EglContext() = default;
  bool Finish(std::string* error);

  void* display_ = nullptr;         // EGLDisplay
  void* config_ = nullptr;          // EGLConfig of the window surface
  void* context_ = nullptr;         // EGLContext
  void* window_surface_ = nullptr;  // EGLSurface of a window, or null
  void* pbuffer_ = nullptr;         // EGLSurface when the display needs one
  void* fence_ = nullptr;           // EGLSync of the last Flush, or null
  // The context whose window surface this one draws into, when it is not
  // its own.
  std::shared_ptr<EglContext> surface_owner_;
  std::string renderer_;
};

}  // namespace gfx::gl
