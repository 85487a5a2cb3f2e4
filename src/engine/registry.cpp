#include "engine/registry.h"

namespace muatan {

const FieldInfo* ClassInfo::FindField(std::string_view field) const {
  for (const auto& f : fields)
    if (f.name == field) return &f;
  return nullptr;
}

const MethodInfo* ClassInfo::FindMethod(std::string_view method) const {
  for (const auto& m : methods)
    if (m.name == method) return &m;
  return nullptr;
}

const ClassInfo* ClassRegistry::Find(std::string_view name) const {
  auto it = classes_.find(name);
  return it == classes_.end() ? nullptr : it->second.get();
}

std::vector<std::string> ClassRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, info] : classes_) names.push_back(name);
  return names;
}

ClassInfo& ClassRegistry::Insert(std::string name) {
  auto& slot = classes_[name];
  if (slot) throw std::logic_error("script class registered twice: " + name);
  slot = std::make_unique<ClassInfo>();
  slot->name = std::move(name);
  return *slot;
}

namespace detail {

const std::string& ExpectString(const nlohmann::json& j) {
  if (!j.is_string()) throw LoadError("expected a string");
  return j.get_ref<const std::string&>();
}

float ExpectNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw LoadError("expected a number");
  return j.get<float>();
}

Vec3 ExpectVec3(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw LoadError("expected [x, y, z]");
  return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}

Colour ExpectColour(const nlohmann::json& j) {
  Colour c;
  if (j.is_string() && ParseHexColour(j.get<std::string>(), c)) return c;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (const auto& e : j)
      if (!e.is_number()) throw LoadError("expected a colour");
    c = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() == 4 ? j[3].get<float>() : 1.0f};
    return c;
  }
  throw LoadError("expected a colour \"RRGGBB\", \"RRGGBBAA\" or [r, g, b, a]");
}

}  // namespace detail
}  // namespace muatan
