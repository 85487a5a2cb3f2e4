#pragma once
// How the console shows script fields and component properties, compares them with the words of
// an expectation, and turns words into the values a property is set to. Fields and properties
// share FieldView, so each rule holds for both.

#include <string>
#include <string_view>

#include "console/console.h"
#include "scene/class_registry.h"
#include "scene/value.h"

namespace muatan {

// One of < <= > >= != as an expectation's own word; "" is equality.
bool IsCompareOp(std::string_view word);
// Compares two numbers by OP; equality of floats is Console::Near.
bool CompareNumbers(double found, std::string_view op, double want, bool exact);

// The value as `print node` shows it and an expectation reports what it found.
std::string ShowView(const FieldView& v);

// `what` [OP] VALUE...: the words after the name of the field or property. Failed when the value
// differs, Error when the words do not fit the value's kind.
ConsoleResult ExpectView(Console& c, const std::string& what, const FieldView& v, const ConsoleArgs& opAndValue);

// FIELD or FIELD[I]: the entry I of a list. False with `error` set when the index is malformed or
// past the end.
bool SplitIndex(std::string_view name, std::string_view& field, long long& index, std::string& error);
bool PickEntry(const std::string& what, FieldView& v, long long index, std::string& error);

// The words of `set prop` and `set field` as the value a property reads, shaped after its current
// value: the one place the console turns words into values.
Value WordsToValue(const Value& current, const FieldView& view, const ConsoleArgs& words);

}  // namespace muatan
