#pragma once
// The colour picker as the player sees it: in the widget's rect a saturation-value square, a hue
// bar beside it and a swatch of the current colour below. A press on the square or the bar (mouse
// or finger) and the drag that follows set the widget's colour at once, so whatever reads it (the
// paint panel's live preview) follows the pointer; the colour's alpha is kept.
//
// The view remembers each picker's hue, so that dragging to grey or black and back keeps it; a
// colour set from elsewhere (the console) is taken up as it is.

#include <map>
#include <vector>

#include "base/math.h"
#include "frontend/interface_layout.h"
#include "platform/colour_picker_widget.h"

namespace muatan {

// Hue, saturation and value, each 0 to 1 (hue 0 and 1 are red).
struct Hsv {
  float h = 0, s = 0, v = 1;
};
Hsv ToHsv(Colour c);
Colour FromHsv(Hsv hsv, float alpha = 1);

// Where a picker's parts sit in its rect (drawable pixels).
struct ColourPickerParts {
  Rect square, hueBar, swatch;
};
ColourPickerParts PickerParts(const Rect& box);

class InterfaceRenderer;

// Draws a picker in `box` showing `shown`, with `colour` in its swatch.
void DrawColourPicker(InterfaceRenderer& draw, const Rect& box, Hsv shown, Colour colour);

class ColourPickerView {
 public:
  // A press at `pixel`. True when the topmost widget there is a picker and the press is on its
  // square or its bar: the colour follows at once, and the pointer is the picker's until it is up.
  bool PointerDown(const std::vector<InterfaceItem>& items, Vec2 pixel);
  // The held pointer moved: the part it began on follows, clamped to its edges.
  void PointerMove(const std::vector<InterfaceItem>& items, Vec2 pixel);
  void PointerUp();
  bool Dragging() const { return part_ != Part::None; }
  // The picker the pointer holds; none when it holds none.
  ColourPickerWidget* Held() const { return part_ == Part::None ? nullptr : held_.Get(); }

  // What the picker shows for its current colour: its remembered hue where the colour has none.
  Hsv Shown(ColourPickerWidget& picker);

 private:
  enum class Part { None, Square, Bar };
  struct Remembered {
    Ref<ColourPickerWidget> picker;  // none once it ended: the entry is dropped
    Colour written;                  // the colour this view last gave the widget
    Hsv hsv;
  };
  void Follow(ColourPickerWidget& picker, const Rect& box, Vec2 pixel);

  Ref<ColourPickerWidget> held_;
  Part part_ = Part::None;
  std::map<const ColourPickerWidget*, Remembered> remembered_;
};

}  // namespace muatan
