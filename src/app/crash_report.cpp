#include "app/crash_report.h"

#include <execinfo.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>
#include <initializer_list>

namespace muatan {

namespace {

// The one piece of process-wide state: a signal handler has no other way to find the log.
volatile sig_atomic_t reportFd = -1;

void Say(int fd, const char* text) {
  for (size_t left = std::strlen(text); left > 0;) {
    const ssize_t n = ::write(fd, text, left);
    if (n <= 0) return;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

const char* SignalName(int sig) {
  switch (sig) {
    case SIGSEGV: return "SIGSEGV (a bad memory access)";
    case SIGABRT: return "SIGABRT (aborted)";
    case SIGBUS: return "SIGBUS (a bad memory access)";
    case SIGFPE: return "SIGFPE (an arithmetic fault)";
    case SIGILL: return "SIGILL (an illegal instruction)";
  }
  return "a fatal signal";
}

// Only async-signal-safe calls: write, backtrace_symbols_fd (backtrace itself was loaded at
// install), then the default action again.
void OnFatalSignal(int sig) {
  const int fd = reportFd;
  if (fd >= 0) {
    Say(fd, "[error] the game crashed: ");
    Say(fd, SignalName(sig));
    Say(fd, "; backtrace:\n");
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
    Say(fd, "[error] end of the backtrace\n");
  }
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

}  // namespace

void InstallCrashReport(int fd) {
  reportFd = fd;
  // The first backtrace loads the unwinder, which may allocate: done here, not in the handler.
  void* warm[1];
  ::backtrace(warm, 1);
  struct sigaction action {};
  action.sa_handler = &OnFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) ::sigaction(sig, &action, nullptr);
}

}  // namespace muatan
