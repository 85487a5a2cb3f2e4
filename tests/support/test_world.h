#pragma once
// A small world for runtime tests: an asset folder of its own in a temp directory (scenes and
// prefabs written by the test), an in-memory save store, a registry and an engine.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "support/save_format.h"

namespace muatan::testing {

class TestAssets {
 public:
  TestAssets() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    std::filesystem::create_directories(root_ / "scenes");
    std::filesystem::create_directories(root_ / "prefabs");
  }
  ~TestAssets() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  void Write(const std::string& relative, const std::string& text) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative) << text;
  }
  void Scene(const std::string& name, const std::string& json) const { Write("scenes/" + name + ".json", json); }
  void Prefab(const std::string& name, const std::string& json) const { Write("prefabs/" + name + ".json", json); }
  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
};

// Owns everything an Engine refers to. Register classes before calling Start().
struct TestWorld {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  TestAssets assets;
  std::unique_ptr<Engine> engine;

  ~TestWorld() {
    engine.reset();
    ExpectOnlySaveFormatKeys(prefs);
  }

  Engine& Start() {
    EngineConfig config;
    config.assetDir = assets.Root();
    engine = std::make_unique<Engine>(log, prefs, registry, config);
    return *engine;
  }
  SceneNode& Node(const std::string& scene, const std::string& path) {
    Scene* s = engine->FindScene(scene);
    SceneNode* n = s ? s->Find(path) : nullptr;
    if (!n) throw std::runtime_error("no node " + scene + ":" + path);
    return *n;
  }
};

}  // namespace muatan::testing
