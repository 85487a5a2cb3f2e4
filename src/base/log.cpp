/*
 * Records each line in memory, then echoes it to stderr if its level is high enough, then appends
 * it to the file if one is open. Info, Warning and Error all pass through Write.
 */
#include "base/log.h"

namespace muatan {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

Log::~Log() {
  if (file_) std::fclose(file_);
}

void Log::Write(LogLevel level, std::string_view text) {
  if (lines_.size() >= kKept) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
  if (echo_ && level >= echoLevel_) {
    // The precision bounds the print because a string_view need not end in a zero byte.
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
  if (file_) {
    std::fprintf(file_, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
    // Flushed line by line so that a crash does not lose buffered lines.
    std::fflush(file_);
  }
}

bool Log::OpenFile(const std::filesystem::path& path) {
  if (file_) std::fclose(file_);
  file_ = std::fopen(path.c_str(), "a");
  if (!file_) {
    // file_ is null here, so this warning reaches only the memory record and the echo.
    Warning("cannot open the log file " + path.string());
    return false;
  }
  return true;
}

bool Log::Contains(std::string_view fragment) const { return CountContaining(fragment) > 0; }

size_t Log::CountContaining(std::string_view fragment) const {
  size_t n = 0;
  for (const auto& line : lines_)
    if (line.text.find(fragment) != std::string::npos) ++n;
  return n;
}

}  // namespace muatan
