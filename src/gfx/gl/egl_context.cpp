/*
 * Makes an OpenGL 3.3 core context through EGL, either headless, for a new X11 window, or for a
 * window another context already draws into. The creators follow the same order: get a display,
 * create the surface and context, make the context current, then let Finish ask OpenGL for its
 * renderer name. Handles go into the object as they are made, so an early return leaves the
 * destructor to release what exists. Contexts of one window share a surface that belongs to the
 * first of them. Flush and WaitUntilDrawn pass one fence between them, so that a context's drawing
 * can be waited for after another has become current.
 */
#include "gfx/gl/egl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <cstring>

#include "gfx/gl/gl_api.h"

namespace gfx::gl {
namespace {

std::string Hex(EGLint value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// Reading eglGetError also resets it, so this must run right after the failing call, before the
// destructor of the half-made context issues EGL calls of its own. The false it returns lets
// Finish pass it straight on.
bool Fail(std::string* error, const std::string& what) {
  if (error) *error = "no OpenGL context: " + what + " (EGL error " + Hex(eglGetError()) + ")";
  return false;
}

// Matches whole words in the space-separated list. Searching for EGL_KHR_image must not succeed on
// EGL_KHR_image_base, so a hit needs the list's start or a space before it and a space or the end
// after it. A null list counts as empty.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const std::size_t n = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n) {
    if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
  }
  return false;
}

// The entry point belongs to an extension, so it is looked up at run time. When it is absent the
// result is EGL_NO_DISPLAY, which callers treat as a cue to try eglGetDisplay.
EGLDisplay PlatformDisplay(EGLenum platform, void* native) {
  auto get = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  return get ? get(platform, native, nullptr) : EGL_NO_DISPLAY;
}

// OpenGL 3.3 core, the level the generated shaders are written for.
EGLContext CreateGlContext(EGLDisplay display, EGLConfig config) {
  // EGL keeps the bound API per thread and starts with OpenGL ES, so desktop OpenGL has to be
  // chosen before eglCreateContext.
  if (!eglBindAPI(EGL_OPENGL_API)) return EGL_NO_CONTEXT;
  const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                               EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes);
}

EGLConfig ChooseConfig(EGLDisplay display, EGLint surface_type) {
  const EGLint attributes[] = {EGL_SURFACE_TYPE, surface_type, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                               EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint count = 0;
  // eglChooseConfig can succeed with no match at all, hence the check of the count as well. The
  // colour sizes are minimums, and only the first match is taken.
  if (!eglChooseConfig(display, attributes, &config, 1, &count) || count < 1) return nullptr;
  return config;
}

}  // namespace

std::shared_ptr<EglContext> EglContext::CreateHeadless(std::string* error) {
  std::shared_ptr<EglContext> c(new EglContext);
  const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  EGLDisplay display = EGL_NO_DISPLAY;
  bool surfaceless = false;
  if (HasExtension(client, "EGL_MESA_platform_surfaceless")) {
    display = PlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY);
    surfaceless = display != EGL_NO_DISPLAY && eglInitialize(display, nullptr, nullptr);
    // A surfaceless display that does not initialise is dropped, and the default display below
    // gets its turn.
    if (!surfaceless) display = EGL_NO_DISPLAY;
  }
  if (!surfaceless) {
    display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
      Fail(error, "EGL has no display to draw with");
      return nullptr;
    }
  }
  // Stored only once the display is initialised. The destructor returns at once while display_ is
  // null, so the earlier failures make no EGL calls there.
  c->display_ = display;
  if (surfaceless) {
    c->context_ = CreateGlContext(display, EGL_NO_CONFIG_KHR);
    if (!c->context_) {
      Fail(error, "EGL made no OpenGL 3.3 core context");
      return nullptr;
    }
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, c->context_)) {
      Fail(error, "the context could not be made current");
      return nullptr;
    }
  } else {
    EGLConfig config = ChooseConfig(display, EGL_PBUFFER_BIT);
    if (!config) {
      Fail(error, "EGL offers no pixel format for OpenGL");
      return nullptr;
    }
    // One pixel is enough: the surface exists so that the context has something to be current on.
    const EGLint size[] = {EGL_WIDTH, 1, EGL_HEIGHT, 1, EGL_NONE};
    c->pbuffer_ = eglCreatePbufferSurface(display, config, size);
    c->context_ = CreateGlContext(display, config);
    // Surface and context are tested together after both are stored, so whichever of them was made
    // is still released.
    if (!c->pbuffer_ || !c->context_ || !eglMakeCurrent(display, c->pbuffer_, c->pbuffer_, c->context_)) {
      Fail(error, "EGL made no OpenGL 3.3 core context");
      return nullptr;
    }
  }
  if (!c->Finish(error)) return nullptr;
  return c;
}

std::shared_ptr<EglContext> EglContext::CreateForX11Window(void* x_display, unsigned long window, std::string* error) {
  std::shared_ptr<EglContext> c(new EglContext);
  EGLDisplay display = PlatformDisplay(EGL_PLATFORM_X11_KHR, x_display);
  if (display == EGL_NO_DISPLAY) display = eglGetDisplay(static_cast<EGLNativeDisplayType>(x_display));
  if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
    Fail(error, "EGL cannot use the X display");
    return nullptr;
  }
  c->display_ = display;
  EGLConfig config = ChooseConfig(display, EGL_WINDOW_BIT);
  if (!config) {
    Fail(error, "EGL offers no window pixel format for OpenGL");
    return nullptr;
  }
  // Kept for CreateForSameWindow, whose contexts must be compatible with this same window surface.
  c->config_ = config;
  c->window_surface_ = eglCreateWindowSurface(display, config, static_cast<EGLNativeWindowType>(window), nullptr);
  if (!c->window_surface_) {
    Fail(error, "EGL cannot draw into the window");
    return nullptr;
  }
  c->context_ = CreateGlContext(display, config);
  if (!c->context_ || !eglMakeCurrent(display, c->window_surface_, c->window_surface_, c->context_)) {
    Fail(error, "EGL made no OpenGL 3.3 core context for the window");
    return nullptr;
  }
  if (!c->Finish(error)) return nullptr;
  return c;
}

std::shared_ptr<EglContext> EglContext::CreateForSameWindow(const std::shared_ptr<EglContext>& window_context,
                                                            std::string* error) {
  if (!window_context || !window_context->window_surface_) {
    if (error) *error = "no OpenGL context: there is no window to draw into";
    return nullptr;
  }
  std::shared_ptr<EglContext> c(new EglContext);
  c->display_ = window_context->display_;
  c->config_ = window_context->config_;
  c->window_surface_ = window_context->window_surface_;
  // Points at the real owner rather than at a borrower. If B was made from A and C from B, both B
  // and C hold A, and no chain builds up.
  c->surface_owner_ = window_context->surface_owner_ ? window_context->surface_owner_ : window_context;
  c->context_ = CreateGlContext(c->display_, c->config_);
  // This takes the thread away from whichever context was current before, so a caller that goes on
  // with the older one must call its MakeCurrent again.
  if (!c->context_ || !c->MakeCurrent()) {
    Fail(error, "EGL made no second OpenGL 3.3 core context for the window");
    return nullptr;
  }
  if (!c->Finish(error)) return nullptr;
  return c;
}

bool EglContext::Finish(std::string* error) {
  // glGetString needs a current context, so Finish comes after eglMakeCurrent in each creator.
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer) return Fail(error, "the context answers no OpenGL calls");
  renderer_ = renderer;
  return true;
}

EglContext::~EglContext() {
  if (!display_) return;
  if (fence_) eglDestroySync(display_, fence_);
  // Another context of the same window may be the current one; it stays so.
  if (!context_ || eglGetCurrentContext() == context_)
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (context_) eglDestroyContext(display_, context_);
  // A borrowed surface is left to its owner. surface_owner_ is released after this body has run,
  // so the surface outlasts the contexts that draw into it.
  if (window_surface_ && !surface_owner_) eglDestroySurface(display_, window_surface_);
  if (pbuffer_) eglDestroySurface(display_, pbuffer_);
  // The display stays initialised: other contexts of the process may share it.
}

bool EglContext::MakeCurrent() {
  EGLSurface surface = window_surface_ ? window_surface_ : pbuffer_;
  return eglMakeCurrent(display_, surface ? surface : EGL_NO_SURFACE, surface ? surface : EGL_NO_SURFACE, context_);
}

bool EglContext::SwapBuffers() { return window_surface_ ? eglSwapBuffers(display_, window_surface_) : true; }

void EglContext::SetSwapInterval(int interval) {
  // EGL applies the interval to the surface current on the calling thread, so this context should
  // be current when it is set.
  if (window_surface_) eglSwapInterval(display_, interval);
}

void EglContext::Flush() {
  // Only one fence is kept, so an earlier one is waited for and destroyed before fence_ is
  // overwritten.
  WaitUntilDrawn();  // a mark nobody waited for
  fence_ = eglCreateSync(display_, EGL_SYNC_FENCE, nullptr);
  if (fence_ == EGL_NO_SYNC) {
    fence_ = nullptr;
    glFinish();
    return;
  }
  // The fence itself has to be sent too. WaitUntilDrawn waits without the flush flag, possibly
  // while another context is current, and an unsent fence might never signal.
  glFlush();
}

void EglContext::WaitUntilDrawn() {
  if (!fence_) return;
  eglClientWaitSync(display_, fence_, 0, EGL_FOREVER);
  eglDestroySync(display_, fence_);
  // Cleared so that a second wait returns at once and the destructor does not destroy the fence
  // twice.
  fence_ = nullptr;
}

}  // namespace gfx::gl
