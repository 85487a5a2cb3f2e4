#pragma once
// One running game: its log, save store, script classes and engine, wired as the executable and
// the tests use them.

#include <filesystem>
#include <memory>
#include <string>

#include "console/console.h"
#include "engine/engine.h"
#include "engine/player_options.h"
#include "media/file_ops.h"

namespace muatan {

// Every script class of the game.
void RegisterAllScripts(ClassRegistry& registry);
// Every console command family of the game's subsystems.
void RegisterAllConsoleFamilies(ConsoleFamilies& families);

struct GameOptions {
  std::filesystem::path dataDir;  // empty: the store lives in memory and no data directory is there
  std::filesystem::path assetDir = MUATAN_ASSET_DIR;
  // Where the settings file lives (engine/player_options.h); empty: the options live in memory.
  std::filesystem::path configDir;
  std::filesystem::path galleryDir;  // the pictures the gallery picker offers; empty: the user's pictures folder
  bool echoLog = true;
  LogLevel echoLevel = LogLevel::Warning;
  // The SQLite VFS the save store goes through (empty: SQLite's own), and the system calls of the
  // data directory's writes (null: the real ones; it must outlive the game). Tests put failing
  // disks here.
  std::string storeVfs;
  FileOps* dataFileOps = nullptr;
  // The command line's options as given, for the line that opens the run in the log file.
  std::string commandLine;
};

// The log file's first line of a run: the version, the platform and the options.
std::string RunHeader(std::string_view commandLine);

class Game {
 public:
  explicit Game(const GameOptions& options);
  Engine& GetEngine() { return *engine_; }
  Log& GetLog() { return log_; }
  PrefStore& Prefs() { return *prefs_; }
  OptionsStore& Options() { return *options_; }
  const ConsoleFamilies& ConsoleCommands() const { return consoleFamilies_; }

  // The default data directory: $XDG_DATA_HOME/muatan or ~/.local/share/muatan.
  static std::filesystem::path DefaultDataDir();

 private:
  Log log_;
  ClassRegistry registry_;
  ComponentRegistry components_;
  ConsoleFamilies consoleFamilies_;
  std::unique_ptr<PrefStore> prefs_;
  std::unique_ptr<Engine> engine_;
  std::shared_ptr<OptionsStore> options_;
};

}  // namespace muatan
