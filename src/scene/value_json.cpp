#include "scene/value_json.h"

#include <nlohmann/json.hpp>

namespace muatan {

Value ValueFromJson(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer: return Value(j.get<int64_t>());
    case nlohmann::json::value_t::number_unsigned: {
      const uint64_t u = j.get<uint64_t>();
      if (u <= static_cast<uint64_t>(INT64_MAX)) return Value(static_cast<int64_t>(u));
      return Value::Unsigned(u);
    }
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      Value::Entries entries;
      entries.reserve(j.size());
      for (const auto& e : j) entries.push_back(ValueFromJson(e));
      return Value::List(std::move(entries));
    }
    case nlohmann::json::value_t::object: {
      Value::Members members;
      for (auto it = j.begin(); it != j.end(); ++it) members.emplace_back(it.key(), ValueFromJson(it.value()));
      return Value::Record(std::move(members));
    }
    default: return Value();
  }
}

nlohmann::json ValueToJson(const Value& v) {
  using nlohmann::json;
  switch (v.kind()) {
    case Value::Kind::None: return nullptr;
    case Value::Kind::Bool: return v.AsBool();
    case Value::Kind::Int: return v.AsInt();
    case Value::Kind::Unsigned: return v.AsUnsigned();
    case Value::Kind::Float: return v.AsNumber();
    case Value::Kind::Text: return v.AsText();
    case Value::Kind::Node: return v.AsText().empty() ? json() : json(v.AsText());
    case Value::Kind::Vec2: return {v.AsVec2().x, v.AsVec2().y};
    case Value::Kind::Vec3: return {v.AsVec3().x, v.AsVec3().y, v.AsVec3().z};
    case Value::Kind::Quat: {
      const Vec3 e = v.AsQuat().ToEuler();
      return {e.x, e.y, e.z};
    }
    case Value::Kind::Colour: return ToHexRGBA(v.AsColour());
    case Value::Kind::List: {
      json out = json::array();
      for (const Value& e : v.AsList()) out.push_back(ValueToJson(e));
      return out;
    }
    case Value::Kind::Record: {
      json out = json::object();
      for (const auto& [key, e] : v.AsRecord()) out[key] = ValueToJson(e);
      return out;
    }
  }
  return nullptr;
}

}  // namespace muatan
