#pragma once
// The one small world the runtime tests build on: an asset folder of its own in a temp directory
// (scenes and prefabs written by the test, or another folder such as the game's own), an
// in-memory save store, the class and component registries and an engine, stepped in whole
// frames.

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "support/save_format.h"
#include "support/test_assets.h"

namespace muatan::testing {

// Owns everything an Engine refers to. Register classes (and components of a test's own, after
// RegisterEngineComponents) before calling Start(); without any, the engine's own are registered.
struct TestWorld {
  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  ComponentRegistry components;
  TestAssets assets;
  // The asset folder the engine reads; empty: `assets`, the test's own.
  std::filesystem::path assetDir;
  std::unique_ptr<Engine> engine;

  ~TestWorld() {
    engine.reset();
    ExpectOnlySaveFormatKeys(prefs);
  }

  // With a `dataDir`, the engine keeps its data files (livery pictures) there.
  Engine& Start(const std::filesystem::path& dataDir = {}) {
    EngineConfig config;
    config.assetDir = assetDir.empty() ? assets.Root() : assetDir;
    config.dataDir = dataDir;
    if (components.All().empty()) RegisterEngineComponents(components);
    engine = std::make_unique<Engine>(log, prefs, registry, components, config);
    return *engine;
  }
  // Runs whole frames of the engine's step until `seconds` of game time have passed (to the
  // nearest frame), calling `beforeEachFrame` first in each (controls held, say).
  void Step(float seconds, const std::function<void()>& beforeEachFrame = {}) {
    const long frames = std::lround(seconds / engine->Time().step);
    for (long i = 0; i < frames; ++i) {
      if (beforeEachFrame) beforeEachFrame();
      engine->RunFrame();
    }
  }
  SceneNode& Node(const std::string& scene, const std::string& path) {
    Scene* s = engine->FindScene(scene);
    SceneNode* n = s ? s->Find(path) : nullptr;
    if (!n) throw std::runtime_error("no node " + scene + ":" + path);
    return *n;
  }
};

}  // namespace muatan::testing
