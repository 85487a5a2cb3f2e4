#include "scene/component_registry.h"
#include "scene/components.h"

namespace muatan {

void RegisterEngineComponents(ComponentRegistry& registry) {
  registry.Add<TextLabel>();
  registry.Add<FillImage>();
  registry.Add<UiButton>();
  registry.Add<KeyButton>();
  registry.Add<AxisButton>();
  registry.Add<SteeringWheel>();
  registry.Add<LightSource>();
  registry.Add<MeshRenderer>();
  registry.Add<AudioSource>();
  registry.Add<BoxCollider>();
  registry.Add<MeshCollider>();
  registry.Add<SphereCollider>();
  registry.Add<RigidBody>();
  registry.Add<RectTransform>();
  registry.Add<Camera>();
}

}  // namespace muatan
