#pragma once
// What the save store's file tests share: a fresh folder per test, a child process killed while
// it writes, and what a reopened store left behind.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"

namespace muatan::testing {

namespace fs = std::filesystem;

inline std::vector<std::string> Errors(const Log& log) {
  std::vector<std::string> errors;
  for (const LogLine& line : log.Lines())
    if (line.level == LogLevel::Error) errors.push_back(line.text);
  return errors;
}

// A fresh directory per test, `dir_`, removed afterwards.
class StoreFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::temp_directory_path() / ("muatan-prefs-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  fs::path dir_;
};

// Runs `body` in a child process and SIGKILLs it once it calls ready(). Without a `delay`, ready()
// does not return: the child is killed holding what it holds at that moment. Were it to return,
// the body would end and close its store, which checkpoints and removes the -wal before the kill
// lands whenever the machine is busy: a clean exit, not a kill. With a `delay`, ready() returns and
// the child works on until it is killed that long after.
inline void RunChildAndKill(const std::function<void(const std::function<void()>& ready)>& body,
                            std::optional<std::chrono::microseconds> delay = std::nullopt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    close(fds[0]);
    body([fd = fds[1], hold = !delay] {
      const char byte = 1;
      if (write(fd, &byte, 1) != 1) _exit(2);
      while (hold) pause();
    });
    _exit(3);  // the body ended before the kill; the parent reports it
  }
  close(fds[1]);
  char byte = 0;
  const bool ready = read(fds[0], &byte, 1) == 1;
  close(fds[0]);
  if (ready && delay) std::this_thread::sleep_for(*delay);
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(ready) << "the child ended before it was ready";
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
}

// Random kill moments, reproducible with MUATAN_KILL_SEED.
inline std::mt19937 KillRandom() {
  const char* env = std::getenv("MUATAN_KILL_SEED");
  const unsigned seed = env ? static_cast<unsigned>(std::strtoul(env, nullptr, 10)) : std::random_device{}();
  std::printf("kill moments from MUATAN_KILL_SEED=%u\n", seed);
  return std::mt19937(seed);
}

// Stores moved aside in `dir` (their companion files not counted): there must be none after a
// disk or permission error.
inline std::vector<std::string> MovedAside(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.find(".corrupt-") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm") &&
        !name.ends_with("-journal"))
      names.push_back(name);
  }
  return names;
}

}  // namespace muatan::testing
