#include "frontend/gl_surface.h"

#include <SDL2/SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>


namespace muatan {

// One half is in use at a time. A null `window` marks the off-screen form, and `width` and
// `height` are filled only there, because a window's size can change and is asked for when needed.
struct GlSurface::State {
  // Window
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  // Off screen
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext eglContext = EGL_NO_CONTEXT;
  // `framebuffer` stays 0 for a window, and 0 is GL's name for the default framebuffer, so Bind
  // and ReadPixels can use it in both forms.
  GLuint framebuffer = 0, colour = 0, depth = 0;
  int width = 0, height = 0;

  ~State() {
    if (window) {
      // The context goes before the window it was made for. The video subsystem is released only
      // with a window, so failures before the window exists must release it themselves.
      if (context) SDL_GL_DeleteContext(context);
      SDL_DestroyWindow(window);
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    if (display != EGL_NO_DISPLAY) {
      if (eglContext != EGL_NO_CONTEXT) {
        // GL names can be deleted only with their context current, so this comes before the
        // context is released and destroyed.
        if (framebuffer) {
          glDeleteFramebuffers(1, &framebuffer);
          glDeleteRenderbuffers(1, &colour);
          glDeleteRenderbuffers(1, &depth);
        }
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, eglContext);
      }
      // The display stays initialised: EGL keeps one per process, and terminating it unloads the
      // driver, which makes a later surface load it again.
      eglReleaseThread();
    }
  }
};

GlSurface::GlSurface(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because destroying the unique_ptr needs the complete State.
GlSurface::~GlSurface() = default;

std::unique_ptr<GlSurface> GlSurface::OpenWindow(const std::string& title, int width, int height, const ImageTexture* icon,
                                                 std::string& error) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) {
    error = "no display to open a window on";
    return nullptr;
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = std::string("no display to open a window on (") + SDL_GetError() + ")";
    return nullptr;
  }
  // SDL falls back to drivers that show nothing; a window there would be played blind.
  const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (driver == "offscreen" || driver == "dummy" || driver == "evdev") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display to open a window on";
    return nullptr;
  }
  auto state = std::make_unique<State>();
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  state->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!state->window) {
    error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  if (icon && !icon->rgba.empty())
    if (SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(icon->rgba.data()), icon->width,
                                                                 icon->height, 32, icon->width * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(state->window, pixels);
      SDL_FreeSurface(pixels);
    }
  state->context = SDL_GL_CreateContext(state->window);
  if (!state->context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(state->window, state->context);
  return std::unique_ptr<GlSurface>(new GlSurface(std::move(state)));
}

std::unique_ptr<GlSurface> GlSurface::OpenOffscreen(int width, int height, std::string& error) {
  auto state = std::make_unique<State>();
  // A renderbuffer with a zero side would leave the framebuffer incomplete, so sizes below 1
  // become 1.
  state->width = std::max(1, width);
  state->height = std::max(1, height);
  // The surfaceless platform needs no display server; the default display is the fallback.
  if (epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
    state->display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (state->display == EGL_NO_DISPLAY) state->display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
  EGLint major = 0, minor = 0;
  if (state->display == EGL_NO_DISPLAY || !eglInitialize(state->display, &major, &minor)) {
    // Tells State's destructor that there is no initialised display to clean up.
    state->display = EGL_NO_DISPLAY;
    error = "EGL is not available for off-screen drawing";
    return nullptr;
  }
  // The bound API belongs to the thread and starts as OpenGL ES, and eglReleaseThread puts it back
  // to that. It must be bound before each context is created, or the context would not be desktop
  // OpenGL.
  if (!eglBindAPI(EGL_OPENGL_API)) {
    error = "EGL offers no desktop OpenGL";
    return nullptr;
  }
  EGLConfig config = nullptr;
  EGLint count = 0;
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  eglChooseConfig(state->display, configAttributes, &config, 1, &count);
  if (count == 0) config = nullptr;  // a context without a config (EGL_KHR_no_config_context)
  const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
  state->eglContext = eglCreateContext(state->display, config, EGL_NO_CONTEXT, contextAttributes);
  if (state->eglContext == EGL_NO_CONTEXT ||
      !eglMakeCurrent(state->display, EGL_NO_SURFACE, EGL_NO_SURFACE, state->eglContext)) {
    error = "EGL gives no OpenGL 3.3 core context without a surface";
    return nullptr;
  }
  // A context made current without a surface has no default framebuffer to draw on, so colour and
  // depth get storage of their own.
  glGenFramebuffers(1, &state->framebuffer);
  glGenRenderbuffers(1, &state->colour);
  glGenRenderbuffers(1, &state->depth);
  glBindRenderbuffer(GL_RENDERBUFFER, state->colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, state->width, state->height);
  glBindRenderbuffer(GL_RENDERBUFFER, state->depth);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, state->width, state->height);
  glBindFramebuffer(GL_FRAMEBUFFER, state->framebuffer);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, state->colour);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, state->depth);
  // The names are already in State and the context is current, so a failure here still deletes
  // them.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
    error = "the off-screen framebuffer is incomplete";
    return nullptr;
  }
  return std::unique_ptr<GlSurface>(new GlSurface(std::move(state)));
}

bool GlSurface::IsWindow() const { return state_->window != nullptr; }
SDL_Window* GlSurface::Window() const { return state_->window; }

// A window reports drawable pixels, not the size it was opened with: on a high-density display
// there can be more of them, and the player can resize it. A caller that needs one size for a
// whole frame should ask once.
int GlSurface::Width() const {
  if (!state_->window) return state_->width;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(state_->window, &w, &h);
  return w;
}

int GlSurface::Height() const {
  if (!state_->window) return state_->height;
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(state_->window, &w, &h);
  return h;
}

void GlSurface::Bind() {
  glBindFramebuffer(GL_FRAMEBUFFER, state_->framebuffer);
  // Set on each call, so the viewport follows a resized window.
  glViewport(0, 0, Width(), Height());
}

// Off screen there is nothing to swap; glFinish waits until the drawing is done instead.
void GlSurface::Present() {
  if (state_->window) SDL_GL_SwapWindow(state_->window);
  else glFinish();
}

// Call it after drawing and before Present: a window is read from its back buffer, whose contents
// are undefined after a swap. The result is RGBA, top row first.
ImageTexture GlSurface::ReadPixels() {
  ImageTexture picture;
  picture.name = "screenshot";
  picture.width = Width();
  picture.height = Height();
  const size_t row = static_cast<size_t>(picture.width) * 4;
  std::vector<uint8_t> bottomUp(row * static_cast<size_t>(picture.height));
  glBindFramebuffer(GL_READ_FRAMEBUFFER, state_->framebuffer);
  // Only the default framebuffer has a back buffer; the off-screen one reads from its colour
  // attachment.
  if (state_->window) glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, picture.width, picture.height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  picture.rgba.resize(bottomUp.size());
  // GL returns the bottom row first, so the rows are turned over: at height 720, row 0 of the
  // picture comes from row 719.
  for (int y = 0; y < picture.height; ++y)
    std::memcpy(&picture.rgba[static_cast<size_t>(y) * row],
                &bottomUp[static_cast<size_t>(picture.height - 1 - y) * row], row);
  // The picture is what the player sees: opaque.
  for (size_t i = 3; i < picture.rgba.size(); i += 4) picture.rgba[i] = 255;
  return picture;
}

// False off screen, where there is no swap to pace, and false when the driver refuses the
// interval; the caller then has to pace frames itself.
bool GlSurface::SetSwapInterval(int interval) {
  return state_->window && SDL_GL_SetSwapInterval(interval) == 0;
}

// Needs a current context; where GL gives no string, "?" stands in for it.
std::string GlSurface::Description() const {
  auto text = [](GLenum name) {
    const auto* s = reinterpret_cast<const char*>(glGetString(name));
    return std::string(s ? s : "?");
  };
  return "OpenGL " + text(GL_VERSION) + " on " + text(GL_RENDERER);
}

}  // namespace muatan
