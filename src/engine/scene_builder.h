#pragma once
// Builds live nodes, components and scripts from a node file. Nothing reaches a scene until the
// whole file is built: on the first error the builder throws LoadError and everything it made is
// freed, with no hook run.
//
// Copies of prefabs are built by a builder of their own, in the prefab's path space; the outer
// file then changes and adds to them (see scene_file.h). Script fields and bindings of every file
// are set only once all nodes of the load exist, innermost file first, so an outer file's value
// wins and a prefab's references see the nodes outer files add inside its copy.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "scene/registry.h"
#include "scene/scene_file.h"

namespace muatan {

class Engine;

// More nodes than this in one load (a scene, or one Instantiate) is refused: copies of prefabs
// that copy prefabs grow as a power.
inline constexpr size_t kMaxNodesPerLoad = 100000;
// Copies inside copies deeper than this are refused even without a cycle.
inline constexpr int kMaxPrefabNesting = 16;

class SceneBuilder : public RefResolver {
 public:
  SceneBuilder(Engine& engine, const NodeFileData& data);
  // A prefab's own nodes; its name starts the chain that cycles are checked against.
  SceneBuilder(Engine& engine, const PrefabData& data);
  ~SceneBuilder() override;

  // The file's root nodes, with every script constructed and every field set.
  std::vector<std::unique_ptr<SceneNode>> Build();
  // The scripts made, in file order (scripts of a prefab copy at the copy's place).
  const std::vector<SceneScript*>& Scripts() const { return scripts_; }

  SceneNode& NodeAt(std::string_view path) override;
  MaterialRef Material(std::string_view name) override;
  PrefabRef Prefab(std::string_view name) override;
  MeshRef MeshAsset(std::string_view name) override;

 private:
  struct Load;  // what every builder of one load shares
  struct Copy {
    std::string path;       // the copy's root in this file
    SceneBuilder* builder;  // the prefab's builder, owned by the load
    std::string innerRoot;  // the same root in the prefab's file
  };

  SceneBuilder(Engine& engine, const NodeFileData& data, Load& load, std::vector<std::string> chain);
  std::vector<std::unique_ptr<SceneNode>> BuildNodes();
  void Finish();
  std::unique_ptr<SceneNode> MakeCopy(const NodeData& data);
  void Change(SceneNode& node, const NodeData& data, const std::string& copyRoot);
  // Records a node at `path` of this file; `added` also records it in the copies that hold it.
  void Register(SceneNode& node, const std::string& path, bool added = false);
  std::string CopyRootOf(const std::string& path) const;
  void CountNode();
  void BuildComponents(SceneNode& node, const Value& components);
  void BuildScripts(SceneNode& node, const NodeData& data, const std::string& copyRoot);
  void BuildBinding(const BindingData& binding);

  Engine& engine_;
  const NodeFileData& data_;
  std::unique_ptr<Load> ownLoad_;  // set on the outermost builder only
  Load& load_;
  std::vector<std::string> chain_;  // prefab names from the outermost copy down to this file
  std::unordered_map<std::string, SceneNode*> byPath_;
  std::vector<Copy> copies_;
  std::vector<SceneScript*> scripts_;
};

}  // namespace muatan
