#pragma once
// A recording of the session in the window (`--record FILE`, or F9 to start and stop one into
// `recordings/` of the data directory): the file, the recorder writing it, and the mark that
// shows on screen while it runs.

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "console/recorder.h"

namespace muatan {

class GlSurface;

// The file a recording started by the key goes into: recordings/recording-YYYYMMDD-HHMMSS.muatan
// under `dataDir` at the local time `started`, or with -2, -3, ... before the .muatan when that
// name is taken, never written over; made here, empty. Empty, with `error` set, when it cannot be.
std::filesystem::path MakeRecordingFile(const std::filesystem::path& dataDir, const std::tm& started, std::string& error);

class WindowRecording {
 public:
  // Starts writing to `path` (replaced when it is there). False, with `error` set, when the file
  // cannot be opened; nothing is recorded then.
  bool Start(Console& console, const std::filesystem::path& path, std::string& error);
  // Writes the closing lines and closes the file; the path written, or empty when none ran.
  std::filesystem::path Stop();
  // The recorder while one runs, else none.
  SessionRecorder* Recorder() { return recorder_.get(); }
  // A small red mark in the top right corner of what is drawn.
  static void DrawMark(const GlSurface& surface);
  ~WindowRecording() { Stop(); }

 private:
  std::filesystem::path path_;
  std::unique_ptr<std::ofstream> file_;
  std::unique_ptr<SessionRecorder> recorder_;
};

}  // namespace muatan
