#include "console/console_values.h"

#include <cmath>
#include <iomanip>
#include <optional>
#include <sstream>

#include "scene/data_file.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// Seven significant digits hide the noise of a float widened to double: 0.1f, about 0.100000001,
// prints as 0.1.
std::string Num(double v) {
  std::ostringstream s;
  s << std::setprecision(7) << (v == 0 ? 0.0 : v);  // no "-0"
  return s.str();
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

std::string Vec(Vec3 v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z); }

std::string NodeText(const SceneNode* n) { return n ? n->Path() : "none"; }

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

// False leaves the numbers before the bad word in out, so callers test the result first. No words
// at all gives true and an empty list, which is why callers also check the count.
bool ReadNumbers(const ConsoleArgs& words, size_t from, std::vector<double>& out) {
  out.clear();
  for (size_t i = from; i < words.size(); ++i) {
    double d;
    if (!Console::ParseFloat(words[i], d)) return false;
    out.push_back(d);
  }
  return true;
}

// Each channel may differ by 0.001, well under one step of an eight-bit channel (1/255, about
// 0.0039), so neighbouring hex colours still count as different.
bool NearColour(Colour a, Colour b) {
  auto near = [](float x, float y) { return std::abs(x - y) <= 1e-3f; };
  return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

}  // namespace

bool IsCompareOp(std::string_view w) { return w == "<" || w == "<=" || w == ">" || w == ">=" || w == "!="; }

// Without exact, the equal part is Console::Near, and this widens <= and >= but not < and >. A
// value just below want can thus satisfy both < and plain equality.
bool CompareNumbers(double found, std::string_view op, double want, bool exact) {
  const bool equal = exact ? found == want : Console::Near(found, want);
  if (op.empty()) return equal;
  if (op == "!=") return !equal;
  if (op == "<") return found < want;
  if (op == "<=") return found <= want || equal;
  if (op == ">") return found > want;
  if (op == ">=") return found >= want || equal;
  return false;
}

std::string ShowView(const FieldView& v) {
  if (v.list) {
    std::string out = "[";
    for (size_t i = 0; i < v.entries.size(); ++i) out += (i ? ", " : "") + ShowView(v.entries[i]);
    return out + "]";
  }
  switch (v.kind) {
    case FieldView::Kind::Int: return std::to_string(v.i);
    case FieldView::Kind::Float: return Num(v.f);
    case FieldView::Kind::Bool: return v.b ? "true" : "false";
    case FieldView::Kind::String: return Quoted(v.s);
    case FieldView::Kind::Colour: return ToHexRGBA(v.colour);
    case FieldView::Kind::Vec3: return Vec(v.v);
    case FieldView::Kind::Rotation: return Vec(v.q.ToEuler());
    // Only the first reference is shown; an empty list, a null entry or an empty name reads as
    // none.
    case FieldView::Kind::Nodes: return v.nodes.empty() ? "none" : NodeText(v.nodes.front());
    case FieldView::Kind::Materials:
      return v.materials.empty() || !v.materials.front() ? "none" : v.materials.front()->name;
    case FieldView::Kind::Assets:
      return v.assetNames.empty() || v.assetNames.front().empty() ? "none" : v.assetNames.front();
    case FieldView::Kind::Other: break;
  }
  return "?";
}

bool SplitIndex(std::string_view name, std::string_view& field, long long& index, std::string& error) {
  field = name;
  index = -1;
  size_t bracket = name.find('[');
  if (bracket == std::string_view::npos) return true;
  // Testing the last character first keeps the length from wrapping below zero. For parts[12] the
  // bracket is at 5 and the size is 9, so two characters from position 6 are read: 12.
  if (name.back() != ']' || !Console::ParseInt(name.substr(bracket + 1, name.size() - bracket - 2), index) ||
      index < 0) {
    error = "bad index in \"" + std::string(name) + "\"";
    return false;
  }
  field = name.substr(0, bracket);
  return true;
}

bool PickEntry(const std::string& what, FieldView& v, long long index, std::string& error) {
  if (index < 0) return true;
  if (!v.list) {
    error = what + " is not a list";
    return false;
  }
  if (static_cast<size_t>(index) >= v.entries.size()) {
    error = what + " has " + std::to_string(v.entries.size()) + " entries";
    return false;
  }
  // The entry lives inside v, so it is copied out before v is overwritten; assigning it directly
  // could destroy the source during the assignment.
  FieldView entry = v.entries[static_cast<size_t>(index)];
  v = std::move(entry);
  return true;
}

ConsoleResult ExpectView(Console& c, const std::string& what, const FieldView& v, const ConsoleArgs& words) {
  std::string op;
  size_t from = 0;
  // An operator needs a value after it, so a lone < is itself the value, which lets a string field
  // be compared with it.
  if (words.size() >= 2 && IsCompareOp(words[0])) op = words[0], from = 1;
  if (words.size() <= from) return R::Error("expected a value to compare " + what + " with");
  const std::string want = Joined({words.begin() + static_cast<long>(from), words.end()});
  const bool single = words.size() == from + 1;
  const std::string& word = words[from];
  const std::string found = ShowView(v);
  auto result = [&](bool ok) {
    return ok ? R::Ok() : R::Fail("expected " + what + " " + (op.empty() ? "" : op + " ") + want + ", found " + found);
  };
  if (v.list) {
    return R::Error(what + " is a list; it is not an int, float, bool or string field: name an entry as " + what +
                    "[I]");
  }
  const bool numeric = v.kind == FieldView::Kind::Int || v.kind == FieldView::Kind::Float;
  // Ordering makes sense for Int and Float alone; != is accepted for the other kinds as well.
  if (!op.empty() && op != "!=" && !numeric) return R::Error(op + " compares numbers; " + what + " is " + found);
  const bool negate = op == "!=";
  switch (v.kind) {
    case FieldView::Kind::Int: {
      long long i;
      double d;
      if (!single) return R::Error(what + " is one number");
      // Whole numbers are compared as integers first, as a double cannot tell 9007199254740993
      // from 9007199254740992.
      if (Console::ParseInt(word, i)) {
        const bool equal = i == v.i;
        if (op.empty() || op == "!=") return result(equal != negate);
        return result(CompareNumbers(static_cast<double>(v.i), op, static_cast<double>(i), true));
      }
      if (!Console::ParseFloat(word, d)) return op.empty() ? result(false) : R::Error("not a number: " + word);
      return result(CompareNumbers(static_cast<double>(v.i), op, d, true));
    }
    case FieldView::Kind::Float: {
      double d;
      if (!single) return R::Error(what + " is one number");
      if (!Console::ParseFloat(word, d)) return op.empty() ? result(false) : R::Error("not a number: " + word);
      return result(CompareNumbers(v.f, op, d, false));
    }
    case FieldView::Kind::Bool: {
      bool b;
      // A word that is no boolean counts as different, so it passes under != and fails without an
      // operator.
      if (!single || !Console::ParseBool(word, b)) return result(negate);
      return result((b == v.b) != negate);
    }
    case FieldView::Kind::String: return result((single && word == v.s) != negate);
    case FieldView::Kind::Colour: {
      Colour colour{};
      std::vector<double> n;
      bool parsed = single ? ParseHexColour(word, colour)
                           : ReadNumbers(words, from, n) && (n.size() == 3 || n.size() == 4);
      if (!single && parsed)
        colour = {static_cast<float>(n[0]), static_cast<float>(n[1]), static_cast<float>(n[2]),
                n.size() == 4 ? static_cast<float>(n[3]) : 1.0f};
      if (!parsed) return R::Error("expected a colour RRGGBB[AA] or R G B [A] for " + what);
      return result(NearColour(colour, v.colour) != negate);
    }
    case FieldView::Kind::Vec3:
    case FieldView::Kind::Rotation: {
      std::vector<double> n;
      if (!ReadNumbers(words, from, n) || n.size() < 2 || n.size() > 3)
        return R::Error("expected X Y [Z] for " + what);
      Vec3 p{static_cast<float>(n[0]), static_cast<float>(n[1]), n.size() == 3 ? static_cast<float>(n[2]) : 0.0f};
      bool equal;
      if (v.kind == FieldView::Kind::Rotation) {
        // Rotations, not angle triples, are compared: 0 270 0 and 0 -90 0 match.
        equal = AngleBetween(v.q, Quat::Euler(p)) <= 0.01f;
      } else {
        equal = Console::Near(v.v.x, p.x) && Console::Near(v.v.y, p.y) && Console::Near(v.v.z, p.z);
      }
      return result(equal != negate);
    }
    case FieldView::Kind::Nodes: {
      if (!single) return R::Error("expected one PATH or none for " + what);
      SceneNode* have = v.nodes.empty() ? nullptr : v.nodes.front();
      // The word none is tested before any lookup, so it means no node. A path that does not
      // resolve fails even under !=.
      if (word == "none") return result((have == nullptr) != negate);
      std::string error;
      SceneNode* node = c.ResolvePath(word, error);
      if (!node) return R::Fail(error);
      return result((node == have) != negate);
    }
    case FieldView::Kind::Materials:
    case FieldView::Kind::Assets: {
      const std::string name = found;
      return result((single && word == name) != negate);
    }
    case FieldView::Kind::Other: break;
  }
  return R::Error(what + " is not a value the console compares");
}

namespace {

// The word as a file would read it, or nothing when it is not a value a file could hold.
std::optional<Value> Parsed(const std::string& w) {
  Result<Value> parsed = ParseValueText(w);
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// A number, true or false, null or a list; other words, quoted text and objects stay text.
Value Scalar(const std::string& w) {
  std::optional<Value> parsed = Parsed(w);
  return !parsed || parsed->IsText() || parsed->IsRecord() ? Value(w) : std::move(*parsed);
}

}  // namespace

// Words are read as a file's values: numbers, true and false, lists; text stays text.
Value WordsToValue(const Value& current, const FieldView& view, const ConsoleArgs& words) {
  // Several words: the entries of a list or the numbers of a vector or colour.
  if (words.size() > 1) {
    Value::Entries out;
    for (const auto& w : words) out.push_back(Scalar(w));
    return Value::List(std::move(out));
  }
  const std::string& w = words.front();
  const bool reference = view.kind == FieldView::Kind::Nodes || view.kind == FieldView::Kind::Assets ||
                         view.kind == FieldView::Kind::Materials;
  if (!view.list && reference && w == "none") return Value();
  if (view.list) {
    if (!w.starts_with("[")) return Value::List({Scalar(w)});
    std::optional<Value> one = Parsed(w);
    if (!one) return Value(w);
    return one->IsList() ? std::move(*one) : Value::List({Scalar(w)});
  }
  // What a file writes as text (names, paths, colours) or null.
  const bool text = current.IsText() || current.IsNone() || current.kind() == Value::Kind::Colour ||
                    current.kind() == Value::Kind::Node;
  if (text) {
    // Names and paths are text even when they look like numbers; a list or colour may be written as JSON.
    if (w.starts_with("[")) {
      if (std::optional<Value> parsed = Parsed(w)) return std::move(*parsed);
    }
    return Value(w);
  }
  return Scalar(w);
}

}  // namespace muatan
