#include "engine/on_screen_controls.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "scene/axis_button.h"
#include "scene/fill_image.h"
#include "scene/key_button.h"
#include "scene/steering_wheel.h"
#include "scene/ui_button.h"

namespace muatan {

namespace {

constexpr const char* kStageAxis = "hor";

// A button that cannot be used holds nothing.
bool Usable(const SceneNode& node) {
  if (!node.ActiveInHierarchy()) return false;
  const UiButton* button = node.Get<UiButton>();
  return !button || button->interactable;
}

}  // namespace

bool OnScreenControls::IsControl(const SceneNode& node) {
  return node.Get<KeyButton>() || node.Get<AxisButton>() || node.Get<SteeringWheel>();
}

bool OnScreenControls::Hold(SceneNode& node) {
  if (!IsControl(node)) return false;
  for (Hold_& h : holds_)
    if (h.node.Get() == &node) {
      h.released = false;
      return true;
    }
  holds_.push_back({node.Self(), false});
  return true;
}

void OnScreenControls::Release(const SceneNode& node) {
  for (Hold_& h : holds_)
    if (h.node.Get() == &node) h.released = true;
}

void OnScreenControls::ReleaseAll() {
  for (Hold_& h : holds_) h.released = true;
}

bool OnScreenControls::Held(const SceneNode& node) const {
  return std::any_of(holds_.begin(), holds_.end(), [&](const Hold_& h) { return h.node.Get() == &node && !h.released; });
}

bool OnScreenControls::Turn(SceneNode& node, float degrees) {
  SteeringWheel* wheel = node.Get<SteeringWheel>();
  if (!wheel || !Hold(node)) return false;
  wheel->TurnTo(degrees);
  if (std::none_of(turned_.begin(), turned_.end(), [&](const Ref<SteeringWheel>& w) { return w.Get() == wheel; }))
    turned_.push_back(node.GetRef<SteeringWheel>());
  return true;
}

void OnScreenControls::BeginFrame(float deltaSeconds, Input& input) {
  std::set<std::string> keys;
  std::map<std::string, float> buttons, wheels;
  for (Hold_& h : holds_) {
    const SceneNode* node = h.node.Get();
    if (!node || !Usable(*node) || (h.released && h.felt)) continue;
    h.felt = true;
    if (const KeyButton* k = node->Get<KeyButton>(); k && !k->key.empty()) keys.insert(k->key);
    if (const AxisButton* a = node->Get<AxisButton>(); a && !a->axis.empty() && std::isfinite(a->value))
      buttons[a->axis] += a->value;  // left and right held together cancel
  }
  // A wheel let go (or hidden) springs back; its axis follows it to the middle.
  std::erase_if(turned_, [&](const Ref<SteeringWheel>& ref) {
    SteeringWheel* w = ref.Get();
    if (!w) return true;
    if (!Held(*w->node) || !Usable(*w->node)) w->SpringBack(deltaSeconds);
    // Its picture turns with it (the turn is clockwise, a picture's anticlockwise).
    if (FillImage* picture = w->node->Get<FillImage>()) picture->rotationDeg = -w->angleDegrees;
    const float v = w->AxisValue();
    if (std::abs(v) > std::abs(wheels[w->axis])) wheels[w->axis] = v;
    return w->angleDegrees == 0 && !Held(*w->node);
  });
  std::erase_if(holds_, [](const Hold_& h) { return h.released || !h.node.Get(); });

  for (const std::string& k : keys)
    if (!keysDown_.contains(k)) input.PressKey(k, InputSource::Screen);
  for (const std::string& k : keysDown_)
    if (!keys.contains(k)) input.ReleaseKey(k, InputSource::Screen);
  keysDown_ = std::move(keys);

  std::map<std::string, float> axes;
  for (const std::string& a : axesFed_) axes[a] = 0;
  for (const auto& [a, v] : buttons) axes[a] = std::clamp(v, -1.0f, 1.0f);
  for (const auto& [a, v] : wheels)
    if (std::abs(v) > std::abs(axes[a])) axes[a] = v;
  // The drag's degrees spread over the frame make the stage's turn rate. A positive "hor" turns
  // the stage toward smaller angles; a drag to the right turns it toward larger ones, which moves
  // the side facing the camera along with the pointer.
  if (stageDragPixels_ != 0 || axesFed_.contains(kStageAxis))
    axes[kStageAxis] = deltaSeconds > 0 && std::isfinite(stageDragPixels_)
                           ? -stageDragPixels_ * kStageDegreesPerPixel / deltaSeconds
                           : 0.0f;
  stageDragPixels_ = 0;
  for (const auto& [a, v] : axes) {
    input.SetAxis(a, v, InputSource::Screen);
    axesFed_.insert(a);
  }
}

}  // namespace muatan
