#pragma once
// How much the world renderer spends on the look: shadows, edge smoothing, how many lamps light
// a frame at once and how often the camera pictures are redrawn.

#include <optional>
#include <string_view>

namespace muatan {

enum class RenderQuality { Low, Medium, High };

// "low", "medium" or "high"; none for any other word.
inline std::optional<RenderQuality> ParseRenderQuality(std::string_view word) {
  if (word == "low") return RenderQuality::Low;
  if (word == "medium") return RenderQuality::Medium;
  if (word == "high") return RenderQuality::High;
  return std::nullopt;
}

inline std::string_view RenderQualityName(RenderQuality q) {
  return q == RenderQuality::Low ? "low" : q == RenderQuality::High ? "high" : "medium";
}

}  // namespace muatan
