#pragma once
// How the log keeps its file (Log::OpenFile): the cap of one run's file, the earlier runs kept
// beside it, and the clock of the lines' time stamps.

#include <chrono>
#include <cstdint>
#include <string>

namespace muatan {

// Where the file's time stamps come from; tests give a fixed one.
using LogClock = std::chrono::system_clock::time_point (*)();

struct LogFileOptions {
  uint64_t maxBytes = uint64_t{4} << 20;  // of one run's file
  int keptRuns = 3;                       // earlier runs' files kept beside it: NAME.1 (the last) ... NAME.3
  LogClock clock = &std::chrono::system_clock::now;
};

// A file line's time stamp, in UTC to the millisecond: 2027-01-02T20:34:12.345Z.
std::string LogTimeStamp(std::chrono::system_clock::time_point when);

}  // namespace muatan
