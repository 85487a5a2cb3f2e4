#pragma once
// The interface checking itself as it is drawn: every fault a player would meet on the screen
// as it stands, named with the widgets' paths. A pressable widget (a button, an on-screen
// control, a colour picker) must lie wholly on screen, be placed by a rect of its own and take a
// press at its centre itself (not a picture, a panel or another button lying over it); a label's
// text, set as it is drawn, must lie inside its rect and on screen, with no picture or button
// drawn over its middle; no two labels' text may overlap.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/interface_layout.h"
#include "frontend/text.h"

namespace muatan {

struct LayoutFault {
  enum class Kind { OffScreen, Covered, TextOverruns, LabelsOverlap, NoRect };
  Kind kind = Kind::OffScreen;
  std::vector<std::string> paths;  // the widget at fault, then the other one where there are two
  std::string detail;              // where it is, in drawable pixels
  // The fault as a known-faults line names it: its kind and its paths ("covered /A /B").
  std::string Key() const;
  // One line for the console: "covered: /A (...) under /B".
  std::string Describe() const;
};

// The word for a kind: "off-screen", "covered", "text-overruns", "labels-overlap", "no-rect".
std::string_view KindName(LayoutFault::Kind kind);

std::vector<LayoutFault> CheckLayout(const std::vector<ShownWidget>& widgets, int width, int height, InterfaceFonts& fonts);

// `print layout`: one line for each widget, its kinds, its rect and its text.
std::string DescribeLayout(const std::vector<ShownWidget>& widgets);

// A list of faults still open, kept in a file, one `KIND PATH [PATH]` a line (`#` comments): the
// check passes over the faults it names. False with `error` set for a line it cannot read.
bool ReadKnownFaults(const std::string& text, std::set<std::string>& keys, std::string& error);

}  // namespace muatan
