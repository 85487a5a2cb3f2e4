#include "scene/assets.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <optional>
#include <sstream>

#include "base/log.h"
#include "scene/data_file.h"
#include "scene/gltf_model.h"
#include "scene/registry.h"
#include "scene/scene_file.h"
#include "scene/terrain_mesh.h"
#include "media/data_directory.h"

namespace muatan {

namespace {

MeshRef MakeCube() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Cube";
  // Six faces, four corners each, outward normals.
  const Vec3 normals[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  for (const Vec3& n : normals) {
    Vec3 u = std::fabs(n.y) > 0.5f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    Vec3 v = Cross(n, u);
    uint32_t base = static_cast<uint32_t>(mesh->positions.size());
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& c : corners) {
      mesh->positions.push_back((n + u * c[0] + v * c[1]) * 0.5f);
      mesh->normals.push_back(n);
      mesh->uv0.push_back({(c[0] + 1) * 0.5f, (c[1] + 1) * 0.5f});
    }
    for (uint32_t i : {0u, 2u, 1u, 0u, 3u, 2u}) mesh->indices.push_back(base + i);
  }
  mesh->RecalculateBounds();
  return mesh;
}

MeshRef MakeQuad() {
  auto mesh = std::make_shared<Mesh>();
  mesh->name = "Quad";
  mesh->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}, {-0.5f, 0, 0.5f}};
  mesh->normals.assign(4, {0, 1, 0});
  mesh->uv0 = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh->indices = {0, 2, 1, 0, 3, 2};
  mesh->RecalculateBounds();
  return mesh;
}

// The material reader's messages for a file of the wrong shape, worded as they have always been
// logged.
std::string KindName(const Value& v) {
  if (v.IsNone()) return "null";
  if (v.IsRecord()) return "object";
  if (v.IsList()) return "array";
  if (v.IsText()) return "string";
  if (v.IsBool()) return "boolean";
  return "number";
}

const Value& At(const Value& v, std::string_view name) {
  if (!v.IsRecord()) throw LoadError("[json.exception.type_error.304] cannot use at() with " + KindName(v));
  const Value* m = v.Find(name);
  if (!m) throw LoadError("[json.exception.out_of_range.403] key '" + std::string(name) + "' not found");
  return *m;
}

const std::string& TextOf(const Value& v) {
  if (!v.IsText()) throw LoadError("[json.exception.type_error.302] type must be string, but is " + KindName(v));
  return v.AsText();
}

// The entries a material file lists: a list's entries, an object's members, nothing for null,
// and any other value as itself.
std::vector<const Value*> Entries(const Value& v) {
  std::vector<const Value*> out;
  if (v.IsList())
    for (const Value& e : v.AsList()) out.push_back(&e);
  else if (v.IsRecord())
    for (const auto& [name, e] : v.AsRecord()) out.push_back(&e);
  else if (!v.IsNone())
    out.push_back(&v);
  return out;
}

// The members of an object of named values; an empty list or null has none.
const Value::Members& Named(const Value& v) {
  static const Value::Members kNone;
  if (v.IsRecord()) return v.AsRecord();
  if (v.IsNone() || (v.IsList() && v.AsList().empty())) return kNone;
  throw LoadError("[json.exception.invalid_iterator.207] cannot use key() for non-object iterators");
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
         name != "." && name != "..";
}

}  // namespace

Assets::Assets(std::filesystem::path root, Log& log, const DataDirectory* data)
    : root_(std::move(root)), log_(log), data_(data), texts_(root_, log) {
  AddMesh(MakeCube());
  AddMesh(MakeQuad());
}

void Assets::ReadMaterials() {
  materialsRead_ = true;
  // materials.json, then every file in materials/, each subsystem keeping its own.
  std::vector<std::filesystem::path> files{root_ / "materials.json"};
  std::error_code ec;
  std::vector<std::filesystem::path> more;
  for (const auto& e : std::filesystem::directory_iterator(root_ / "materials", ec))
    if (e.path().extension() == ".json") more.push_back(e.path());
  std::sort(more.begin(), more.end());
  files.insert(files.end(), more.begin(), more.end());
  for (const auto& path : files) ReadMaterialFile(path);
}

void Assets::ReadMaterialFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) {
    log_.Warning("no material definitions at " + path.string());
    return;
  }
  in.close();
  try {
    Result<Value> doc = ReadDataFile(path);
    if (!doc) throw LoadError(doc.Error());
    for (const Value* m : Entries(At(*doc, "materials"))) {
      auto material = std::make_shared<RenderMaterial>();
      material->name = TextOf(At(*m, "name"));
      if (const Value* v = m->Find("shader")) material->shader = TextOf(*v);
      if (const Value* v = m->Find("colour")) material->colour = detail::ExpectColour(*v);
      // The picture's path under the asset folder; a front end decodes it.
      if (const Value* v = m->Find("texture")) {
        auto texture = std::make_shared<ImageTexture>();
        texture->name = detail::ExpectString(*v);
        material->mainTexture = std::move(texture);
      }
      if (const Value* v = m->Find("colours"))
        for (const auto& [key, colour] : Named(*v)) material->colours[key] = detail::ExpectColour(colour);
      if (const Value* v = m->Find("floats"))
        for (const auto& [key, number] : Named(*v)) material->floats[key] = detail::ExpectNumber(number);
      materials_.emplace(material->name, material);
    }
  } catch (const std::exception& e) {
    log_.Error(path.string() + ": malformed material definitions: " + e.what());
  }
}

MaterialRef Assets::Material(std::string_view name) {
  if (!materialsRead_) ReadMaterials();
  auto it = materials_.find(name);
  // A model file's own material is known once its file is read.
  if (const size_t hash = name.find(".glb#"); it == materials_.end() && hash != std::string_view::npos) {
    Model(name.substr(0, hash + 4));
    it = materials_.find(name);
  }
  if (it == materials_.end()) throw LoadError("unknown material \"" + std::string(name) + "\"");
  return it->second;
}

std::shared_ptr<const PrefabData> Assets::Prefab(std::string_view name) {
  if (auto it = prefabs_.find(name); it != prefabs_.end()) return it->second;
  if (!ValidName(name)) throw LoadError("not a prefab name: \"" + std::string(name) + "\"");
  std::filesystem::path path = root_ / "prefabs" / (std::string(name) + ".json");
  if (!std::filesystem::exists(path)) throw LoadError("unknown prefab \"" + std::string(name) + "\"");
  auto data = std::make_shared<PrefabData>();
  static_cast<NodeFileData&>(*data) = ReadNodeFile(path);
  data->name = std::string(name);
  size_t roots = 0;
  for (const auto& n : data->nodes) roots += n.parent < 0;
  if (roots != 1) throw LoadError(path.string() + ": a prefab has exactly one root node");
  prefabs_.emplace(std::string(name), data);
  return data;
}

MeshRef Assets::Mesh(std::string_view name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  if (name.starts_with("models/")) {
    const size_t hash = name.find('#');
    std::shared_ptr<const GlbModel> model = Model(name.substr(0, hash));
    int node = -1;
    if (hash != std::string_view::npos) {
      node = model->FindNode(name.substr(hash + 1));
      if (node < 0) throw LoadError("unknown mesh \"" + std::string(name) + "\": " + model->name + " has no single node at that path");
    }
    MeshRef mesh = model->BuildMesh(node, std::string(name));
    AddMesh(mesh);
    return mesh;
  }
  const size_t colon = name.find(':');
  std::shared_ptr<const TerrainFile> terrain = Terrain(name.substr(0, colon));
  if (!terrain) throw LoadError("unknown mesh \"" + std::string(name) + "\"");
  MeshRef mesh;
  if (colon == std::string_view::npos) {
    mesh = BuildTerrainMesh(terrain->shape, std::string(name));
  } else {
    auto patch = terrain->patches.find(name.substr(colon + 1));
    if (patch == terrain->patches.end()) throw LoadError("unknown mesh \"" + std::string(name) + "\": no such patch");
    mesh = BuildTerrainPatch(terrain->shape, patch->second, std::string(name));
  }
  AddMesh(mesh);
  return mesh;
}

std::shared_ptr<const TerrainFile> Assets::Terrain(std::string_view file) {
  if (auto it = terrains_.find(file); it != terrains_.end()) return it->second;
  if (!ValidName(file)) return nullptr;
  const std::filesystem::path path = root_ / "meshes" / (std::string(file) + ".json");
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  std::ostringstream text;
  text << in.rdbuf();
  Result<Value> doc = ParseValueText(std::move(text).str());
  if (!doc) throw LoadError(path.string() + ": not JSON: " + doc.Error());
  auto terrain = std::make_shared<const TerrainFile>(ParseTerrainFile(*doc, path.string()));
  terrains_.emplace(std::string(file), terrain);
  return terrain;
}

Result<TextureRef> Assets::Texture(std::string_view name, const ImageLimits& limits, const TextureSettings& settings) {
  Result<std::filesystem::path> path = PathInside(root_, name, "asset folder");
  if (!path) return Result<TextureRef>::Fail(path.Error());
  return textures_.Get(*path, limits, settings);
}

Result<TextureRef> Assets::DataTexture(std::string_view relative, const ImageLimits& limits,
                                       const TextureSettings& settings) {
  if (!data_) return Result<TextureRef>::Fail("no data directory: picture \"" + std::string(relative) + "\" cannot be read");
  Result<std::filesystem::path> path = data_->Resolve(relative);
  if (!path) return Result<TextureRef>::Fail(path.Error());
  return textures_.Get(*path, limits, settings);
}

std::shared_ptr<const GlbModel> Assets::Model(std::string_view file) {
  if (auto it = models_.find(file); it != models_.end()) return it->second;
  if (!file.starts_with("models/") || !file.ends_with(".glb") || !ValidName(file.substr(7)))
    throw LoadError("not a model file name: \"" + std::string(file) + "\"");
  // Read and checked whole first: a broken file adds no mesh and no material.
  return Adopt(std::string(file), LoadGlbModel(root_, std::string(file)));
}

std::shared_ptr<const GlbModel> Assets::Adopt(std::string file, GlbModel read) {
  auto model = std::make_shared<const GlbModel>(std::move(read));
  if (!materialsRead_) ReadMaterials();
  for (const MaterialRef& m : model->materials) materials_[m->name] = m;
  models_.emplace(std::move(file), model);
  return model;
}

void Assets::PreloadModels(const std::vector<std::string>& files) {
  // Reading and parsing touch nothing shared; the caches are filled here, on this thread.
  std::vector<std::pair<std::string, std::future<std::optional<GlbModel>>>> reads;
  for (const std::string& file : files) {
    if (models_.contains(file) || !file.starts_with("models/") || !file.ends_with(".glb") ||
        !ValidName(std::string_view(file).substr(7)))
      continue;
    reads.emplace_back(file, std::async(std::launch::async, [root = root_, file]() -> std::optional<GlbModel> {
                         // Nothing a read throws may leave the worker (it would end the game).
                         try {
                           return LoadGlbModel(root, file);
                         } catch (...) {
                           return std::nullopt;
                         }
                       }));
  }
  for (auto& [file, read] : reads)
    if (std::optional<GlbModel> model = read.get()) Adopt(file, std::move(*model));
}

void Assets::AddMesh(MeshRef mesh) { meshes_[mesh->name] = std::move(mesh); }

void Assets::AddMaterial(MaterialRef material) {
  if (!materialsRead_) ReadMaterials();
  materials_[material->name] = std::move(material);
}

}  // namespace muatan
