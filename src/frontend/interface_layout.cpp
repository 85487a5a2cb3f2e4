#include "frontend/interface_layout.h"

#include <algorithm>

namespace muatan {

namespace {

bool HasWidget(const SceneNode& n) {
  return n.Get<TextLabel>() || n.Get<FillImage>() || n.Get<UiButton>();
}

// Placement until nodes carry their own rectangles: the widgets of a subtree stack from the
// top down, centred across their parent. A widget node takes one row (a bar image a thinner,
// wider one), and its widget children stack inside its box; a node without a widget only groups
// its children. This is the one function that decides where a widget sits.
constexpr float kRowHeight = 96, kRowWidth = 640, kBarHeight = 40, kBarWidth = 1200, kGap = 24;

bool IsBar(const SceneNode& n) { return n.Get<FillImage>() && !n.Get<UiButton>() && !n.Get<TextLabel>(); }

// The height the subtree of `n` takes in its parent's stack (0 when it shows nothing).
float StackHeight(const SceneNode& n) {
  if (!n.ActiveInHierarchy()) return 0;
  if (HasWidget(n)) return IsBar(n) ? kBarHeight : kRowHeight;
  float sum = 0;
  int rows = 0;
  for (const auto& c : n.Children())
    if (float h = StackHeight(*c); h > 0) sum += h, ++rows;
  return rows ? sum + kGap * static_cast<float>(rows - 1) : 0;
}

void Place(SceneNode& n, CanvasBox box, std::vector<InterfaceItem>& out);

void PlaceChildren(const SceneNode& n, CanvasBox area, std::vector<InterfaceItem>& out) {
  float y = area.y;
  for (const auto& c : n.Children()) {
    const float h = StackHeight(*c);
    if (h <= 0) continue;
    const float w = HasWidget(*c) ? (IsBar(*c) ? kBarWidth : kRowWidth) : area.w;
    Place(*c, CanvasBox{area.x + (area.w - w) * 0.5f, y, w, h}, out);
    y += h + kGap;
  }
}

void Place(SceneNode& n, CanvasBox box, std::vector<InterfaceItem>& out) {
  if (HasWidget(n)) {
    out.push_back({&n, box});
    // Widgets inside a widget (a label on a button) share its box.
    for (const auto& c : n.Children())
      if (c->ActiveInHierarchy()) Place(*c, box, out);
    return;
  }
  PlaceChildren(n, box, out);
}

// The roots of every scene stack in one column that starts a little below the top of the canvas.
void PlaceRoots(const std::vector<std::unique_ptr<SceneNode>>& roots, float& y, std::vector<InterfaceItem>& out) {
  for (const auto& root : roots) {
    const float h = StackHeight(*root);
    if (h <= 0) continue;
    Place(*root, CanvasBox{0, y, kCanvasWidth, h}, out);
    y += h + kGap;
  }
}

}  // namespace

std::vector<InterfaceItem> LayoutInterface(Engine& engine) {
  std::vector<InterfaceItem> items;
  float y = 80;
  for (const auto& scene : engine.LoadedScenes()) PlaceRoots(scene->Roots(), y, items);
  PlaceRoots(engine.KeptScene().Roots(), y, items);
  return items;
}

UiButton* ButtonAt(const std::vector<InterfaceItem>& items, Vec2 p) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!it->rect.Contains(p)) continue;
    if (UiButton* b = it->node->Get<UiButton>()) return b;
    // A widget inside a button (its text, its icon) passes the click on when the point is on the
    // button as well; any other widget on top shields what lies below it.
    for (SceneNode* up = it->node->Parent(); up; up = up->Parent()) {
      UiButton* owner = up->Get<UiButton>();
      if (!owner) continue;
      for (const InterfaceItem& item : items)
        if (item.node == up && item.rect.Contains(p)) return owner;
      break;
    }
    return nullptr;
  }
  return nullptr;
}

CanvasFit FitCanvas(int width, int height) {
  CanvasFit fit;
  if (width <= 0 || height <= 0) return fit;
  fit.scale = std::min(static_cast<float>(width) / kCanvasWidth, static_cast<float>(height) / kCanvasHeight);
  fit.offsetX = (static_cast<float>(width) - kCanvasWidth * fit.scale) * 0.5f;
  fit.offsetY = (static_cast<float>(height) - kCanvasHeight * fit.scale) * 0.5f;
  return fit;
}

}  // namespace muatan
