// Files of the data directory: names that leave it refused, whole-or-nothing writes under kills
// and failing system calls.

#include "media/data_directory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "base/log.h"
#include "media_fixture.h"

namespace muatan {
namespace {

using testing::ReadBytes;
using testing::TempFolder;

// Folds a read into one string for comparison: the contents on success, the error in angle
// brackets on failure. An empty file gives "" and a failed read "<...>", so the two cannot be
// confused.
std::string Text(const Result<std::vector<uint8_t>>& r) { return r ? std::string(r->begin(), r->end()) : "<" + r.Error() + ">"; }

// Gives each test a fresh data directory with a sibling folder outside it. The file in that
// sibling is the target the refused names try to reach, and its contents show afterwards whether a
// write got through.
class DataDirectoryTest : public ::testing::Test {
 protected:
  DataDirectoryTest() : data(folder / "data") {
    std::filesystem::create_directories(folder / "data");
    std::filesystem::create_directories(folder / "outside");
    folder.Write("outside/secret", std::string("not for the game"));
  }
  // Has to stay declared before data: members are built in this order, and data's path is made
  // from this folder.
  TempFolder folder;
  DataDirectory data;
};

TEST_F(DataDirectoryTest, WritesCreateTheirFoldersAndReadBackWhole) {
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("first")));
  EXPECT_EQ(Text(data.Read("SkinImg/TrukAPF.png")), "first");
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("the second, longer")));
  EXPECT_EQ(Text(data.Read("SkinImg/TrukAPF.png")), "the second, longer");
  ASSERT_TRUE(data.Write("a/b/c/empty", std::string()));
  EXPECT_EQ(Text(data.Read("a/b/c/empty")), "");
  // Exists returns a Result holding a bool. The star reads the answer itself, whereas testing the
  // Result without it asks whether the question could be answered at all.
  EXPECT_TRUE(*data.Exists("SkinImg"));
  EXPECT_FALSE(*data.Exists("SkinImg/TrukGraga.png"));
  EXPECT_FALSE(std::filesystem::exists(DataDirectory::TemporaryFor(folder / "data/SkinImg/TrukAPF.png")))
      << "no temporary is left behind";
}

TEST_F(DataDirectoryTest, NamesThatLeaveTheDirectoryAreRefused) {
  // One link to a folder and one to a file lead out, and a third stays inside, so the refusal must
  // depend on where a link ends and not on its being a link.
  std::filesystem::create_symlink(folder / "outside", folder / "data/away");
  std::filesystem::create_symlink(folder / "outside/secret", folder / "data/secretlink");
  std::filesystem::create_directories(folder / "data/inner");
  std::filesystem::create_symlink(folder / "data/inner", folder / "data/innerlink");
  const std::string absoluteSecret = (folder / "outside/secret").string();
  struct Case {
    std::string name;
    bool allowed;
    const char* why;
  } cases[] = {
      {"../outside/secret", false, "up and out"},
      {"SkinImg/../../outside/secret", false, "down, then out"},
      {"SkinImg/..", false, "any .. part"},
      {"/etc/passwd", false, "absolute"},
      {absoluteSecret, false, "absolute, to a real file"},
      {"away/secret", false, "a folder link leading out"},
      {"secretlink", false, "a file link leading out"},
      {"away/new", false, "a new file behind a link leading out"},
      {"", false, "empty"},
      {".", false, "the directory itself"},
      {"innerlink/file", true, "a link that stays inside"},
      {"./SkinImg/x.png", true, "a harmless ./"},
  };
  // Resolve and Write must agree on each name. For a refused name, Read and Exists must fail as
  // well; a plain "does not exist" from Exists would still count as a successful Result and break
  // the check.
  for (const Case& c : cases) {
    EXPECT_EQ(data.Resolve(c.name).Ok(), c.allowed) << c.why;
    const Status written = data.Write(c.name, std::string("payload"));
    EXPECT_EQ(written.Ok(), c.allowed) << c.why << ": " << written.Error();
    if (!c.allowed) {
      EXPECT_FALSE(data.Read(c.name)) << c.why;
      EXPECT_FALSE(data.Exists(c.name)) << c.why;
    }
  }
  // A write may report failure and still have touched the disk, so the outside folder is looked at
  // directly: the old file is unchanged and away/new created nothing.
  const std::vector<uint8_t> secret = ReadBytes(folder / "outside/secret");
  EXPECT_EQ(std::string(secret.begin(), secret.end()), "not for the game");
  EXPECT_FALSE(std::filesystem::exists(folder / "outside/new"));
}

// A link or a special file where a picture belongs is moved aside, never read, written through or
// waited on; the name then reads as absent and takes a fresh file.
TEST_F(DataDirectoryTest, ALinkOrSpecialFileInAFilesPlaceIsMovedAside) {
  // (A link that leads out is refused before it is looked at: see above.)
  enum class Kind { kLinkInside, kDanglingLink, kFifo };
  struct Case {
    const char* name;
    Kind kind;
    const char* said;
  };
  const Case cases[] = {
      {"a link to another file of the folder", Kind::kLinkInside, "a symbolic link"},
      {"a dangling link", Kind::kDanglingLink, "a symbolic link"},
      {"a FIFO", Kind::kFifo, "a FIFO"},
  };
  Log log;
  data.UseLog(log);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    std::filesystem::remove_all(folder / "data");
    folder.Write("data/prefs.sqlite", std::string("the save"));
    const std::filesystem::path file = folder / "data/SkinImg/TrukAPF.png";
    std::filesystem::create_directories(file.parent_path());
    switch (c.kind) {
      case Kind::kLinkInside: std::filesystem::create_symlink(folder / "data/prefs.sqlite", file); break;
      case Kind::kDanglingLink: std::filesystem::create_symlink(folder / "data/SkinImg/later.png", file); break;
      case Kind::kFifo: ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); break;
    }
    const std::filesystem::file_type type = std::filesystem::symlink_status(file).type();
    EXPECT_FALSE(*data.Exists("SkinImg/TrukAPF.png"));
    EXPECT_TRUE(log.Contains(c.said)) << "the move is said";
    EXPECT_FALSE(data.Read("SkinImg/TrukAPF.png"));
    ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("picture")));
    EXPECT_EQ(Text(data.Read("SkinImg/TrukAPF.png")), "picture");
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
    EXPECT_EQ(ReadBytes(folder / "data/prefs.sqlite"), std::vector<uint8_t>({'t', 'h', 'e', ' ', 's', 'a', 'v', 'e'}));
    EXPECT_FALSE(std::filesystem::exists(folder / "data/SkinImg/later.png"));
    std::vector<std::filesystem::path> aside;
    for (const auto& e : std::filesystem::directory_iterator(file.parent_path()))
      if (e.path().filename().string().starts_with("TrukAPF.png.not-a-file-")) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::symlink_status(aside[0]).type(), type) << "moved as it was";
  }
  // A FIFO where a write's temporary goes is moved aside too, rather than waited on.
  const std::filesystem::path temp = DataDirectory::TemporaryFor(folder / "data/SkinImg/TrukAPF.png");
  ASSERT_EQ(mkfifo(temp.c_str(), 0644), 0);
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("again")));
  EXPECT_EQ(Text(data.Read("SkinImg/TrukAPF.png")), "again");
}

TEST_F(DataDirectoryTest, WithoutADataDirectoryEveryCallFailsClearly) {
  DataDirectory none;
  const Status written = none.Write("SkinImg/a.png", std::string("x"));
  EXPECT_FALSE(written);
  EXPECT_NE(written.Error().find("no data directory"), std::string::npos) << written.Error();
  EXPECT_FALSE(none.Read("SkinImg/a.png"));
  EXPECT_FALSE(none.Exists("SkinImg/a.png"));
}

TEST_F(DataDirectoryTest, ReadsRefuseFilesAboveTheLimitAndFolders) {
  ASSERT_TRUE(data.Write("big", std::string(100, 'x')));
  EXPECT_TRUE(data.Read("big", 100));
  EXPECT_FALSE(data.Read("big", 99));
  EXPECT_FALSE(data.Read("missing"));
  std::filesystem::create_directories(folder / "data/folder");
  EXPECT_FALSE(data.Read("folder"));
  // A pipe in a file's place is refused at once, not waited on.
  ASSERT_EQ(::mkfifo((folder / "data/pipe").c_str(), 0600), 0);
  EXPECT_FALSE(data.Read("pipe"));
}

TEST_F(DataDirectoryTest, AFailureAtAnyStepLeavesTheOldFileAndNoTemporary) {
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("old")));
  // Count the operations of one successful write into an existing folder, then fail each in turn.
  FaultyFileOps counter(0);
  // Constructed with 0, the counter makes no operation fail, so the write below succeeds and Count
  // gives its number of steps. SkinImg already exists by then, which keeps folder creation from
  // being the reason for the number.
  data.UseFileOps(counter);
  ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("old")));
  const uint64_t steps = counter.Count();
  ASSERT_GE(steps, 6u) << "open, write, sync, close, rename, and the folder's sync";
  const auto temp = DataDirectory::TemporaryFor(folder / "data/SkinImg/TrukAPF.png");
  // Round n lets n - 1 operations pass and fails the nth, so one pass over 1..steps breaks the
  // write once at each point. Each round starts from "old" again because the previous one ends by
  // rewriting it.
  for (uint64_t n = 1; n <= steps; ++n) {
    FaultyFileOps faulty(n);
    data.UseFileOps(faulty);
    const Status written = data.Write("SkinImg/TrukAPF.png", std::string("new"));
    const std::string now = Text(data.Read("SkinImg/TrukAPF.png"));
    if (written) {
      // Only the closing of the folder after its sync may fail unnoticed: the file is in place.
      EXPECT_EQ(n, steps) << "step " << n << " failed, yet the write reported success";
      EXPECT_EQ(now, "new");
    } else {
      EXPECT_NE(written.Error().find("SkinImg/TrukAPF.png"), std::string::npos) << written.Error();
      // A reported failure does not mean the old contents are still there. If the rename went
      // through and the folder's sync then failed, "new" is already in place; what must not appear
      // is a mix or a missing file.
      EXPECT_TRUE(now == "old" || now == "new") << "step " << n << " left " << now;
    }
    EXPECT_FALSE(std::filesystem::exists(temp)) << "step " << n;
    // DataDirectory works through the object it was given, and faulty goes out of scope at the end
    // of the round, so the system operations go back in first. They also let the rewrite of "old"
    // run without a fault.
    data.UseFileOps(SystemFileOps());
    ASSERT_TRUE(data.Write("SkinImg/TrukAPF.png", std::string("old")));
  }
}

TEST_F(DataDirectoryTest, AFailedFolderCreationWritesNothing) {
  FaultyFileOps faulty(1);
  // Narrows the fault to folder creation, so the 1 means the first MakeDir and not the first
  // operation of whatever kind. Failed then confirms that the fault was reached and that the write
  // did not fail for another reason.
  faulty.Only(FileOp::MakeDir);
  data.UseFileOps(faulty);
  EXPECT_FALSE(data.Write("SkinImg/TrukAPF.png", std::string("new")));
  EXPECT_TRUE(faulty.Failed());
  EXPECT_FALSE(std::filesystem::exists(folder / "data/SkinImg"));
}

TEST_F(DataDirectoryTest, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNew) {
  // Large enough that a kill often lands inside the write.
  const std::string oldBytes(3 << 20, 'o');
  // The two contents differ in letter and in length, 3145728 against 3158073 bytes, so a file cut
  // short or mixed from both equals neither.
  const std::string newBytes((3 << 20) + 12345, 'n');
  // The fixed seed repeats the same delays on each run; where the kill lands in the write still
  // depends on the machine.
  std::mt19937 random(20261224);
  int sawOld = 0, sawNew = 0;
  for (int round = 0; round < 40; ++round) {
    // This write must also succeed after the previous round's kill, which may have struck between
    // making the temporary and renaming it.
    ASSERT_TRUE(data.Write("SkinImg/TrukY120.png", oldBytes));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child never leaves this loop by itself, so it cannot fall through into the rest of the
      // test and run it a second time. It alternates both contents until it is killed.
      for (;;) {
        data.Write("SkinImg/TrukY120.png", newBytes);
        data.Write("SkinImg/TrukY120.png", oldBytes);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting reaps the child and makes sure it is gone before the file is read, so no writer is
    // still at work during the check.
    waitpid(child, &status, 0);
    const std::string now = Text(data.Read("SkinImg/TrukY120.png"));
    ASSERT_TRUE(now == oldBytes || now == newBytes) << "round " << round << ": " << now.size() << " bytes";
    (now == oldBytes ? sawOld : sawNew)++;
  }
  EXPECT_GT(sawOld + sawNew, 0);
}

}  // namespace
}  // namespace muatan
