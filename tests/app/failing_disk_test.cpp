// A whole play session on a failing disk: buying a truck, painting it, picking and buying a
// livery, and driving to a payout, with the save store's file operations and the data
// directory's writes failing one at a time, and with the disk full until it is freed. After
// every failure the session plays on from memory, says what failed once, and what reaches the
// disk is always the state of a completed frame; the livery file is the old picture or the new.
//
// The normal run tries a spread of failure points; MUATAN_DISK_SWEEP=all tries every one.

#include <fcntl.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "app/game.h"
#include "media/image.h"
#include "store/fault_vfs.h"
#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
using testing::FaultVfs;

// The session. "frames N" runs one frame at a time so that every frame's end can be looked at.
// `kHealBefore` is where a full disk is freed: after the truck, the paint and the first pick,
// before the second pick.
const char* const kScenario[] = {
    "frames 1",
    "pref set-int Uang 400000",
    "frames 1",
    // A truck from the shop.
    "press /Canvas/PanelMenuAwal/TombolShop",
    "press /Canvas/Garasi/PanelShop/TombolKanan",
    "press /Canvas/Garasi/PanelShop/TombolBeli",
    "expect pref UnclockMobil1 1",
    "expect pref Uang 300000",
    "frames 1",
    "press /Canvas/Garasi/PanelShop/TombolKembali",
    "frames 1",
    // Paint.
    "press /Canvas/PanelMenuAwal/TombolModifikasi",
    "press /Canvas/Garasi/PanelModifikasi/TombolPaint",
    "colour 0000FFFF",
    "press /Canvas/Garasi/PanelPaint/TombolBayar",
    "press /Canvas/Garasi/PanelPaint/PanelMenuBayar/TombolOk",
    "expect pref SaveColor0 0000FF",
    "frames 1",
    "press /Canvas/Garasi/PanelPaint/TombolKembali",
    // A livery: one picture, then another, then the purchase.
    "press /Canvas/Garasi/PanelModifikasi/TombolLivery",
    "gallery pick biru.png",
    "press /Canvas/Garasi/PanelLivery/TombolPilihGambar",
    "frames 2",
    "gallery pick merah.png",  // kHealBefore
    "press /Canvas/Garasi/PanelLivery/TombolPilihGambar",
    "frames 2",
    "press /Canvas/Garasi/PanelLivery/TombolBeli",
    "expect pref SelectedCarSkin0 1",
    "frames 1",
    // Driving to a payout.
    "destroy /AdManager",
    "frames 1",
    "pref set-string PilihMisi apel",
    "load MainScene",
    "load-additive Map2",
    "frames 2",
    "seed 5",
    "enter Map2:/Misi/BaseApel/PointApel0",
    "frames 1",
    "enter Map2:/Misi/PointPabrikApel",
    "frames 1",
    "press @MuatanManager.klaim_uang",
    "frames 3",
};
constexpr size_t kHealBefore = 24;

// The data directory's system calls, failing by plan; each call is numbered and remembered.
class PlannedFileOps : public FileOps {
 public:
  struct Call {
    FileOp op;
    std::string path;  // for calls on a descriptor, the path it was opened with
    bool folder = false;
  };
  int failAt = 0;  // the Nth counted call fails; 0: none
  int error = EIO;
  bool persistent = false;
  bool fullDisk = false;  // only calls that take space are counted: writes, creating files and folders
  std::vector<Call> calls;  // counted calls, in order
  int injected = 0;

  void Heal() { failAt = 0; }

  int Open(const char* path, int flags, mode_t mode) override {
    const bool folder = (flags & O_DIRECTORY) != 0;
    if (Fail({FileOp::Open, path, folder}, !fullDisk || (flags & O_CREAT))) return -1;
    const int fd = FileOps::Open(path, flags, mode);
    if (fd >= 0) opened_[fd] = {FileOp::Open, path, folder};
    return fd;
  }
  ssize_t Write(int fd, const void* data, size_t bytes) override {
    return Fail(On(FileOp::Write, fd), true) ? -1 : FileOps::Write(fd, data, bytes);
  }
  int Sync(int fd) override { return Fail(On(FileOp::Sync, fd), !fullDisk) ? -1 : FileOps::Sync(fd); }
  int Close(int fd) override {
    const Call call = On(FileOp::Close, fd);
    opened_.erase(fd);
    if (Fail(call, !fullDisk)) {
      FileOps::Close(fd);
      errno = error;
      return -1;
    }
    return FileOps::Close(fd);
  }
  int Rename(const char* from, const char* to) override {
    return Fail({FileOp::Rename, from}, !fullDisk) ? -1 : FileOps::Rename(from, to);
  }
  int Unlink(const char* path) override { return Fail({FileOp::Unlink, path}, !fullDisk) ? -1 : FileOps::Unlink(path); }
  int MakeDir(const char* path, mode_t mode) override {
    return Fail({FileOp::MakeDir, path, true}, true) ? -1 : FileOps::MakeDir(path, mode);
  }

 private:
  Call On(FileOp op, int fd) {
    Call call = opened_[fd];
    call.op = op;
    return call;
  }
  bool Fail(Call call, bool counted) {
    if (!counted) return false;
    calls.push_back(std::move(call));
    const int n = static_cast<int>(calls.size());
    if (failAt == 0 || n < failAt || (n > failAt && !persistent)) return false;
    ++injected;
    errno = error;
    return true;
  }
  std::map<int, Call> opened_;
};

// A store's rows as one comparable text; "" for no file or no table.
using State = std::string;

State StateOf(const std::vector<PrefStore::Entry>& entries) {
  std::string out;
  for (const auto& e : entries)
    out += e.key + (e.isInt ? "=i" + std::to_string(e.intValue) : "=s" + e.stringValue) + "\n";
  return out;
}

// What the file holds now, read through a connection of its own (the game's stays open).
State FileState(const fs::path& file) {
  if (!fs::exists(file)) return "";
  sqlite3* db = nullptr;
  State out;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM prefs ORDER BY key", -1, &s, nullptr) ==
        SQLITE_OK) {
      std::vector<PrefStore::Entry> entries;
      while (sqlite3_step(s) == SQLITE_ROW) {
        PrefStore::Entry e{reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_int(s, 1) == 0,
                           sqlite3_column_int(s, 2), ""};
        if (!e.isInt) e.stringValue = reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
        entries.push_back(std::move(e));
      }
      sqlite3_finalize(s);
      out = StateOf(entries);
    }
  }
  sqlite3_close(db);
  return out;
}

std::vector<uint8_t> Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The livery pictures of the data directory, by name (temporaries of a failed write left out).
std::map<std::string, std::vector<uint8_t>> Liveries(const fs::path& dataDir) {
  std::map<std::string, std::vector<uint8_t>> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dataDir / "SkinImg", ec))
    if (!e.path().filename().string().starts_with(".")) out[e.path().filename().string()] = Bytes(e.path());
  return out;
}

struct Faults {
  FaultVfs* vfs = nullptr;
  PlannedFileOps* ops = nullptr;
  bool Injected() const { return (vfs && vfs->Injected() > 0) || (ops && ops->injected > 0); }
};

struct Session {
  std::string broken;                 // the first line whose command did not hold, with why
  std::vector<State> states;          // the store's state after every line and frame
  std::vector<std::string> errors;    // the log's errors and warnings
  State memoryAtEnd;
  std::vector<State> filesAfterFailure;  // the file after every line and frame from then on
  std::map<std::string, std::vector<uint8_t>> liveriesWhenInjected;
  std::vector<std::map<std::string, std::vector<uint8_t>>> liveriesSeen;  // after each pick, in the reference
  bool pendingAtEnd = false;
  bool injectedInPlay = false;  // a failure fell before the game closed
};

// Plays the scenario on `dataDir` through the given faults; `heal` runs before line kHealBefore.
Session Play(const fs::path& dataDir, const Faults& faults, const std::string& vfsName,
             const std::function<void()>& heal = {}) {
  Session out;
  {
    GameOptions options;
    options.dataDir = dataDir;
    options.galleryDir = fs::path(MUATAN_SOURCE_DIR) / "tests/scenarios/gallery";
    options.echoLog = false;
    options.storeVfs = vfsName;
    options.dataFileOps = faults.ops;
    Game game(options);
    std::ostringstream said;
    Console console(game.GetEngine(), said, game.ConsoleCommands());
    bool seen = false;
    auto look = [&] {
      out.states.push_back(StateOf(game.Prefs().Snapshot()));
      if (faults.Injected()) out.filesAfterFailure.push_back(FileState(dataDir / "prefs.sqlite"));
      if (!seen && faults.Injected()) {
        seen = true;
        out.liveriesWhenInjected = Liveries(dataDir);
      }
    };
    auto run = [&](const std::string& line) {
      const ConsoleResult r = console.Execute(line);
      if (r.kind != ConsoleResult::Kind::Ok && out.broken.empty()) out.broken = line + ": " + r.message;
      look();
    };
    if (!game.GetEngine().LoadSceneNow("MenuAwal")) out.broken = "MenuAwal did not load";
    look();
    for (size_t i = 0; i < std::size(kScenario) && out.broken.empty(); ++i) {
      if (i == kHealBefore && heal) heal();
      const std::string line = kScenario[i];
      if (line.starts_with("frames ")) {
        for (int n = std::atoi(line.c_str() + 7); n > 0; --n) run("frames 1");
      } else {
        run(line);
      }
      if (line.starts_with("press /Canvas/Garasi/PanelLivery/TombolPilihGambar") ||
          line == "press /Canvas/Garasi/PanelLivery/TombolBeli")
        out.liveriesSeen.push_back(Liveries(dataDir));
    }
    out.memoryAtEnd = StateOf(game.Prefs().Snapshot());
    out.pendingAtEnd = game.Prefs().HasPendingChanges();
    out.injectedInPlay = faults.Injected();
  }
  // The game's log file, which also holds what was said while it closed.
  std::ifstream logFile(dataDir / "muatan.log");
  for (std::string line; std::getline(logFile, line);) {
    const std::string_view text = std::string_view(line).substr(line.find(' ') + 1);  // after the time stamp
    for (const char* level : {"[error] ", "[warning] "})
      if (text.starts_with(level)) out.errors.emplace_back(text.substr(std::strlen(level)));
  }
  return out;
}

bool Has(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

bool Decodes(const std::vector<uint8_t>& png) { return static_cast<bool>(DecodePng(png, "livery")); }

// Every failure point of a plan, or an even spread of them for the normal run.
std::vector<int> Points(int count, int spread) {
  std::vector<int> points;
  const char* sweep = std::getenv("MUATAN_DISK_SWEEP");
  const bool all = sweep && std::string(sweep) == "all";
  const int step = all || count <= spread ? 1 : (count + spread - 1) / spread;
  for (int n = 1; n <= count; n += step) points.push_back(n);
  if (!all && points.back() != count) points.push_back(count);
  return points;
}

class FailingDisk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The fault-free session: its states are the ones a failing disk may show, its end the one it
    // must reach; and how many operations each layer counts.
    testing::TestAssets scratch;
    FaultVfs vfs("reference_vfs");
    PlannedFileOps ops;
    vfs.Fail({});
    reference_ = Play(scratch.Root() / "data", {&vfs, &ops}, vfs.Name());
    for (unsigned op : {FaultVfs::kOpen, FaultVfs::kRead, FaultVfs::kWrite, FaultVfs::kSync, FaultVfs::kLock}) {
      testing::TestAssets again;
      FaultVfs counting("counting_vfs");
      counting.Fail({.failAt = 0, .ops = op});
      Play(again.Root() / "data", {&counting, nullptr}, counting.Name());
      vfsOps_[op] = counting.Counted();
    }
    fileCalls_ = ops.calls;
    {
      testing::TestAssets again;
      FaultVfs counting("counting_full_vfs");
      PlannedFileOps full;
      full.fullDisk = true;
      counting.Fail({.failAt = 0, .failure = FaultVfs::Failure::kDiskFull});
      int writesBeforeHeal = 0, callsBeforeHeal = 0;
      Play(again.Root() / "data", {&counting, &full}, counting.Name(), [&] {
        writesBeforeHeal = counting.Counted();
        callsBeforeHeal = static_cast<int>(full.calls.size());
      });
      vfsWritesBeforeHeal_ = writesBeforeHeal;
      fullCallsBeforeHeal_ = callsBeforeHeal;
    }
    {
      testing::TestAssets again;
      FaultVfs counting("counting_all_vfs");
      counting.Fail({});
      Play(again.Root() / "data", {&counting, nullptr}, counting.Name(), [&] { vfsOpsBeforeHeal_ = counting.Counted(); });
    }
  }
  static void TearDownTestSuite() { reference_.reset(); }

  static const Session& Reference() { return *reference_; }

  // What every faulty session must show, whatever failed.
  void CheckSession(const Session& s, const fs::path& dataDir, const std::string& what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(s.broken, "") << "play did not go on from memory";
    EXPECT_EQ(s.memoryAtEnd, Reference().memoryAtEnd);
    EXPECT_FALSE(s.pendingAtEnd) << "the changes were not committed once the disk could take them";
    const std::set<State> completed(Reference().states.begin(), Reference().states.end());
    for (const State& file : s.filesAfterFailure)
      ASSERT_TRUE(completed.contains(file) || file.empty()) << "the file holds no completed frame:\n" << file;

    // Reopened as the next start would.
    Log log;
    auto store = PrefStore::Open(dataDir / "prefs.sqlite", log);
    EXPECT_EQ(StateOf(store->Snapshot()), Reference().memoryAtEnd);
    for (const auto& l : log.Lines()) EXPECT_LT(l.level, LogLevel::Warning) << l.text;
    for (const auto& e : fs::directory_iterator(dataDir))
      EXPECT_FALSE(Has(e.path().filename().string(), ".corrupt-")) << "moved aside: " << e.path();

    // The livery: the first picture, the second, or none yet; and a worn livery is there.
    std::set<std::vector<uint8_t>> pictures;
    for (const auto& seen : Reference().liveriesSeen)
      for (const auto& [name, bytes] : seen) pictures.insert(bytes);
    auto checkLiveries = [&](const std::map<std::string, std::vector<uint8_t>>& found, const char* when) {
      for (const auto& [name, bytes] : found)
        EXPECT_TRUE(pictures.contains(bytes)) << name << " " << when << " is neither picture, " << bytes.size()
                                              << " bytes";
    };
    checkLiveries(s.liveriesWhenInjected, "right after the failure");
    const auto liveries = Liveries(dataDir);
    checkLiveries(liveries, "at the end");
    const auto worn = Reference().liveriesSeen.back();
    ASSERT_EQ(worn.size(), 1u);
    if (store->GetInt("SelectedCarSkin0") == 1) {
      const auto it = liveries.find(worn.begin()->first);
      ASSERT_NE(it, liveries.end()) << "the store names a livery that is not there";
      EXPECT_TRUE(Decodes(it->second));
    }
  }

  static inline std::optional<Session> reference_;
  static inline std::map<unsigned, int> vfsOps_;  // by operation kind, in the fault-free session
  static inline std::vector<PlannedFileOps::Call> fileCalls_;
  static inline int vfsWritesBeforeHeal_ = 0;
  static inline int fullCallsBeforeHeal_ = 0;
  static inline int vfsOpsBeforeHeal_ = 0;
};

TEST_F(FailingDisk, TheFaultFreeSessionBuysPaintsWearsALiveryAndIsPaid) {
  EXPECT_EQ(Reference().broken, "");
  EXPECT_EQ(Reference().errors, std::vector<std::string>{});
  // Each layer has operations to fail, and the session reached a payout.
  for (const auto& [op, count] : vfsOps_) EXPECT_GT(count, 0) << "store operation kind " << op;
  EXPECT_FALSE(fileCalls_.empty());
  // 400000 less the truck, the paint and the livery, and the apples' 40000.
  EXPECT_TRUE(Has(Reference().memoryAtEnd, "\nUang=i310000\n")) << Reference().memoryAtEnd;
  ASSERT_EQ(Reference().liveriesSeen.size(), 3u);
  EXPECT_NE(Reference().liveriesSeen[0], Reference().liveriesSeen[1]) << "the two picks wrote the same picture";
}

TEST_F(FailingDisk, EachStoreOperationFailingOnceCostsNothing) {
  const std::pair<unsigned, const char*> kinds[] = {{FaultVfs::kOpen, "open"},
                                                     {FaultVfs::kRead, "read"},
                                                     {FaultVfs::kWrite, "write"},
                                                     {FaultVfs::kSync, "sync"},
                                                     {FaultVfs::kLock, "lock"}};
  for (const auto& [op, name] : kinds) {
    for (int n : Points(vfsOps_[op], 6)) {
      const std::string what = std::string("store ") + name + " " + std::to_string(n) + " of " +
                               std::to_string(vfsOps_[op]) + " fails";
      testing::TestAssets scratch;
      FaultVfs vfs("failing_vfs");
      vfs.Fail({.failAt = n, .ops = op});
      const Session s = Play(scratch.Root() / "data", {&vfs, nullptr}, vfs.Name());
      CheckSession(s, scratch.Root() / "data", what);
      ASSERT_EQ(vfs.Injected(), 1) << what;
      // Said once, naming the store and what the disk did.
      int said = 0;
      for (const auto& e : s.errors)
        if (e.starts_with("prefs:")) {
          ++said;
          EXPECT_TRUE(Has(e, "I/O error") || Has(e, "Input/output error") || Has(e, "unable to open"))
              << what << ": " << e;
        }
      // While closing, SQLite's last lock (to delete the -wal once it is folded in) fails
      // without a word and costs nothing; everything before it is said.
      if (s.injectedInPlay) {
        EXPECT_EQ(said, 1) << what;
      } else {
        EXPECT_LE(said, 1) << what;
      }
      EXPECT_EQ(s.errors.size(), static_cast<size_t>(said)) << what << ": other errors";
    }
  }
}

TEST_F(FailingDisk, EachDataDirectoryCallFailingOnceLeavesTheOldPictureOrTheNew) {
  for (int n : Points(static_cast<int>(fileCalls_.size()), 12)) {
    const PlannedFileOps::Call& call = fileCalls_[static_cast<size_t>(n - 1)];
    const std::string what = std::string(FileOpName(call.op)) + " of " + call.path + " (call " + std::to_string(n) +
                             ") fails";
    testing::TestAssets scratch;
    PlannedFileOps ops;
    ops.failAt = n;
    const Session s = Play(scratch.Root() / "data", {nullptr, &ops}, "");
    CheckSession(s, scratch.Root() / "data", what);
    ASSERT_EQ(ops.injected, 1) << what;
    // A folder's descriptor closing badly costs nothing; every other failure is said once, naming
    // the livery and the call.
    const bool harmless = call.op == FileOp::Close && call.folder;
    ASSERT_EQ(s.errors.size(), harmless ? 0u : 1u) << what;
    if (!harmless) {
      EXPECT_TRUE(Has(s.errors[0], "SkinImg/")) << s.errors[0];
      EXPECT_TRUE(Has(s.errors[0], std::string(FileOpName(call.op)) + " ")) << s.errors[0];
      EXPECT_TRUE(Has(s.errors[0], std::strerror(EIO))) << s.errors[0];
    }
  }
}

TEST_F(FailingDisk, AFullDiskThatFreesUpLosesNothing) {
  // A full disk, and a disk whose every operation fails for a while (a card pulled and put back).
  struct Mode {
    const char* name;
    FaultVfs::Failure failure;
    int points;  // the operations the mode counts before the disk is freed
    std::vector<const char*> said;  // one of these is in what the store says
  };
  const Mode modes[] = {
      {"full", FaultVfs::Failure::kDiskFull, vfsWritesBeforeHeal_, {"full"}},
      {"failing", FaultVfs::Failure::kIoError, vfsOpsBeforeHeal_, {"I/O error", "unable to open"}},
  };
  for (const Mode& m : modes) {
    ASSERT_GT(m.points, 0) << m.name;
    for (int n : Points(m.points, 6)) {
      const std::string what = std::string("the store's disk ") + m.name + " from operation " + std::to_string(n);
      testing::TestAssets scratch;
      FaultVfs vfs("full_vfs");
      vfs.Fail({.failAt = n, .failure = m.failure, .persistent = true});
      const Session s = Play(scratch.Root() / "data", {&vfs, nullptr}, vfs.Name(), [&] { vfs.Heal(); });
      CheckSession(s, scratch.Root() / "data", what);
      EXPECT_GE(vfs.Injected(), 1) << what;
      ASSERT_EQ(s.errors.size(), 1u) << what << ": said once, not every frame";
      EXPECT_TRUE(std::any_of(m.said.begin(), m.said.end(), [&](const char* f) { return Has(s.errors[0], f); }))
          << s.errors[0];
    }
  }
  ASSERT_GT(fullCallsBeforeHeal_, 0);
  for (int n : Points(fullCallsBeforeHeal_, 6)) {
    const std::string what = "the data directory's disk full from call " + std::to_string(n);
    testing::TestAssets scratch;
    PlannedFileOps ops;
    ops.fullDisk = ops.persistent = true;
    ops.error = ENOSPC;
    ops.failAt = n;
    const Session s = Play(scratch.Root() / "data", {nullptr, &ops}, "", [&] { ops.Heal(); });
    CheckSession(s, scratch.Root() / "data", what);
    ASSERT_EQ(s.errors.size(), 1u) << what;
    EXPECT_TRUE(Has(s.errors[0], std::strerror(ENOSPC))) << s.errors[0];
  }
}

}  // namespace
}  // namespace muatan
