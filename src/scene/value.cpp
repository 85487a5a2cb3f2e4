#include "scene/value.h"

namespace muatan {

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
