#pragma once
// The on-screen controls a pointer, a finger or the console holds: key buttons, axis buttons and
// steering wheels (key_button.h, axis_button.h, steering_wheel.h), and a drag across the stage.
// At the start of each frame they are turned into the Input's screen source, so scripts read
// them as they read the keyboard: a key held, a key gone down this frame, an axis.
//
// Holds and releases between two frames take effect in the next one: a hold begun and ended
// before a frame ran still holds for that one frame, so a quick tap is never lost.

#include <set>
#include <string>
#include <vector>

#include "base/services.h"
#include "scene/node.h"

namespace muatan {

struct SteeringWheel;

class OnScreenControls {
 public:
  // Axis "hor" turns the showroom stage in degrees a second; a drag across it turns the truck
  // this many degrees for each reference-canvas pixel.
  static constexpr float kStageDegreesPerPixel = 0.35f;

  // Whether holding the node does anything: it carries a key button, an axis button or a wheel.
  static bool IsControl(const SceneNode& node);
  // Begins holding a control. False (nothing held) for a node that is not one.
  bool Hold(SceneNode& node);
  // Lets go of a control; nothing when it was not held.
  void Release(const SceneNode& node);
  void ReleaseAll();
  bool Held(const SceneNode& node) const;
  // Turns a wheel to `degrees` (within its lock) and holds it there until it is let go.
  bool Turn(SceneNode& node, float degrees);
  // The pointer went `referencePixels` to the right across the stage, not over a control.
  void DragStage(float referencePixels) { stageDragPixels_ += referencePixels; }

  // Feeds the Input's screen source for the frame about to run, `deltaSeconds` long.
  void BeginFrame(float deltaSeconds, Input& input);

 private:
  struct Hold_ {
    NodeRef node;
    bool released = false;  // let go
    bool felt = false;      // a frame has read it: let go, it holds no more
  };
  std::vector<Hold_> holds_;
  std::vector<Ref<SteeringWheel>> turned_;  // wheels off the middle, held or springing back
  std::set<std::string> keysDown_;          // the keys the screen holds now
  std::set<std::string> axesFed_;           // axes the screen has fed, set back to 0 when let go
  float stageDragPixels_ = 0;
};

}  // namespace muatan
