#pragma once
// Where the renderer draws: a desktop window (SDL2 with an OpenGL 3.3 core context) or an
// off-screen surface (EGL on the surfaceless platform, drawing into a framebuffer object), so
// that tests and bug reports render without a display.

#include <memory>
#include <string>

#include "scene/components.h"

struct SDL_Window;

namespace muatan {

class GlSurface {
 public:
  // None with `error` set (one line, for the player) when no window or context can be had.
  // `icon` (RGBA; null: none) is the window's icon.
  static std::unique_ptr<GlSurface> OpenWindow(const std::string& title, int width, int height, const ImageTexture* icon,
                                               std::string& error);
  static std::unique_ptr<GlSurface> OpenOffscreen(int width, int height, std::string& error);
  GlSurface(const GlSurface&) = delete;
  GlSurface& operator=(const GlSurface&) = delete;
  ~GlSurface();

  bool IsWindow() const;
  SDL_Window* Window() const;  // nullptr off screen
  // The drawable size in pixels (the window's may change as it is resized).
  int Width() const;
  int Height() const;
  // Binds the framebuffer to draw into and sets the viewport to the whole surface.
  void Bind();
  // Shows what was drawn: swaps a window's buffers; off screen, waits for the drawing to end.
  void Present();
  // The pixels drawn since the last Present, RGBA rows top to bottom.
  ImageTexture ReadPixels();
  // Asks for a swap interval (0: vsync off); false when the driver refuses.
  bool SetSwapInterval(int interval);
  // "OpenGL 4.5 (Core Profile) Mesa ... on llvmpipe", for the log.
  std::string Description() const;

 private:
  struct State;
  explicit GlSurface(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace muatan
