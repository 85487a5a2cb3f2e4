#include "scene/class_registry.h"

#include <cmath>
#include <limits>

#include "scene/data_file.h"
#include "scene/render_assets.h"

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

Value FieldTraits<MaterialRef>::ToValue(const MaterialRef& m) { return m ? Value(m->name) : Value(); }

FieldView FieldTraits<MeshRef>::Get(const MeshRef& m) {
  FieldView v;
  v.kind = FieldView::Kind::Assets;
  v.assetNames.push_back(m ? m->name : "");
  return v;
}
Value FieldTraits<MeshRef>::ToValue(const MeshRef& m) { return m ? Value(m->name) : Value(); }

namespace detail {
namespace {
// The value as a file writes it, for messages.
std::string Quote(const Value& v) { return WriteDataText(v); }
}  // namespace

const std::string& ExpectString(const Value& v) {
  if (!v.IsText()) throw LoadError("expected a string");
  return v.AsText();
}

int ExpectInt(const Value& v) {
  if (!v.IsInteger()) throw LoadError("expected an integer, found " + Quote(v));
  if (v.kind() == Value::Kind::Unsigned || v.AsInt() < std::numeric_limits<int>::min() ||
      v.AsInt() > std::numeric_limits<int>::max())
    throw LoadError(Quote(v) + " is out of range for an integer");
  return static_cast<int>(v.AsInt());
}

float ExpectNumber(const Value& v) {
  if (!v.IsNumber()) throw LoadError("expected a number");
  const double d = v.AsNumber();
  if (v.kind() == Value::Kind::Float && (!std::isfinite(d) || std::abs(d) > std::numeric_limits<float>::max()))
    throw LoadError(Quote(v) + " is out of range for a number");
  return static_cast<float>(d);
}

bool ExpectBool(const Value& v) {
  if (!v.IsBool()) throw LoadError("expected true or false");
  return v.AsBool();
}

namespace {
// A list of `size` numbers, or nothing.
const Value::Entries* Numbers(const Value& v, size_t size) {
  if (!v.IsList() || v.AsList().size() != size) return nullptr;
  for (const Value& e : v.AsList())
    if (!e.IsNumber()) return nullptr;
  return &v.AsList();
}
}  // namespace

Vec2 ExpectVec2(const Value& v) {
  if (v.kind() == Value::Kind::Vec2) return v.AsVec2();
  const Value::Entries* n = Numbers(v, 2);
  if (!n) throw LoadError("expected [x, y]");
  return {ExpectNumber((*n)[0]), ExpectNumber((*n)[1])};
}

Vec3 ExpectVec3(const Value& v) {
  if (v.kind() == Value::Kind::Vec3) return v.AsVec3();
  const Value::Entries* n = Numbers(v, 3);
  if (!n) throw LoadError("expected [x, y, z]");
  return {ExpectNumber((*n)[0]), ExpectNumber((*n)[1]), ExpectNumber((*n)[2])};
}

Colour ExpectColour(const Value& v) {
  if (v.kind() == Value::Kind::Colour) return v.AsColour();
  Colour c;
  if (v.IsText() && ParseHexColour(v.AsText(), c)) return c;
  if (v.IsList() && (v.AsList().size() == 3 || v.AsList().size() == 4)) {
    const Value::Entries& e = v.AsList();
    for (const Value& one : e)
      if (!one.IsNumber()) throw LoadError("expected a colour");
    c = {ExpectNumber(e[0]), ExpectNumber(e[1]), ExpectNumber(e[2]), e.size() == 4 ? ExpectNumber(e[3]) : 1.0f};
    return c;
  }
  throw LoadError("expected a colour \"RRGGBB\", \"RRGGBBAA\" or [r, g, b, a]");
}

Quat ExpectRotation(const Value& v) {
  if (v.kind() == Value::Kind::Quat) return v.AsQuat();
  return Quat::Euler(ExpectVec3(v));
}

std::string ExpectNodePath(const Value& v) {
  if (v.kind() == Value::Kind::Node) return v.AsText();
  return ExpectString(v);
}

const Value::Entries& ExpectList(const Value& v) {
  if (!v.IsList()) throw LoadError("expected a list");
  return v.AsList();
}

void ThrowInEntry(size_t index, const LoadError& e) {
  throw LoadError("entry " + std::to_string(index) + ": " + e.what());
}

}  // namespace detail
}  // namespace muatan
