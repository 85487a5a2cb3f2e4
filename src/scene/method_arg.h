#pragma once
// The argument a button binding or the console passes to a script's method.

#include <string>
#include <variant>

namespace muatan {

using MethodArg = std::variant<std::monostate, int, float, std::string>;

}  // namespace muatan
