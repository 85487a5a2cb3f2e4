#include "scene/light_source.h"

#include "scene/component_registry.h"

namespace muatan {

// Shadows are written "none" or "soft".
template <>
struct FieldTraits<ShadowMode> {
  static void Set(ShadowMode& m, const Value& v, RefResolver&) {
    const std::string& s = detail::ExpectString(v);
    if (s == "none") m = ShadowMode::None;
    else if (s == "soft") m = ShadowMode::Soft;
    else throw LoadError("expected \"none\" or \"soft\"");
  }
  static FieldView Get(const ShadowMode& m) {
    FieldView v;
    v.kind = FieldView::Kind::String;
    v.s = m == ShadowMode::Soft ? "soft" : "none";
    return v;
  }
  static Value ToValue(const ShadowMode& m) { return Get(m).s; }
};

// Types are written "directional" or "point".
template <>
struct FieldTraits<LightType> {
  static void Set(LightType& t, const Value& v, RefResolver&) {
    const std::string& s = detail::ExpectString(v);
    if (s == "directional") t = LightType::Directional;
    else if (s == "point") t = LightType::Point;
    else throw LoadError("expected \"directional\" or \"point\"");
  }
  static FieldView Get(const LightType& t) {
    FieldView v;
    v.kind = FieldView::Kind::String;
    v.s = t == LightType::Point ? "point" : "directional";
    return v;
  }
  static Value ToValue(const LightType& t) { return Get(t).s; }
};

void LightSource::Register(ComponentBuilder<LightSource>& c) {
  c.Property("enabled", &LightSource::enabled)
      .Property("type", &LightSource::type)
      .Property("colour", &LightSource::colour)
      .Property("intensity", &LightSource::intensity)
      .Property("shadows", &LightSource::shadows);
}

}  // namespace muatan
