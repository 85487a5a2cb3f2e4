#include "garage/stored_colour.h"

#include <cmath>
#include <cstdio>

#include "store/keys.h"

namespace muatan {

int ColourChannelByte(float channel) {
  if (!std::isfinite(channel)) return 0;
  // The product is taken in float, as the colour is held, so a channel whose product lands on an
  // exact half (126.5) goes to the even neighbour (126); nearbyint rounds so under the default
  // rounding mode.
  const float scaled = std::nearbyint(channel * 255.0f);
  return scaled < 0 ? 0 : scaled > 255 ? 255 : static_cast<int>(scaled);
}

std::string StoredColourText(Colour c) {
  char buf[7];
  std::snprintf(buf, sizeof buf, "%02X%02X%02X", ColourChannelByte(c.r), ColourChannelByte(c.g), ColourChannelByte(c.b));
  return buf;
}

RenderMaterial* MaterialAt(const std::vector<MaterialRef>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) return nullptr;
  return list[static_cast<size_t>(index)].get();
}

bool RestoreStoredColour(const PrefStore& prefs, int truck, std::vector<Colour>& parsed,
                         const std::vector<MaterialRef>& material) {
  if (truck < 0) return false;
  Colour colour;
  if (!ParseHtmlColour("#" + prefs.GetString(SaveColorKey(truck)), colour)) return false;
  if (parsed.size() <= static_cast<size_t>(truck)) parsed.resize(static_cast<size_t>(truck) + 1);
  parsed[static_cast<size_t>(truck)] = colour;
  RenderMaterial* m = MaterialAt(material, truck);
  if (!m) return false;
  m->colour = colour;
  return true;
}

}  // namespace muatan
