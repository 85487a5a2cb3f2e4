#pragma once
// An engine on an empty scene of its own, so that only the runtime and what a benchmark adds run.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/engine.h"
#include "engine/engine_config.h"

namespace muatan::bench {

struct EmptySceneEngine {
  Log log;
  PrefStore prefs{log};
  std::unique_ptr<Engine> engine;

  // `registry` outlives this; false when the scene did not load.
  bool Start(const ClassRegistry& registry) {
    const std::filesystem::path assets =
        std::filesystem::temp_directory_path() / ("muatan-bench-empty-" + std::to_string(getpid()));
    std::filesystem::create_directories(assets / "scenes");
    std::ofstream(assets / "scenes" / "Empty.json") << R"({"nodes": [{"path": "/Root"}]})";
    EngineConfig config;
    config.assetDir = assets;
    engine = std::make_unique<Engine>(log, prefs, registry, config);
    const bool loaded = engine->LoadSceneNow("Empty");
    std::filesystem::remove_all(assets);
    return loaded;
  }
};

}  // namespace muatan::bench
