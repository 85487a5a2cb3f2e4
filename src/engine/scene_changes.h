#pragma once
// The scene changes a script asks for, without the engine's header: loading and unloading scenes
// (through SceneScript::Scenes()), copying a template into the world and making an empty node.
// Removing a node and keeping one across loads are the node's own (SceneNode::Destroy,
// SceneNode::KeepAcrossLoads).

#include <string>
#include <string_view>

#include "base/math.h"
#include "scene/node.h"

namespace muatan {

enum class LoadMode { Single, Additive };

class Engine;
struct PrefabRef;

// Scene requests as scripts make them. Loads and unloads happen at the end of the frame, in the
// order requested; an unload completes at the end of the frame after that. Names are matched
// without regard to letter case.
class SceneLoader {
 public:
  explicit SceneLoader(Engine& engine) : engine_(engine) {}
  void LoadScene(std::string_view name, LoadMode mode = LoadMode::Single);
  void UnloadSceneAsync(std::string_view name);
  // The scene last loaded in single mode ("" before any).
  std::string ActiveSceneName() const;

 private:
  Engine& engine_;
};

// Copies a template into the active scene (or under `parent`) at a world pose. Its scripts are
// created at once and start in the next start phase. None, with the error logged, on failure.
NodeRef Instantiate(Engine& engine, const PrefabRef& prefab, Vec3 position, Quat rotation,
                    SceneNode* parent = nullptr);
// A new empty node at the root of `scene`, or of the active scene when none is given.
NodeRef CreateNode(Engine& engine, std::string name, Scene* scene = nullptr);

}  // namespace muatan
