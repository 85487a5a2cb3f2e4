#pragma once
// Shared assets of the process: materials (one instance per name, seen by every mesh that uses
// it in every scene), prefab data (read once), meshes, pictures (decoded once per version of
// their file) and text resources.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "scene/components.h"
#include "media/text_resources.h"
#include "media/texture_cache.h"

namespace muatan {

class DataDirectory;
class Log;
struct GlbModel;
struct PrefabData;
struct TerrainFile;

class Assets {
 public:
  // `data`, when given, is the data directory DataTexture reads from; it outlives this object.
  Assets(std::filesystem::path root, Log& log, const DataDirectory* data = nullptr);
  const std::filesystem::path& Root() const { return root_; }

  // Each throws LoadError when the asset does not exist or its file is malformed.
  // Materials are defined in materials.json and materials/*.json.
  MaterialRef Material(std::string_view name);
  std::shared_ptr<const PrefabData> Prefab(std::string_view name);
  // "Cube" and "Quad" are built in; others are added by AddMesh, or are ground made from a height
  // function: "<file>" and "<file>:<patch>" from meshes/<file>.json (see terrain_mesh.h), built on
  // first use; or parts of a model file, "models/<file>.glb#<node path>" (see gltf_model.h).
  MeshRef Mesh(std::string_view name);
  // A model file by its path in the asset folder ("models/yard.glb"), read whole on first use;
  // its materials are then known as "models/yard.glb#<material>".
  std::shared_ptr<const GlbModel> Model(std::string_view file);
  // Reads the model files not yet known side by side, one thread each, so a scene that names
  // several waits for the slowest rather than for all in turn. A file that fails is left for
  // Model to report when it is asked for.
  void PreloadModels(const std::vector<std::string>& files);

  // Pictures, decoded on first request and again only when their file changed: a file of the
  // asset folder by its path there, as materials name it ("textures/tree_atlas.png"), or of the
  // data directory by relative path ("SkinImg/TrukAPF.png"). An error naming the file when it is missing, too large for
  // `limits` or does not decode, or when the name leaves its folder.
  Result<TextureRef> Texture(std::string_view name, const ImageLimits& limits = {}, const TextureSettings& settings = {});
  Result<TextureRef> DataTexture(std::string_view relative, const ImageLimits& limits = {},
                                 const TextureSettings& settings = {});
  // A text resource by name (see text_resources.h): "Language/English".
  std::optional<std::string> Text(std::string_view name) const { return texts_.Read(name); }

  void AddMesh(MeshRef mesh);
  void AddMaterial(MaterialRef material);

 private:
  void ReadMaterials();
  std::shared_ptr<const GlbModel> Adopt(std::string file, GlbModel model);
  void ReadMaterialFile(const std::filesystem::path& path);
  std::shared_ptr<const TerrainFile> Terrain(std::string_view file);

  std::filesystem::path root_;
  Log& log_;
  const DataDirectory* data_;
  TextureCache textures_;
  TextResources texts_;
  bool materialsRead_ = false;
  std::map<std::string, MaterialRef, std::less<>> materials_;
  std::map<std::string, std::shared_ptr<const PrefabData>, std::less<>> prefabs_;
  std::map<std::string, MeshRef, std::less<>> meshes_;
  std::map<std::string, std::shared_ptr<const TerrainFile>, std::less<>> terrains_;
  std::map<std::string, std::shared_ptr<const GlbModel>, std::less<>> models_;
};

}  // namespace muatan
