#pragma once
// Builds live nodes, components and scripts from a node file. Nothing reaches a scene until the
// whole file is built: on the first error the builder throws LoadError and everything it made is
// freed, with no hook run.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/registry.h"
#include "engine/scene_file.h"

namespace muatan {

class Engine;

class SceneBuilder : public RefResolver {
 public:
  SceneBuilder(Engine& engine, const NodeFileData& data, int depth = 0);

  // The file's root nodes, with every script constructed and every field set.
  std::vector<std::unique_ptr<SceneNode>> Build();
  // The scripts made, in file order (scripts of a prefab copy at the copy's place).
  const std::vector<SceneScript*>& Scripts() const { return scripts_; }

  SceneNode& NodeAt(std::string_view path) override;
  MaterialRef Material(std::string_view name) override;
  PrefabRef Prefab(std::string_view name) override;
  MeshRef MeshAsset(std::string_view name) override;

 private:
  std::unique_ptr<SceneNode> MakeNode(const NodeData& data);
  void Register(SceneNode& node, const std::string& path);
  void BuildComponents(SceneNode& node, const nlohmann::json& components);
  void BuildScripts(SceneNode& node, const NodeData& data);
  void BuildBinding(const BindingData& binding);

  Engine& engine_;
  const NodeFileData& data_;
  int depth_;
  std::unordered_map<std::string, SceneNode*> byPath_;
  std::vector<SceneScript*> scripts_;
  std::vector<std::pair<SceneScript*, const ScriptData*>> fieldsToSet_;
};

}  // namespace muatan
