#include "scene/value.h"

#include <algorithm>

namespace muatan {

namespace {
bool NameBefore(const std::pair<std::string, Value>& m, std::string_view name) { return m.first < name; }
// Levels freed by recursion before the rest is taken apart in a list: the depth of any data file.
constexpr int kRecursiveFreeDepth = 64;
}  // namespace

void Value::FreeChildren() noexcept { Release(kRecursiveFreeDepth); }

// Empties this value's children, and theirs, `depth` levels down by recursion; anything deeper is
// moved out into one list and emptied there in turn, so each goes with no children.
void Value::Release(int depth) noexcept {
  if (depth > 0) {
    for (Value& e : entries_)
      if (e.HasChildren()) e.Release(depth - 1);
    for (auto& m : members_)
      if (m.second.HasChildren()) m.second.Release(depth - 1);
  } else {
    Entries pending;
    auto takeChildren = [&pending](Value& v) {
      for (Value& e : v.entries_) pending.push_back(std::move(e));
      for (auto& m : v.members_) pending.push_back(std::move(m.second));
      v.entries_.clear();
      v.members_.clear();
    };
    takeChildren(*this);
    while (!pending.empty()) {
      Value v = std::move(pending.back());
      pending.pop_back();
      takeChildren(v);
    }
  }
  entries_.clear();
  members_.clear();
}

void Value::Swap(Value& o) noexcept {
  using std::swap;
  swap(kind_, o.kind_);
  swap(b_, o.b_);
  swap(i_, o.i_);
  swap(u_, o.u_);
  swap(f_, o.f_);
  swap(text_, o.text_);
  swap(v_, o.v_);
  swap(q_, o.q_);
  swap(colour_, o.colour_);
  swap(entries_, o.entries_);
  swap(members_, o.members_);
}

// The old contents go with the destructor above.
Value& Value::operator=(const Value& o) {
  Value copy(o);
  Swap(copy);
  return *this;
}

void Value::TakeOver(Value& o) noexcept {
  if (this == &o) return;
  // `o` may lie inside this value: it is moved out before the old contents go.
  Value taken(std::move(o));
  Swap(taken);
}

Value Value::Record(Members members) {
  Value v;
  v.kind_ = Kind::Record;
  std::stable_sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Of a run of equal names the last stays.
  for (auto& m : members) {
    if (!v.members_.empty() && v.members_.back().first == m.first) v.members_.back().second = std::move(m.second);
    else v.members_.push_back(std::move(m));
  }
  return v;
}

const Value* Value::Find(std::string_view name) const {
  if (kind_ != Kind::Record) return nullptr;
  auto it = std::lower_bound(members_.begin(), members_.end(), name, NameBefore);
  return it != members_.end() && it->first == name ? &it->second : nullptr;
}

void Value::Set(std::string name, Value value) {
  if (kind_ != Kind::Record) *this = Record();
  auto it = std::lower_bound(members_.begin(), members_.end(), std::string_view(name), NameBefore);
  if (it != members_.end() && it->first == name) it->second = std::move(value);
  else members_.insert(it, {std::move(name), std::move(value)});
}

bool Value::operator==(const Value& o) const {
  if (kind_ != o.kind_) return false;
  switch (kind_) {
    case Kind::None: return true;
    case Kind::Bool: return b_ == o.b_;
    case Kind::Int: return i_ == o.i_;
    case Kind::Unsigned: return u_ == o.u_;
    case Kind::Float: return f_ == o.f_;
    case Kind::Text:
    case Kind::Node: return text_ == o.text_;
    case Kind::Vec2:
    case Kind::Vec3: return v_ == o.v_;
    case Kind::Quat: return q_.x == o.q_.x && q_.y == o.q_.y && q_.z == o.q_.z && q_.w == o.q_.w;
    case Kind::Colour: return colour_ == o.colour_;
    case Kind::List: return entries_ == o.entries_;
    case Kind::Record: return members_ == o.members_;
  }
  return false;
}

}  // namespace muatan
