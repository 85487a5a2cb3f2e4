#pragma once
// The player's desktop options (media/options_file.h) as the running game holds them: read from
// the settings file at start, written whole or not at all each time one changes, and given to the
// sound at once; the front end follows the revision for the window, the renderer, the text size
// and the keys. Provided to the engine as a service; scripts reach it by Service<OptionsStore>().

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "media/data_directory.h"
#include "media/options_file.h"

namespace muatan {

class AudioSystem;
class Log;

class OptionsStore {
 public:
  static constexpr const char* kFileName = "settings.conf";

  // `configDir` empty: the options live in memory and nothing is read or written.
  OptionsStore(std::filesystem::path configDir, Log& log);
  // Reads the file when it is there. Lines it cannot read keep their defaults, said in one log
  // line naming each; a file that cannot be read at all leaves every default and says why.
  void Load();

  const PlayerOptions& Get() const { return options_; }
  // Changes the options and writes the file (a failed write is said in the log; the change
  // still holds for this run). Counts a revision.
  void Change(const std::function<void(PlayerOptions&)>& change);
  uint64_t Revision() const { return revision_; }
  const std::filesystem::path& File() const { return file_; }

  // The settings panel asks for the next key or gamepad control pressed to be bound to an
  // action; the front end answers with Bind or Cancel.
  struct Capture {
    PlayerAction action;
    bool pad;
  };
  void StartCapture(PlayerAction action, bool pad) { capture_ = Capture{action, pad}; }
  const std::optional<Capture>& Capturing() const { return capture_; }
  // Binds the name pressed to the captured action (a key name, or a gamepad control's) and ends
  // the capture; nothing when none is under way.
  void Bind(const std::string& name);
  void CancelCapture() { capture_.reset(); }

 private:
  void Save();
  Log& log_;
  DataDirectory dir_;
  std::filesystem::path file_;
  PlayerOptions options_;
  uint64_t revision_ = 0;
  std::optional<Capture> capture_;
};

// The volumes of `options` on the game's sound.
void ApplySound(AudioSystem& audio, const PlayerOptions& options);

}  // namespace muatan
