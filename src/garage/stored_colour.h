#pragma once
// A truck's stored paint colour ("SaveColor" + truck index): six upper-case hexadecimal digits
// RRGGBB, no "#" and no alpha, and the way every garage script puts it back on a body material.

#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "scene/render_assets.h"

namespace muatan {

class PrefStore;

// Trucks in the garage: the per-truck keys exist for indexes 0 to kTrucks - 1.
inline constexpr int kTrucks = 5;
inline bool IsTruckIndex(int index) { return index >= 0 && index < kTrucks; }

// One channel as a byte: channel * 255, an exact half to the even neighbour, held to 0..255
// (a channel that is not a number counts as 0).
int ColourChannelByte(float channel);
// "RRGGBB" of `colour`; alpha is dropped.
std::string StoredColourText(Colour colour);

// Parses "#" + the stored text of `truck` as an HTML colour into `parsed[truck]` and puts it on
// `material[truck]`. A truck never painted (nothing stored) or a stored text that does not parse
// changes nothing: the material keeps its own colour. False then, or when `truck` lies outside
// the lists (`parsed` grows to hold it).
bool RestoreStoredColour(const PrefStore& prefs, int truck, std::vector<Colour>& parsed,
                         const std::vector<MaterialRef>& material);

// `list[index]` when index lies inside the list and the entry names a material; nullptr otherwise.
RenderMaterial* MaterialAt(const std::vector<MaterialRef>& list, int index);

}  // namespace muatan
