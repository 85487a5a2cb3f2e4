#include "scene/scene_file.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "scene/data_file.h"
#include "scene/node.h"

namespace muatan {

namespace {

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw LoadError(file + (where.empty() ? "" : ": " + where) + ": " + what);
}

const std::set<std::string> kNodeKeys = {"path",       "tag",     "active", "position", "euler", "scale",
                                         "components", "scripts", "prefab", "override", "fields"};

// Whether lists and objects nest deeper than `limit` levels. Walks with its own stack: a deep
// document must not exhaust the thread's.
bool DeeperThan(const Value& root, size_t limit) {
  std::vector<std::pair<const Value*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [v, depth] = stack.back();
    stack.pop_back();
    if (!v->IsList() && !v->IsRecord()) continue;
    if (depth > limit) return true;
    for (const Value& child : v->AsList()) stack.push_back({&child, depth + 1});
    for (const auto& [name, child] : v->AsRecord()) stack.push_back({&child, depth + 1});
  }
  return false;
}

// The member `name` when it is text.
const std::string* TextAt(const Value& v, std::string_view name) {
  const Value* m = v.Find(name);
  return m && m->IsText() ? &m->AsText() : nullptr;
}

}  // namespace

std::filesystem::path FindSceneFile(const std::filesystem::path& dir, std::string_view name,
                                    std::string& ambiguity) {
  ambiguity.clear();
  std::vector<std::filesystem::path> matches;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec))
    if (entry.path().extension() == ".json" && SameSceneName(entry.path().stem().string(), name))
      matches.push_back(entry.path());
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  auto exact = std::find_if(matches.begin(), matches.end(),
                            [&](const std::filesystem::path& p) { return p.stem().string() == name; });
  const std::filesystem::path chosen = exact != matches.end() ? *exact : matches.front();
  if (matches.size() > 1) {
    ambiguity = "scene files differing only in letter case match \"" + std::string(name) + "\":";
    for (const auto& m : matches) ambiguity += " " + m.filename().string();
    ambiguity += "; using " + chosen.filename().string();
  }
  return chosen;
}

NodeFileData ParseNodeFile(const Value& doc, const std::string& file) {
  NodeFileData data;
  data.file = file;
  if (!doc.IsRecord()) Fail(file, "", "the file is not a JSON object");
  // Values are copied out below, and a copy recurses: nesting is bounded first.
  if (DeeperThan(doc, kMaxDataDepth))
    Fail(file, "", "lists and objects nest deeper than " + std::to_string(kMaxDataDepth) + " levels");
  for (const auto& [key, v] : doc.AsRecord())
    if (key != "nodes" && key != "bindings") Fail(file, "", "unknown entry \"" + key + "\"");
  const Value* nodes = doc.Find("nodes");
  if (!nodes || !nodes->IsList()) Fail(file, "", "\"nodes\" must be a list");

  std::unordered_map<std::string, int> byPath;
  for (const Value& n : nodes->AsList()) {
    NodeData node;
    const std::string* path = TextAt(n, "path");
    if (!path) Fail(file, "node " + std::to_string(data.nodes.size()), "a node needs a \"path\"");
    node.path = *path;
    const std::string& where = node.path;
    if (node.path.size() < 2 || node.path.front() != '/' || node.path.back() == '/' ||
        node.path.find("//") != std::string::npos)
      Fail(file, where, "a path looks like /Root/Child");
    if (byPath.contains(node.path)) Fail(file, where, "two nodes have this path");
    size_t slash = node.path.rfind('/');
    node.name = node.path.substr(slash + 1);
    if (slash > 0) {
      // The nearest entry above: the parent itself, or a copy (or a node inside one) that holds
      // the parent among the prefab's nodes.
      std::string above = node.path.substr(0, slash);
      auto entry = byPath.find(above);
      while (entry == byPath.end() && above.rfind('/') > 0) {
        above.resize(above.rfind('/'));
        entry = byPath.find(above);
      }
      if (entry == byPath.end()) Fail(file, where, "its parent must come before it in the list");
      const NodeData& up = data.nodes[static_cast<size_t>(entry->second)];
      const bool upHoldsCopy = !up.prefab.empty() || up.insideCopy;
      if (above != node.path.substr(0, slash) && !upHoldsCopy)
        Fail(file, where, "its parent must come before it in the list");
      node.parent = entry->second;
      node.insideCopy = upHoldsCopy;
    }
    try {
      for (const auto& [key, v] : n.AsRecord())
        if (!kNodeKeys.contains(key)) throw LoadError("unknown entry \"" + key + "\"");
      if (const Value* v = n.Find("override")) {
        if (!v->IsBool()) throw LoadError("\"override\" must be true or false");
        node.override = v->AsBool();
        if (node.override && !node.insideCopy)
          throw LoadError("an override changes a node inside a copy of a prefab; this path is not in one");
      }
      if (const Value* v = n.Find("tag")) {
        node.tag = detail::ExpectString(*v);
        node.written.tag = true;
      }
      if (const Value* v = n.Find("active")) {
        if (!v->IsBool()) throw LoadError("\"active\" must be true or false");
        node.active = v->AsBool();
        node.written.active = true;
      }
      if (const Value* v = n.Find("position")) {
        node.position = detail::ExpectVec3(*v);
        node.written.position = true;
      }
      if (const Value* v = n.Find("euler")) {
        node.euler = detail::ExpectVec3(*v);
        node.written.euler = true;
      }
      if (const Value* v = n.Find("scale")) {
        node.scale = detail::ExpectVec3(*v);
        node.written.scale = true;
      }
      if (const Value* v = n.Find("components")) {
        if (!v->IsRecord()) throw LoadError("\"components\" must be an object");
        node.components = *v;
      }
      if (const Value* v = n.Find("prefab")) {
        if (node.override) throw LoadError("an override cannot place a prefab");
        node.prefab = detail::ExpectString(*v);
      }
      if (const Value* scripts = n.Find("scripts")) {
        if (!scripts->IsList()) throw LoadError("\"scripts\" must be a list");
        for (const Value& s : scripts->AsList()) {
          const std::string* cls = TextAt(s, "class");
          if (!cls) throw LoadError("a script needs a \"class\"");
          ScriptData script{*cls};
          if (const Value* fields = s.Find("fields")) {
            if (!fields->IsRecord()) throw LoadError("\"fields\" of " + script.className + " must be an object");
            script.fields = *fields;
          }
          node.scripts.push_back(std::move(script));
        }
      }
      if (const Value* fields = n.Find("fields")) {
        if (node.prefab.empty() && !node.override)
          throw LoadError("\"fields\" changes scripts of a copy; it belongs on a copy's entry or an override");
        if (!fields->IsRecord()) throw LoadError("\"fields\" must be an object of classes");
        for (const auto& [cls, set] : fields->AsRecord()) {
          if (!set.IsRecord()) throw LoadError("\"fields\" of " + cls + " must be an object");
          node.fieldSets.push_back({cls, set});
        }
      }
    } catch (const LoadError& e) {
      Fail(file, where, e.what());
    }
    byPath[node.path] = static_cast<int>(data.nodes.size());
    data.nodes.push_back(std::move(node));
  }

  if (const Value* bindings = doc.Find("bindings")) {
    if (!bindings->IsList()) Fail(file, "", "\"bindings\" must be a list");
    for (const Value& b : bindings->AsList()) {
      BindingData binding;
      std::string* parts[] = {&binding.button, &binding.target, &binding.className, &binding.method};
      const char* keys[] = {"button", "target", "class", "method"};
      for (size_t k = 0; k < std::size(keys); ++k) {
        const std::string* text = TextAt(b, keys[k]);
        if (!text) Fail(file, "binding " + std::to_string(data.bindings.size()), std::string("needs \"") + keys[k] + "\"");
        *parts[k] = *text;
      }
      if (const Value* arg = b.Find("arg")) binding.arg = *arg;
      data.bindings.push_back(std::move(binding));
    }
  }
  return data;
}

NodeFileData ReadNodeFile(const std::filesystem::path& path) {
  Result<Value> doc = ReadDataFile(path);
  if (!doc) throw LoadError(doc.Error());
  return ParseNodeFile(*doc, path.string());
}

}  // namespace muatan
