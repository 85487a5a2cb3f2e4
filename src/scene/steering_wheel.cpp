#include "scene/steering_wheel.h"

#include <algorithm>
#include <cmath>

#include "scene/component_registry.h"

namespace muatan {

namespace {
// Closer than this to the middle, the spring has done its work.
constexpr float kSettledDegrees = 0.5f;
}  // namespace

void SteeringWheel::Register(ComponentBuilder<SteeringWheel>& c) {
  c.Property("axis", &SteeringWheel::axis)
      .Property("lockDegrees", &SteeringWheel::lockDegrees)
      .Property("returnSeconds", &SteeringWheel::returnSeconds)
      .Property("angleDegrees", &SteeringWheel::angleDegrees);
}

float SteeringWheel::AxisValue() const {
  if (!(lockDegrees > 0) || !std::isfinite(angleDegrees)) return 0;
  return std::clamp(angleDegrees / lockDegrees, -1.0f, 1.0f);
}

void SteeringWheel::TurnTo(float degrees) {
  const float lock = lockDegrees > 0 ? lockDegrees : 0;
  angleDegrees = std::isfinite(degrees) ? std::clamp(degrees, -lock, lock) : 0;
}

void SteeringWheel::SpringBack(float deltaSeconds) {
  if (!std::isfinite(angleDegrees)) angleDegrees = 0;
  if (returnSeconds > 0 && deltaSeconds >= 0) angleDegrees *= std::exp(-deltaSeconds / returnSeconds);
  else angleDegrees = 0;
  if (std::abs(angleDegrees) < kSettledDegrees) angleDegrees = 0;
}

float TurnBetween(float fromDegrees, float toDegrees) {
  float d = std::fmod(toDegrees - fromDegrees, 360.0f);
  if (d > 180) d -= 360;
  else if (d < -180) d += 360;
  return d;
}

}  // namespace muatan
