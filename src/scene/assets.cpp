#include "scene/assets.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <utility>

#include "base/log.h"
#include "base/worker_pool.h"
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

bool ValidModelFile(std::string_view file) {
  return file.starts_with("models/") && file.ends_with(".glb") && ValidName(file.substr(7));
}

// Reads and checks a prefab file; touches nothing shared, so a worker may run it.
std::shared_ptr<const PrefabData> ReadPrefab(const std::filesystem::path& root, std::string_view name) {
  if (!ValidName(name)) throw LoadError("not a prefab name: \"" + std::string(name) + "\"");
  std::filesystem::path path = root / "prefabs" / (std::string(name) + ".json");
  if (!std::filesystem::exists(path)) throw LoadError("unknown prefab \"" + std::string(name) + "\"");
  auto data = std::make_shared<PrefabData>();
  static_cast<NodeFileData&>(*data) = ReadNodeFile(path);
  data->name = std::string(name);
  size_t roots = 0;
  for (const auto& n : data->nodes) roots += n.parent < 0;
  if (roots != 1) throw LoadError(path.string() + ": a prefab has exactly one root node");
  return data;
}

// What a file will ask the assets for: the prefabs it copies, the names its scripts' fields hold
// that may be prefabs, and the meshes its components name in model files ("models/<file>.glb#<node>").
struct Wanted {
  std::set<std::string> prefabs;
  std::map<std::string, std::set<std::string>> meshesByModel;
};

void AddMeshNames(const Value& v, Wanted& wanted) {
  if (v.IsText()) {
    const std::string& s = v.AsText();
    if (const size_t hash = s.find(".glb#"); s.starts_with("models/") && hash != std::string::npos)
      wanted.meshesByModel[s.substr(0, hash + 4)].insert(s);
  }
  for (const Value& e : v.AsList()) AddMeshNames(e, wanted);
  for (const auto& [name, e] : v.AsRecord()) AddMeshNames(e, wanted);
}

// A field's words that could name a prefab (one that names none is a file that is not there).
void AddPrefabNames(const Value& v, Wanted& wanted) {
  if (v.IsText()) {
    const std::string& s = v.AsText();
    if (ValidName(s) && s.find_first_of(" .:#") == std::string::npos) wanted.prefabs.insert(s);
  }
  for (const Value& e : v.AsList()) AddPrefabNames(e, wanted);
  for (const auto& [name, e] : v.AsRecord()) AddPrefabNames(e, wanted);
}

Wanted WantedBy(const NodeFileData& data) {
  Wanted wanted;
  for (const NodeData& nd : data.nodes) {
    AddMeshNames(nd.components, wanted);
    if (!nd.prefab.empty()) wanted.prefabs.insert(nd.prefab);
    for (const ScriptData& script : nd.scripts) AddPrefabNames(script.fields, wanted);
    for (const ScriptData& script : nd.fieldSets) AddPrefabNames(script.fields, wanted);
  }
  return wanted;
}

// The meshes a prefab file's text names in model files ("models/<file>.glb#<node>" in quotes,
// unescaped), found without parsing it, so that the models can start reading first: a model
// takes longer than the prefab that names it. A name that is not a mesh costs a read never used.
Wanted MeshesNamedInText(const std::filesystem::path& root, std::string_view prefab) {
  Wanted wanted;
  if (!ValidName(prefab)) return wanted;
  std::ifstream in(root / "prefabs" / (std::string(prefab) + ".json"), std::ios::binary);
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = std::move(read).str();
  for (size_t at = text.find("\"models/"); at != std::string::npos; at = text.find("\"models/", at)) {
    const size_t end = text.find_first_of("\"\\\n", at + 1);
    if (end == std::string::npos) break;
    const std::string_view name(text.data() + at + 1, end - at - 1);
    if (text[end] == '"')
      if (const size_t hash = name.find(".glb#"); hash != std::string_view::npos)
        wanted.meshesByModel[std::string(name.substr(0, hash + 4))].emplace(name);
    at = end + 1;
  }
  return wanted;
}

// A model file read ahead, with the meshes the files that named it asked for.
struct ModelRead {
  std::shared_ptr<const GlbModel> model;
  std::vector<MeshRef> meshes;
};

}  // namespace

struct Assets::Ahead {
  std::filesystem::path root;
  WorkerPool* workers = nullptr;
  std::mutex mutex;
  bool closed = false;  // the assets are gone: nothing more is started
  std::map<std::string, WorkerPool::Job<std::shared_ptr<const PrefabData>>, std::less<>> prefabs;
  std::map<std::string, WorkerPool::Job<ModelRead>, std::less<>> models;

  // Starts what `wanted` names and is neither known to the assets (`known`) nor under way. The
  // models the loading file itself names (`fromLoad`) are what its nodes wait for first: they go
  // ahead of everything, and are handed over before anything else. Prefab reads are short and
  // lead to more: they come next. Models found in prefabs follow by size, the largest file
  // first, as the longest work should.
  static void Start(const std::shared_ptr<Ahead>& self, const Wanted& wanted,
                    const std::function<bool(const std::string&, bool)>& known, bool fromLoad) {
    Ahead& a = *self;
    std::lock_guard lock(a.mutex);
    if (a.closed) return;
    const auto models = [&] {
      for (const auto& [file, meshes] : wanted.meshesByModel) {
        if (!ValidModelFile(file) || a.models.contains(file) || (known && known(file, false))) continue;
        std::error_code ec;
        const uintmax_t bytes = std::filesystem::file_size(a.root / file, ec);
        auto read = [self, file, meshes] { return ReadModel(*self, file, meshes); };
        a.models.emplace(file, fromLoad ? a.workers->Start(read, true)
                                        : a.workers->Start(read, WorkerPool::Rank{ec ? 0 : static_cast<int64_t>(bytes)}));
      }
    };
    if (fromLoad) models();
    for (const std::string& name : wanted.prefabs) {
      if (a.prefabs.contains(name) || (known && known(name, true))) continue;
      a.prefabs.emplace(name, a.workers->Start(
                                  [self, name] {
                                    Start(self, MeshesNamedInText(self->root, name), nullptr, false);
                                    std::shared_ptr<const PrefabData> data = ReadPrefab(self->root, name);
                                    Start(self, WantedBy(*data), nullptr, false);
                                    return data;
                                  },
                                  kPrefabRank));
    }
    if (!fromLoad) models();
  }
  // Ahead of any model's size.
  static constexpr WorkerPool::Rank kPrefabRank{int64_t{1} << 62};

  // Reads a model file with the meshes asked of it, built side by side; a mesh that cannot be
  // made here is made, and reported, when asked for.
  static ModelRead ReadModel(const Ahead& a, const std::string& file, const std::set<std::string>& meshes) {
    ModelRead read;
    read.model = std::make_shared<const GlbModel>(LoadGlbModel(a.root, file, a.workers));
    std::vector<std::pair<int, const std::string*>> nodes;
    for (const std::string& name : meshes)
      if (const int node = read.model->FindNode(std::string_view(name).substr(file.size() + 1)); node >= 0)
        nodes.emplace_back(node, &name);
    read.meshes.resize(nodes.size());
    a.workers->ForEach(nodes.size(), [&](size_t i) {
      try {
        read.meshes[i] = read.model->BuildMesh(nodes[i].first, *nodes[i].second);
      } catch (const std::exception&) {
      }
    });
    std::erase(read.meshes, nullptr);
    return read;
  }

  // The read of `name` under way, taken out of the table; none when there is none. The name
  // stays in the table, empty, so that nothing reads ahead what the assets now read or hold.
  template <class T>
  static WorkerPool::Job<T> Take(Ahead* a, std::map<std::string, WorkerPool::Job<T>, std::less<>> Ahead::*table,
                                 std::string_view name) {
    if (!a) return {};
    std::lock_guard lock(a->mutex);
    auto it = (a->*table).find(name);
    if (it == (a->*table).end()) {
      (a->*table).emplace(std::string(name), WorkerPool::Job<T>{});
      return {};
    }
    return std::exchange(it->second, {});
  }
};

Assets::Assets(std::filesystem::path root, Log& log, const DataDirectory* data, WorkerPool* workers)
    : root_(std::move(root)), log_(log), data_(data), workers_(workers), texts_(root_, log) {
  AddMesh(MakeCube());
  AddMesh(MakeQuad());
  if (workers_) {
    ahead_ = std::make_shared<Ahead>();
    ahead_->root = root_;
    ahead_->workers = workers_;
  }
}

Assets::~Assets() {
  // Reads not begun never run, those under way finish on the workers with nothing more started,
  // and their results are dropped. Each read holds the table it sits in, so the tables are
  // emptied here, or reads nobody asked for would keep it, and themselves, for ever.
  if (ahead_) {
    decltype(ahead_->prefabs) prefabs;
    decltype(ahead_->models) models;
    std::lock_guard lock(ahead_->mutex);
    ahead_->closed = true;
    for (auto& [name, read] : ahead_->prefabs)
      if (read) read.Drop();
    for (auto& [file, read] : ahead_->models)
      if (read) read.Drop();
    prefabs.swap(ahead_->prefabs);
    models.swap(ahead_->models);
  }
}

void Assets::Prefetch(const NodeFileData& data) {
  if (!ahead_) return;
  Ahead::Start(ahead_, WantedBy(data), [this](const std::string& name, bool prefab) {
    return prefab ? prefabs_.contains(name) : models_.contains(name);
  }, true);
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

void Assets::TakeModelsOf(const NodeFileData& data) {
  std::set<std::string> files, prefabs;
  const std::function<void(const NodeFileData&)> walk = [&](const NodeFileData& file) {
    Wanted wanted;
    for (const NodeData& nd : file.nodes) AddMeshNames(nd.components, wanted);
    for (const auto& [model, meshes] : wanted.meshesByModel) files.insert(model);
    for (const NodeData& nd : file.nodes) {
      if (nd.prefab.empty() || !prefabs.insert(nd.prefab).second) continue;
      try {
        walk(*Prefab(nd.prefab));
      } catch (const LoadError&) {
      }
    }
  };
  walk(data);
  // The material files are read while the models may still be on their way: taking a model in
  // needs them.
  if (!files.empty() && !materialsRead_) ReadMaterials();
  for (const std::string& file : files) {
    try {
      if (ValidModelFile(file)) Model(file);
    } catch (const LoadError&) {
    }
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
  // One read ahead is waited for; what it threw is thrown here, as the read would have.
  WorkerPool::Job<std::shared_ptr<const PrefabData>> ahead = Ahead::Take(ahead_.get(), &Ahead::prefabs, name);
  std::shared_ptr<const PrefabData> data = ahead ? ahead.Get() : ReadPrefab(root_, name);
  prefabs_.emplace(std::string(name), data);
  return data;
}

MeshRef Assets::Mesh(std::string_view name) {
  if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
  if (name.starts_with("models/")) {
    const size_t hash = name.find('#');
    std::shared_ptr<const GlbModel> model = Model(name.substr(0, hash));
    // Made ahead with its model.
    if (auto it = meshes_.find(name); it != meshes_.end()) return it->second;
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
  if (!ValidModelFile(file)) throw LoadError("not a model file name: \"" + std::string(file) + "\"");
  // Read and checked whole first: a broken file adds no mesh and no material.
  if (WorkerPool::Job<ModelRead> ahead = Ahead::Take(ahead_.get(), &Ahead::models, file)) {
    const ModelRead& read = ahead.Get();
    for (const MeshRef& mesh : read.meshes) meshes_.try_emplace(mesh->name, mesh);
    return Adopt(std::string(file), read.model);
  }
  return Adopt(std::string(file), std::make_shared<const GlbModel>(LoadGlbModel(root_, std::string(file), workers_)));
}

std::shared_ptr<const GlbModel> Assets::Adopt(std::string file, std::shared_ptr<const GlbModel> model) {
  if (!materialsRead_) ReadMaterials();
  for (const MaterialRef& m : model->materials) materials_[m->name] = m;
  models_.emplace(std::move(file), model);
  return model;
}

void Assets::AddMesh(MeshRef mesh) { meshes_[mesh->name] = std::move(mesh); }

void Assets::AddMaterial(MaterialRef material) {
  if (!materialsRead_) ReadMaterials();
  materials_[material->name] = std::move(material);
}

}  // namespace muatan
