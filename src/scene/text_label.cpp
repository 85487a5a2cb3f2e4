#include "scene/text_label.h"

#include "scene/component_registry.h"

namespace muatan {

template <>
struct FieldTraits<TextStyle> {
  static void Set(TextStyle& t, const Value& v, RefResolver&) {
    const std::string& s = detail::ExpectString(v);
    if (s == "body") t = TextStyle::Body;
    else if (s == "title") t = TextStyle::Title;
    else if (s == "small") t = TextStyle::Small;
    else throw LoadError("expected \"body\", \"title\" or \"small\"");
  }
  static FieldView Get(const TextStyle& t) {
    FieldView v;
    v.kind = FieldView::Kind::String;
    v.s = t == TextStyle::Title ? "title" : t == TextStyle::Small ? "small" : "body";
    return v;
  }
  static Value ToValue(const TextStyle& t) { return Get(t).s; }
};

void TextLabel::Register(ComponentBuilder<TextLabel>& c) {
  c.Property("text", &TextLabel::text)
      .Property("colour", &TextLabel::colour)
      .Property("wrap", &TextLabel::wrap)
      .Property("style", &TextLabel::style);
}

}  // namespace muatan
