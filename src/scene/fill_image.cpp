#include "scene/fill_image.h"

#include "scene/component_registry.h"

namespace muatan {

void FillImage::Register(ComponentBuilder<FillImage>& c) {
  c.Property("fill", &FillImage::fill)
      .Property("sprite", &FillImage::sprite)
      .Property("shown", &FillImage::shown)
      .Property("colour", &FillImage::colour)
      .Property("rotationDeg", &FillImage::rotationDeg);
}

}  // namespace muatan
