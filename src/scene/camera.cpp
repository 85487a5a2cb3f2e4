#include "scene/camera.h"

#include "scene/component_registry.h"

namespace muatan {

void Camera::Register(ComponentBuilder<Camera>& c) {
  c.Property("fieldOfViewDeg", &Camera::fieldOfViewDeg)
      .Property("nearClipM", &Camera::nearClipM)
      .Property("farClipM", &Camera::farClipM)
      .Property("clearColour", &Camera::clearColour)
      .Property("depth", &Camera::depth)
      .Property("targetTexture", &Camera::targetTexture)
      .Property("enabled", &Camera::enabled);
}

}  // namespace muatan
