#pragma once
// Where the interface's widgets sit: every active TextLabel, FillImage, UiButton and colour
// picker of every loaded scene, in hierarchy order (scenes in load order, then the kept nodes), each with its
// rect in the drawable's pixels. Nodes place themselves by their RectTransform in the 1920 x 1080
// reference canvas matched to the drawable's height; a node without one fills its parent, and a
// root fills the drawable.

#include <string>
#include <vector>

#include "base/math.h"
#include "engine/engine.h"
#include "scene/rect_transform.h"
#include "scene/text_label.h"

namespace muatan {

inline bool Contains(const Rect& r, Vec2 p) {
  return p.x >= r.x && p.x < r.x + r.width && p.y >= r.y && p.y < r.y + r.height;
}
inline Vec2 Centre(const Rect& r) { return {r.x + r.width / 2, r.y + r.height / 2}; }

// A box of the reference canvas placed by its anchor (which is also its pivot), as a
// RectTransform would place it, in a drawable of `width` x `height` pixels.
Rect PlaceOnScreen(Vec2 anchor, Vec2 position, Vec2 size, int width, int height);

// One widget node to draw, in drawing order (later ones lie on top).
struct InterfaceItem {
  SceneNode* node = nullptr;
  Rect rect;          // drawable pixels, y down
  bool held = false;  // a key or axis button a finger (or the console) holds now
};

// Every node carrying a widget that is active in the hierarchy, in drawing order, laid out in a
// drawable of `width` x `height` pixels.
std::vector<InterfaceItem> LayoutInterface(Engine& engine, int width, int height);

// The topmost widget at drawable pixel `p`, if any.
const InterfaceItem* TopmostAt(const std::vector<InterfaceItem>& items, Vec2 p);

// The button a click at drawable pixel `p` presses: the topmost widget under the point, when it
// is a button. A button covered there by another widget (a label, an image) is not pressed.
UiButton* ButtonAt(const std::vector<InterfaceItem>& items, Vec2 p);

// The on-screen control a press at `p` takes hold of (a key or axis button, a steering wheel): the
// topmost widget there when it is one, or the control it lies inside. None when another widget
// covers the control there, or for a point on no control.
SceneNode* ControlAt(const std::vector<InterfaceItem>& items, Vec2 p);

// One widget as the player sees it, for the layout check and `print layout`: the interface's
// nodes, or the parts of the ad and of the gallery chooser while they cover it.
struct ShownWidget {
  std::string path;        // a node's path, or "advert/Close", "gallery/Choose"
  std::string kinds;       // what it shows and takes: "button", "label", "image", "control", "picker"
  Rect rect;               // drawable pixels
  bool pressable = false;  // a button, an on-screen control or a colour picker
  bool ownRect = true;     // placed by a RectTransform; a node without one fills its parent
  std::string takenBy;     // pressable: what a press at its centre reaches instead; a label: a
                           // face drawn over its text's centre; empty: nothing
  std::string text;        // a label's text as drawn; empty: no text shows
  float textScale = 0;     // drawable pixels per reference-canvas unit of the text
  bool wrap = false;
  TextStyle style = TextStyle::Body;
};

// The widgets of `items` that show: a button always, an image whose picture shows, a label with
// text in a colour that is not see-through, every on-screen control and colour picker.
std::vector<ShownWidget> ShownWidgets(const std::vector<InterfaceItem>& items, int width, int height);

// Where the pointer is, in drawable pixels, the button held down under it (if any), and the
// button the keyboard's or the gamepad's focus rests on (none while the focus is hidden).
struct PointerState {
  bool inside = false;
  Vec2 pixel;
  const UiButton* held = nullptr;
  const UiButton* focused = nullptr;
};

// The drawable the interface is laid out in, and how window events' points map onto its pixels
// (more than one pixel a point on high-density screens).
struct Drawable {
  int width = 1, height = 1;
  float pixelsPerPoint = 1;
  Vec2 FromPoints(float x, float y) const { return {x * pixelsPerPoint, y * pixelsPerPoint}; }
  Vec2 ToPoints(Vec2 pixel) const { return {pixel.x / pixelsPerPoint, pixel.y / pixelsPerPoint}; }
};

}  // namespace muatan
