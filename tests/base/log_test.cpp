#include "base/log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/log_file.h"
#include "support/test_assets.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;

// The file's lines are stamped by the clock the log is given: this one stands at a fixed moment.
std::chrono::system_clock::time_point FixedClock() {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(1798922052345));  // 2027-01-02T20:34:12.345Z
}
constexpr std::string_view kStamp = "2027-01-02T20:34:12.345Z ";
LogFileOptions Fixed(LogFileOptions options = {}) {
  options.clock = &FixedClock;
  return options;
}

// The file's lines without their time stamps, each checked to be there.
std::vector<std::string> FileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(line.starts_with(kStamp)) << line;
    lines.push_back(line.starts_with(kStamp) ? line.substr(kStamp.size()) : line);
  }
  return lines;
}

std::string Text(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Names in `dir` that start with `prefix`.
std::vector<fs::path> Starting(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with(prefix)) found.push_back(e.path());
  return found;
}

TEST(LogFile, RepeatedLinesAreWrittenOnceWithTheirCount) {
  struct Case {
    const char* name;
    std::vector<std::pair<LogLevel, std::string>> written;
    std::vector<std::string> file;
  };
  const LogLevel W = LogLevel::Warning, E = LogLevel::Error;
  const Case cases[] = {
      {"a run of one line, then another",
       {{W, "a"}, {W, "a"}, {W, "a"}, {W, "b"}},
       {"[warning] a", "[warning] the same message 2 more times", "[warning] b"}},
      {"a run at the end is counted when the log closes",
       {{E, "b"}, {E, "a"}, {E, "a"}},
       {"[error] b", "[error] a", "[error] the same message 1 more time"}},
      {"the same text at another level is another line",
       {{W, "a"}, {E, "a"}, {E, "a"}, {W, "a"}},
       {"[warning] a", "[error] a", "[error] the same message 1 more time", "[warning] a"}},
      {"a line that comes back after another is written again",
       {{W, "a"}, {W, "b"}, {W, "a"}},
       {"[warning] a", "[warning] b", "[warning] a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestAssets scratch;
    const fs::path file = scratch.Root() / "muatan.log";
    {
      Log log;
      ASSERT_TRUE(log.OpenFile(file, Fixed()));
      for (const auto& [level, text] : c.written) log.Write(level, text);
      EXPECT_EQ(log.Lines().size(), c.written.size()) << "the record keeps every line";
    }
    EXPECT_EQ(FileLines(file), c.file);
  }
}

TEST(LogFile, ARunsFileIsCutAtItsLimit) {
  struct Case {
    const char* name;
    LogFileOptions options;
    uint64_t written;  // bytes of distinct lines
  };
  const Case cases[] = {
      {"a small limit", {.maxBytes = 300}, 5000},
      // The game's own limit, against a language file that logged 89 MB at every start.
      {"the game's limit", {}, uint64_t{6} << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestAssets scratch;
    const fs::path file = scratch.Root() / "muatan.log";
    size_t lines = 0;
    {
      Log log;
      ASSERT_TRUE(log.OpenFile(file, Fixed(c.options)));
      for (uint64_t bytes = 0; bytes < c.written; ++lines) {
        const std::string line = "duplicate key " + std::to_string(lines) + " in the language file";
        log.Warning(line);
        bytes += line.size() + 12 + kStamp.size();
      }
      EXPECT_EQ(log.Lines().size(), std::min(lines, Log::kKept));
    }
    const std::vector<std::string> found = FileLines(file);
    ASSERT_FALSE(found.empty());
    EXPECT_LE(fs::file_size(file), c.options.maxBytes + kStamp.size() + found.back().size() + 1);
    EXPECT_GT(fs::file_size(file), c.options.maxBytes / 2);
    EXPECT_EQ(found.back().find("[warning] the log is cut here for this run"), 0u) << found.back();
    for (size_t i = 0; i + 1 < found.size(); ++i)
      EXPECT_EQ(found[i], "[warning] duplicate key " + std::to_string(i) + " in the language file");
  }
}

TEST(LogFile, TheLastRunsAreKept) {
  testing::TestAssets scratch;
  const fs::path file = scratch.Root() / "muatan.log";
  for (int run = 1; run <= 5; ++run) {
    Log log;
    ASSERT_TRUE(log.OpenFile(file, Fixed({.keptRuns = 3})));
    log.Info("run " + std::to_string(run));
  }
  EXPECT_EQ(FileLines(file), std::vector<std::string>{"[info] run 5"});
  for (int back = 1; back <= 3; ++back)
    EXPECT_EQ(FileLines(file.string() + "." + std::to_string(back)),
              std::vector<std::string>{"[info] run " + std::to_string(5 - back)});
  EXPECT_FALSE(fs::exists(file.string() + ".4"));

  // Folders among them, which a rename cannot replace, are set aside rather than left to stop the
  // turn (and this run's lines to land after the last run's).
  for (const char* n : {".1", ".2"}) {
    fs::remove(file.string() + n);
    fs::create_directories(file.string() + n + "/inside");
  }
  {
    Log log;
    ASSERT_TRUE(log.OpenFile(file, Fixed({.keptRuns = 3})));
    log.Info("run 6");
  }
  EXPECT_EQ(FileLines(file), std::vector<std::string>{"[info] run 6"});
  EXPECT_EQ(FileLines(file.string() + ".1"), std::vector<std::string>{"[info] run 5"});
  EXPECT_EQ(Starting(scratch.Root(), "muatan.log.2.not-a-file-").size(), 1u);
}

// A link or a special file where the log belongs is moved aside and never written through.
TEST(LogFile, ALinkOrSpecialFileInItsPlaceIsMovedAside) {
  enum class Kind { kLinkOutside, kDanglingLink, kLinkToDevNull, kFifo, kFolder };
  struct Case {
    const char* name;
    Kind kind;
    const char* said;
  };
  const Case cases[] = {
      {"a link to a file outside", Kind::kLinkOutside, "a symbolic link"},
      {"a dangling link", Kind::kDanglingLink, "a symbolic link"},
      {"a link to /dev/null", Kind::kLinkToDevNull, "a symbolic link"},
      {"a FIFO", Kind::kFifo, "a FIFO"},
      {"a folder", Kind::kFolder, "a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TestAssets scratch;
    const fs::path data = scratch.Root() / "data", file = data / "muatan.log", outside = scratch.Root() / "outside.txt";
    fs::create_directories(data);
    std::ofstream(outside) << "not the game's\n";
    switch (c.kind) {
      case Kind::kLinkOutside: fs::create_symlink(outside, file); break;
      case Kind::kDanglingLink: fs::create_symlink(scratch.Root() / "nowhere" / "x.log", file); break;
      case Kind::kLinkToDevNull: fs::create_symlink("/dev/null", file); break;
      case Kind::kFifo: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); break;
      case Kind::kFolder: fs::create_directories(file / "inside"); break;
    }
    const fs::file_type type = fs::symlink_status(file).type();
    {
      Log log;
      ASSERT_TRUE(log.OpenFile(file, Fixed()));
      log.Info("this run");
      EXPECT_TRUE(log.Contains(c.said)) << "the move is said";
    }
    EXPECT_EQ(Text(outside), "not the game's\n");
    EXPECT_FALSE(fs::exists(scratch.Root() / "nowhere"));
    ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_TRUE(Text(file).ends_with("[info] this run\n")) << Text(file);
    const std::vector<fs::path> aside = Starting(data, "muatan.log.not-a-file-");
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), type) << "moved as it was";
    EXPECT_FALSE(fs::exists(file.string() + ".1")) << "not taken for an earlier run";
  }
}

// Where the log cannot be had at all, the run goes on without a file and says so on stderr.
TEST(LogFile, ANameThatCannotBeUsedIsRefusedOnStderr) {
  testing::TestAssets scratch;
  const fs::path loop = scratch.Root() / "loop";
  fs::create_symlink(loop, loop);
  Log log;
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(log.OpenFile(loop / "muatan.log"));
  log.Warning("still logged");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("cannot open the log file " + (loop / "muatan.log").string()), std::string::npos) << said;
  EXPECT_TRUE(log.Contains("still logged"));
  EXPECT_TRUE(fs::is_symlink(loop));
}

TEST(LogFile, EachLineIsStampedInUtcToTheMillisecond) {
  using std::chrono::milliseconds;
  using Time = std::chrono::system_clock::time_point;
  struct Case {
    Time when;
    const char* stamp;
  } cases[] = {
      {Time(milliseconds(0)), "1970-01-01T00:00:00.000Z"},
      {Time(milliseconds(1798922052345)), "2027-01-02T20:34:12.345Z"},
      {Time(milliseconds(951782399999)), "2000-02-28T23:59:59.999Z"},
      {Time(milliseconds(951868800000)), "2000-03-01T00:00:00.000Z"},  // past a leap day
      {Time(milliseconds(-1)), "1969-12-31T23:59:59.999Z"},
  };
  for (const Case& c : cases) EXPECT_EQ(LogTimeStamp(c.when), c.stamp);
}

}  // namespace
}  // namespace muatan
