#include "frontend/colour_picker_view.h"

#include <algorithm>
#include <cmath>

#include "frontend/interface_renderer.h"

namespace muatan {

Hsv ToHsv(Colour c) {
  const float hi = std::max({c.r, c.g, c.b}), lo = std::min({c.r, c.g, c.b});
  const float range = hi - lo;
  Hsv out;
  out.v = hi;
  out.s = hi > 0 ? range / hi : 0;
  if (range <= 0) return out;  // a grey has no hue
  float h = 0;
  if (hi == c.r) h = (c.g - c.b) / range;
  else if (hi == c.g) h = 2 + (c.b - c.r) / range;
  else h = 4 + (c.r - c.g) / range;
  h /= 6;
  out.h = h < 0 ? h + 1 : h;
  return out;
}

Colour FromHsv(Hsv hsv, float alpha) {
  const float h = (hsv.h - std::floor(hsv.h)) * 6;
  const float s = std::clamp(hsv.s, 0.0f, 1.0f), v = std::clamp(hsv.v, 0.0f, 1.0f);
  const int sector = static_cast<int>(h) % 6;
  const float f = h - std::floor(h);
  const float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return {v, t, p, alpha};
    case 1: return {q, v, p, alpha};
    case 2: return {p, v, t, alpha};
    case 3: return {p, q, v, alpha};
    case 4: return {t, p, v, alpha};
    default: return {v, p, q, alpha};
  }
}

ColourPickerParts PickerParts(const Rect& box) {
  // The square takes what the bar and the swatch leave, with a gap between the parts.
  const float gap = box.width * 0.04f;
  const float barWidth = box.width * 0.12f;
  const float swatchHeight = box.height * 0.14f;
  ColourPickerParts parts;
  parts.square = {box.x, box.y, box.width - barWidth - gap, box.height - swatchHeight - gap};
  parts.hueBar = {box.x + box.width - barWidth, box.y, barWidth, parts.square.height};
  parts.swatch = {box.x, box.y + box.height - swatchHeight, box.width, swatchHeight};
  return parts;
}

namespace {

float Share(float at, float start, float length) {
  return length > 0 ? std::clamp((at - start) / length, 0.0f, 1.0f) : 0.0f;
}

}  // namespace

Hsv ColourPickerView::Shown(ColourPickerWidget& picker) {
  std::erase_if(remembered_, [](const auto& entry) { return !entry.second.picker.Get(); });
  auto [it, added] = remembered_.try_emplace(&picker);
  Remembered& r = it->second;
  if (added) {
    r.picker = picker.SelfRef<ColourPickerWidget>();
    r.written = picker.color;
    r.hsv = ToHsv(picker.color);
  } else if (!(r.written == picker.color)) {
    // Set from elsewhere: its own hue, unless it is a grey, which keeps the hue shown before.
    const Hsv now = ToHsv(picker.color);
    r.hsv = {now.s > 0 && now.v > 0 ? now.h : r.hsv.h, now.s, now.v};
    r.written = picker.color;
  }
  return r.hsv;
}

void ColourPickerView::Follow(ColourPickerWidget& picker, const Rect& box, Vec2 pixel) {
  Hsv hsv = Shown(picker);
  const ColourPickerParts parts = PickerParts(box);
  if (part_ == Part::Square) {
    hsv.s = Share(pixel.x, parts.square.x, parts.square.width);
    hsv.v = 1 - Share(pixel.y, parts.square.y, parts.square.height);
  } else {
    // Red at the top, through yellow, green, cyan, blue and magenta, back to red at the bottom.
    hsv.h = Share(pixel.y, parts.hueBar.y, parts.hueBar.height);
  }
  picker.color = FromHsv(hsv, picker.color.a);
  Remembered& r = remembered_[&picker];
  r.written = picker.color;
  r.hsv = hsv;
}

bool ColourPickerView::PointerDown(const std::vector<InterfaceItem>& items, Vec2 pixel) {
  part_ = Part::None;
  held_.Reset();
  const InterfaceItem* top = TopmostAt(items, pixel);
  ColourPickerWidget* picker = top ? top->node->GetScript<ColourPickerWidget>() : nullptr;
  if (!picker) return false;
  const ColourPickerParts parts = PickerParts(top->rect);
  if (Contains(parts.square, pixel)) part_ = Part::Square;
  else if (Contains(parts.hueBar, pixel)) part_ = Part::Bar;
  else return true;  // the swatch, or between the parts: the picker takes the press, nothing changes
  held_ = picker->SelfRef<ColourPickerWidget>();
  Follow(*picker, top->rect, pixel);
  return true;
}

void ColourPickerView::PointerMove(const std::vector<InterfaceItem>& items, Vec2 pixel) {
  ColourPickerWidget* picker = held_.Get();
  if (!picker || part_ == Part::None) return;
  for (const InterfaceItem& item : items)
    if (item.node == &picker->Node()) return Follow(*picker, item.rect, pixel);
  PointerUp();  // the picker left the screen while held
}

void DrawColourPicker(InterfaceRenderer& draw, const Rect& box, Hsv shown, Colour colour) {
  const ColourPickerParts parts = PickerParts(box);
  const float line = std::max(1.0f, std::round(box.width * 0.006f));
  constexpr Colour kEdge{0.05f, 0.05f, 0.07f, 0.9f};
  // The square in the shown hue, worked out per pixel by the shader.
  draw.Quad(parts.square, FromHsv({shown.h, 1, 1}));
  draw.Flush(InterfaceRenderer::kPickerSquare);
  // The bar: the six stretches between the primaries and secondaries, each a straight blend.
  const Rect& bar = parts.hueBar;
  for (int k = 0; k < 6; ++k) {
    const float top = bar.y + bar.height * static_cast<float>(k) / 6, low = bar.y + bar.height * static_cast<float>(k + 1) / 6;
    draw.Gradient({bar.x, top, bar.width, low - top}, FromHsv({static_cast<float>(k) / 6, 1, 1}),
             FromHsv({static_cast<float>(k + 1) / 6, 1, 1}));
  }
  draw.Outline(parts.square, line, kEdge);
  draw.Outline(bar, line, kEdge);
  // Where the colour lies: a ring on the square, a notch across the bar.
  const float ring = std::round(box.width * 0.035f);
  const Vec2 at{parts.square.x + shown.s * parts.square.width, parts.square.y + (1 - shown.v) * parts.square.height};
  const Rect marker{at.x - ring / 2, at.y - ring / 2, ring, ring};
  draw.Outline(marker, line * 2, kEdge);
  draw.Outline({marker.x + line, marker.y + line, marker.width - 2 * line, marker.height - 2 * line}, line, Colour::White());
  const float notchY = bar.y + shown.h * bar.height;
  const Rect notch{bar.x - line * 2, notchY - line * 2, bar.width + line * 4, line * 4};
  draw.Quad(notch, kEdge);
  draw.Quad({notch.x + line, notch.y + line, notch.width - 2 * line, notch.height - 2 * line}, Colour::White());
  // The swatch: the colour itself over a dark ground, so a see-through colour shows as one.
  draw.Quad(parts.swatch, Colour{0.12f, 0.12f, 0.14f, 1});
  draw.Quad({parts.swatch.x, parts.swatch.y, parts.swatch.width / 2, parts.swatch.height / 2}, Colour{0.85f, 0.85f, 0.88f, 1});
  draw.Quad(parts.swatch, colour);
  draw.Outline(parts.swatch, line, kEdge);
  draw.Flush(InterfaceRenderer::kFlat);
}

void ColourPickerView::PointerUp() {
  part_ = Part::None;
  held_.Reset();
}

}  // namespace muatan
