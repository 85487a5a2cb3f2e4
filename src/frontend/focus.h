#pragma once
// Menus without a pointer: a focus that Tab and Shift+Tab move through the buttons in reading
// order (top to bottom, then left to right, wrapping round), that a gamepad's D-pad moves to the
// nearest button in its direction, and that Enter or the pad's A presses through Engine::Press, as
// a click does. Only buttons a click could press take the focus: laid out, interactable, and not
// covered by another widget where they are pressed (ButtonAt decides). The on-screen driving
// controls are left out: they are held, and their keys of their own drive.

#include <vector>

#include "base/math.h"
#include "base/refs.h"
#include "scene/ui_button.h"
#include "frontend/interface_layout.h"

namespace muatan {

// A button that can take the focus, and its rect in drawable pixels.
struct FocusTarget {
  UiButton* button = nullptr;
  Rect rect;
};

// The buttons of `items` that can take the focus in a drawable of `width` x `height` pixels (a
// button off screen cannot), in reading order. Buttons whose middles lie within the height of a
// row's first button share its row.
std::vector<FocusTarget> FocusTargets(const std::vector<InterfaceItem>& items, int width, int height);

// The button after `from` in reading order (before it when `backwards`), wrapping round; the first
// (or last) when `from` is none of them. None when there are no targets.
UiButton* StepFocus(const std::vector<FocusTarget>& targets, const UiButton* from, bool backwards);

// The next target from `from` in `direction` (a unit step along an axis: {0, -1} is up, y grows
// downward), among those whose middles lie past its edge that way: first those sharing its row
// (or column), the nearest of them; else the nearest of the rest, distance across the direction
// counting double, so that one straight ahead wins over one as near but off to the side. None when
// nothing lies that way or `from` is none of the targets.
UiButton* FocusToward(const std::vector<FocusTarget>& targets, const UiButton* from, Vec2 direction);

class MenuFocus {
 public:
  // The button shown focused; none while the focus is hidden.
  const UiButton* Shown() const { return shown_ ? button_.Get() : nullptr; }
  // `targets`: FocusTargets of the interface as it is now.
  // Tab and Shift+Tab. A hidden focus first shows itself where it was (or on the first button).
  void Step(const std::vector<FocusTarget>& targets, bool backwards);
  // The D-pad. A hidden focus first shows itself, as for Tab.
  void Move(const std::vector<FocusTarget>& targets, Vec2 direction);
  // Enter or A: the focused button, to be pressed, when the focus shows and the button can still
  // take it; a hidden focus shows itself instead and nothing is pressed.
  UiButton* Activate(const std::vector<FocusTarget>& targets);
  // The pointer or a finger took over.
  void Hide() { shown_ = false; }
  // After the interface changed (a panel closed, a scene went): a shown focus on a button that can
  // no longer take it moves to the first one that can.
  void Keep(const std::vector<FocusTarget>& targets);

 private:
  // Shows the focus on its button if that can still take it, else on the first target.
  bool Reveal(const std::vector<FocusTarget>& targets);
  static bool Holds(const std::vector<FocusTarget>& targets, const UiButton* button);
  void FocusOn(UiButton* button);

  Ref<UiButton> button_;
  bool shown_ = false;
};

}  // namespace muatan
