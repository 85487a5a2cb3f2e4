#include "scene/component_registry.h"

namespace muatan {

const PropertyInfo* ComponentInfo::FindProperty(std::string_view property) const {
  for (const auto& p : properties)
    if (p.name == property) return &p;
  return nullptr;
}

void ComponentInfo::SetProperties(Component& c, const Value& props, RefResolver& resolver) const {
  if (!props.IsRecord()) throw LoadError(name + " must be an object");
  for (const auto& [property, value] : props.AsRecord()) {
    const PropertyInfo* p = FindProperty(property);
    if (!p) throw LoadError(name + " has no property \"" + property + "\"");
    if (!p->sceneSets) throw LoadError(name + "." + property + " is kept by the engine, not scene data");
    try {
      p->set(c, value, resolver);
    } catch (const LoadError& e) {
      throw LoadError(name + "." + property + ": " + e.what());
    }
  }
}

void ComponentHooks::Added(ComponentTypeKey key, Component& c) const {
  auto it = hooks_.find(key);
  if (it == hooks_.end()) return;
  for (const auto& hook : it->second) hook(c);
}

Component& ComponentInfo::AddTo(SceneNode& node, const ComponentHooks& systems, const Value& props,
                                RefResolver& resolver) const {
  const bool isNew = find(node) == nullptr;
  Component& c = add(node);
  SetProperties(c, props, resolver);
  if (isNew) {
    if (onAdded) onAdded(c);
    systems.Added(key, c);
  }
  return c;
}

Value ComponentInfo::WriteProperties(const Component& c, bool all) const {
  Value out = Value::Record();
  ComponentPtr defaults = makeDefault();
  for (const auto& p : properties) {
    if (!p.written) continue;
    Value value = p.toValue(c);
    if (all || !(value == p.toValue(*defaults))) out.Set(p.name, std::move(value));
  }
  return out;
}

ComponentInfo& ComponentRegistry::Insert(std::string name, ComponentTypeKey key) {
  if (byName_.count(name)) throw std::logic_error("component type registered twice: " + name);
  if (byKey_.count(key)) throw std::logic_error("component type registered twice, now as " + name);
  auto info = std::make_unique<ComponentInfo>();
  info->name = std::move(name);
  info->key = key;
  ComponentInfo& ref = *info;
  types_.push_back(std::move(info));
  byName_[ref.name] = &ref;
  byKey_[key] = &ref;
  return ref;
}

const ComponentInfo* ComponentRegistry::Find(std::string_view name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}

const ComponentInfo* ComponentRegistry::FindByKey(ComponentTypeKey key) const {
  auto it = byKey_.find(key);
  return it == byKey_.end() ? nullptr : it->second;
}

}  // namespace muatan
