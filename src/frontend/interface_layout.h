#pragma once
// Where the interface's widgets sit: every active TextLabel, FillImage and UiButton of every
// loaded scene, in hierarchy order (scenes in load order, then the kept nodes), with a box in the
// 1920 x 1080 reference canvas; and the canvas scaled into the window.

#include <vector>

#include "base/math.h"
#include "engine/engine.h"

namespace muatan {

struct CanvasBox {
  float x = 0, y = 0, w = 0, h = 0;  // canvas units, y down from the top
  bool Contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
};

inline constexpr float kCanvasWidth = 1920, kCanvasHeight = 1080;

// One widget node to draw, in drawing order (later ones lie on top).
struct InterfaceItem {
  SceneNode* node = nullptr;
  CanvasBox rect;
};

// Every node carrying a widget that is active in the hierarchy, in drawing order.
std::vector<InterfaceItem> LayoutInterface(Engine& engine);

// The button a click at canvas point `p` presses: the topmost widget under the point, when it is
// a button. A button covered there by another widget (a label, an image) is not pressed.
UiButton* ButtonAt(const std::vector<InterfaceItem>& items, Vec2 p);

// Where the pointer is, in canvas units, and the button held down under it (if any).
struct PointerState {
  bool inside = false;
  Vec2 canvas;
  const UiButton* held = nullptr;
};

// The canvas scaled uniformly into a window of `width` x `height` pixels and centred.
struct CanvasFit {
  float scale = 1, offsetX = 0, offsetY = 0;
  Vec2 ToCanvas(Vec2 windowPixel) const { return {(windowPixel.x - offsetX) / scale, (windowPixel.y - offsetY) / scale}; }
  Vec2 ToWindow(Vec2 canvas) const { return {canvas.x * scale + offsetX, canvas.y * scale + offsetY}; }
};
CanvasFit FitCanvas(int width, int height);

}  // namespace muatan
