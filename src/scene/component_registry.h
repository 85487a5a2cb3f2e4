#pragma once
// The component registry, beside the class registry: every component type registers, in one
// static function next to the type, its name and the properties a scene file, a prefab copy and
// the console read and write, with the same value rules as script fields (FieldTraits).
//
//   struct TextLabel : Component {
//     static constexpr std::string_view kComponentName = "TextLabel";
//     std::string text;
//     static void Register(ComponentBuilder<TextLabel>& c) { c.Property("text", &TextLabel::text); }
//   };
//   components.Add<TextLabel>();
//
// A type may carry a hook run when the type is added to a node through the registry (a scene
// file or a prefab), once the file's properties are set: it checks or completes the component's
// own data. The systems of an engine that give a component its live state (physics takes in its
// colliders and bodies) subscribe to the same moment through that engine's ComponentHooks. A
// component added in code with SceneNode::Add is not announced; the code that adds it tells the
// system (Physics::Attach for a collider). Properties merged into a component the node already
// has (a prefab copy's overrides) run neither hook again.

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "scene/component.h"
#include "scene/registry.h"

namespace muatan {

// What one engine's systems do when a file adds a component of a type to a node, after the
// type's own hook: each engine keeps its own, as the registry's types are shared.
class ComponentHooks {
 public:
  template <class C>
  void OnAdded(std::function<void(C&)> hook) {
    hooks_[KeyOf<C>()].push_back([hook](Component& c) { hook(static_cast<C&>(c)); });
  }
  // Runs the hooks subscribed to the type `key`, in the order they were subscribed.
  void Added(ComponentTypeKey key, Component& c) const;

 private:
  std::map<ComponentTypeKey, std::vector<std::function<void(Component&)>>> hooks_;
};

struct PropertyInfo {
  std::string name;
  bool sceneSets = true;  // false: state the engine keeps (the console and tests read it)
  bool written = true;    // false: another spelling files may use; the main property is written
  std::function<void(Component&, const Value&, RefResolver&)> set;
  std::function<FieldView(const Component&)> get;
  std::function<Value(const Component&)> toValue;
};

struct ComponentInfo {
  std::string name;
  ComponentTypeKey key = nullptr;
  std::vector<PropertyInfo> properties;
  // The node's component of this type; `add` makes it when the node has none.
  std::function<Component*(const SceneNode&)> find;
  std::function<Component&(SceneNode&)> add;
  // A fresh component with every property at its default.
  std::function<ComponentPtr()> makeDefault;
  std::function<void(Component&)> onAdded;

  const PropertyInfo* FindProperty(std::string_view property) const;
  // The node's component of this type; a new one is made with its defaults, given `properties`,
  // passed to the type's own hook and then announced to the systems subscribed in `systems`.
  // Throws LoadError as SetProperties does, or as a hook does.
  Component& AddTo(SceneNode& node, const ComponentHooks& systems, const Value& properties,
                   RefResolver& resolver) const;
  // Sets the properties of a record, in name order; throws LoadError naming COMPONENT.PROPERTY.
  void SetProperties(Component& c, const Value& properties, RefResolver& resolver) const;
  // A record of the written properties that differ from the defaults (all of them when `all`).
  Value WriteProperties(const Component& c, bool all = false) const;
};

template <class C>
class ComponentBuilder {
 public:
  explicit ComponentBuilder(ComponentInfo& info) : info_(info) {}

  // A property that scene files may set.
  template <class M>
  ComponentBuilder& Property(std::string name, M C::*member) {
    return Add(std::move(name), member, true);
  }
  // State the engine keeps on the component; read only.
  template <class M>
  ComponentBuilder& State(std::string name, M C::*member) {
    return Add(std::move(name), member, false);
  }
  // Another spelling of a property with its own reading: files may use it, it is never written.
  template <class M>
  ComponentBuilder& Alias(std::string name, std::function<void(C&, const M&)> assign,
                          std::function<M(const C&)> read) {
    info_.properties.push_back(
        {std::move(name), true, false,
         [assign](Component& c, const Value& v, RefResolver& r) {
           M value{};
           FieldTraits<M>::Set(value, v, r);
           assign(static_cast<C&>(c), value);
         },
         [read](const Component& c) { return FieldTraits<M>::Get(read(static_cast<const C&>(c))); },
         [read](const Component& c) { return Value(FieldTraits<M>::ToValue(read(static_cast<const C&>(c)))); }});
    return *this;
  }
  ComponentBuilder& OnAdded(std::function<void(C&)> hook) {
    info_.onAdded = [hook](Component& c) { hook(static_cast<C&>(c)); };
    return *this;
  }

 private:
  template <class M>
  ComponentBuilder& Add(std::string name, M C::*member, bool sceneSets) {
    info_.properties.push_back(
        {std::move(name), sceneSets, sceneSets,
         [member](Component& c, const Value& v, RefResolver& r) {
           FieldTraits<M>::Set(static_cast<C&>(c).*member, v, r);
         },
         [member](const Component& c) { return FieldTraits<M>::Get(static_cast<const C&>(c).*member); },
         [member](const Component& c) { return Value(FieldTraits<M>::ToValue(static_cast<const C&>(c).*member)); }});
    return *this;
  }
  ComponentInfo& info_;
};

class ComponentRegistry {
 public:
  // Throws std::logic_error when the type, or another type of the same name, is registered.
  template <class C>
  void Add() {
    ComponentInfo& info = Insert(std::string(C::kComponentName), KeyOf<C>());
    info.find = [](const SceneNode& n) -> Component* { return n.template Get<C>(); };
    info.add = [](SceneNode& n) -> Component& { return n.template Add<C>(); };
    info.makeDefault = [] { return MakeComponent<C>(); };
    ComponentBuilder<C> builder(info);
    C::Register(builder);
  }
  const ComponentInfo* Find(std::string_view name) const;
  const ComponentInfo* FindByKey(ComponentTypeKey key) const;
  // In registration order.
  const std::vector<std::unique_ptr<ComponentInfo>>& All() const { return types_; }

 private:
  ComponentInfo& Insert(std::string name, ComponentTypeKey key);
  std::vector<std::unique_ptr<ComponentInfo>> types_;
  std::map<std::string, const ComponentInfo*, std::less<>> byName_;
  std::map<ComponentTypeKey, const ComponentInfo*> byKey_;
};

}  // namespace muatan
