#include "frontend/focus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "engine/on_screen_controls.h"
#include "scene/ui_button.h"

namespace muatan {

namespace {

// Whether a click somewhere on the button, on screen, would press it: a widget over part of it
// leaves the rest.
bool Pressable(const std::vector<InterfaceItem>& items, const InterfaceItem& item, UiButton& button, const Rect& screen) {
  // Nine points are tried, the middle first: across a button 60 wide at x 100 they lie at 130, 110
  // and 150. One uncovered point is enough.
  for (float down : {0.5f, 1 / 6.0f, 5 / 6.0f})
    for (float across : {0.5f, 1 / 6.0f, 5 / 6.0f}) {
      const Vec2 p{item.rect.x + item.rect.width * across, item.rect.y + item.rect.height * down};
      if (Contains(screen, p) && ButtonAt(items, p) == &button) return true;
    }
  return false;
}

}  // namespace

std::vector<FocusTarget> FocusTargets(const std::vector<InterfaceItem>& items, int width, int height) {
  const Rect screen{0, 0, static_cast<float>(width), static_cast<float>(height)};
  std::vector<FocusTarget> found;
  for (const InterfaceItem& item : items) {
    UiButton* button = item.node->Get<UiButton>();
    if (!button || !button->interactable || OnScreenControls::IsControl(*item.node)) continue;
    if (item.rect.width <= 0 || item.rect.height <= 0 || !Pressable(items, item, *button, screen)) continue;
    found.push_back({button, item.rect});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const FocusTarget& a, const FocusTarget& b) { return Centre(a.rect).y < Centre(b.rect).y; });
  // Rows, each left to right.
  for (auto row = found.begin(); row != found.end();) {
    // The first button sets the row's lower limit: at y 100 with height 40, middles above 140
    // belong to it. Heights here are positive, so the row holds at least that button and the loop
    // moves on.
    const float bottom = row->rect.y + row->rect.height;
    auto end = std::find_if(row, found.end(), [&](const FocusTarget& t) { return Centre(t.rect).y >= bottom; });
    std::stable_sort(row, end, [](const FocusTarget& a, const FocusTarget& b) { return a.rect.x < b.rect.x; });
    row = end;
  }
  return found;
}

UiButton* StepFocus(const std::vector<FocusTarget>& targets, const UiButton* from, bool backwards) {
  if (targets.empty()) return nullptr;
  const auto at = std::find_if(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == from; });
  const long n = static_cast<long>(targets.size());
  long i = at - targets.begin();
  // Stepping back adds n - 1 instead of subtracting 1, which keeps the index from going negative:
  // of 4 targets, 0 goes to 3.
  if (at == targets.end()) i = backwards ? n - 1 : 0;
  else i = (i + (backwards ? n - 1 : 1)) % n;
  return targets[static_cast<size_t>(i)].button;
}

UiButton* FocusToward(const std::vector<FocusTarget>& targets, const UiButton* from, Vec2 direction) {
  const auto at = std::find_if(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == from; });
  if (at == targets.end()) return nullptr;
  const Vec2 origin = Centre(at->rect);
  // Whether two rects overlap across the direction: side by side in a row, or one over the other.
  auto sharesLine = [&](const Rect& r) {
    const Rect& o = at->rect;
    if (direction.x != 0) return r.y < o.y + o.height && o.y < r.y + r.height;
    return r.x < o.x + o.width && o.x < r.x + r.width;
  };
  UiButton* best = nullptr;
  std::pair<bool, float> bestScore{true, std::numeric_limits<float>::infinity()};
  for (const FocusTarget& t : targets) {
    const Vec2 c = Centre(t.rect);
    const float dx = c.x - origin.x, dy = c.y - origin.y;
    // The offset is split along the direction and across it: for down, {0, 1}, a middle 30 right
    // and 40 below gives along 40 and across 30.
    const float along = dx * direction.x + dy * direction.y;
    const float across = dx * direction.y - dy * direction.x;
    // Only what lies past its edge: a button beside it, a little lower, is not below it.
    const float reach = std::abs(direction.x) * at->rect.width / 2 + std::abs(direction.y) * at->rect.height / 2;
    if (along <= reach) continue;
    // Pairs compare the flag first and false sorts before true, so a target in line at 500 beats
    // one out of line at 50. On a tie the earlier in reading order stays.
    const std::pair<bool, float> score{!sharesLine(t.rect), std::hypot(along, 2 * across)};
    if (score < bestScore) bestScore = score, best = t.button;
  }
  return best;
}

bool MenuFocus::Holds(const std::vector<FocusTarget>& targets, const UiButton* button) {
  return button && std::any_of(targets.begin(), targets.end(), [&](const FocusTarget& t) { return t.button == button; });
}

void MenuFocus::FocusOn(UiButton* button) {
  if (button) button_ = button->node->GetRef<UiButton>();
  else button_.Reset();
}

// True tells the caller that the focus was hidden until now, so this press is used up by showing
// it.
bool MenuFocus::Reveal(const std::vector<FocusTarget>& targets) {
  const bool wasShown = shown_;
  shown_ = true;
  if (!Holds(targets, button_.Get())) FocusOn(StepFocus(targets, nullptr, false));
  return !wasShown;
}

void MenuFocus::Step(const std::vector<FocusTarget>& targets, bool backwards) {
  if (Reveal(targets)) return;
  FocusOn(StepFocus(targets, button_.Get(), backwards));
}

void MenuFocus::Move(const std::vector<FocusTarget>& targets, Vec2 direction) {
  if (Reveal(targets)) return;
  if (UiButton* next = FocusToward(targets, button_.Get(), direction)) FocusOn(next);
}

UiButton* MenuFocus::Activate(const std::vector<FocusTarget>& targets) {
  if (Reveal(targets)) return nullptr;
  return button_.Get();
}

// A hidden focus is left on its button, even one out of reach for now, so that Reveal can bring it
// back there.
void MenuFocus::Keep(const std::vector<FocusTarget>& targets) {
  if (!shown_) return;
  if (!Holds(targets, button_.Get())) FocusOn(StepFocus(targets, nullptr, false));
}

}  // namespace muatan
