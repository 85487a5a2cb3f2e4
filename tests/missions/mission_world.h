#pragma once
// The test world with the mission scripts, for mission tests: scenes written by the
// test. Zones and the truck are plain JSON nodes, so each test builds just the map it needs.

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "missions/register.h"
#include "support/test_world.h"

namespace muatan::testing {

using nlohmann::json;

// An 8 x 6 x 8 m trigger zone standing on the ground at x, z.
inline json Zone(const std::string& path, const std::string& tag, float x, float z, json scripts = json::array()) {
  json n = {{"path", path},
            {"tag", tag},
            {"position", {x, 0, z}},
            {"components", {{"BoxCollider", {{"centre", {0, 3, 0}}, {"size", {8, 6, 8}}, {"trigger", true}}}}}};
  if (!scripts.empty()) n["scripts"] = scripts;
  return n;
}

inline json Script(const std::string& cls, json fields = json::object()) {
  return json::array({{{"class", cls}, {"fields", fields}}});
}

class MissionWorld {
 public:
  MissionWorld() {
    RegisterMissionsScripts(w_.registry);
    w_.Start();
  }

  void WriteScene(const std::string& name, const json& nodes, const json& bindings = json::array()) {
    json doc = {{"nodes", nodes}};
    if (!bindings.empty()) doc["bindings"] = bindings;
    w_.assets.Scene(name, doc.dump(2));
  }
  // Loads the scene and runs its first frame (the start hooks).
  void Start(const std::string& name) {
    if (!w_.engine->LoadSceneNow(name)) throw std::runtime_error("cannot load " + name + ": " + LastLogLine());
    w_.engine->RunFrame();
  }

  SceneNode& Node(const std::string& path) {
    for (const auto& s : w_.engine->LoadedScenes())
      if (SceneNode* n = s->Find(path)) return *n;
    throw std::runtime_error("no node " + path);
  }
  bool Shown(const std::string& path) { return Node(path).ActiveInHierarchy(); }
  // Puts `mover` on the zone's centre; the entry happens in the next frame.
  void Enter(const std::string& mover, const std::string& zone) {
    Node(mover).SetPosition(Node(zone).Position() + Vec3{0, 3, 0});
    w_.engine->RunFrame();
  }
  bool LoggedError() const {
    for (const auto& line : w_.log.Lines())
      if (line.level == LogLevel::Error) return true;
    return false;
  }
  std::string LastLogLine() const { return w_.log.Lines().empty() ? "" : w_.log.Lines().back().text; }

  Engine& GetEngine() { return *w_.engine; }
  PrefStore& Prefs() { return w_.prefs; }

 private:
  TestWorld w_;
};

}  // namespace muatan::testing
