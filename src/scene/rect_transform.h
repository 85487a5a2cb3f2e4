#pragma once
// Interface layout. A canvas is laid out in a reference canvas of 1920 x 1080 units scaled to the
// window by its height (CanvasScale), so a wider window shows more canvas to the sides, never a
// squashed one. Each interface node places itself in its parent's rect by anchors, a pivot, an
// offset and a size; a node without a RectTransform under a canvas fills its parent.
//
// Anchors, pivot and offsets are measured as in common UI toolkits: from the parent's bottom-left
// corner, y up; (0, 0) is bottom-left and (1, 1) top-right. anchorMin and anchorMax are points in
// the parent as fractions of its size: equal, the node keeps its size; apart, it stretches with
// the parent. sizeDelta is the node's size minus the anchors' span; anchoredPosition is where the
// pivot sits relative to the point between the anchors that the pivot names.

#include <string_view>

#include "base/math.h"
#include "scene/component.h"

namespace muatan {

inline constexpr float kReferenceCanvasWidth = 1920;
inline constexpr float kReferenceCanvasHeight = 1080;

// A rectangle in window pixels: (x, y) is the top-left corner, y grows downward.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

struct RectTransform : Component {
  static constexpr std::string_view kComponentName = "RectTransform";
  Vec2 anchorMin{0.5f, 0.5f};
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};
  Vec2 anchoredPosition{0, 0};
  Vec2 sizeDelta{100, 100};
  static void Register(ComponentBuilder<RectTransform>& c);
};

// Window pixels per reference-canvas unit: the window's height over 1080 (0 for an empty window).
float CanvasScale(int windowW, int windowH);

// The node's rect in window pixels within its parent's rect (for a canvas root: {0, 0, windowW,
// windowH}). anchoredPosition and sizeDelta are reference-canvas units, multiplied by `scale`
// (CanvasScale of the window; 1 lays out in reference-canvas units).
Rect ComputeRect(const RectTransform& t, Rect parent, float scale = 1.0f);

}  // namespace muatan
