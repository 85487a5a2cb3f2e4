#pragma once
// The diagnostic log: info, warning and error lines for developers, never shown to the player.
// Lines go to stderr (when enabled), to a log file, and to an in-memory record that the console
// and tests search.
//
// On stderr and in the file, a line repeated (the same level and text) is written once, followed
// by "the same message N more times" when a different line comes or the log closes. The file of a
// run is capped: past LogFileOptions::maxBytes one line says the log is cut, and nothing more of
// that run goes there. The in-memory record keeps every line.

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

namespace muatan {

enum class LogLevel { Info, Warning, Error };

// The log file's cap, kept runs and clock (base/log_file.h), apart so that the log's header, which
// every script includes, needs no <chrono>.
struct LogFileOptions;

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;
  ~Log();

  void Info(std::string_view text) { Write(LogLevel::Info, text); }
  void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
  void Error(std::string_view text) { Write(LogLevel::Error, text); }
  void Write(LogLevel level, std::string_view text);

  // Lines at or above `level` are echoed to stderr; none by default.
  void EchoToStderr(LogLevel level) { echo_ = true, echoLevel_ = level; }
  void StopEcho() { echo_ = false; }
  // Writes every later line to a fresh file at `path`. The earlier runs' files move up one
  // (`path` to NAME.1, NAME.1 to NAME.2 ...; the oldest beyond options.keptRuns is dropped). A
  // symbolic link or a special file at `path` is moved aside, never followed or opened. False
  // (and a warning logged, and said on stderr) when no file can be had; the game plays on.
  // In the file each line starts with its time stamp (LogTimeStamp) and a space.
  // The path is text (a std::filesystem::path converts to it), so the log's header, which every
  // script includes, needs no <filesystem>. Without options, the defaults of LogFileOptions.
  bool OpenFile(const std::string& path);
  bool OpenFile(const std::string& path, const LogFileOptions& options);
  // The log file's descriptor, -1 without one: where a crash report goes.
  int FileDescriptor() const { return file_ ? ::fileno(file_) : -1; }

  // The remembered lines, oldest first. At most kKept are kept; older ones are dropped.
  const std::deque<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t CountContaining(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

  static constexpr size_t kKept = 100000;

 private:
  // Writes a line to stderr and the file, as they take it.
  void Emit(LogLevel level, std::string_view text);
  // Says how often the last line was repeated, if it was.
  void FlushRepeats();
  void CloseFile();
  // A warning about the log file itself, also on stderr when the echo would not show it.
  void Notice(const std::string& line);

  std::deque<LogLine> lines_;
  std::FILE* file_ = nullptr;
  uint64_t fileBytes_ = 0;
  std::unique_ptr<LogFileOptions> fileOptions_;  // those of the file open now
  bool fileCut_ = false;
  bool echo_ = false;
  LogLevel echoLevel_ = LogLevel::Info;
  // The last line written out, and how many times it came again since.
  bool haveLast_ = false;
  LogLevel lastLevel_ = LogLevel::Info;
  std::string lastText_;
  uint64_t repeats_ = 0;
};

const char* LevelName(LogLevel level);

}  // namespace muatan
