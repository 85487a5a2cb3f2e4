#include "frontend/interface_layout.h"

#include <algorithm>

#include "scene/components.h"
#include "engine/on_screen_controls.h"
#include "platform/colour_picker_widget.h"

namespace muatan {

namespace {

bool HasWidget(const SceneNode& n) {
  return n.Get<TextLabel>() || n.Get<FillImage>() || n.Get<UiButton>() || n.GetScript<ColourPickerWidget>();
}

void Place(SceneNode& n, Rect parent, float scale, const OnScreenControls& controls, std::vector<InterfaceItem>& out) {
  if (!n.ActiveSelf()) return;
  const RectTransform* t = n.Get<RectTransform>();
  const Rect rect = t ? ComputeRect(*t, parent, scale) : parent;
  // A held wheel shows its turn; a key or axis button has only its look to show the press.
  const bool held = (n.Get<KeyButton>() || n.Get<AxisButton>()) && controls.Held(n);
  if (HasWidget(n)) out.push_back({&n, rect, held});
  for (const auto& c : n.Children()) Place(*c, rect, scale, controls, out);
}

void PlaceRoots(const std::vector<std::unique_ptr<SceneNode>>& roots, Rect screen, float scale,
                const OnScreenControls& controls, std::vector<InterfaceItem>& out) {
  for (const auto& root : roots) Place(*root, screen, scale, controls, out);
}

}  // namespace

Rect PlaceOnScreen(Vec2 anchor, Vec2 position, Vec2 size, int width, int height) {
  RectTransform t;
  t.anchorMin = t.anchorMax = t.pivot = anchor;
  t.anchoredPosition = position;
  t.sizeDelta = size;
  return ComputeRect(t, {0, 0, static_cast<float>(width), static_cast<float>(height)}, CanvasScale(width, height));
}

std::vector<InterfaceItem> LayoutInterface(Engine& engine, int width, int height) {
  std::vector<InterfaceItem> items;
  const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  const float scale = CanvasScale(width, height);
  const OnScreenControls& controls = engine.ScreenControls();
  for (const auto& scene : engine.LoadedScenes()) PlaceRoots(scene->Roots(), screen, scale, controls, items);
  PlaceRoots(engine.KeptScene().Roots(), screen, scale, controls, items);
  return items;
}

const InterfaceItem* TopmostAt(const std::vector<InterfaceItem>& items, Vec2 p) {
  for (auto it = items.rbegin(); it != items.rend(); ++it)
    if (Contains(it->rect, p)) return &*it;
  return nullptr;
}

UiButton* ButtonAt(const std::vector<InterfaceItem>& items, Vec2 p) {
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!Contains(it->rect, p)) continue;
    if (UiButton* b = it->node->Get<UiButton>()) return b;
    // A widget inside a button (its text, its icon) passes the click on when the point is on the
    // button as well; any other widget on top shields what lies below it.
    for (SceneNode* up = it->node->Parent(); up; up = up->Parent()) {
      UiButton* owner = up->Get<UiButton>();
      if (!owner) continue;
      for (const InterfaceItem& item : items)
        if (item.node == up && Contains(item.rect, p)) return owner;
      break;
    }
    return nullptr;
  }
  return nullptr;
}

SceneNode* ControlAt(const std::vector<InterfaceItem>& items, Vec2 p) {
  auto laidOutUnder = [&](const SceneNode* n) {
    return std::any_of(items.begin(), items.end(), [&](const InterfaceItem& i) { return i.node == n && Contains(i.rect, p); });
  };
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    if (!Contains(it->rect, p)) continue;
    // The topmost widget, or the control it lies inside (its icon, its label); a button that is
    // no control shields what it lies in, as it takes the click itself.
    for (SceneNode* n = it->node; n; n = n->Parent()) {
      if (OnScreenControls::IsControl(*n)) return n == it->node || laidOutUnder(n) ? n : nullptr;
      if (n->Get<UiButton>()) return nullptr;
    }
    return nullptr;
  }
  return nullptr;
}

std::vector<ShownWidget> ShownWidgets(const std::vector<InterfaceItem>& items, int width, int height) {
  std::vector<ShownWidget> shown;
  const float scale = CanvasScale(width, height);
  // A widget drawn with a face: a button, a shown picture, a colour picker.
  auto paints = [](const SceneNode& n) {
    const FillImage* image = n.Get<FillImage>();
    return n.Get<UiButton>() || (image && image->shown && image->colour.a > 0) || n.GetScript<ColourPickerWidget>();
  };
  for (size_t index = 0; index < items.size(); ++index) {
    const InterfaceItem& item = items[index];
    SceneNode& n = *item.node;
    const UiButton* button = n.Get<UiButton>();
    const FillImage* image = n.Get<FillImage>();
    const TextLabel* label = n.Get<TextLabel>();
    const bool control = OnScreenControls::IsControl(n);
    const bool picker = n.GetScript<ColourPickerWidget>() != nullptr;
    ShownWidget w;
    w.path = n.Path();
    w.rect = item.rect;
    w.ownRect = n.Get<RectTransform>() != nullptr;
    auto kind = [&w](const char* k) { w.kinds += w.kinds.empty() ? k : std::string(" ") + k; };
    if (button) kind("button");
    if (control) kind("control");
    if (picker) kind("picker");
    if (image && image->shown) kind("image");
    if (label && !label->text.empty() && label->colour.a > 0) {
      kind("label");
      w.text = label->text;
      w.textScale = scale;
      w.wrap = label->wrap;
      w.style = label->style;
    }
    if (w.kinds.empty()) continue;
    w.pressable = button || control || picker;
    if (w.pressable) {
      // What a press at the centre reaches, by the same rules as the player's clicks.
      const Vec2 centre = Centre(item.rect);
      bool reached = false;
      if (button) reached = ButtonAt(items, centre) == button;
      else if (control) reached = ControlAt(items, centre) == &n;
      else if (const InterfaceItem* top = TopmostAt(items, centre))
        for (const SceneNode* up = top->node; up && !reached; up = up->Parent()) reached = up == &n;
      if (!reached) {
        const InterfaceItem* top = TopmostAt(items, centre);
        w.takenBy = top ? top->node->Path() : "nothing (it has no area)";
      }
    }
    if (!w.pressable && !w.text.empty()) {
      // Text is centred in its rect: a face drawn later over that centre hides it.
      const Vec2 centre = Centre(item.rect);
      for (size_t later = index + 1; later < items.size() && w.takenBy.empty(); ++later) {
        const SceneNode& over = *items[later].node;
        bool inside = false;
        for (const SceneNode* up = over.Parent(); up && !inside; up = up->Parent()) inside = up == &n;
        if (!inside && paints(over) && Contains(items[later].rect, centre)) w.takenBy = over.Path();
      }
    }
    shown.push_back(std::move(w));
  }
  return shown;
}

}  // namespace muatan
