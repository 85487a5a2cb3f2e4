#include "base/log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "base/log_file.h"
#include "base/plain_file.h"

namespace muatan {

namespace {

std::filesystem::path Numbered(const std::filesystem::path& path, int n) {
  std::filesystem::path result = path;
  result += "." + std::to_string(n);
  return result;
}

// Moves the earlier runs' files up one: NAME.(kept-1) to NAME.kept ... NAME to NAME.1. A rename
// replaces what it lands on (the oldest run) without following it; what a rename cannot replace (a
// folder) is moved aside first. False when NAME itself could not be moved.
bool Rotate(const std::filesystem::path& path, int kept) {
  if (kept <= 0) return ::unlink(path.c_str()) == 0;
  for (int n = kept; n >= 1; --n) {
    KeepPlainFile(Numbered(path, n));
    if (n > 1) std::rename(Numbered(path, n - 1).c_str(), Numbered(path, n).c_str());
  }
  return std::rename(path.c_str(), Numbered(path, 1).c_str()) == 0;
}

}  // namespace

std::string LogTimeStamp(std::chrono::system_clock::time_point when) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(when.time_since_epoch()).count();
  const std::time_t seconds = static_cast<std::time_t>(ms >= 0 ? ms / 1000 : (ms - 999) / 1000);
  const int milli = static_cast<int>(ms - static_cast<long long>(seconds) * 1000);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, milli);
  return text;
}

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

Log::Log() = default;
Log::~Log() { CloseFile(); }

void Log::Write(LogLevel level, std::string_view text) {
  if (lines_.size() >= kKept) lines_.pop_front();
  lines_.push_back({level, std::string(text)});
  if (haveLast_ && level == lastLevel_ && text == lastText_) {
    ++repeats_;
    return;
  }
  FlushRepeats();
  haveLast_ = true;
  lastLevel_ = level;
  lastText_.assign(text);
  Emit(level, text);
}

void Log::FlushRepeats() {
  if (repeats_ == 0) return;
  const std::string said =
      "the same message " + std::to_string(repeats_) + (repeats_ == 1 ? " more time" : " more times");
  repeats_ = 0;
  Emit(lastLevel_, said);
}

void Log::Emit(LogLevel level, std::string_view text) {
  if (echo_ && level >= echoLevel_) {
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(text.size()), text.data());
  }
  if (!file_ || fileCut_) return;
  const std::string stamp = LogTimeStamp(fileOptions_->clock());
  // stamp " [" level "] " text "\n"
  const uint64_t bytes = stamp.size() + 1 + std::strlen(LevelName(level)) + 4 + text.size();
  if (fileBytes_ + bytes > fileOptions_->maxBytes) {
    // One line past the cap says so; the rest of the run stays on stderr and in memory only.
    fileCut_ = true;
    std::fprintf(file_, "%s [warning] the log is cut here for this run: it reached its limit of %llu bytes\n",
                 stamp.c_str(), static_cast<unsigned long long>(fileOptions_->maxBytes));
    std::fflush(file_);
    return;
  }
  fileBytes_ += bytes;
  std::fprintf(file_, "%s [%s] %.*s\n", stamp.c_str(), LevelName(level), static_cast<int>(text.size()), text.data());
  std::fflush(file_);
}

void Log::CloseFile() {
  FlushRepeats();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Log::Notice(const std::string& line) {
  Warning(line);
  // Said on stderr even when the log echoes nothing: about the log file, the terminal is the one
  // place sure to show it.
  if (!echo_ || echoLevel_ > LogLevel::Warning) std::fprintf(stderr, "muatan: %s\n", line.c_str());
}

bool Log::OpenFile(const std::string& file) { return OpenFile(file, LogFileOptions{}); }

bool Log::OpenFile(const std::string& file, const LogFileOptions& options) {
  const std::filesystem::path path(file);
  CloseFile();
  haveLast_ = false;
  auto refuse = [&](const std::string& why) {
    Notice("cannot open the log file " + path.string() + ": " + why + "; this run keeps no log file");
    return false;
  };
  const PlainFileCheck check = KeepPlainFile(path);
  if (!check.Usable()) return refuse(check.Message(path));
  // An old file that cannot be moved away is started over: a run's file never grows past its cap.
  const bool over = check.outcome == PlainFileCheck::Outcome::kPlain && !Rotate(path, options.keptRuns);
  // Not following a link, and not waiting on a FIFO put there since the look above.
  const int fd = ::open(path.c_str(),
                        O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (over ? O_TRUNC : 0), 0644);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("it is not a plain file");
  }
  file_ = ::fdopen(fd, "a");
  if (!file_) {
    ::close(fd);
    return refuse(std::strerror(errno));
  }
  fileBytes_ = 0;
  fileOptions_ = std::make_unique<LogFileOptions>(options);
  if (!fileOptions_->clock) fileOptions_->clock = &std::chrono::system_clock::now;
  fileCut_ = false;
  if (check.outcome == PlainFileCheck::Outcome::kMovedAside) {
    Notice("log: " + check.Message(path) + "; this run's log starts afresh there");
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
