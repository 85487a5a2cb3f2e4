#pragma once
// A small world for mission tests: scenes written by the test into an asset folder of its own,
// every script class of the game, an in-memory save store and an engine. Zones and the truck are
// plain JSON nodes, so each test builds just the map it needs.


#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "app/game.h"
#include "engine/engine.h"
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
    RegisterAllScripts(registry_);
    EngineConfig config;
    config.assetDir = assets_.Root();
    engine_ = std::make_unique<Engine>(log_, prefs_, registry_, config);
  }
  ~MissionWorld() {
    engine_.reset();
    ExpectOnlySaveFormatKeys(prefs_);
  }

  void WriteScene(const std::string& name, const json& nodes, const json& bindings = json::array()) {
    json doc = {{"nodes", nodes}};
    if (!bindings.empty()) doc["bindings"] = bindings;
    assets_.Scene(name, doc.dump(2));
  }
  // Loads the scene and runs its first frame (the start hooks).
  void Start(const std::string& name) {
    if (!engine_->LoadSceneNow(name)) throw std::runtime_error("cannot load " + name + ": " + LastLogLine());
    engine_->RunFrame();
  }

  SceneNode& Node(const std::string& path) {
    for (const auto& s : engine_->LoadedScenes())
      if (SceneNode* n = s->Find(path)) return *n;
    throw std::runtime_error("no node " + path);
  }
  bool Shown(const std::string& path) { return Node(path).ActiveInHierarchy(); }
  // Puts `mover` on the zone's centre; the entry happens in the next frame.
  void Enter(const std::string& mover, const std::string& zone) {
    Node(mover).SetPosition(Node(zone).Position() + Vec3{0, 3, 0});
    engine_->RunFrame();
  }
  bool LoggedError() const {
    for (const auto& line : log_.Lines())
      if (line.level == LogLevel::Error) return true;
    return false;
  }
  std::string LastLogLine() const { return log_.Lines().empty() ? "" : log_.Lines().back().text; }

  Engine& GetEngine() { return *engine_; }
  PrefStore& Prefs() { return prefs_; }

 private:
  TestAssets assets_;  // outlives the engine
  Log log_;
  PrefStore prefs_{log_};
  ClassRegistry registry_;
  std::unique_ptr<Engine> engine_;
};

}  // namespace muatan::testing
