#include "engine/scene_file.h"

#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

namespace muatan {

namespace {

using nlohmann::json;

// An empty `where` drops its part, giving "file: what" in place of "file: where: what".
[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw LoadError(file + (where.empty() ? "" : ": " + where) + ": " + what);
}

const std::set<std::string> kNodeKeys = {"path", "tag", "active", "position", "euler", "scale",
                                         "components", "scripts", "prefab"};

}  // namespace

NodeFileData ParseNodeFile(const json& doc, const std::string& file) {
  NodeFileData data;
  data.file = file;
  if (!doc.is_object()) Fail(file, "", "the file is not a JSON object");
  for (auto it = doc.begin(); it != doc.end(); ++it)
    if (it.key() != "nodes" && it.key() != "bindings") Fail(file, "", "unknown entry \"" + it.key() + "\"");
  if (!doc.contains("nodes") || !doc["nodes"].is_array()) Fail(file, "", "\"nodes\" must be a list");

  std::unordered_map<std::string, int> byPath;
  for (const json& n : doc["nodes"]) {
    NodeData node;
    if (!n.is_object() || !n.contains("path") || !n["path"].is_string())
      Fail(file, "node " + std::to_string(data.nodes.size()), "a node needs a \"path\"");
    node.path = n["path"].get<std::string>();
    const std::string& where = node.path;
    if (node.path.size() < 2 || node.path.front() != '/' || node.path.back() == '/' ||
        node.path.find("//") != std::string::npos)
      Fail(file, where, "a path looks like /Root/Child");
    if (byPath.contains(node.path)) Fail(file, where, "two nodes have this path");
    size_t slash = node.path.rfind('/');
    node.name = node.path.substr(slash + 1);
    if (slash > 0) {
      auto parent = byPath.find(node.path.substr(0, slash));
      if (parent == byPath.end()) Fail(file, where, "its parent must come before it in the list");
      node.parent = parent->second;
    }
    try {
      for (auto it = n.begin(); it != n.end(); ++it)
        if (!kNodeKeys.contains(it.key())) throw LoadError("unknown entry \"" + it.key() + "\"");
      if (n.contains("tag")) node.tag = detail::ExpectString(n["tag"]);
      if (n.contains("active")) {
        if (!n["active"].is_boolean()) throw LoadError("\"active\" must be true or false");
        node.active = n["active"].get<bool>();
      }
      if (n.contains("position")) node.position = detail::ExpectVec3(n["position"]);
      if (n.contains("euler")) node.euler = detail::ExpectVec3(n["euler"]);
      if (n.contains("scale")) node.scale = detail::ExpectVec3(n["scale"]);
      if (n.contains("components")) {
        if (!n["components"].is_object()) throw LoadError("\"components\" must be an object");
        node.components = n["components"];
      }
      if (n.contains("prefab")) node.prefab = detail::ExpectString(n["prefab"]);
      if (n.contains("scripts")) {
        if (!n["scripts"].is_array()) throw LoadError("\"scripts\" must be a list");
        for (const json& s : n["scripts"]) {
          if (!s.is_object() || !s.contains("class") || !s["class"].is_string())
            throw LoadError("a script needs a \"class\"");
          ScriptData script{s["class"].get<std::string>()};
          if (s.contains("fields")) {
            if (!s["fields"].is_object()) throw LoadError("\"fields\" of " + script.className + " must be an object");
            script.fields = s["fields"];
          }
          node.scripts.push_back(std::move(script));
        }
      }
    } catch (const LoadError& e) {
      Fail(file, where, e.what());
    }
    byPath[node.path] = static_cast<int>(data.nodes.size());
    data.nodes.push_back(std::move(node));
  }

  if (doc.contains("bindings")) {
    if (!doc["bindings"].is_array()) Fail(file, "", "\"bindings\" must be a list");
    for (const json& b : doc["bindings"]) {
      BindingData binding;
      for (const char* key : {"button", "target", "class", "method"})
        if (!b.is_object() || !b.contains(key) || !b[key].is_string())
          Fail(file, "binding " + std::to_string(data.bindings.size()), std::string("needs \"") + key + "\"");
      binding.button = b["button"].get<std::string>();
      binding.target = b["target"].get<std::string>();
      binding.className = b["class"].get<std::string>();
      binding.method = b["method"].get<std::string>();
      if (b.contains("arg")) binding.arg = b["arg"];
      data.bindings.push_back(std::move(binding));
    }
  }
  return data;
}

NodeFileData ReadNodeFile(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw LoadError(path.string() + ": cannot be read");
  json doc;
  try {
    doc = json::parse(in);
  } catch (const json::parse_error& e) {
    throw LoadError(path.string() + ": not valid JSON: " + e.what());
  }
  return ParseNodeFile(doc, path.string());
}

}  // namespace muatan
