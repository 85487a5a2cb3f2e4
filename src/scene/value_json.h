#pragma once
// Values to and from JSON, for the scene and prefab reader and writer and the console's words.
// A file's number, text, list or object becomes a value of that shape; vectors, colours,
// rotations and node references are written as files write them ([x, y, z], "RRGGBBAA", Euler
// degrees, the node's path).

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "scene/value.h"

namespace muatan {

Value ValueFromJson(const nlohmann::json& j);
nlohmann::json ValueToJson(const Value& v);

// The value rules of fields (registry.h) for the reader's own keys: materials, transforms, bindings.
namespace detail {
const std::string& ExpectString(const nlohmann::json& j);
int ExpectInt(const nlohmann::json& j);
float ExpectNumber(const nlohmann::json& j);
Vec3 ExpectVec3(const nlohmann::json& j);
Colour ExpectColour(const nlohmann::json& j);
}  // namespace detail

}  // namespace muatan
