#pragma once
// What the fuzz targets share: the input as text, temporary folders, and an asset folder that
// holds the game's own prefabs, meshes and materials next to the file under test.
//
// The folders are made once per process (a fuzzer runs millions of inputs) and removed when it
// ends normally; everything else is made afresh for each input, so no input sees another's state.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/game.h"

namespace muatan::fuzz {

inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "muatan-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  const std::filesystem::path& Root() const { return root_; }

  void Write(const std::string& relative, std::string_view bytes) const {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary | std::ios::trunc).write(bytes.data(),
                                                                           static_cast<std::streamsize>(bytes.size()));
  }
  // Empties the folder, keeping the folder itself.
  void Clear() const {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(root_, ec)) std::filesystem::remove_all(e.path(), ec);
  }

 private:
  std::filesystem::path root_;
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
