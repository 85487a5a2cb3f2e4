#pragma once
// What a node tells whatever runs its scene (the engine): that it came alive or went still in the
// hierarchy, so its scripts start or stop, and what it asks of it (removal, being kept across
// scene loads). The scene needs nothing more of the engine than this.

namespace muatan {

class SceneNode;

class NodeHost {
 public:
  virtual void OnActivated(SceneNode& node) = 0;
  virtual void OnDeactivated(SceneNode& node) = 0;
  virtual void Destroy(SceneNode& node) = 0;
  virtual void KeepAcrossLoads(SceneNode& node) = 0;

 protected:
  ~NodeHost() = default;
};

}  // namespace muatan
