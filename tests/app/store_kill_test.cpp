// The save store under the whole game: a game loading its scenes while its frames write keys,
// killed at random moments.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "app/game.h"
#include "store/store_kills.h"
#include "support/child_game.h"

namespace muatan {
namespace {

class PrefStoreFile : public testing::StoreFolderTest {};

// The real game loading scenes while its frames write keys: the save survives a kill at any point.
TEST_F(PrefStoreFile, KillDuringSceneLoadsLeavesTheStoreIntact) {
  const std::filesystem::path data = dir_ / "data";
  std::mt19937 random = testing::KillRandom();
  const int kills = testing::Kills(6);
  for (int kill = 0; kill < kills; ++kill) {
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 400000)(random));
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) + " us");
    testing::RunChildAndKill(
        [&](const std::function<void()>& ready) {
          GameOptions options;
          options.dataDir = data;
          options.echoLog = false;
          Game game(options);
          Engine& engine = game.GetEngine();
          const int32_t start = game.Prefs().GetInt("Bingkai");
          for (int32_t round = 1;; ++round) {
            game.Prefs().SetInt("Bingkai", start + round);
            game.Prefs().SetInt("MisiApel", start + round);
            engine.RunFrames(1);
            if (round == 1) ready();
            engine.LoadSceneNow(round % 3 == 0 ? "MainScene" : round % 3 == 1 ? "MenuAwal" : "LoadingScene");
            engine.RunFrames(2);
          }
        },
        delay);
    Log log;
    auto store = PrefStore::Open(data / "prefs.sqlite", log);
    EXPECT_EQ(testing::Errors(log), std::vector<std::string>{});
    EXPECT_GE(store->GetInt("Bingkai"), 1);
    EXPECT_EQ(store->GetInt("Bingkai"), store->GetInt("MisiApel")) << "two keys of one frame";
    EXPECT_EQ(testing::MovedAside(data), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace muatan
