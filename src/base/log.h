#pragma once
// The diagnostic log: info, warning and error lines for developers, never shown to the player.
// Lines go to stderr (when enabled), to a log file, and to an in-memory record that the console
// and tests search.

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>

namespace muatan {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

class Log {
 public:
  Log() = default;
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
  // Appends every later line to `path`; false (and a warning logged) when the file cannot be opened.
  bool OpenFile(const std::filesystem::path& path);

  // The remembered lines, oldest first. At most kKept are kept; older ones are dropped.
  const std::deque<LogLine>& Lines() const { return lines_; }
  bool Contains(std::string_view fragment) const;
  size_t CountContaining(std::string_view fragment) const;
  void Clear() { lines_.clear(); }

  static constexpr size_t kKept = 100000;

 private:
  std::deque<LogLine> lines_;
  std::FILE* file_ = nullptr;
  bool echo_ = false;
  LogLevel echoLevel_ = LogLevel::Info;
};

const char* LevelName(LogLevel level);

}  // namespace muatan
