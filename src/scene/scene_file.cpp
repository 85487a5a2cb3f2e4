#include "scene/scene_file.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <unordered_map>

#include "scene/node.h"
#include "scene/value_json.h"

namespace muatan {

namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& file, const std::string& where, const std::string& what) {
  throw LoadError(file + (where.empty() ? "" : ": " + where) + ": " + what);
}

const std::set<std::string> kNodeKeys = {"path",       "tag",     "active", "position", "euler", "scale",
                                         "components", "scripts", "prefab", "override", "fields"};

// Whether lists and objects nest deeper than `limit` levels. Walks with its own stack: a deep
// document must not exhaust the thread's.
bool DeeperThan(const json& root, size_t limit) {
  std::vector<std::pair<const json*, size_t>> stack{{&root, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_structured()) continue;
    if (depth > limit) return true;
    for (const json& child : *j) stack.push_back({&child, depth + 1});
  }
  return false;
}

// Builds the document from the parser's events, refusing nesting beyond kMaxJsonDepth before it
// is built, and knows where in the document it is for the error message.
class BoundedReader {
 public:
  explicit BoundedReader(json& root) : root_(root) {}

  bool null() { return Put(nullptr); }
  bool boolean(bool v) { return Put(v); }
  bool number_integer(json::number_integer_t v) { return Put(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Put(v); }
  bool number_float(json::number_float_t v, const std::string&) { return Put(v); }
  bool string(std::string& v) { return Put(std::move(v)); }
  bool binary(json::binary_t& v) { return Put(std::move(v)); }
  bool start_object(std::size_t) { return Open(json::object()); }
  bool start_array(std::size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    frames_.back().key = k;
    return true;
  }
  bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
    if (e.id == 406) error_ = "the number " + token + " is out of range";
    else error_ = "not valid JSON at byte " + std::to_string(position) + ": " + e.what();
    return false;
  }

  const std::string& Error() const { return error_; }
  // "node /Canvas/Bar: components.FillImage.fill" for where the reader stopped.
  std::string Where() const {
    std::string where;
    std::string node;
    for (size_t i = 0; i < frames_.size(); ++i) {
      const Frame& f = frames_[i];
      const bool last = i + 1 == frames_.size();
      std::string part;
      if (f.value->is_array()) {
        size_t index = f.value->size() - (last ? 0 : 1);
        if (i == 1 && frames_[0].key == "nodes" && index < f.value->size() && (*f.value)[index].is_object() &&
            (*f.value)[index].contains("path") && (*f.value)[index]["path"].is_string()) {
          node = "node " + (*f.value)[index]["path"].get<std::string>();
          where.clear();
          continue;
        }
        part = "[" + std::to_string(index) + "]";
      } else {
        if (f.key.empty()) continue;
        part = (where.empty() ? "" : ".") + f.key;
      }
      if (i >= 8) {
        where += "...";
        break;
      }
      where += part;
    }
    if (node.empty()) return where;
    return where.empty() ? node : node + ": " + where;
  }

 private:
  struct Frame {
    json* value;
    std::string key;
  };

  template <class V>
  json* Slot(V&& v) {
    if (frames_.empty()) {
      root_ = json(std::forward<V>(v));
      return &root_;
    }
    json& top = *frames_.back().value;
    if (top.is_array()) {
      top.push_back(json(std::forward<V>(v)));
      return &top.back();
    }
    json& slot = top[frames_.back().key];
    slot = json(std::forward<V>(v));
    return &slot;
  }
  template <class V>
  bool Put(V&& v) {
    Slot(std::forward<V>(v));
    return true;
  }
  bool Open(json empty) {
    if (frames_.size() >= kMaxJsonDepth) {
      error_ = "lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    json* slot = Slot(std::move(empty));
    frames_.push_back({slot, {}});
    return true;
  }
  bool Close() {
    frames_.pop_back();
    return true;
  }

  json& root_;
  std::vector<Frame> frames_;
  std::string error_;
};

}  // namespace

json ReadJsonFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw LoadError(path.string() + ": cannot be read");
  // Parsed from memory: the parser reading the stream a character at a time is several times slower.
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) throw LoadError(path.string() + ": cannot be read");
  json doc;
  BoundedReader reader(doc);
  bool ok = false;
  try {
    ok = json::sax_parse(std::move(text).str(), &reader);
  } catch (const json::exception& e) {
    throw LoadError(path.string() + ": not valid JSON: " + e.what());
  }
  if (!ok) {
    std::string where = reader.Where();
    // The partly built document goes with its own (iterative) destructor.
    throw LoadError(path.string() + ": " + (where.empty() ? "" : where + ": ") + reader.Error());
  }
  return doc;
}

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

NodeFileData ParseNodeFile(const json& doc, const std::string& file) {
  NodeFileData data;
  data.file = file;
  if (!doc.is_object()) Fail(file, "", "the file is not a JSON object");
  // Values are copied out below, and a copy recurses: nesting is bounded first.
  if (DeeperThan(doc, kMaxJsonDepth))
    Fail(file, "", "lists and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels");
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
      for (auto it = n.begin(); it != n.end(); ++it)
        if (!kNodeKeys.contains(it.key())) throw LoadError("unknown entry \"" + it.key() + "\"");
      if (n.contains("override")) {
        if (!n["override"].is_boolean()) throw LoadError("\"override\" must be true or false");
        node.override = n["override"].get<bool>();
        if (node.override && !node.insideCopy)
          throw LoadError("an override changes a node inside a copy of a prefab; this path is not in one");
      }
      if (n.contains("tag")) {
        node.tag = detail::ExpectString(n["tag"]);
        node.written.tag = true;
      }
      if (n.contains("active")) {
        if (!n["active"].is_boolean()) throw LoadError("\"active\" must be true or false");
        node.active = n["active"].get<bool>();
        node.written.active = true;
      }
      if (n.contains("position")) {
        node.position = detail::ExpectVec3(n["position"]);
        node.written.position = true;
      }
      if (n.contains("euler")) {
        node.euler = detail::ExpectVec3(n["euler"]);
        node.written.euler = true;
      }
      if (n.contains("scale")) {
        node.scale = detail::ExpectVec3(n["scale"]);
        node.written.scale = true;
      }
      if (n.contains("components")) {
        if (!n["components"].is_object()) throw LoadError("\"components\" must be an object");
        node.components = n["components"];
      }
      if (n.contains("prefab")) {
        if (node.override) throw LoadError("an override cannot place a prefab");
        node.prefab = detail::ExpectString(n["prefab"]);
      }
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
      if (n.contains("fields")) {
        if (node.prefab.empty() && !node.override)
          throw LoadError("\"fields\" changes scripts of a copy; it belongs on a copy's entry or an override");
        if (!n["fields"].is_object()) throw LoadError("\"fields\" must be an object of classes");
        for (auto it = n["fields"].begin(); it != n["fields"].end(); ++it) {
          if (!it.value().is_object()) throw LoadError("\"fields\" of " + it.key() + " must be an object");
          node.fieldSets.push_back({it.key(), it.value()});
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

NodeFileData ReadNodeFile(const std::filesystem::path& path) { return ParseNodeFile(ReadJsonFile(path), path.string()); }

}  // namespace muatan
