#pragma once
// An OpenGL context made through EGL: headless (no display at all, through
// Mesa's surfaceless platform or a small pbuffer) or drawing into an X11
// window. The context is current on the calling thread from creation on;
// every object of the OpenGL device holds the context so that it outlives
// them.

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

  EglContext(const EglContext&) = delete;
  EglContext& operator=(const EglContext&) = delete;
  ~EglContext();

  bool MakeCurrent();
  // Shows the window's back buffer (nothing for a headless context).
  bool SwapBuffers();
  // 0 lets SwapBuffers return at once; 1 waits for the display's refresh.
  void SetSwapInterval(int interval);
  bool HasWindow() const { return window_surface_ != nullptr; }
  // The renderer's name as OpenGL reports it ("llvmpipe (LLVM 15.0.6, 256 bits)").
  const std::string& Renderer() const { return renderer_; }

 private:
  EglContext() = default;
  bool Finish(std::string* error);

  void* display_ = nullptr;         // EGLDisplay
  void* context_ = nullptr;         // EGLContext
  void* window_surface_ = nullptr;  // EGLSurface of a window, or null
  void* pbuffer_ = nullptr;         // EGLSurface when the display needs one
  std::string renderer_;
};

}  // namespace gfx::gl
