#pragma once
// Scene and prefab files (assets/scenes/<name>.json, assets/prefabs/<name>.json), read into plain
// data first; live nodes are built from that data afterwards.
//
// {
//   "nodes": [                                   // parents before children
//     {"path": "/Canvas"},
//     {"path": "/Canvas/Bar", "active": false, "tag": "Untagged",
//      "position": [0, 1, 0], "euler": [0, 90, 0], "scale": [1, 1, 1],
//      "components": {"FillImage": {"fill": 0}},
//      "scripts": [{"class": "LoadingManager", "fields": {"fillloading": "/Canvas/Bar"}}]},
//     {"path": "/Truck", "prefab": "TrukAPF"}    // a copy of a prefab, named after the path
//   ],
//   "bindings": [{"button": "/Canvas/Play", "target": "/Managers", "class": "PilihMisiManager",
//                 "method": "Tombol_PilihMisi", "arg": "kayu"}]
// }
// Only values that differ from the defaults are written. References name nodes by their path in
// the same file; a prefab file has exactly one root.

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/math.h"
#include "engine/registry.h"

namespace muatan {

struct ScriptData {
  std::string className;
  nlohmann::json fields = nlohmann::json::object();
};

struct NodeData {
  std::string path;
  std::string name;
  int parent = -1;  // index into the file's nodes; -1 at the root
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position;
  Vec3 euler;
  Vec3 scale{1, 1, 1};
  nlohmann::json components = nlohmann::json::object();
  std::vector<ScriptData> scripts;
  std::string prefab;
};

struct BindingData {
  std::string button, target, className, method;
  nlohmann::json arg;  // null: no argument
};

struct NodeFileData {
  std::string file;
  std::vector<NodeData> nodes;
  std::vector<BindingData> bindings;
};

struct PrefabData : NodeFileData {};

// Throws LoadError naming the file, the node path and what is wrong.
NodeFileData ParseNodeFile(const nlohmann::json& document, const std::string& file);
NodeFileData ReadNodeFile(const std::filesystem::path& path);

}  // namespace muatan
