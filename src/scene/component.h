#pragma once
// What every component type shares: the node it sits on, and a key naming its type that a node
// compares to find it. Component types are plain data, each in its own file with a static
// Register naming its properties for the component registry (component_registry.h).

#include <memory>

namespace muatan {

class SceneNode;
template <class C>
class ComponentBuilder;

// Every component knows the node it sits on; it lives exactly as long as that node.
struct Component {
  SceneNode* node = nullptr;
};

// One address per component type: comparing keys is how a node finds a component of a type.
using ComponentTypeKey = const void*;
template <class C>
struct ComponentKeyOf {
  static constexpr char tag = 0;
};
template <class C>
constexpr ComponentTypeKey KeyOf() {
  return &ComponentKeyOf<C>::tag;
}

// Frees a component as the type it was made as, so component types need no virtual destructor.
struct ComponentDeleter {
  void (*destroy)(Component*) = nullptr;
  void operator()(Component* c) const {
    if (c) destroy(c);
  }
};
using ComponentPtr = std::unique_ptr<Component, ComponentDeleter>;

template <class C>
ComponentPtr MakeComponent() {
  return ComponentPtr(new C(), ComponentDeleter{[](Component* c) { delete static_cast<C*>(c); }});
}

}  // namespace muatan
