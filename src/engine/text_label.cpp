#include "engine/text_label.h"

#include "engine/component_registry.h"

namespace muatan {

void TextLabel::Register(ComponentBuilder<TextLabel>& c) {
  c.Property("text", &TextLabel::text)
      .Property("colour", &TextLabel::colour)
      .Property("wrap", &TextLabel::wrap)
      .Property("style", &TextLabel::style);
}

}  // namespace muatan
