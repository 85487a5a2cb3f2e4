#pragma once
// What the fuzz targets share: the input as text, temporary folders, and an asset folder that
// holds the game's own prefabs, meshes and materials next to the file under test.
//
// The folders are made once per process (a fuzzer runs millions of inputs) and removed when it
// ends normally; everything else is made afresh for each input, so no input sees another's state.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/game.h"
#include "support/temp_folder.h"

namespace muatan::fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The shared temp folder, named as the fuzzer's own.
class TempFolder : public testing::TempFolder {
 public:
  TempFolder() : testing::TempFolder("muatan-fuzz-") {}
};

// The game's assets without their scenes: a target writes the one scene it loads, so a script
// that asks for another scene is refused quickly instead of building a whole map.
class GameAssetsFolder : public TempFolder {
 public:
  GameAssetsFolder() {
    namespace fs = std::filesystem;
    const fs::path game = MUATAN_ASSET_DIR;
    for (const char* part : {"prefabs", "meshes", "materials", "materials.json"})
      fs::copy(game / part, Root() / part, fs::copy_options::recursive);
    fs::create_directories(Root() / "scenes");
  }
};

inline const TempFolder& GameAssetsWithoutScenes() {
  static const GameAssetsFolder folder;
  return folder;
}

// A game as the executable wires it, with its save store in memory and its log kept quiet
// (MUATAN_FUZZ_LOG=1 in the environment echoes its warnings and errors, to see why an input
// was refused).
inline GameOptions QuietGame(const std::filesystem::path& assetDir) {
  GameOptions options;
  options.assetDir = assetDir;
  options.echoLog = std::getenv("MUATAN_FUZZ_LOG") != nullptr;
  return options;
}

}  // namespace muatan::fuzz
