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
//     {"path": "/Truck", "prefab": "TrukAPF",    // a copy of a prefab, its root renamed after the path
//      "fields": {"MuatanManager": {"text_uang": "Canvas/Saldo"}}},  // a field of the copy's script
//     {"path": "/Truck/Canvas/TextUang", "override": true,           // a node of the copy, changed
//      "components": {"TextLabel": {"text": "Rp.5"}}},
//     {"path": "/Truck/Canvas/Saldo", "components": {"TextLabel": {}}}  // a node added to the copy
//   ],
//   "bindings": [{"button": "/Canvas/Play", "target": "/Managers", "class": "PilihMisiManager",
//                 "method": "Tombol_PilihMisi", "arg": "kayu"}]
// }
// Only values that differ from the defaults are written. A prefab file has exactly one root.
//
// Copies of prefabs. A copy's nodes are addressed by the copy's path followed by their path
// inside the prefab. The copy's own entry and entries marked "override" change nodes the prefab
// made: they set only what they write (transform, tag, active), merge "components" into the
// node's components property by property, add the "scripts" they list, and "fields" sets fields
// of the node's existing scripts by class. An entry without "override" whose path lies inside a
// copy adds a node there; one whose path the copy already has is refused, as is an override of a
// path the copy lacks. What a copy sets wins over what its prefab set; what an outer file sets
// wins over an inner one. A prefab may place copies of other prefabs; a cycle is refused.
//
// References (node paths in script fields). "/A/B" names a node by its path in the file where
// the reference is written; that space includes the nodes of the copies the file places and the
// nodes that outer files add inside them, so a prefab may name nodes that every file copying it
// is expected to add. A reference without the leading "/" ("Canvas/Bar", "." for the root) is
// relative to the root of the innermost copy placed by the same file that holds the entry; it
// lets an override name nodes of its copy without repeating the copy's path.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/math.h"
#include "scene/registry.h"
#include "scene/value.h"

namespace muatan {

struct ScriptData {
  std::string className;
  Value fields = Value::Record();  // by field name
};

struct NodeData {
  std::string path;
  std::string name;
  int parent = -1;  // index into the file's nodes of the nearest entry above it; -1 at the root
  bool insideCopy = false;  // lies inside a copy this file places (an override or an added node)
  bool override = false;
  std::string tag = "Untagged";
  bool active = true;
  Vec3 position;
  Vec3 euler;
  Vec3 scale{1, 1, 1};
  // Which of the above the entry wrote; a copy's entry and an override change only those.
  struct Written {
    bool tag = false, active = false, position = false, euler = false, scale = false;
  } written;
  Value components = Value::Record();  // by component type, each a record of properties
  std::vector<ScriptData> scripts;
  std::vector<ScriptData> fieldSets;  // "fields" of a copy's entry or an override, by class
  std::string prefab;
};

struct BindingData {
  std::string button, target, className, method;
  Value arg;  // none: no argument
};

struct NodeFileData {
  std::string file;
  std::vector<NodeData> nodes;
  std::vector<BindingData> bindings;
};

struct PrefabData : NodeFileData {
  std::string name;
};

// Throws LoadError naming the file, the node path and what is wrong; a document nested deeper
// than kMaxDataDepth (data_file.h) is refused before anything is copied out of it.
NodeFileData ParseNodeFile(const Value& document, const std::string& file);
// The file read as ReadDataFile reads it; throws LoadError with its message, or as ParseNodeFile.
NodeFileData ReadNodeFile(const std::filesystem::path& path);

// The scene file `name` names in `dir` (<name>.json, letter case ignored). The exact name wins;
// when several files differ from `name` only in case and none is exact, the first in name order
// is taken. `ambiguity` is set to a sentence naming the files whenever more than one matched.
// Empty when none does.
std::filesystem::path FindSceneFile(const std::filesystem::path& dir, std::string_view name,
                                    std::string& ambiguity);

}  // namespace muatan
