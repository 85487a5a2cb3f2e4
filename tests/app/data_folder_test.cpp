// One game per data folder: a second copy on a folder another copy holds says so and leaves with
// its own exit code, touching nothing there; two copies started together never lose a session;
// a killed game's lock never blocks the next start; --temp-data runs never meet. And a folder the
// game may only read: the save is read and play goes on from memory.
//
// A few kills in the normal run; MUATAN_KILLS=N runs N.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <sys/stat.h>

#include "app/startup.h"
#include "base/log.h"
#include "store/pref_store.h"
#include "support/child_game.h"
#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
using testing::ChildGame;
using testing::FileText;
using testing::WaitFor;

constexpr int kFolderInUse = 4;

// What the folder holds: every entry's kind and bytes.
std::map<std::string, std::string> Contents(const fs::path& dir) {
  std::map<std::string, std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).string();
    found[name] = e.is_regular_file() ? "file:" + FileText(e.path()) : "other";
  }
  return found;
}

// The store as the next start finds it; fails the test on any warning in opening it.
std::unique_ptr<PrefStore> Reopen(const fs::path& data, Log& log) {
  auto store = PrefStore::Open(data / "prefs.sqlite", log);
  for (const auto& l : log.Lines()) EXPECT_LT(l.level, LogLevel::Warning) << l.text;
  for (const auto& e : fs::directory_iterator(data)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".corrupt-"), std::string::npos) << "moved aside: " << name;
    EXPECT_EQ(name.find(".not-a-file-"), std::string::npos) << "moved aside: " << name;
  }
  return store;
}

class DataFolder : public ::testing::Test {
 protected:
  // The game on `data`, playing `script` (a file), or reading the pipe when `script` is empty.
  std::unique_ptr<ChildGame> Start(const fs::path& data, const std::string& script, const std::string& name) {
    std::vector<std::string> args{"--headless", "--data-dir", data.string(), "--script"};
    if (script.empty()) {
      args.push_back("-");
    } else {
      const fs::path file = scratch_.Root() / (name + ".muatan");
      std::ofstream(file) << script;
      args.push_back(file.string());
    }
    return std::make_unique<ChildGame>(MUATAN_GAME_EXE, args, scratch_.Root() / name);
  }
  // A save of an earlier session.
  void Save(const fs::path& data) {
    auto earlier = Start(data, "pref set-int Uang 30000\nframes 1\n", data.filename().string() + "-earlier");
    ASSERT_EQ(earlier->Wait(), 0) << earlier->Err();
  }
  // True once the game holding the folder wrote its process id into the lock file.
  static bool Holds(const fs::path& data, pid_t pid) {
    return FileText(data / DataFolderLock::kFileName) == std::to_string(pid) + "\n";
  }

  testing::TestAssets scratch_;
};

TEST_F(DataFolder, ASecondCopyIsRefusedAndTouchesNothing) {
  struct Case {
    const char* name;
    bool existingSave;
  };
  for (const Case& c : {Case{"an empty folder", false}, Case{"an existing save", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path data = scratch_.Root() / (c.existingSave ? "saved" : "empty");
    if (c.existingSave) Save(data);
    const std::string tag = c.existingSave ? "saved-" : "empty-";
    auto first = Start(data, "", tag + "first");
    first->Send("pref set-int Uang 90000\nframes 2\npref get Uang\n");
    ASSERT_TRUE(WaitFor([&] { return first->Out().find("Uang=90000") != std::string::npos; })) << first->Err();
    ASSERT_TRUE(Holds(data, first->Pid()));
    const auto before = Contents(data);

    // The second would spend from the money it read, as a livery bought on a stale balance.
    auto second = Start(data, "pref set-int Uang 10000\nframes 2\n", tag + "second");
    EXPECT_EQ(second->Wait(), kFolderInUse);
    EXPECT_NE(second->Err().find("already running with the data folder " + data.string() + " (process " +
                                 std::to_string(first->Pid()) + ")"),
              std::string::npos)
        << second->Err();
    EXPECT_EQ(Contents(data), before) << "the second copy changed the folder";

    first->Send("pref set-int MisiKayu 3\nframes 1\n");
    first->CloseInput();
    ASSERT_EQ(first->Wait(), 0) << first->Err();
    Log log;
    auto store = Reopen(data, log);
    EXPECT_EQ(store->GetInt("Uang"), 90000);
    EXPECT_EQ(store->GetInt("MisiKayu"), 3);
  }
}

// Two copies started at one moment, each writing a key of its own: whichever ran has its key in
// the save, the one refused has nothing there, and nothing is moved aside.
TEST_F(DataFolder, TwoCopiesStartedTogetherLoseNoSession) {
  const int rounds = testing::Kills(4);
  int met = 0;  // rounds in which the copies ran at one time, one of them refused
  for (const bool existingSave : {false, true}) {
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE(std::string(existingSave ? "an existing save" : "an empty folder") + ", round " +
                   std::to_string(round + 1));
      const fs::path data = scratch_.Root() / ("together-" + std::to_string(existingSave) + "-" + std::to_string(round));
      if (existingSave) Save(data);
      const std::string tag = data.filename().string();
      auto a = Start(data, "pref set-int MisiKayu 5\nframes 30\n", tag + "-a");
      auto b = Start(data, "pref set-int MisiApel 7\nframes 30\n", tag + "-b");
      const int codeA = a->Wait(), codeB = b->Wait();
      ASSERT_TRUE(codeA == 0 || codeA == kFolderInUse) << codeA << a->Err();
      ASSERT_TRUE(codeB == 0 || codeB == kFolderInUse) << codeB << b->Err();
      EXPECT_TRUE(codeA == 0 || codeB == 0) << "one copy plays";
      met += codeA == kFolderInUse || codeB == kFolderInUse;
      Log log;
      auto store = Reopen(data, log);
      EXPECT_EQ(store->HasKey("MisiKayu"), codeA == 0);
      EXPECT_EQ(store->HasKey("MisiApel"), codeB == 0);
      EXPECT_EQ(store->GetInt("MisiKayu"), codeA == 0 ? 5 : 0);
      EXPECT_EQ(store->GetInt("MisiApel"), codeB == 0 ? 7 : 0);
      EXPECT_EQ(store->GetInt("Uang"), existingSave ? 30000 : 0);
      if (HasFailure()) return;
    }
  }
  std::printf("the two copies met in %d of %d rounds\n", met, 2 * rounds);
}

// Killed while starting, or while playing with the folder held: the next start plays.
TEST_F(DataFolder, AKilledGamesLockNeverBlocksTheNextStart) {
  const fs::path data = scratch_.Root() / "data";
  Save(data);
  std::mt19937 random(19);
  const int kills = testing::Kills(4);
  for (int k = 1; k <= kills; ++k) {
    const bool whileHeld = k % 2 == 0;
    SCOPED_TRACE("kill " + std::to_string(k) + (whileHeld ? " while it holds the folder" : " at a random moment"));
    auto killed = Start(data, "", "killed-" + std::to_string(k));
    killed->Send("pref set-int MisiKayu " + std::to_string(k) + "\nframes 2\npref get MisiKayu\n");
    if (whileHeld) {
      ASSERT_TRUE(WaitFor([&] { return killed->Out().find("MisiKayu=") != std::string::npos; })) << killed->Err();
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 300)(random)));
    }
    killed->Kill();
    auto next = Start(data, "pref set-int MisiApel " + std::to_string(k) + "\nframes 2\n", "next-" + std::to_string(k));
    ASSERT_EQ(next->Wait(), 0) << next->Err();
    Log log;
    EXPECT_EQ(Reopen(data, log)->GetInt("MisiApel"), k);
  }
}

TEST_F(DataFolder, TemporaryDataRunsNeverMeet) {
  auto temp = [&](const std::string& name) {
    return std::make_unique<ChildGame>(
        MUATAN_GAME_EXE, std::vector<std::string>{"--headless", "--temp-data", "--script", "-"}, scratch_.Root() / name);
  };
  auto a = temp("a"), b = temp("b");
  for (ChildGame* g : {a.get(), b.get()}) {
    g->Send("pref set-int Uang 5\nframes 30\n");
    g->CloseInput();
  }
  EXPECT_EQ(a->Wait(), 0) << a->Err();
  EXPECT_EQ(b->Wait(), 0) << b->Err();
}

// In one process: the lock file is the game's own, and what is not a plain file there is set aside.
TEST_F(DataFolder, TheLockFileIsAPlainFileOfItsOwn) {
  const fs::path data = scratch_.Root() / "data", outside = scratch_.Root() / "outside.txt";
  fs::create_directories(data);
  std::ofstream(outside) << "someone else's";
  fs::create_symlink(outside, data / DataFolderLock::kFileName);
  {
    DataFolderLock held = DataFolderLock::Take(data);
    EXPECT_EQ(held.GetState(), DataFolderLock::State::kHeld);
    EXPECT_NE(held.Note().find("a symbolic link"), std::string::npos) << held.Note();
    DataFolderLock again = DataFolderLock::Take(data);
    EXPECT_EQ(again.GetState(), DataFolderLock::State::kInUse);
    EXPECT_EQ(again.Holder(), getpid());
  }
  EXPECT_EQ(DataFolderLock::Take(data).GetState(), DataFolderLock::State::kHeld) << "released with its holder";
  EXPECT_EQ(FileText(outside), "someone else's");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(data / DataFolderLock::kFileName)));
}

// A read-only folder (a read-only mount), as the player's own user meets it: from root, the game
// runs as "nobody", whom the permissions stop.
TEST_F(DataFolder, AReadOnlyFolderIsPlayedFromMemoryWithItsSaveRead) {
  struct Case {
    const char* name;
    bool killed;  // the last session was killed: its frames are still in the -wal
  };
  const uid_t player = geteuid() == 0 ? 65534 : geteuid();
  fs::permissions(scratch_.Root(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  for (const Case& c : {Case{"a closed save", false}, Case{"a killed session's save", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path data = scratch_.Root() / (c.killed ? "killed" : "closed");
    if (c.killed) {
      auto last = Start(data, "", "last-session");
      last->Send("pref set-int Uang 30000\nframes 2\npref get Uang\n");
      ASSERT_TRUE(WaitFor([&] { return last->Out().find("Uang=30000") != std::string::npos; })) << last->Err();
      last->Kill();
      ASSERT_TRUE(fs::exists(data / "prefs.sqlite-wal"));
    } else {
      Save(data);
    }
    for (const auto& e : fs::directory_iterator(data)) {
      ASSERT_EQ(chown(e.path().c_str(), player, player), 0);
      fs::permissions(e.path(), fs::perms::owner_read);
    }
    ASSERT_EQ(chown(data.c_str(), player, player), 0);
    fs::permissions(data, fs::perms::owner_read | fs::perms::owner_exec);
    const auto before = Contents(data);

    const fs::path script = scratch_.Root() / "read-only.muatan";
    std::ofstream(script) << "expect pref Uang 30000\npref set-int Uang 1000\nframes 30\nexpect pref Uang 1000\n";
    ChildGame game(MUATAN_GAME_EXE, {"--headless", "--data-dir", data.string(), "--script", script.string()},
                   scratch_.Root() / (std::string("read-only-") + data.filename().string()), player);
    const int code = game.Wait();
    fs::permissions(data, fs::perms::owner_all);
    if (code == ChildGame::kCannotBecomeUser) GTEST_SKIP() << "cannot play as an ordinary user here";
    EXPECT_EQ(code, 0) << game.Err();
    const std::string said = game.Err();
    size_t times = 0;
    for (size_t at = said.find("progress cannot be kept"); at != std::string::npos;
         at = said.find("progress cannot be kept", at + 1))
      ++times;
    EXPECT_EQ(times, 1u) << said;
    EXPECT_EQ(Contents(data), before) << "the folder changed";
  }
}

}  // namespace
}  // namespace muatan
