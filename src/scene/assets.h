#pragma once
// Shared assets of the process: materials (one instance per name, seen by every mesh that uses
// it in every scene), prefab data (read once), meshes, pictures (decoded once per version of
// their file) and text resources.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "media/image.h"
#include "scene/asset_refs.h"
#include "scene/render_assets.h"
#include "media/text_resources.h"
#include "media/texture_cache.h"

namespace muatan {

class DataDirectory;
class Log;
class WorkerPool;
struct GlbModel;
struct NodeFileData;
struct PrefabData;
struct TerrainFile;

class Assets {
 public:
  // `data`, when given, is the data directory DataTexture reads from; `workers`, when given, read
  // ahead and decode a model's pictures side by side. Both outlive this object.
  Assets(std::filesystem::path root, Log& log, const DataDirectory* data = nullptr, WorkerPool* workers = nullptr);
  ~Assets();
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
  // Starts reading on the workers what a scene or prefab file will ask for: the prefabs its nodes
  // copy and its scripts' fields name, the model files their meshes name and those meshes, and
  // so on down each prefab as it is read, each file once. Nothing waits here: Prefab, Model and
  // Mesh take what is ready and wait only for what they ask for. A file that fails is reported
  // when it is asked for, as it would have been read then; one never asked for costs nothing
  // more. Without workers it does nothing.
  void Prefetch(const NodeFileData& data);
  // Takes in, in name order, the model files that `data`'s nodes and the prefabs they copy name,
  // so a load's models are known before its first node is built. A file or prefab that fails is
  // left for building to report.
  void TakeModelsOf(const NodeFileData& data);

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
  std::shared_ptr<const GlbModel> Adopt(std::string file, std::shared_ptr<const GlbModel> model);
  void ReadMaterialFile(const std::filesystem::path& path);
  std::shared_ptr<const TerrainFile> Terrain(std::string_view file);

  std::filesystem::path root_;
  Log& log_;
  const DataDirectory* data_;
  WorkerPool* workers_;
  // What the workers are reading ahead, shared with them.
  struct Ahead;
  std::shared_ptr<Ahead> ahead_;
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
