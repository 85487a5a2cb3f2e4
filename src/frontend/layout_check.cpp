#include "frontend/layout_check.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace muatan {

namespace {

constexpr float kSlack = 0.5f;  // drawable pixels: rounding at an edge is not a fault

std::string Pixels(const Rect& r) {
  std::ostringstream s;
  s << "at " << std::lround(r.x) << "," << std::lround(r.y) << " size " << std::lround(r.width) << "x"
    << std::lround(r.height);
  return s.str();
}

bool OnScreen(const Rect& r, int width, int height) {
  return r.x >= -kSlack && r.y >= -kSlack && r.x + r.width <= static_cast<float>(width) + kSlack &&
         r.y + r.height <= static_cast<float>(height) + kSlack;
}

bool Overlap(const Rect& a, const Rect& b) {
  // More than a pixel each way: glyphs whose antialiased edges touch do not overlap.
  const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
  const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
  return w > 1 && h > 1;
}

}  // namespace

std::string_view KindName(LayoutFault::Kind kind) {
  switch (kind) {
    case LayoutFault::Kind::OffScreen: return "off-screen";
    case LayoutFault::Kind::Covered: return "covered";
    case LayoutFault::Kind::TextOverruns: return "text-overruns";
    case LayoutFault::Kind::LabelsOverlap: return "labels-overlap";
    case LayoutFault::Kind::NoRect: return "no-rect";
  }
  return "?";
}

std::string LayoutFault::Key() const {
  std::string key(KindName(kind));
  for (const std::string& p : paths) key += " " + p;
  return key;
}

std::string LayoutFault::Describe() const {
  std::string line = std::string(KindName(kind)) + ": " + (paths.empty() ? std::string() : paths[0]);
  switch (kind) {
    case Kind::OffScreen: line += " lies partly off the screen"; break;
    case Kind::Covered: line += " is covered at its centre by " + paths.at(1); break;
    case Kind::TextOverruns: line += "'s text runs out of its rect"; break;
    case Kind::LabelsOverlap: line += "'s text overlaps that of " + paths.at(1); break;
    case Kind::NoRect: line += " has no RectTransform and fills its parent"; break;
  }
  return line + " (" + detail + ")";
}

std::vector<LayoutFault> CheckLayout(const std::vector<ShownWidget>& widgets, int width, int height, InterfaceFonts& fonts) {
  using Kind = LayoutFault::Kind;
  std::vector<LayoutFault> faults;
  struct Ink {
    const ShownWidget* widget;
    Rect ink;
  };
  std::vector<Ink> texts;
  for (const ShownWidget& w : widgets) {
    if (w.pressable) {
      if (!w.ownRect) faults.push_back({Kind::NoRect, {w.path}, Pixels(w.rect)});
      if (!OnScreen(w.rect, width, height)) faults.push_back({Kind::OffScreen, {w.path}, Pixels(w.rect)});
      if (!w.takenBy.empty()) faults.push_back({Kind::Covered, {w.path, w.takenBy}, Pixels(w.rect)});
    }
    else if (!w.takenBy.empty()) faults.push_back({Kind::Covered, {w.path, w.takenBy}, Pixels(w.rect)});
    if (w.text.empty()) continue;
    const SetText set = SetInterfaceText(fonts, w.text, w.rect, w.textScale, w.style, w.wrap);
    if (set.ink.width <= 0 || set.ink.height <= 0) continue;
    if (!set.fits)
      faults.push_back({Kind::TextOverruns, {w.path}, "\"" + w.text + "\" " + Pixels(set.ink) + " in " + Pixels(w.rect)});
    else if (!w.pressable && !OnScreen(set.ink, width, height))
      faults.push_back({Kind::OffScreen, {w.path}, "\"" + w.text + "\" " + Pixels(set.ink)});
    for (const Ink& other : texts)
      if (Overlap(other.ink, set.ink))
        faults.push_back({Kind::LabelsOverlap, {w.path, other.widget->path},
                          "\"" + w.text + "\" " + Pixels(set.ink) + ", \"" + other.widget->text + "\" " + Pixels(other.ink)});
    texts.push_back({&w, set.ink});
  }
  return faults;
}

std::string DescribeLayout(const std::vector<ShownWidget>& widgets) {
  std::ostringstream out;
  for (const ShownWidget& w : widgets) {
    out << w.path << "  " << w.kinds << "  " << Pixels(w.rect);
    if (!w.ownRect) out << " (no rect of its own)";
    if (!w.text.empty()) out << "  \"" << w.text << "\"";
    if (!w.takenBy.empty()) out << "  covered by " << w.takenBy;
    out << "\n";
  }
  return out.str();
}

bool ReadKnownFaults(const std::string& text, std::set<std::string>& keys, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::vector<std::string> parts;
    for (std::string w; words >> w;) parts.push_back(w);
    if (parts.empty()) continue;
    const bool two = parts[0] == "covered" || parts[0] == "labels-overlap";
    const bool one = parts[0] == "off-screen" || parts[0] == "text-overruns" || parts[0] == "no-rect";
    if ((!one && !two) || parts.size() != (two ? 3u : 2u)) {
      error = "line " + std::to_string(number) + ": expected KIND PATH, or covered|labels-overlap PATH PATH: " + line;
      return false;
    }
    std::string key = parts[0];
    for (size_t i = 1; i < parts.size(); ++i) key += " " + parts[i];
    keys.insert(key);
  }
  return true;
}

}  // namespace muatan
