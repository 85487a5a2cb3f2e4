#include "scene/node.h"

#include <algorithm>

#include "scene/script.h"

namespace muatan {

SceneNode::SceneNode(Engine& engine, NodeHost& host, std::string name)
    : engine_(&engine), host_(&host), name_(std::move(name)) {}

// Tokens go first, so that anything still holding a reference sees none from here on.
SceneNode::~SceneNode() {
  token_.reset();
  scripts_.clear();
  children_.clear();
}

void SceneNode::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  if (!scene_) return;  // not yet in a scene: activation happens when it is attached
  bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
  bool was = activeInHierarchy_;
  RefreshActive(parentActive);
  if (!was && activeInHierarchy_) host_->OnActivated(*this);
  if (was && !activeInHierarchy_) host_->OnDeactivated(*this);
}

void SceneNode::RefreshActive(bool parentActive) {
  activeInHierarchy_ = parentActive && activeSelf_;
  for (auto& s : scripts_) s->RefreshRunning();
  for (auto& c : children_) c->RefreshActive(activeInHierarchy_);
}

void SceneNode::SetSceneRecursive(Scene* scene) {
  scene_ = scene;
  for (auto& c : children_) c->SetSceneRecursive(scene);
}

Vec3 SceneNode::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

Quat SceneNode::Rotation() const {
  return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

Vec3 SceneNode::LossyScale() const {
  return parent_ ? Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vec3 SceneNode::TransformPoint(Vec3 local) const {
  return Position() + Rotation() * Scale(LossyScale(), local);
}

static Vec3 SafeDivide(Vec3 a, Vec3 b) {
  auto d = [](float x, float y) { return y == 0 ? 0.0f : x / y; };
  return {d(a.x, b.x), d(a.y, b.y), d(a.z, b.z)};
}

void SceneNode::SetPosition(Vec3 world) {
  if (!parent_) {
    localPosition_ = world;
    return;
  }
  Vec3 rel = parent_->Rotation().Inverse() * (world - parent_->Position());
  localPosition_ = SafeDivide(rel, parent_->LossyScale());
}

void SceneNode::SetRotation(Quat world) {
  localRotation_ = parent_ ? (parent_->Rotation().Inverse() * world).Normalized() : world.Normalized();
}

void SceneNode::SetParent(SceneNode* parent, bool keepWorldPose) {
  if (parent == parent_ && (parent || scene_)) return;
  for (SceneNode* p = parent; p; p = p->parent_)
    if (p == this) return;  // would make a cycle
  Vec3 pos = Position();
  Quat rot = Rotation();
  Vec3 scale = LossyScale();

  std::unique_ptr<SceneNode> self = DetachFromOwner();
  if (!self) return;  // not owned by a scene yet; the builder places it

  Scene* targetScene = parent ? parent->scene_ : scene_;
  parent_ = parent;
  if (parent) parent->children_.push_back(std::move(self));
  else targetScene->roots_.push_back(std::move(self));
  SetSceneRecursive(targetScene);

  if (keepWorldPose) {
    SetPosition(pos);
    SetRotation(rot);
    localScale_ = parent ? SafeDivide(scale, parent->LossyScale()) : scale;
  }
  bool was = activeInHierarchy_;
  RefreshActive(parent ? parent->activeInHierarchy_ : true);
  if (!was && activeInHierarchy_) host_->OnActivated(*this);
  if (was && !activeInHierarchy_) host_->OnDeactivated(*this);
}

std::unique_ptr<SceneNode> SceneNode::DetachFromOwner() {
  std::vector<std::unique_ptr<SceneNode>>* from = parent_ ? &parent_->children_ : scene_ ? &scene_->roots_ : nullptr;
  if (!from) return nullptr;
  auto it = std::find_if(from->begin(), from->end(), [&](auto& n) { return n.get() == this; });
  if (it == from->end()) return nullptr;
  std::unique_ptr<SceneNode> self = std::move(*it);
  from->erase(it);
  return self;
}

bool SameSceneName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

SceneNode* SceneNode::Find(std::string_view relativePath) const {
  const SceneNode* at = this;
  while (!relativePath.empty()) {
    size_t slash = relativePath.find('/');
    std::string_view part = relativePath.substr(0, slash);
    relativePath = slash == std::string_view::npos ? std::string_view() : relativePath.substr(slash + 1);
    if (part.empty()) continue;
    const SceneNode* next = nullptr;
    for (auto& c : at->children_)
      if (c->name_ == part) {
        next = c.get();
        break;
      }
    if (!next) return nullptr;
    at = next;
  }
  return const_cast<SceneNode*>(at);
}

std::string SceneNode::Path() const {
  std::string path = "/" + name_;
  for (SceneNode* p = parent_; p; p = p->parent_) path = "/" + p->name_ + path;
  return path;
}

SceneScript* SceneNode::GetScript(const ClassInfo& cls) const {
  for (const auto& s : scripts_)
    if (&s->Class() == &cls) return s.get();
  return nullptr;
}

void SceneNode::Destroy() { host_->Destroy(*this); }

void SceneNode::KeepAcrossLoads() { host_->KeepAcrossLoads(*this); }

SceneNode* Scene::Find(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  if (path.empty()) return nullptr;
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  for (auto& r : roots_)
    if (r->Name() == first) {
      if (SceneNode* found = r->Find(rest)) return found;
    }
  return nullptr;
}

}  // namespace muatan
