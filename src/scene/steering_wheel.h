#pragma once
// The on-screen steering wheel: dragged round by the pointer or a finger it turns (its picture
// with it) up to its lock either way, and feeds its axis in proportion, -1 at full left lock to 1
// at full right; let go, it springs back to the middle.

#include <string>
#include <string_view>

#include "scene/component.h"

namespace muatan {

struct SteeringWheel : Component {
  static constexpr std::string_view kComponentName = "SteeringWheel";
  std::string axis = "Horizontal";
  float lockDegrees = 450;     // the turn from the middle to full lock, each way
  float returnSeconds = 0.08f; // how quickly it springs back: the time to lose about two thirds of the turn
  float angleDegrees = 0;      // the turn now, clockwise on screen; positive steers right
  static void Register(ComponentBuilder<SteeringWheel>& c);

  // The axis value of the wheel's turn, -1 to 1.
  float AxisValue() const;
  // Turns it to `degrees`, held within its lock.
  void TurnTo(float degrees);
  // One frame of springing back, let go: eases toward the middle and settles there.
  void SpringBack(float deltaSeconds);
};

// How far the pointer went round a centre between two of its directions (degrees, clockwise on
// screen as angles of atan2 with y down), taking the short way across the ±180° seam, so a drag
// round and round adds up.
float TurnBetween(float fromDegrees, float toDegrees);

}  // namespace muatan
