#pragma once
// A whole game with its console, started on one scene, for tests that play scripts.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/game.h"
#include "app/game_world.h"
#include "console/console.h"

namespace muatan::testing {

class ConsoleWorld : public ::testing::Test {
 protected:
  explicit ConsoleWorld(const char* firstScene)
      : game(QuietGame()), console(game.GetEngine(), out, game.ConsoleCommands()) {
    game.GetEngine().LoadSceneNow(firstScene);
  }
  // The script's exit code; what it reported is in `err`.
  int Run(const std::string& script) {
    std::istringstream in(script);
    err.str("");
    return console.RunScript(in, err);
  }
  Game game;
  std::ostringstream out, err;
  Console console;
};

}  // namespace muatan::testing
