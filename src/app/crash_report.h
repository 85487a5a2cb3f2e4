#pragma once
// A fatal signal (SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL) writes its name and a backtrace to the
// log file before the process ends as the signal would have ended it.

namespace muatan {

// From now on a fatal signal reports to `fd` (the log file's descriptor; -1 reports nothing).
// Called once, early in main.
void InstallCrashReport(int fd);

}  // namespace muatan
