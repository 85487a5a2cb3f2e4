#pragma once
// Shared assets of the process: materials (one instance per name, seen by every mesh that uses
// it in every scene), prefab data (read once), and meshes.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/components.h"

namespace muatan {

class Log;
struct PrefabData;
struct TerrainFile;

class Assets {
 public:
  Assets(std::filesystem::path root, Log& log);
  const std::filesystem::path& Root() const { return root_; }

  // Each throws LoadError when the asset does not exist or its file is malformed.
  // Materials are defined in materials.json and materials/*.json.
  MaterialRef Material(std::string_view name);
  std::shared_ptr<const PrefabData> Prefab(std::string_view name);
  // "Cube" and "Quad" are built in; others are added by AddMesh, or are ground made from a height
  // function: "<file>" and "<file>:<patch>" from meshes/<file>.json (see terrain_mesh.h), built on
  // first use.
  MeshRef Mesh(std::string_view name);

  void AddMesh(MeshRef mesh);
  void AddMaterial(MaterialRef material);

 private:
  void ReadMaterials();
  void ReadMaterialFile(const std::filesystem::path& path);
  std::shared_ptr<const TerrainFile> Terrain(std::string_view file);

  std::filesystem::path root_;
  Log& log_;
  bool materialsRead_ = false;
  std::map<std::string, MaterialRef, std::less<>> materials_;
  std::map<std::string, std::shared_ptr<const PrefabData>, std::less<>> prefabs_;
  std::map<std::string, MeshRef, std::less<>> meshes_;
  std::map<std::string, std::shared_ptr<const TerrainFile>, std::less<>> terrains_;
};

}  // namespace muatan
