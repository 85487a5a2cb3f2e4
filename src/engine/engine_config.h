#pragma once
// Where an engine finds the game's files and keeps the player's.

#include <filesystem>

namespace muatan {

struct EngineConfig {
  std::filesystem::path assetDir = MUATAN_ASSET_DIR;
  // The game's persistent data directory (livery pictures); empty: none, and writes fail.
  std::filesystem::path dataDir;
};

}  // namespace muatan
