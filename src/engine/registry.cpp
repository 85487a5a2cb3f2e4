/*
 * Looks up script classes, fields and methods by name, and converts JSON values to C++ types under
 * strict checks. ClassRegistry::Add obtains an empty ClassInfo from Insert and fills it, and Find
 * then hands out pointers to it. A lookup that misses answers nullptr and leaves the error to its
 * caller, while the Expect functions throw LoadError on a wrong type, shape or range.
 */
#include "engine/registry.h"

#include <cmath>
#include <limits>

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

// operator[] creates a null slot for a new name, so a filled slot means a duplicate. Each
// ClassInfo is allocated on its own, which keeps its address fixed for callers that hold pointers.
// The name is moved last because the key and the error message need it first.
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

int ExpectInt(const nlohmann::json& j) {
  if (!j.is_number_integer()) throw LoadError("expected an integer, found " + j.dump());
  // Unsigned values are compared as uint64_t first: 18446744073709551615 read as int64_t would
  // become -1 and pass the range test.
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int>::max()))
      throw LoadError(j.dump() + " is out of range for an integer");
  } else {
    const int64_t v = j.get<int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      throw LoadError(j.dump() + " is out of range for an integer");
  }
  return j.get<int>();
}

float ExpectNumber(const nlohmann::json& j) {
  if (!j.is_number()) throw LoadError("expected a number");
  // Integers skip this test, since even the largest uint64_t, about 1.8e19, is far below the float
  // limit of about 3.4e38.
  if (j.is_number_float()) {
    const double d = j.get<double>();
    if (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max())
      throw LoadError(j.dump() + " is out of range for a number");
  }
  return j.get<float>();
}

Vec2 ExpectVec2(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 2 || !j[0].is_number() || !j[1].is_number()) throw LoadError("expected [x, y]");
  return {ExpectNumber(j[0]), ExpectNumber(j[1])};
}

Vec3 ExpectVec3(const nlohmann::json& j) {
  if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
    throw LoadError("expected [x, y, z]");
  return {ExpectNumber(j[0]), ExpectNumber(j[1]), ExpectNumber(j[2])};
}

Colour ExpectColour(const nlohmann::json& j) {
  Colour c;
  // A string that does not parse falls through to the final throw. An array of three gets alpha 1,
  // so [1, 0, 0] becomes opaque red.
  if (j.is_string() && ParseHexColour(j.get<std::string>(), c)) return c;
  if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
    for (const auto& e : j)
      if (!e.is_number()) throw LoadError("expected a colour");
    c = {ExpectNumber(j[0]), ExpectNumber(j[1]), ExpectNumber(j[2]), j.size() == 4 ? ExpectNumber(j[3]) : 1.0f};
    return c;
  }
  throw LoadError("expected a colour \"RRGGBB\", \"RRGGBBAA\" or [r, g, b, a]");
}

}  // namespace detail
}  // namespace muatan
