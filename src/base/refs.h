#pragma once
// Weak references to nodes, components and scripts. A node or script owns a liveness token; a
// reference holds a weak pointer to it, so a reference to something removed (or to a node of a
// scene that has ended) reads as none instead of dangling. Dereferencing a reference that is none
// throws MissingReference; the engine catches it at every hook and button call and logs an error,
// as a missing reference in a scene is a content fault, not a reason to stop the game.

#include <memory>
#include <stdexcept>
#include <string>

namespace muatan {

struct LiveToken {};
using LiveTokenPtr = std::shared_ptr<LiveToken>;

class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A weak, typed reference. T is a node, a component or a script.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target, const LiveTokenPtr& token) : target_(target), token_(token) {}
  template <class U>
    requires std::is_convertible_v<U*, T*>
  Ref(const Ref<U>& other) : target_(other.RawUnchecked()), token_(other.Token()) {}

  bool IsNone() const { return target_ == nullptr || token_.expired(); }
  explicit operator bool() const { return !IsNone(); }
  // The target, or nullptr when none.
  T* Get() const { return IsNone() ? nullptr : target_; }
  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }
  T& Checked() const {
    if (IsNone()) throw MissingReference(std::string("reference to a missing ") + TypeWord());
    return *target_;
  }
  void Reset() { *this = Ref(); }

  // For conversions between reference types; not for use by scripts.
  T* RawUnchecked() const { return target_; }
  const std::weak_ptr<LiveToken>& Token() const { return token_; }
  Ref(T* target, const std::weak_ptr<LiveToken>& token) : target_(target), token_(token) {}

  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }

 private:
  static const char* TypeWord() { return "object"; }
  T* target_ = nullptr;
  std::weak_ptr<LiveToken> token_;
};

}  // namespace muatan
