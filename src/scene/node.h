#pragma once
// SceneNode: a node of a scene. It has a name, a tag, an active flag, a transform relative to its
// parent, ordered children, components of any registered type (at most one of each) and scripts. Nodes are owned by their parent (or
// by their scene when at the root); everything else refers to them through Ref<SceneNode>, which
// reads as none once the node is gone.
//
// Removal is deferred: Destroy() marks the node and its subtree, hooks skip it from then on, and
// the engine frees it at the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "base/refs.h"
#include "scene/component.h"
#include "scene/node_host.h"
#include "scene/script_arena.h"
#include "scene/ui_button.h"

namespace muatan {

class Engine;
class Scene;
class SceneScript;
struct ClassInfo;

using NodeRef = Ref<SceneNode>;

class SceneNode {
 public:
  // `engine` is what scripts on the node reach; `host` hears of the node's life (the engine too).
  SceneNode(Engine& engine, NodeHost& host, std::string name);
  SceneNode(const SceneNode&) = delete;
  SceneNode& operator=(const SceneNode&) = delete;
  ~SceneNode();

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  // Own flag, and whether this node and all its ancestors are active.
  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  // Showing a node runs the creation hooks of scripts that were never active; hiding it stops
  // the timed routines of the scripts in its subtree and the sound of its audio players.
  void SetActive(bool active);

  // Transform. Local values are relative to the parent; the others are in world space.
  Vec3 LocalPosition() const { return localPosition_; }
  Quat LocalRotation() const { return localRotation_; }
  Vec3 LocalScale() const { return localScale_; }
  Vec3 LocalEulerAngles() const { return localRotation_.ToEuler(); }
  void SetLocalPosition(Vec3 p) { localPosition_ = p; }
  void SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); }
  void SetLocalScale(Vec3 s) { localScale_ = s; }
  void SetLocalEulerAngles(Vec3 e) { localRotation_ = Quat::Euler(e); }

  Vec3 Position() const;
  Quat Rotation() const;
  Vec3 EulerAngles() const { return Rotation().ToEuler(); }
  Vec3 LossyScale() const;
  void SetPosition(Vec3 world);
  void SetRotation(Quat world);
  void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
  Vec3 TransformPoint(Vec3 local) const;
  Vec3 Forward() const { return Rotation() * Vec3{0, 0, 1}; }

  SceneNode* Parent() const { return parent_; }
  // Moves the node under `parent` (nullptr: the root of the node's scene), keeping its world
  // pose when `keepWorldPose`. A parent in another scene moves the node into that scene.
  void SetParent(SceneNode* parent, bool keepWorldPose = true);
  size_t ChildCount() const { return children_.size(); }
  SceneNode& Child(size_t i) const { return *children_.at(i); }
  const std::vector<std::unique_ptr<SceneNode>>& Children() const { return children_; }
  // A descendant by relative path "A/B"; nullptr when absent.
  SceneNode* Find(std::string_view relativePath) const;
  // "/Root/Child" within its scene.
  std::string Path() const;

  // Components by type; a node has at most one of each. A node holds a handful, so a walk over
  // them beats any map.
  struct ComponentSlot {
    ComponentTypeKey key;
    ComponentPtr component;
  };
  template <class C>
  C* Get() const {
    return static_cast<C*>(GetComponent(KeyOf<C>()));
  }
  // The node's component of type C, made with its defaults when it has none. Engine systems hear
  // of components added through the component registry (scene files, the console), not here.
  template <class C>
  C& Add() {
    if (C* c = Get<C>()) return *c;
    ComponentPtr made = MakeComponent<C>();
    made->node = this;
    C& c = static_cast<C&>(*made);
    components_.push_back({KeyOf<C>(), std::move(made)});
    return c;
  }
  template <class C>
  Ref<C> GetRef() const {
    return Ref<C>(Get<C>(), token_);
  }
  Component* GetComponent(ComponentTypeKey key) const {
    for (const auto& slot : components_)
      if (slot.key == key) return slot.component.get();
    return nullptr;
  }
  // In the order they were added.
  const std::vector<ComponentSlot>& Components() const { return components_; }

  const std::vector<ScriptPtr>& Scripts() const { return scripts_; }
  SceneScript* GetScript(const ClassInfo& cls) const;
  template <class T>
  T* GetScript() const {
    for (const auto& s : scripts_)
      if (auto* t = dynamic_cast<T*>(s.get())) return t;
    return nullptr;
  }

  NodeRef Self() { return NodeRef(this, token_); }
  Scene* GetScene() const { return scene_; }
  Engine& GetEngine() const { return *engine_; }
  // Deferred removal of this node and its subtree at the end of the frame.
  void Destroy();
  bool PendingRemoval() const { return pendingRemoval_; }
  // Keeps the node (a root) across single-mode loads.
  void KeepAcrossLoads();

 private:
  friend class Engine;
  friend class SceneBuilder;

  void RefreshActive(bool parentActive);
  // Takes the node out of its parent's children or its scene's roots; empty when neither owns it.
  std::unique_ptr<SceneNode> DetachFromOwner();
  void SetSceneRecursive(Scene* scene);

  Engine* engine_;
  NodeHost* host_;
  std::string name_;
  std::string tag_ = "Untagged";
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // false until the node is attached to a loaded scene
  bool pendingRemoval_ = false;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_{1, 1, 1};
  SceneNode* parent_ = nullptr;
  Scene* scene_ = nullptr;
  std::vector<std::unique_ptr<SceneNode>> children_;
  std::vector<ComponentSlot> components_;
  std::vector<ScriptPtr> scripts_;
  LiveTokenPtr token_ = std::make_shared<LiveToken>();
};

// Scene names are matched without regard to letter case.
bool SameSceneName(std::string_view a, std::string_view b);

// A loaded scene: its name, the file it came from and its root nodes.
class Scene {
 public:
  Scene(std::string name, std::string file, uint64_t serial)
      : name_(std::move(name)), file_(std::move(file)), serial_(serial) {}
  const std::string& Name() const { return name_; }
  const std::string& File() const { return file_; }
  uint64_t Serial() const { return serial_; }
  const std::vector<std::unique_ptr<SceneNode>>& Roots() const { return roots_; }
  // A node by path "/Root/Child"; nullptr when absent.
  SceneNode* Find(std::string_view path) const;
  bool Unloading() const { return unloadAtFrame_ != 0; }

 private:
  friend class Engine;
  friend class SceneNode;
  std::string name_;
  std::string file_;
  uint64_t serial_;
  uint64_t unloadAtFrame_ = 0;
  std::vector<std::unique_ptr<SceneNode>> roots_;
};

}  // namespace muatan
