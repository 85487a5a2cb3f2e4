#pragma once
// The game itself as a child process, for the tests that kill it or start two copies: it runs the
// built executable with its output kept in files, optionally reading its console commands from a
// pipe the test writes to (so a copy waits, holding its data folder, until the test says more).

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace muatan::testing {

// Kills per test: MUATAN_KILLS=N runs N by hand; the suite runs `byDefault`.
inline int Kills(int byDefault) {
  const char* env = std::getenv("MUATAN_KILLS");
  return env && std::atoi(env) > 0 ? std::atoi(env) : byDefault;
}

inline std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Polls `done` every millisecond until it holds or `seconds` pass; whether it held.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 60) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ChildGame {
 public:
  // Starts `exe` with `args`; its stdout and stderr go to `outputs` + ".out" and ".err". Without a
  // --script among the args, it reads its commands from the pipe behind Send(). With `user`, it
  // runs as that user (from root: permissions then stop it as they stop a player); a child that
  // cannot become the user exits with kCannotBecomeUser.
  static constexpr int kCannotBecomeUser = 126;
  ChildGame(const std::string& exe, const std::vector<std::string>& args, const std::filesystem::path& outputs,
            uid_t user = static_cast<uid_t>(-1))
      : out_(outputs.string() + ".out"), err_(outputs.string() + ".err") {
    int commands[2] = {-1, -1};
    if (pipe(commands) != 0) return;
    const std::string outPath = out_.string(), errPath = err_.string();
    std::vector<std::string> argv{exe};
    argv.insert(argv.end(), args.begin(), args.end());
    // Made before the fork: the child of a threaded test runs only plain system calls until exec.
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(commands[0], STDIN_FILENO);
      close(commands[0]);
      close(commands[1]);
      const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(err, STDERR_FILENO);
      if (user != static_cast<uid_t>(-1) && user != geteuid() && (setgid(user) != 0 || setuid(user) != 0))
        _exit(kCannotBecomeUser);
      execv(raw[0], raw.data());
      _exit(127);
    }
    close(commands[0]);
    input_ = commands[1];
  }
  ChildGame(const ChildGame&) = delete;
  ChildGame& operator=(const ChildGame&) = delete;
  ~ChildGame() {
    CloseInput();
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  pid_t Pid() const { return pid_; }
  // Console lines for a copy reading the pipe.
  void Send(const std::string& lines) {
    if (input_ >= 0 && write(input_, lines.data(), lines.size()) != static_cast<ssize_t>(lines.size())) CloseInput();
  }
  void CloseInput() {
    if (input_ >= 0) close(input_);
    input_ = -1;
  }
  // Waits for the game to end: its exit code, or -1 when it was killed or did not end in time.
  int Wait(int seconds = 120) {
    int status = 0;
    const bool ended = WaitFor([&] { return exited_ || waitpid(pid_, &status, WNOHANG) == pid_; }, seconds);
    if (!ended) return -1;
    if (!exited_) code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    exited_ = true;
    return code_;
  }
  void Kill() {
    if (pid_ <= 0 || exited_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    exited_ = true;
    code_ = -1;
  }
  std::string Out() const { return FileText(out_); }
  std::string Err() const { return FileText(err_); }

 private:
  std::filesystem::path out_, err_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool exited_ = false;
  int code_ = -1;
};

}  // namespace muatan::testing
