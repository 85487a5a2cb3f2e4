#pragma once
// What the bodykit shops and loaders share: the slots of a category, the price of a part and the
// neon colours, so a slot means the same part and colour in the workshop and on the road.

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "store/keys.h"

namespace muatan {

// A truck model as its bodykit shop and loader know it: the word in its keys and class names, and
// whether it has a stock side skirt (the shop's and loader's "type_bodykit_Skirt_Ori").
struct BodykitModel {
  std::string_view word;
  bool stockSkirt = false;
};

// The five models; each has a shop "<word>_BodykitManager" and a loader "LoaderBodykit_<word>".
inline constexpr BodykitModel kBodykitModels[] = {
    {"APF", true}, {"Graga", false}, {"NewMax", false}, {"T300", false}, {"Y120", false}};

// Slots per category, 0 to 4; the keys take no other slot.
inline constexpr int kBodykitSlots = 5;
// Every part of every category and model.
inline constexpr int kBodykitPrice = 30000;
// Seconds the money warning shows.
inline constexpr float kWarningSeconds = 5.0f;

// Positions in keys::kCategories.
enum BodykitCategory : size_t { kDepan = 0, kBelakang = 1, kSkirt = 2, kSpion = 3, kNeon = 4 };

inline bool IsBodykitSlot(int slot) { return slot >= 0 && slot < kBodykitSlots; }

// The neon colour of each slot: red, yellow, green, blue, magenta.
inline std::vector<Colour> NeonColours() {
  return {{1, 0, 0, 1}, {1, 235.0f / 255.0f, 4.0f / 255.0f, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 0, 1, 1}};
}

// The category words in the shops' order, as the field `nama_bodykit` holds them.
inline std::vector<std::string> CategoryWords() {
  return {std::begin(keys::kCategories), std::end(keys::kCategories)};
}

}  // namespace muatan
