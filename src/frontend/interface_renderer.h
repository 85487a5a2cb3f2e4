#pragma once
// Draws the interface over the world: every widget of LayoutInterface in its order, in the
// drawable's pixels. Buttons show hover and press and look dimmed when not interactable;
// bars fill; text comes from the glyph atlas.

#include <epoxy/gl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frontend/interface_layout.h"
#include "frontend/text.h"

namespace muatan {

class InterfaceRenderer {
 public:
  InterfaceRenderer(Log& log, std::filesystem::path assetRoot);
  InterfaceRenderer(const InterfaceRenderer&) = delete;
  InterfaceRenderer& operator=(const InterfaceRenderer&) = delete;
  ~InterfaceRenderer();
  // Compiles the shader and opens the font; false with `error` set.
  bool Init(std::string& error);
  // The interstitial ad over everything: its panel and its close button (lit under the pointer).
  void DrawAd(int width, int height, const PointerState& pointer);
  // `cameraTextures`: what cameras drew this frame, by name; an image whose sprite names one
  // shows it.
  void Draw(const std::vector<InterfaceItem>& items, int width, int height, const PointerState& pointer,
            const std::map<std::string, GLuint>& cameraTextures = {});

 private:
  struct Vertex {
    float x, y, u, v, r, g, b, a;
  };
  void Quad(Rect r, Colour c, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  // Turns the last quad queued about `centre`, anticlockwise on screen.
  void TurnLastQuad(Vec2 centre, float degrees);
  void Flush(int mode, GLuint texture);
  // `scale`: drawable pixels per reference-canvas unit.
  void Text(const std::string& utf8, Rect box, Colour c, float scale);
  GLuint SpriteTexture(const std::string& name);

  Log& log_;
  std::filesystem::path assetRoot_;
  GLuint program_ = 0, vao_ = 0, vbo_ = 0;
  std::unique_ptr<FontFace> font_;
  std::map<int, GLuint> atlasTextures_;
  std::map<std::string, GLuint> sprites_;  // 0: no picture of that name
  std::vector<Vertex> batch_;
};

}  // namespace muatan
