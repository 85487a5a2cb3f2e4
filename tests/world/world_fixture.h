#pragma once
// The test world on small scene files, with the world's script classes. Game time runs in
// quarter seconds, which are exact in binary,
// so a clock with `longtime` 1 ticks every fourth frame and blends add up without drift.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "support/test_world.h"
#include "world/hujan_manager.h"
#include "world/register.h"
#include "world/time_manager.h"

namespace muatan::testing {

using nlohmann::json;

class WorldFixture : public ::testing::Test {
 protected:
  static constexpr float kStep = 0.25f;

  void SetUp() override {
    WriteJson(assets_.Root() / "materials.json",
              {{"materials",
                {{{"name", "TestSky"}, {"colours", {{"_Tint", "FFFFFFFF"}}}},
                 {{"name", "TestGlow"}, {"floats", {{"_Emission", 0.5}}}}}}});
    RegisterWorldScripts(registry_);
  }

  // A new engine on an empty store and log, for the next row of a table.
  void FreshWorld() {
    engine_.reset();
    ExpectOnlySaveFormatKeys(prefs_);
    prefs_.DeleteAll();
    log_.Clear();
  }

  static void WriteJson(const std::filesystem::path& path, const json& doc) { std::ofstream(path) << doc.dump(2); }
  void WriteScene(const std::string& name, const json& nodes) { WriteJson(assets_.Root() / "scenes" / (name + ".json"), {{"nodes", nodes}}); }

  Engine& GetEngine() {
    if (!engine_) world_.Start().Time().step = kStep;
    return *engine_;
  }

  // Loads a scene and runs its first frame, in which every script of it starts.
  void Start(const std::string& scene, LoadMode mode = LoadMode::Single) {
    ASSERT_TRUE(GetEngine().LoadSceneNow(scene, mode)) << LogText();
    GetEngine().RunFrame();
  }

  // Runs frames until `done`, at most `maxFrames`; false when it never came.
  bool RunUntil(const std::function<bool()>& done, int maxFrames = 200000) {
    for (int i = 0; i < maxFrames; ++i) {
      if (done()) return true;
      GetEngine().RunFrame();
    }
    return done();
  }

  std::string LogText() const {
    std::string all;
    for (const auto& line : log_.Lines()) all += std::string(LevelName(line.level)) + ": " + line.text + "\n";
    return all;
  }

  TestWorld world_;
  // The world's parts under the names these tests use.
  TestAssets& assets_ = world_.assets;
  Log& log_ = world_.log;
  PrefStore& prefs_ = world_.prefs;
  ClassRegistry& registry_ = world_.registry;
  std::unique_ptr<Engine>& engine_ = world_.engine;
};

}  // namespace muatan::testing
