#pragma once
// The engine's own value: what a script field or a component property is set from and read back
// as. Data files (scenes, prefabs, materials, ground meshes, vehicle settings) and the console's
// words become values at their edge (data_file.h, console/console_values.h); fields, properties
// and every folder above the scene see nothing else.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/math.h"

namespace muatan {

class Value {
 public:
  // Record: a file's object, its members kept sorted by name with one member per name (a name
  // written twice keeps its last value), so walking one visits the names in the same order
  // whatever order the file wrote them in.
  enum class Kind { None, Bool, Int, Unsigned, Float, Text, Vec2, Vec3, Quat, Colour, Node, List, Record };
  using Entries = std::vector<Value>;
  using Members = std::vector<std::pair<std::string, Value>>;

  Value() = default;
  // A list or record is taken apart without recursion when it goes (or is assigned over), so a
  // value nested however deep in code does not exhaust the stack; copying one still recurses.
  ~Value() {
    if (HasChildren()) FreeChildren();
  }
  Value(const Value&) = default;
  Value(Value&&) noexcept = default;
  Value& operator=(const Value& o);
  Value& operator=(Value&& o) noexcept {
    if (!HasChildren()) MoveFrom(o);
    else TakeOver(o);
    return *this;
  }
  Value(std::nullptr_t) {}
  Value(bool b) : kind_(Kind::Bool), b_(b) {}
  Value(int i) : kind_(Kind::Int), i_(i) {}
  Value(int64_t i) : kind_(Kind::Int), i_(i) {}
  Value(double f) : kind_(Kind::Float), f_(f) {}
  Value(float f) : kind_(Kind::Float), f_(f) {}
  Value(std::string s) : kind_(Kind::Text), text_(std::move(s)) {}
  Value(const char* s) : kind_(Kind::Text), text_(s) {}
  Value(Vec2 v) : kind_(Kind::Vec2), v_{v.x, v.y, 0} {}
  Value(Vec3 v) : kind_(Kind::Vec3), v_(v) {}
  Value(Quat q) : kind_(Kind::Quat), q_(q) {}
  Value(Colour c) : kind_(Kind::Colour), colour_(c) {}
  // A whole number past int64's range, as a file may write one.
  static Value Unsigned(uint64_t u) {
    Value v;
    v.kind_ = Kind::Unsigned;
    v.u_ = u;
    return v;
  }
  // A node by its path in its scene ("" is none).
  static Value Node(std::string path) {
    Value v(std::move(path));
    v.kind_ = Kind::Node;
    return v;
  }
  static Value List(Entries entries = {}) {
    Value v;
    v.kind_ = Kind::List;
    v.entries_ = std::move(entries);
    return v;
  }
  // Members in any order; a name given twice keeps the later value.
  static Value Record(Members members = {});

  Kind kind() const { return kind_; }
  bool IsNone() const { return kind_ == Kind::None; }
  bool IsBool() const { return kind_ == Kind::Bool; }
  bool IsInteger() const { return kind_ == Kind::Int || kind_ == Kind::Unsigned; }
  bool IsNumber() const { return IsInteger() || kind_ == Kind::Float; }
  bool IsText() const { return kind_ == Kind::Text; }
  bool IsList() const { return kind_ == Kind::List; }
  bool IsRecord() const { return kind_ == Kind::Record; }

  bool AsBool() const { return b_; }
  int64_t AsInt() const { return i_; }
  uint64_t AsUnsigned() const { return u_; }
  // Any number as a double.
  double AsNumber() const {
    return kind_ == Kind::Int ? static_cast<double>(i_) : kind_ == Kind::Unsigned ? static_cast<double>(u_) : f_;
  }
  // Text and node paths.
  const std::string& AsText() const { return text_; }
  Vec2 AsVec2() const { return {v_.x, v_.y}; }
  Vec3 AsVec3() const { return v_; }
  Quat AsQuat() const { return q_; }
  Colour AsColour() const { return colour_; }
  const Entries& AsList() const { return entries_; }
  Entries& AsList() { return entries_; }
  // A record's members, sorted by name.
  const Members& AsRecord() const { return members_; }
  // The record's member `name`, or null (also when this is not a record).
  const Value* Find(std::string_view name) const;
  bool Has(std::string_view name) const { return Find(name) != nullptr; }
  // Sets the member `name` of a record, adding it in its place; a value that is not a record
  // becomes an empty one first.
  void Set(std::string name, Value value);

  // Same kind and same contents.
  bool operator==(const Value& o) const;

 private:
  bool HasChildren() const { return !entries_.empty() || !members_.empty(); }
  void FreeChildren() noexcept;
  void Release(int depth) noexcept;
  // Memberwise, for a value with no children of its own.
  void MoveFrom(Value& o) noexcept {
    kind_ = o.kind_;
    b_ = o.b_;
    i_ = o.i_;
    u_ = o.u_;
    f_ = o.f_;
    text_ = std::move(o.text_);
    v_ = o.v_;
    q_ = o.q_;
    colour_ = o.colour_;
    entries_ = std::move(o.entries_);
    members_ = std::move(o.members_);
  }
  void TakeOver(Value& o) noexcept;
  void Swap(Value& o) noexcept;

  Kind kind_ = Kind::None;
  bool b_ = false;
  int64_t i_ = 0;
  uint64_t u_ = 0;
  double f_ = 0;
  std::string text_;
  Vec3 v_;
  Quat q_;
  Colour colour_;
  Entries entries_;
  Members members_;
};

}  // namespace muatan
