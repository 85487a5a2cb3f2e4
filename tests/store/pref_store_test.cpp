#include "store/pref_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <variant>

#include "base/log.h"
#include "store/fault_vfs.h"
#include "store/store_kills.h"
#include "support/child_game.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
using testing::Errors;
using testing::KillRandom;
using testing::MovedAside;
using testing::RunChildAndKill;

using Value = std::variant<int32_t, std::string>;
using Contents = std::map<std::string, Value>;  // ordered, like Snapshot()

// Every key the game saves, with values that cover the range a save really holds.
Contents FullSchema() {
  const char* models[] = {"APF", "Graga", "NewMax", "T300", "Y120"};
  const char* parts[] = {"Depan", "Belakang", "Skirt", "Spion", "Neon"};
  const char* strobes[] = {"Depan", "Dashboard", "Samping", "Belakang"};
  Contents c;
  int32_t n = 0;
  // Gives a different value at each call, from negative to positive: the first is 7919 - 1000000 =
  // -992081, and the 127th, 5713, is the first above zero. Distinct values make two swapped keys
  // show up in a comparison.
  auto next = [&n] { return ++n * 7919 - 1'000'000; };
  for (const char* k : {"Loading", "PilihMisi", "MisiKayu", "MisiBalokKayu", "MisiApel", "AntarBalokKayu",
                        "AntarKePabrik", "IsOnceKayu", "PilihMobil", "HadiahAngkutKayu2", "HadiahAngkutKayu4",
                        "HadiahGantiWarna", "HadiahBeliMobil", "HadiahJarak2000", "HadiahJarak4000",
                        "saveklaimangkutkayu2", "saveklaimangkutkayu4", "saveklaimgantiwarna", "saveklaimbelimobil",
                        "saveklaimjarak2000", "saveklaimjarak4000", "ResetHadiah", "SettingSteer", "SettingShadow",
                        "Hujan", "tree"})
    c[k] = next();
  c["Uang"] = std::numeric_limits<int32_t>::max();
  c["other_language_value"] = std::string("Bahasa Indonesia");
  for (int i = 0; i < 5; ++i) {
    const std::string s = std::to_string(i);
    c["UnclockMobil" + s] = i % 2;
    // Colour 0 is empty text, which must come back as a present key and not as a missing one. The
    // others differ by one character, such as "#1F8A1C" for truck 1.
    c["SaveColor" + s] = i == 0 ? std::string() : std::string("#1F8A") + s + "C";
    c["SelectedCarSkin" + s] = i == 4 ? std::numeric_limits<int32_t>::min() : next();
  }
  for (const char* m : models) {
    for (const char* p : parts) {
      c[std::string("Index") + m + p] = next();
      for (int slot = 0; slot < 5; ++slot) {
        c[std::string("Terbeli") + m + p + std::to_string(slot)] = slot % 2;
        c[std::string("Terpakai") + m + p + std::to_string(slot)] = -next();
      }
    }
    for (int wheel = 0; wheel < 10; ++wheel) c[std::string("UnclockWheel") + m + std::to_string(wheel)] = next();
    c[std::string("GunakanWheel") + m] = next();
  }
  for (const char* s : strobes)
    for (int v = 0; v < 10; ++v) c[std::string("TypeStrobo") + s + std::to_string(v)] = next();
  c["Catatan"] = std::string("Jalan lintas — ß, ü, \xe2\x9c\x93");  // not only ASCII
  return c;
}

// Only sets the values; nothing reaches a file until the caller commits. The variant's type picks
// the setter, so an int 0 and an empty text stay different entries.
void Write(PrefStore& store, const Contents& contents) {
  for (const auto& [key, value] : contents) {
    if (const int32_t* i = std::get_if<int32_t>(&value))
      store.SetInt(key, *i);
    else
      store.SetString(key, std::get<std::string>(value));
  }
}

// Checks the snapshot while converting it: keys must rise strictly, which also rules out
// duplicates, and the field of the type not in use must hold its default. `previous` starts empty,
// so a store holding the empty key would fail here.
Contents Read(const PrefStore& store) {
  Contents c;
  std::string previous;
  for (const PrefStore::Entry& e : store.Snapshot()) {
    EXPECT_LT(previous, e.key) << "Snapshot() must be sorted by key";
    previous = e.key;
    if (e.isInt) {
      EXPECT_EQ(e.stringValue, "") << e.key;
      c[e.key] = e.intValue;
    } else {
      EXPECT_EQ(e.intValue, 0) << e.key;
      c[e.key] = e.stringValue;
    }
  }
  return c;
}

// A file that cannot be opened gives an empty string, the same as an empty file. Callers that must
// tell the two apart check fs::exists() themselves.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces the whole file, since an output stream truncates what it opens.
void WriteBytes(const fs::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs raw statements through the default VFS, creating the file when there is none. A failed
// ASSERT returns from this function only, not from the test that called it.
void Sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// A fresh directory per test, removed afterwards.
class PrefStoreFile : public testing::StoreFolderTest {
 protected:

  fs::path File() const { return dir_ / "prefs.db"; }

  // A new handle with a log of its own; the caller checks what it logged.
  std::unique_ptr<PrefStore> Open(Log& log) const {
    // A store that fell back to memory has an empty Path(), so the check also shows that the test
    // got a store bound to its file.
    auto store = PrefStore::Open(File(), log);
    EXPECT_EQ(store->Path(), File());
    return store;
  }
  // What a later run of the game would find in the file.
  Contents OnDisk() const {
    // May run while the test's own store is still open. It then sees the last committed frame and
    // none of the pending writes. When no other handle is open, closing this one also folds a
    // leftover -wal into the main file, so it changes what lies on disk though not what a reader
    // finds.
    Log log;
    Contents c = Read(*Open(log));
    EXPECT_EQ(Errors(log), std::vector<std::string>{});
    return c;
  }

  Log log_;
};

// The same writes must read back the same way from memory, before a commit, and from the file.
TEST_F(PrefStoreFile, ReadsFollowTheLastWriteOfEitherType) {
  auto write = [](PrefStore& s) {
    s.SetInt("Uang", 40000);
    s.SetString("Nama", "Budi");
    s.SetInt("Pindah", 3);
    s.SetString("Pindah", "tiga");
    s.SetString("Balik", "tujuh");
    s.SetInt("Balik", 7);
    // A default string_view has a null data pointer, and SQLite binds a null text pointer as NULL.
    // The row for "Kosong" expects a present key with empty text even after the file is reopened.
    s.SetString("Kosong", std::string_view());
    s.SetInt("", 9);
    s.SetInt("TerbeliAPFNeon0", 1);
  };
  struct Case {
    const char* key;
    bool present;
    int32_t asInt;
    const char* asString;
    const char* why;
  };
  const Case cases[] = {
      {"Uang", true, 40000, "", "an int reads as no text"},
      {"Nama", true, 0, "Budi", "text reads as int 0"},
      {"Pindah", true, 0, "tiga", "an int replaced by text"},
      {"Balik", true, 7, "", "text replaced by an int"},
      {"Kosong", true, 0, "", "empty text is still a key, and not NULL in the file"},
      {"", true, 9, "", "the empty key"},
      {"uang", false, 0, "", "keys are case-sensitive"},
      {"Uan", false, 0, "", "a prefix of a key is another key"},
      {"TerbeliAPFNeon", false, 0, "", "a prefix of a key is another key"},
      {"TerbeliAPFNeon1", false, 0, "", "differs from a key in the last byte only"},
      {"Hilang", false, 0, "", "never written"},
  };
  // Runs the same table at each stage, so a difference between the copy in memory and the rows in
  // the file shows up under the stage's name.
  auto check = [&](const PrefStore& s, const char* where) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(where) + ", key '" + c.key + "': " + c.why);
      EXPECT_EQ(s.HasKey(c.key), c.present);
      EXPECT_EQ(s.GetInt(c.key), c.asInt);
      EXPECT_EQ(s.GetString(c.key), c.asString);
    }
  };

  PrefStore memory(log_);
  write(memory);
  check(memory, "in memory");
  // A store without a file has nothing to commit, so it reports no pending changes even straight
  // after the writes above.
  EXPECT_FALSE(memory.HasPendingChanges());
  EXPECT_TRUE(memory.Path().empty());

  {
    auto file = Open(log_);
    write(*file);
    check(*file, "before the commit");
    file->CommitFrame();
  }
  Log log;
  // The temporary store lives until the end of the full statement, so check() reads from an open
  // handle. The block above has already closed the first one.
  check(*Open(log), "reopened");
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
  EXPECT_EQ(Errors(log_), std::vector<std::string>{});
}

TEST_F(PrefStoreFile, FullSchemaRoundTrips) {
  const fs::path nested = dir_ / "saves" / "slot1" / "prefs.db";  // Open creates the folders
  const Contents schema = FullSchema();
  {
    auto store = PrefStore::Open(nested, log_);
    ASSERT_EQ(store->Path(), nested);
    Write(*store, schema);
    EXPECT_TRUE(store->HasPendingChanges());
    store->CommitFrame();
    EXPECT_FALSE(store->HasPendingChanges());
    EXPECT_EQ(Read(*store), schema);
  }
  auto reopened = PrefStore::Open(nested, log_);
  EXPECT_EQ(Read(*reopened), schema);
  EXPECT_EQ(Errors(log_), std::vector<std::string>{});
}

TEST_F(PrefStoreFile, DeleteAllEmptiesTheFileAndLaterWritesSurvive) {
  {
    auto store = Open(log_);
    Write(*store, FullSchema());
    store->CommitFrame();

    // The deletion is visible to this handle at once but waits for CommitFrame() like any write.
    // Until then the second handle opened by OnDisk() must still find the full schema.
    store->DeleteAll();
    EXPECT_EQ(Read(*store), Contents{});
    EXPECT_EQ(store->GetInt("Uang"), 0);
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(OnDisk(), FullSchema()) << "not deleted from the file before the commit";
    store->CommitFrame();
  }
  EXPECT_EQ(OnDisk(), Contents{});

  {
    auto store = Open(log_);
    store->SetInt("Uang", 500);
    store->CommitFrame();
  }
  EXPECT_EQ(OnDisk(), (Contents{{"Uang", 500}}));

  {
    // Within one frame: the deletion first, then the writes after it.
    auto store = Open(log_);
    // PilihMobil is set before the deletion in the same frame and must vanish, though it never
    // reached the file. If the commit wrote the keys first and deleted afterwards, the language
    // would be lost instead.
    store->SetInt("PilihMobil", 2);
    store->DeleteAll();
    store->SetString("other_language_value", "English");
    store->CommitFrame();
  }
  EXPECT_EQ(OnDisk(), (Contents{{"other_language_value", std::string("English")}}));
  EXPECT_EQ(Errors(log_), std::vector<std::string>{});
}

TEST_F(PrefStoreFile, WritesReachTheFileOnlyAtCommit) {
  auto store = Open(log_);
  store->SetInt("Uang", 1000);
  store->SetString("Nama", "Budi");
  EXPECT_EQ(OnDisk(), Contents{});
  store->CommitFrame();
  // Kept as the expected contents while the next frame is pending: that frame changes a value,
  // changes the type of Nama and adds a key, and none of it may show through the second handle
  // yet.
  const Contents frame1{{"Uang", 1000}, {"Nama", std::string("Budi")}};
  EXPECT_EQ(OnDisk(), frame1);

  store->SetInt("Uang", 2500);
  store->SetInt("Nama", 4);
  store->SetInt("MisiKayu", 1);
  EXPECT_TRUE(store->HasPendingChanges());
  EXPECT_EQ(OnDisk(), frame1);
  store->CommitFrame();
  EXPECT_EQ(OnDisk(), (Contents{{"Uang", 2500}, {"Nama", 4}, {"MisiKayu", 1}}));

  store->SetInt("Uang", 2500);  // unchanged
  EXPECT_FALSE(store->HasPendingChanges());
}

TEST_F(PrefStoreFile, KillBetweenFramesLosesOnlyTheUnfinishedFrame) {
  const Contents frame1{{"Uang", 40000}, {"PilihMobil", 2}, {"Nama", std::string("Budi")}};
  struct Case {
    const char* name;
    void (*frame2)(PrefStore&);
  };
  const Case cases[] = {
      {"overwrites, type changes and new keys",
       [](PrefStore& s) {
         s.SetInt("Uang", 1);
         s.SetInt("Nama", 5);
         s.SetInt("MisiApel", 1);
       }},
      {"everything deleted, then written again",
       [](PrefStore& s) {
         s.DeleteAll();
         s.SetInt("Uang", 7);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing the main file is enough between cases. The OnDisk() call of the case before held
    // the last connection, and closing it took the -wal and -shm away.
    fs::remove(File());
    RunChildAndKill([&](const std::function<void()>& ready) {
      Log log;
      auto store = PrefStore::Open(File(), log);
      Write(*store, frame1);
      store->CommitFrame();
      // This frame is never committed. ready() does not return here, so the child is killed with
      // the changes in memory and its store still open.
      c.frame2(*store);
      ready();
    });
    EXPECT_EQ(OnDisk(), frame1);
  }
}

TEST_F(PrefStoreFile, KillDuringCommitsLeavesOneWholeFrame) {
  // Every frame writes one number to all keys; a kill at any moment must leave a single number.
  std::vector<std::string> keys;
  for (const auto& [key, value] : FullSchema()) keys.push_back(key);
  std::mt19937 random = KillRandom();
  const int kills = testing::Kills(24);
  for (int kill = 0; kill < kills; ++kill) {
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 20000)(random));
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) + " us");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    RunChildAndKill(
        [&](const std::function<void()>& ready) {
          Log log;
          auto store = PrefStore::Open(File(), log);
          for (int32_t frame = 1;; ++frame) {
            for (const std::string& key : keys) store->SetInt(key, frame);
            store->CommitFrame();
            if (frame == 1) ready();
          }
        },
        delay);
    const Contents found = OnDisk();
    ASSERT_EQ(found.size(), keys.size());
    const Value first = found.begin()->second;
    for (const auto& [key, value] : found) ASSERT_EQ(value, first) << key;
    ASSERT_EQ(MovedAside(dir_), std::vector<std::string>{});
  }
}

// One kind of file that must be refused. `make` is a plain function pointer, so the lambdas in the
// table cannot capture and receive the path instead. PrintTo makes a failure show the case's name
// rather than the bytes of the struct.
struct CorruptCase {
  const char* name;
  void (*make)(const fs::path& file);
  bool staleWal;  // a leftover -wal beside the file, which must move with it

  friend void PrintTo(const CorruptCase& c, std::ostream* os) { *os << c.name; }
};

// Joins the per-test directory of the fixture with the table of bad files, so each case gets an
// empty directory of its own.
class PrefStoreCorrupt : public PrefStoreFile, public ::testing::WithParamInterface<CorruptCase> {};

TEST_P(PrefStoreCorrupt, FileIsMovedAsideAndAFreshStoreStarts) {
  GetParam().make(File());
  // Taken before the store opens the file, to compare with the moved copy later.
  const std::string original = Bytes(File());
  const fs::path wal = File().string() + "-wal";
  const std::string walBytes = "left over from another run";
  if (GetParam().staleWal) WriteBytes(wal, walBytes);

  auto store = Open(log_);
  EXPECT_EQ(Read(*store), Contents{});

  std::vector<fs::path> moved;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("prefs.db.corrupt-") && !name.ends_with("-wal") && !name.ends_with("-shm"))
      moved.push_back(e.path());
  }
  // One bad file must give one moved store. ASSERT is needed because moved[0] is read just below.
  ASSERT_EQ(moved.size(), 1u);
  EXPECT_EQ(Bytes(moved[0]), original) << "the moved file must keep the player's bytes";
  if (GetParam().staleWal) {
    EXPECT_EQ(Bytes(moved[0].string() + "-wal"), walBytes);
    EXPECT_NE(Bytes(wal), walBytes) << "the old journal must not stay beside the fresh store";
  }

  const std::vector<std::string> errors = Errors(log_);
  ASSERT_EQ(errors.size(), 1u);
  // The one error must name both the file that was refused and the place it went to, so that the
  // save can be found again.
  EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];
  EXPECT_NE(errors[0].find(moved[0].string()), std::string::npos) << errors[0];

  // The replacement must be an ordinary store: it takes a commit, and a later start finds the data
  // in the usual place.
  store->SetInt("Uang", 40000);
  store->CommitFrame();
  EXPECT_FALSE(store->HasPendingChanges());
  store.reset();
  EXPECT_EQ(OnDisk(), (Contents{{"Uang", 40000}}));
}

// The starting layout for cases where something else is to be wrong: the version, a value, a kind
// or a table beside it. It must match the layout the store accepts, or those cases would be
// refused for their columns and no longer test what their names say.
constexpr const char* kPrefsTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, text_value TEXT);";

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreCorrupt,
    ::testing::Values(
        CorruptCase{"garbage",
                    [](const fs::path& f) {
                      // Text that is not an SQLite header, followed by 5000 bytes from a generator
                      // with a fixed start, so the file is the same 5017 bytes in every run. The
                      // multiplication is in uint32_t and wraps by definition; the shift takes the
                      // top byte.
                      std::string bytes = "not a save at all";
                      for (uint32_t i = 0, x = 12345; i < 5000; ++i)
                        bytes += static_cast<char>((x = x * 1103515245 + 12345) >> 24);
                      WriteBytes(f, bytes);
                    },
                    false},
        CorruptCase{"garbage_with_stale_wal", [](const fs::path& f) { WriteBytes(f, std::string(4096, '\x5a')); },
                    true},
        CorruptCase{"foreign_layout",
                    [](const fs::path& f) {
                      Sql(f, "CREATE TABLE garage(truck TEXT, colour INTEGER); INSERT INTO garage VALUES('T300', 3);");
                    },
                    false},
        CorruptCase{"newer_schema_version",
                    [](const fs::path& f) {
                      // The row itself is well formed; the version number alone makes the file
                      // unacceptable. The cases below use version 1, so that they get past this
                      // check to their own fault.
                      Sql(f, (std::string(kPrefsTable) +
                              "INSERT INTO prefs VALUES('Uang', 0, 5, NULL); PRAGMA user_version=7;")
                                 .c_str());
                    },
                    false},
        CorruptCase{"int_beyond_32_bits",
                    [](const fs::path& f) {
                      // 4294967296 is 2 to the power 32, and cutting it to 32 bits gives 0. A
                      // reader that did not check the range would turn the balance into nothing
                      // without a word.
                      Sql(f, (std::string(kPrefsTable) +
                              "INSERT INTO prefs VALUES('Uang', 0, 4294967296, NULL); PRAGMA user_version=1;")
                                 .c_str());
                    },
                    false},
        CorruptCase{"text_where_an_int_belongs",
                    [](const fs::path& f) {
                      // SQLite keeps text that is not a number in an INTEGER column as text, so
                      // the insert succeeds. Read as an integer, it would come back as 0.
                      Sql(f, (std::string(kPrefsTable) +
                              "INSERT INTO prefs VALUES('Uang', 0, 'banyak', NULL); PRAGMA user_version=1;")
                                 .c_str());
                    },
                    false},
        CorruptCase{"table_named_prefs_of_another_shape",
                    [](const fs::path& f) {
                      // The table's name and the version both fit, so only a look at the columns
                      // can tell this file from a real store.
                      Sql(f, "CREATE TABLE prefs(name TEXT, value BLOB); INSERT INTO prefs VALUES('Uang', x'01');"
                             " PRAGMA user_version=1;");
                    },
                    false},
        CorruptCase{"prefs_columns_without_a_unique_key",
                    [](const fs::path& f) {
                      // The columns have the right names and the row is valid, but nothing in this
                      // table keeps a key to a single row.
                      Sql(f,
                          "CREATE TABLE prefs(key TEXT, kind INTEGER, int_value INTEGER, text_value TEXT);"
                          " INSERT INTO prefs VALUES('Uang', 0, 5, NULL); PRAGMA user_version=1;");
                    },
                    false},
        CorruptCase{"prefs_beside_a_foreign_table",
                    [](const fs::path& f) {
                      // The prefs table has the usual layout and is merely empty; the extra table
                      // is what makes the file a stranger's.
                      Sql(f, (std::string(kPrefsTable) + "CREATE TABLE garage(truck TEXT); PRAGMA user_version=1;")
                                 .c_str());
                    },
                    false},
        CorruptCase{"unknown_kind",
                    [](const fs::path& f) {
                      Sql(f, (std::string(kPrefsTable) +
                              "INSERT INTO prefs VALUES('Uang', 5, 1, NULL); PRAGMA user_version=1;")
                                 .c_str());
                    },
                    false}),
    [](const ::testing::TestParamInfo<CorruptCase>& param) { return std::string(param.param.name); });

TEST_F(PrefStoreFile, UnusableFolderFallsBackToMemory) {
  // No folder can be created below a regular file, not even by root, so this works where removing
  // permissions would not.
  WriteBytes(dir_ / "blocker", "a file where the folder should be");
  auto store = PrefStore::Open(dir_ / "blocker" / "prefs.db", log_);
  ASSERT_NE(store, nullptr);
  EXPECT_TRUE(store->Path().empty());
  ASSERT_EQ(Errors(log_).size(), 1u);
  EXPECT_NE(Errors(log_)[0].find("blocker"), std::string::npos) << Errors(log_)[0];

  store->SetInt("Uang", 3);
  // Committing a store held in memory must be harmless, since the caller commits each frame
  // without asking where the store lives.
  store->CommitFrame();
  EXPECT_EQ(store->GetInt("Uang"), 3);
  EXPECT_FALSE(store->HasPendingChanges());
}

TEST_F(PrefStoreFile, FailedCommitKeepsTheFrameAndRetries) {
  auto store = Open(log_);
  store->SetInt("Uang", 1);
  store->CommitFrame();
  // The pending frame holds a deletion and a new key, so a retry that replayed only one of the two
  // would show in the last comparison.
  store->DeleteAll();
  store->SetInt("Baru", 2);

  {
    // Another connection holding the write lock makes every commit fail.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without writing anything. Only one connection
    // can hold it, so the commits below fail until the rollback.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Two failed attempts, matching the count that the log message is checked for once the commit
    // goes through. In between, reads must still answer from the pending frame.
    store->CommitFrame();
    store->CommitFrame();
    EXPECT_TRUE(store->HasPendingChanges());
    EXPECT_EQ(store->GetInt("Baru"), 2);
    EXPECT_FALSE(store->HasKey("Uang"));
    EXPECT_EQ(Errors(log_).size(), 1u) << "one error for a run of failures, not one per frame";
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
  }
  // The failed attempts must have left the earlier frame whole, not an emptied table with the new
  // key still missing.
  EXPECT_EQ(OnDisk(), (Contents{{"Uang", 1}}));

  store->CommitFrame();
  EXPECT_FALSE(store->HasPendingChanges());
  EXPECT_TRUE(log_.Contains("after 2 failed attempts"));
  EXPECT_EQ(OnDisk(), (Contents{{"Baru", 2}}));
}

// Another process reading the file when the game starts (a backup, a second copy of the game on
// its way out) holds it for a moment: the start waits for it rather than play the whole session
// from memory, which would keep none of it.
TEST_F(PrefStoreFile, AFileHeldForAMomentAtTheStartIsWaitedFor) {
  {
    Log log;
    auto store = Open(log);
    store->SetInt("Uang", 1234);
    store->CommitFrame();
  }
  // Makes the main thread wait until the file is really held; otherwise Open() could finish first
  // and the test would pass without any waiting.
  std::promise<void> held;
  std::thread holder([&] {
    sqlite3* other = nullptr;
    sqlite3_open(File().c_str(), &other);
    // Exclusive locking keeps the file locked from the first read until the handle closes.
    const int rc = sqlite3_exec(other, "PRAGMA locking_mode=EXCLUSIVE; SELECT count(*) FROM prefs;", nullptr,
                                nullptr, nullptr);
    // Set even if the statement failed, because the main thread is blocked on it. The lock is then
    // held for a further 100 ms, while Open() is already trying.
    held.set_value();
    if (rc == SQLITE_OK) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    sqlite3_close(other);
  });
  held.get_future().wait();
  Log log;
  auto store = Open(log);
  // Joined before the checks, since destroying a thread that can still be joined ends the program.
  holder.join();
  EXPECT_EQ(Errors(log), std::vector<std::string>{});
  EXPECT_TRUE(store->OnDisk());
  EXPECT_EQ(store->GetInt("Uang"), 1234);
  store->SetInt("Uang", 5678);
  store->CommitFrame();
  EXPECT_FALSE(store->HasPendingChanges());
  store.reset();
  EXPECT_EQ(OnDisk(), (Contents{{"Uang", 5678}}));
}

// ---- A failing disk ----------------------------------------------------------------------------

using testing::FaultVfs;

// What the file holds, read by a connection of its own that writes nothing; nullopt when it
// cannot be read.
std::optional<Contents> ReadRaw(const fs::path& file) {
  // Goes through the default VFS, so its operations are neither failed nor counted by a FaultVfs.
  // An empty map means the table was read and has no rows, which is not the same as nullopt.
  sqlite3* db = nullptr;
  std::optional<Contents> c;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT key, kind, int_value, text_value FROM prefs", -1, &s, nullptr) == SQLITE_OK) {
      c.emplace();
      int rc;
      while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::string key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (sqlite3_column_int(s, 1) == 0)
          (*c)[key] = static_cast<int32_t>(sqlite3_column_int64(s, 2));
        else
          (*c)[key] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)));
      }
      // An error part-way through gives up the rows read so far, since a partial result would look
      // like a torn frame.
      if (rc != SQLITE_DONE) c.reset();
    }
    sqlite3_finalize(s);
  }
  // Called after a failed open too: SQLite normally hands back a handle even then, and closing a
  // null one does nothing.
  sqlite3_close(db);
  return c;
}

// Whether an error line names the operation or the condition that failed.
bool NamesWhatFailed(const std::string& error) {
  // Matched as parts of the message, so both the store's own wording and SQLite's are accepted.
  // "readonly" is listed beside "read-only" because SQLite's message spells it as one word.
  for (const char* what : {"a read failed", "a write failed", "a sync failed", "a truncate failed", "a lock failed",
                           "unable to open", "disk is full", "read-only", "readonly"})
    if (error.find(what) != std::string::npos) return true;
  return false;
}

// What an earlier run saved, with both types in it. Sessions below overwrite Uang, so the value
// 1234567 tells saved progress apart from what the session wrote.
const Contents kProgress{{"Uang", 1234567}, {"PilihMobil", 3}, {"UnclockMobil3", 1},
                         {"SaveColor3", std::string("1F8A3C")}, {"MisiKayu", 7}};

TEST_F(PrefStoreFile, OpenFailuresKeepTheProgress) {
  enum class Start { kNone, kClosedStore, kKilledStore, kTruncated, kGarbage, kForeign };
  enum class Later { kProgressAndSession, kProgressOnly, kSessionOnly };
  struct Case {
    const char* name;
    Start file;
    FaultVfs::Refusals refusals;
    bool diskFull;
    bool movedAside;
    bool progressInSession;  // the session starts from the saved progress
    bool onDiskAfterFirstCommit;
    Later later;  // what the next start finds once the disk works again
  };
  const Case cases[] = {
      {"not a store", Start::kGarbage, {}, false, true, false, true, Later::kSessionOnly},
      {"a foreign schema", Start::kForeign, {}, false, true, false, true, Later::kSessionOnly},
      {"truncated", Start::kTruncated, {}, false, true, false, true, Later::kSessionOnly},
      {"unreadable file", Start::kKilledStore, {.unreadableFile = true}, false, false, false, false,
       Later::kProgressOnly},
      {"unreadable -wal, the progress in it", Start::kKilledStore, {.unreadableWal = true}, false, false, false, false,
       Later::kProgressOnly},
      {"read-only file", Start::kKilledStore, {.readOnlyFile = true}, false, false, true, false,
       Later::kProgressAndSession},
      {"read-only closed file", Start::kClosedStore, {.readOnlyFile = true}, false, false, true, false,
       Later::kProgressAndSession},
      // No room for the -wal and -shm that reading a WAL store needs: it is read as immutable.
      {"read-only folder", Start::kClosedStore, {.readOnlyFolder = true}, false, false, true, false,
       Later::kProgressAndSession},
      {"read-only folder, no store yet", Start::kNone, {.readOnlyFolder = true}, false, false, false, false,
       Later::kSessionOnly},
      {"full disk", Start::kKilledStore, {}, true, false, true, false, Later::kProgressAndSession},
      {"full disk, no store yet", Start::kNone, {}, true, false, false, false, Later::kSessionOnly},
  };
  const Contents session{{"Uang", 777}, {"PilihMisi", std::string("apel")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    switch (c.file) {
      case Start::kNone: break;
      case Start::kClosedStore:
      case Start::kTruncated: {
        {
          Log log;
          auto store = PrefStore::Open(File(), log);
          Write(*store, kProgress);
          store->CommitFrame();
        }
        if (c.file == Start::kTruncated) fs::resize_file(File(), fs::file_size(File()) / 2);
        break;
      }
      case Start::kKilledStore:
        // What a killed game leaves: the last frames in the -wal, not yet in the file.
        RunChildAndKill([&](const std::function<void()>& ready) {
          Log log;
          auto store = PrefStore::Open(File(), log);
          Write(*store, kProgress);
          store->CommitFrame();
          ready();
        });
        ASSERT_TRUE(fs::exists(File().string() + "-wal"));
        break;
      case Start::kGarbage: WriteBytes(File(), std::string(3000, '\x17')); break;
      case Start::kForeign: Sql(File(), "CREATE TABLE prefs(name TEXT, value TEXT); PRAGMA user_version=1;"); break;
    }
    const std::string bytes = fs::exists(File()) ? Bytes(File()) : "";

    FaultVfs vfs("fault-open-failures");
    vfs.Refuse(c.refusals);
    if (c.diskFull) vfs.Fail({.failAt = 1, .failure = FaultVfs::Failure::kDiskFull, .persistent = true});
    Log log;
    auto store = PrefStore::Open(File(), log, {vfs.Name()});
    EXPECT_EQ(store->Path(), File());
    EXPECT_EQ(MovedAside(dir_).size(), c.movedAside ? 1u : 0u);
    EXPECT_EQ(Read(*store), c.progressInSession ? kProgress : Contents{});

    Write(*store, session);
    for (int frame = 0; frame < 20; ++frame) store->CommitFrame();
    EXPECT_EQ(store->OnDisk(), c.onDiskAfterFirstCommit);
    EXPECT_EQ(store->GetInt("Uang"), 777);
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u) << "said once, not at every retry";
    EXPECT_NE(errors[0].find(File().string()), std::string::npos) << errors[0];
    EXPECT_EQ(errors[0].find("not an error"), std::string::npos) << errors[0];
    if (!c.movedAside) {
      EXPECT_TRUE(NamesWhatFailed(errors[0])) << errors[0];
      EXPECT_EQ(fs::exists(File()) ? Bytes(File()) : "", bytes) << "the file must be left as it was";
    }

    vfs.Heal();
    for (int frame = 0; frame < 200 && store->HasPendingChanges(); ++frame) store->CommitFrame();
    EXPECT_FALSE(store->HasPendingChanges());
    store.reset();
    Contents expected = c.later == Later::kSessionOnly ? Contents{} : kProgress;
    if (c.later != Later::kProgressOnly)
      for (const auto& [key, value] : session) expected[key] = value;
    EXPECT_EQ(OnDisk(), expected);
    EXPECT_EQ(MovedAside(dir_).size(), c.movedAside ? 1u : 0u);
  }
}

// Real permissions, as the player's own user meets them (root is not stopped by them, so a root
// test run plays the session as "nobody"). The child reports what it saw in its exit status.
TEST_F(PrefStoreFile, RealPermissionsLeaveTheFileInPlace) {
  using P = fs::perms;
  enum class Left { kClosed, kKilled, kKilledWithoutShm };  // what the last session left
  struct Case {
    const char* name;
    P file;  // the store and the companions left beside it
    P folder;
    Left left;
    bool progressInSession;
  };
  const P rw = P::owner_read | P::owner_write, r = P::owner_read, rwx = P::owner_all, rx = P::owner_read | P::owner_exec;
  const Case cases[] = {
      {"read-only file", r, rwx, Left::kClosed, true},
      {"unreadable file", P::none, rwx, Left::kClosed, false},
      {"read-only folder", rw, rx, Left::kClosed, true},
      // As on a read-only mount.
      {"read-only folder and file", r, rx, Left::kClosed, true},
      {"read-only folder and files of a killed session", r, rx, Left::kKilled, true},
      // SQLite reads no -wal without a -shm beside it: the file is kept for a start that can,
      // rather than started on from progress older than its own.
      {"read-only folder and files, a -wal without its -shm", r, rx, Left::kKilledWithoutShm, false},
  };
  enum Seen { kOk = 0, kMoved = 1, kProgressWrong = 2, kOnDisk = 4, kErrorsWrong = 8, kNotUser = 16 };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    auto session = [&] {
      Log log;
      auto store = PrefStore::Open(File(), log);
      Write(*store, kProgress);
      store->CommitFrame();
      return store;
    };
    if (c.left == Left::kClosed) {
      session();
    } else {
      RunChildAndKill([&](const std::function<void()>& ready) {
        auto store = session();
        ready();
      });
      if (c.left == Left::kKilledWithoutShm) {
        ASSERT_TRUE(fs::remove(File().string() + "-shm"));
      }
    }
    std::vector<fs::path> files;
    for (std::string_view s : {"", "-wal", "-shm"})
      if (fs::exists(File().string() + std::string(s))) files.push_back(File().string() + std::string(s));
    const uid_t nobody = 65534;
    if (geteuid() == 0) {
      ASSERT_EQ(chown(dir_.c_str(), nobody, nobody), 0);
      for (const fs::path& f : files) ASSERT_EQ(chown(f.c_str(), nobody, nobody), 0);
    }
    for (const fs::path& f : files) fs::permissions(f, c.file);
    fs::permissions(dir_, c.folder);

    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (geteuid() == 0 && (setgid(nobody) != 0 || setuid(nobody) != 0)) _exit(kNotUser);
      if (access(fs::path(dir_).parent_path().c_str(), X_OK) != 0) _exit(kNotUser);  // a private temp folder
      Log log;
      int seen = kOk;
      {
        auto store = PrefStore::Open(File(), log);
        if (!MovedAside(dir_).empty()) seen |= kMoved;
        if ((Read(*store) == kProgress) != c.progressInSession) seen |= kProgressWrong;
        store->SetInt("Uang", 777);
        for (int frame = 0; frame < 20; ++frame) store->CommitFrame();
        if (store->OnDisk()) seen |= kOnDisk;
        const std::vector<std::string> errors = Errors(log);
        if (errors.size() != 1 || !NamesWhatFailed(errors[0])) seen |= kErrorsWrong;
      }
      _exit(seen);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    fs::permissions(dir_, P::owner_all);
    for (const fs::path& f : files) fs::permissions(f, rw);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNotUser) GTEST_SKIP() << "cannot play the session as an ordinary user here";
    EXPECT_EQ(WEXITSTATUS(status), kOk) << "1 moved aside, 2 the session's start, 4 wrote to the file, 8 the errors";
    EXPECT_EQ(OnDisk(), kProgress) << "the next start finds the progress";
  }
}

// A link or a special file where the store or one of its companions belongs is moved aside: SQLite
// would build the store, or its journal, wherever the link points.
TEST_F(PrefStoreFile, ALinkOrSpecialFileInTheStoresPlaceIsMovedAside) {
  enum class Kind { kLinkToAFile, kDanglingLink, kFifo, kFolder };
  struct Case {
    const char* name;
    const char* suffix;  // "" the store itself, or the companion's
    Kind kind;
  };
  const Case cases[] = {
      {"the store a link to a file elsewhere", "", Kind::kLinkToAFile},
      {"the store a dangling link", "", Kind::kDanglingLink},
      {"the store a FIFO", "", Kind::kFifo},
      {"the store a folder", "", Kind::kFolder},
      {"the -wal a link to a file elsewhere", "-wal", Kind::kLinkToAFile},
      {"the -journal a dangling link", "-journal", Kind::kDanglingLink},
      {"the -shm a FIFO", "-shm", Kind::kFifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    const fs::path elsewhere = dir_ / "elsewhere";
    fs::create_directories(elsewhere);
    const bool companion = *c.suffix != '\0';
    {
      Log log;
      auto store = PrefStore::Open(File(), log);
      Write(*store, kProgress);
      store->CommitFrame();
    }
    if (!companion) fs::remove(File());
    const fs::path name = File().string() + c.suffix;
    WriteBytes(elsewhere / "someone.txt", "someone else's");
    switch (c.kind) {
      case Kind::kLinkToAFile: fs::create_symlink(elsewhere / "someone.txt", name); break;
      case Kind::kDanglingLink: fs::create_symlink(elsewhere / "nothing-yet", name); break;
      case Kind::kFifo: ASSERT_EQ(mkfifo(name.c_str(), 0644), 0); break;
      case Kind::kFolder: fs::create_directories(name / "inside"); break;
    }
    const fs::file_type type = fs::symlink_status(name).type();

    Log log;
    auto store = PrefStore::Open(File(), log);
    EXPECT_EQ(Read(*store), companion ? kProgress : Contents{});
    store->SetInt("Uang", 777);
    store->CommitFrame();
    EXPECT_TRUE(store->OnDisk());
    EXPECT_FALSE(store->HasPendingChanges());
    const std::vector<std::string> errors = Errors(log);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(name.string()), std::string::npos) << errors[0];
    store.reset();

    std::vector<std::string> there;
    for (const auto& e : fs::directory_iterator(elsewhere)) there.push_back(e.path().filename().string());
    EXPECT_EQ(there, std::vector<std::string>{"someone.txt"}) << "nothing made where a link points";
    EXPECT_EQ(Bytes(elsewhere / "someone.txt"), "someone else's");
    std::vector<fs::path> aside;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename().string().starts_with(name.filename().string() + ".not-a-file-")) aside.push_back(e.path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(fs::symlink_status(aside[0]).type(), type) << "moved as it was";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(File())));
    Contents expected = companion ? kProgress : Contents{};
    expected["Uang"] = 777;
    EXPECT_EQ(OnDisk(), expected);
  }
}

// The frames of a short session: buying, painting, a mission, and a reset of everything.
using Frame = void (*)(PrefStore&);
// The third frame deletes everything and then writes, so a deletion that is lost, repeated or
// replayed in the wrong order leaves contents matching no completed frame. The lambdas capture
// nothing, so the same frame can be applied to the real store and to a model.
constexpr Frame kFrames[] = {
    [](PrefStore& s) {
      s.SetInt("Uang", 1274567);
      s.SetInt("MisiKayu", 8);
      s.SetString("AntarBalokKayu", "true");
    },
    [](PrefStore& s) {
      s.SetInt("PilihMobil", 2);
      s.SetInt("UnclockMobil2", 1);
      s.SetInt("Uang", 274567);
      s.SetString("SaveColor2", "C0FFEE");
    },
    [](PrefStore& s) {
      s.DeleteAll();
      s.SetInt("PilihMobil", 0);
      s.SetInt("UnclockMobil0", 1);
      s.SetString("other_language_value", "English");
    },
    [](PrefStore& s) {
      s.SetInt("Uang", 40000);
      s.SetString("PilihMisi", "kayu");
      s.SetInt("MisiKayu", 1);
    },
    [](PrefStore& s) {
      s.SetInt("Uang", 10000);
      s.SetInt("TerbeliAPFDepan0", 1);
      s.SetString("PilihMisi", "apel");
    },
};

// As SQLite's own I/O error tests do: the failure point steps over every file operation of the
// session, one run per point, until a run reaches its end without meeting it.
TEST_F(PrefStoreFile, EveryFailingDiskOperationLosesNothing) {
  struct Mode {
    const char* name;
    FaultVfs::Failure failure;
    bool persistent;
  };
  const Mode modes[] = {
      {"one I/O error", FaultVfs::Failure::kIoError, false},
      {"I/O errors until the disk comes back", FaultVfs::Failure::kIoError, true},
      {"a full disk that frees up", FaultVfs::Failure::kDiskFull, true},
  };
  // The disk comes back after the frame with the deletion. That frame is thus tried on a failing
  // disk, and two more follow on a working one.
  constexpr int kHealAfterFrame = 3;
  {
    Log log;
    auto store = PrefStore::Open(File(), log);
    Write(*store, kProgress);
    store->CommitFrame();
  }
  // The store was closed cleanly, so the main file alone holds the whole progress and each run can
  // start from these bytes.
  const std::string base = Bytes(File());

  FaultVfs vfs("fault-stepping");
  for (const Mode& m : modes) {
    // If a session performs N counted operations, runs 1 to N each fail at a different one, and
    // run N + 1 meets no failure and ends the loop. New file operations in the store are covered
    // without a change here.
    for (int failAt = 1;; ++failAt) {
      SCOPED_TRACE(std::string(m.name) + ", failing operation " + std::to_string(failAt));
      // A -wal from the run before does not belong to the restored main file and must not be read
      // with it.
      for (std::string_view s : {"-wal", "-shm"}) fs::remove(File().string() + std::string(s));
      WriteBytes(File(), base);
      // Also sets the counters to zero, so that Injected() below speaks of this run alone.
      vfs.Fail({.failAt = failAt, .failure = m.failure, .persistent = m.persistent});

      Log log;
      auto store = PrefStore::Open(File(), log, {vfs.Name()});
      // The completed frames, from what the session started with; the file must hold one of them.
      std::vector<Contents> completed{Read(*store)};
      const bool startedWithProgress = completed[0] == kProgress;
      ASSERT_TRUE(startedWithProgress || completed[0].empty());
      for (size_t f = 0; f < std::size(kFrames); ++f) {
        // A store in memory serves as the model: it takes the previous frame's contents and the
        // same calls as the real store, so the expected result needs no disk and no second
        // description of each frame.
        PrefStore expected(log);
        Write(expected, completed.back());
        kFrames[f](expected);
        completed.push_back(Read(expected));

        // Read before this frame's commit. A single fault that fell during the opening or an
        // earlier frame is over by now, so this commit must succeed; one that falls in this very
        // commit may leave the frame pending.
        const bool failedBefore = vfs.Injected() > 0;
        kFrames[f](*store);
        ASSERT_EQ(Read(*store), completed.back()) << "play goes on from memory after frame " << f + 1;
        store->CommitFrame();
        if (!m.persistent && failedBefore) {
          EXPECT_FALSE(store->HasPendingChanges()) << "a passing fault is behind us by frame " << f + 1;
        }
        if (m.persistent && f + 1 == kHealAfterFrame) vfs.Heal();
        // Checked after each frame, while the store is still open. Failing to read is allowed
        // here; reading a mixture of frames is not.
        if (const std::optional<Contents> now = ReadRaw(File())) {
          // Any completed frame will do, not just the newest, since later ones may still be
          // waiting in memory for the disk.
          EXPECT_TRUE(*now == kProgress || std::find(completed.begin(), completed.end(), *now) != completed.end())
              << "the file must hold the last run's or one completed frame, after frame " << f + 1;
        }
      }
      vfs.Heal();
      for (int frame = 0; frame < 200 && store->HasPendingChanges(); ++frame) store->CommitFrame();
      EXPECT_FALSE(store->HasPendingChanges());
      // Heal() stops further failures but keeps the count, so this still tells whether the run
      // reached its failure point.
      const bool met = vfs.Injected() > 0;
      store.reset();

      int failures = 0;
      for (const std::string& e : Errors(log)) {
        // The news that the file can be read again is logged at error level too, but it reports a
        // recovery and does not count as a second failure.
        if (e.find("can be read again") != std::string::npos) continue;
        ++failures;
        EXPECT_TRUE(NamesWhatFailed(e)) << e;
        EXPECT_EQ(e.find("not an error"), std::string::npos) << e;
      }
      EXPECT_LE(failures, 1) << "one failure, one error line";
      EXPECT_EQ(MovedAside(dir_), std::vector<std::string>{}) << "a disk error is no reason to move a save";
      // A session that could not read the file at its start must not have written over it.
      EXPECT_EQ(OnDisk(), startedWithProgress ? completed.back() : kProgress);
      if (!met) break;
    }
  }
}

// The first start of all, on a failing disk: the file does not exist yet, and the failure falls
// while the store lays out its table. What that leaves is this session's own shell, not a
// stranger's file: it is built on, never moved aside, and the session's prefs reach it.
TEST_F(PrefStoreFile, AFailingDiskAtTheVeryFirstStartMovesNothingAside) {
  // Stepping through one kind at a time counts only that kind, so failAt 2 with kSync is the
  // second sync, however many reads and writes come before it.
  const unsigned kinds[] = {FaultVfs::kOpen, FaultVfs::kRead, FaultVfs::kWrite, FaultVfs::kSync, FaultVfs::kLock};
  FaultVfs vfs("fault-first-start");
  for (unsigned op : kinds) {
    for (int failAt = 1;; ++failAt) {
      SCOPED_TRACE("operation kind " + std::to_string(op) + ", failing the " + std::to_string(failAt) + "th");
      // The empty suffix removes the main file as well, so each run is a first start.
      for (std::string_view s : {"", "-wal", "-shm"}) fs::remove(File().string() + std::string(s));
      // One failure, after which the disk works. The session must therefore end up in the file in
      // each run, with no call to Heal().
      vfs.Fail({.failAt = failAt, .ops = op});
      Log log;
      auto store = PrefStore::Open(File(), log, {vfs.Name()});
      Write(*store, kProgress);
      for (int frame = 0; frame < 200 && store->HasPendingChanges(); ++frame) store->CommitFrame();
      EXPECT_FALSE(store->HasPendingChanges());
      const bool met = vfs.Injected() > 0;
      store.reset();
      EXPECT_EQ(MovedAside(dir_), std::vector<std::string>{});
      EXPECT_EQ(OnDisk(), kProgress);
      // No error at all is accepted too: it is the normal result of the last run, where the
      // failure point is never reached.
      EXPECT_LE(Errors(log).size(), 1u);
      if (!met) break;
    }
  }
}

// ---- Kills -------------------------------------------------------------------------------------

TEST_F(PrefStoreFile, KillDuringDeleteAllLeavesOneWholeFrame) {
  // Every frame deletes everything, then writes one of three key sets, each key the frame number.
  std::vector<std::string> keys;
  for (const auto& [key, value] : FullSchema()) keys.push_back(key);
  auto frameContents = [&](int32_t frame) {
    Contents c{{"Bingkai", frame}};
    for (size_t i = static_cast<size_t>(frame) % 3; i < keys.size(); i += 3) c[keys[i]] = frame;
    return c;
  };
  std::mt19937 random = KillRandom();
  const int kills = testing::Kills(12);
  for (int kill = 0; kill < kills; ++kill) {
    const auto delay = std::chrono::microseconds(std::uniform_int_distribution<int>(0, 15000)(random));
    SCOPED_TRACE("kill " + std::to_string(kill) + " after " + std::to_string(delay.count()) + " us");
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    RunChildAndKill(
        [&](const std::function<void()>& ready) {
          Log log;
          auto store = PrefStore::Open(File(), log);
          for (int32_t frame = 1;; ++frame) {
            store->DeleteAll();
            Write(*store, frameContents(frame));
            store->CommitFrame();
            if (frame == 1) ready();
          }
        },
        delay);
    const Contents found = OnDisk();
    ASSERT_TRUE(found.count("Bingkai"));
    const int32_t frame = std::get<int32_t>(found.at("Bingkai"));
    ASSERT_GE(frame, 1);
    ASSERT_EQ(found, frameContents(frame));
    ASSERT_EQ(MovedAside(dir_), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace muatan
