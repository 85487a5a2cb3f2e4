// PrefStore reads against the hash maps a script could have used instead, and its end-of-frame
// commit against the bare SQLite transaction it wraps.

#include <absl/container/flat_hash_map.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/log.h"
#include "store/pref_store.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;

// isInt says which value counts: intValue when it is true, text when it is false. FullSchema
// leaves the other one at 0 or empty.
struct Pref {
  std::string key;
  bool isInt;
  int32_t intValue;
  std::string text;
};

// Every key of a full save, in the order the game first writes them.
std::vector<Pref> FullSchema() {
  const char* models[] = {"APF", "Graga", "NewMax", "T300", "Y120"};
  const char* parts[] = {"Depan", "Belakang", "Skirt", "Spion", "Neon"};
  const char* strobes[] = {"Depan", "Dashboard", "Samping", "Belakang"};
  constexpr int kSlots = 5, kWheels = 10, kStrobeVariants = 10, kTrucks = 5;
  std::vector<Pref> prefs;
  int32_t n = 0;
  // Integer keys get rising multiples of 37: "Loading" holds 37, "PilihMisi" 74, and the 407th,
  // "tree", 15059. None is 0, so a value that was found can be told from the 0 that MapGetInt
  // gives for a miss.
  auto add = [&](std::string key) { prefs.push_back({std::move(key), true, ++n * 37, {}}); };
  auto addText = [&](std::string key, std::string text) {
    prefs.push_back({std::move(key), false, 0, std::move(text)});
  };

  for (const char* k : {"Loading", "PilihMisi", "MisiKayu", "MisiBalokKayu", "MisiApel", "AntarBalokKayu",
                        "AntarKePabrik", "IsOnceKayu", "Uang", "PilihMobil"})
    add(k);
  for (int i = 0; i < kTrucks; ++i) add("UnclockMobil" + std::to_string(i));
  for (int i = 0; i < kTrucks; ++i) addText("SaveColor" + std::to_string(i), "#1F8A3C");
  for (int i = 0; i < kTrucks; ++i) add("SelectedCarSkin" + std::to_string(i));
  // The bulk of the schema: 2 prefixes x 5 models x 5 parts x 5 slots make 250 of its 413 keys,
  // from "TerbeliAPFDepan0" to "TerpakaiY120Neon4".
  for (const char* prefix : {"Terbeli", "Terpakai"})
    for (const char* m : models)
      for (const char* p : parts)
        for (int s = 0; s < kSlots; ++s) add(std::string(prefix) + m + p + std::to_string(s));
  for (const char* m : models)
    for (const char* p : parts) add(std::string("Index") + m + p);
  for (const char* s : strobes)
    for (int v = 0; v < kStrobeVariants; ++v) add(std::string("TypeStrobo") + s + std::to_string(v));
  for (const char* m : models)
    for (int w = 0; w < kWheels; ++w) add(std::string("UnclockWheel") + m + std::to_string(w));
  for (const char* m : models) add(std::string("GunakanWheel") + m);
  for (const char* k : {"HadiahAngkutKayu2", "HadiahAngkutKayu4", "HadiahGantiWarna", "HadiahBeliMobil",
                        "HadiahJarak2000", "HadiahJarak4000", "saveklaimangkutkayu2", "saveklaimangkutkayu4",
                        "saveklaimgantiwarna", "saveklaimbelimobil", "saveklaimjarak2000", "saveklaimjarak4000",
                        "ResetHadiah", "SettingSteer", "SettingShadow", "Hujan", "tree"})
    add(k);
  addText("other_language_value", "Bahasa Indonesia");
  return prefs;
}

// The keys in a fixed shuffled order, so no table gets the benefit of reading in insertion order.
std::vector<std::string> ShuffledKeys(const std::vector<Pref>& prefs) {
  std::vector<std::string> keys;
  for (const Pref& p : prefs) keys.push_back(p.key);
  // The seed is a constant, so the store and both maps are read through the same sequence of keys
  // within a run.
  std::shuffle(keys.begin(), keys.end(), std::mt19937(20261223));
  return keys;
}

// The reference maps hold the same value as the store does for each key.
struct RefValue {
  bool isInt;
  int32_t intValue;
  std::string text;
};

// A repeated key would keep its last value; FullSchema repeats none, so the map ends up with one
// entry per Pref.
template <class Map>
Map FilledMap(const std::vector<Pref>& prefs) {
  Map map;
  for (const Pref& p : prefs) map[p.key] = RefValue{p.isInt, p.intValue, p.text};
  return map;
}

// One find serves both the presence check and the kind check. A missing key and a key that holds
// text both give 0.
template <class Map>
int32_t MapGetInt(const Map& map, const std::string& key) {
  const auto it = map.find(key);
  return it != map.end() && it->second.isInt ? it->second.intValue : 0;
}

template <class Map>
const std::string& MapGetString(const Map& map, const std::string& key) {
  // The function returns a reference to avoid copying the text, so the empty result must outlive
  // the call. A hit points into the map and lasts only as long as its entry does.
  static const std::string kEmpty;
  const auto it = map.find(key);
  return it != map.end() && !it->second.isInt ? it->second.text : kEmpty;
}

using StdMap = std::unordered_map<std::string, RefValue>;
using AbslMap = absl::flat_hash_map<std::string, RefValue>;

// The setter is chosen by the kind of each Pref. Nothing is committed here; a benchmark that wants
// the rows on disk calls CommitFrame afterwards.
void FillStore(PrefStore& store, const std::vector<Pref>& prefs) {
  for (const Pref& p : prefs) {
    if (p.isInt)
      store.SetInt(p.key, p.intValue);
    else
      store.SetString(p.key, p.text);
  }
}

// Keys that are never in the save: scripts read absent keys for their defaults.
std::vector<std::string> AbsentKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> absent;
  // No key of FullSchema ends in a capital X, so the longer key cannot match another one. The
  // shuffled order carries over to the misses.
  for (const std::string& k : keys) absent.push_back(k + "X");
  return absent;
}

// Times one lookup per iteration and starts again at the first key after the last. The keys must
// not be empty, since keys[0] is read before the index is checked. The wrap is a comparison rather
// than a division, which keeps the loop's own cost small beside a lookup of a few nanoseconds.
template <class Lookup>
void CycleKeys(benchmark::State& state, const std::vector<std::string>& keys, Lookup lookup) {
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookup(keys[i]));
    if (++i == keys.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["keys"] = static_cast<double>(keys.size());
}

// ---- Reads --------------------------------------------------------------------------------

void BM_GetInt_PrefStore(benchmark::State& state) {
  Log log;
  PrefStore store(log);
  const auto prefs = FullSchema();
  // Filling happens before the timed loop, and no CommitFrame follows, so the reads run against
  // values that were set but not committed.
  FillStore(store, prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return store.GetInt(k); });
}
void BM_GetInt_UnorderedMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<StdMap>(prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return MapGetInt(map, k); });
}
void BM_GetInt_AbslFlatHashMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<AbslMap>(prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return MapGetInt(map, k); });
}

// The string benchmarks walk all 413 keys, though only 6 hold text: the five "SaveColor" keys and
// "other_language_value". In the maps the other 407 lookups find an integer and give the empty
// string. Taking size() hands a plain number to DoNotOptimize.
void BM_GetString_PrefStore(benchmark::State& state) {
  Log log;
  PrefStore store(log);
  const auto prefs = FullSchema();
  FillStore(store, prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return store.GetString(k).size(); });
}
void BM_GetString_UnorderedMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<StdMap>(prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return MapGetString(map, k).size(); });
}
void BM_GetString_AbslFlatHashMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<AbslMap>(prefs);
  CycleKeys(state, ShuffledKeys(prefs), [&](const std::string& k) { return MapGetString(map, k).size(); });
}

// Every lookup here misses, so this times the path that ends in the default value.
void BM_GetIntAbsent_PrefStore(benchmark::State& state) {
  Log log;
  PrefStore store(log);
  const auto prefs = FullSchema();
  FillStore(store, prefs);
  CycleKeys(state, AbsentKeys(ShuffledKeys(prefs)), [&](const std::string& k) { return store.GetInt(k); });
}
void BM_GetIntAbsent_UnorderedMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<StdMap>(prefs);
  CycleKeys(state, AbsentKeys(ShuffledKeys(prefs)), [&](const std::string& k) { return MapGetInt(map, k); });
}
void BM_GetIntAbsent_AbslFlatHashMap(benchmark::State& state) {
  const auto prefs = FullSchema();
  const auto map = FilledMap<AbslMap>(prefs);
  CycleKeys(state, AbsentKeys(ShuffledKeys(prefs)), [&](const std::string& k) { return MapGetInt(map, k); });
}

BENCHMARK(BM_GetInt_PrefStore);
BENCHMARK(BM_GetInt_UnorderedMap);
BENCHMARK(BM_GetInt_AbslFlatHashMap);
BENCHMARK(BM_GetString_PrefStore);
BENCHMARK(BM_GetString_UnorderedMap);
BENCHMARK(BM_GetString_AbslFlatHashMap);
BENCHMARK(BM_GetIntAbsent_PrefStore);
BENCHMARK(BM_GetIntAbsent_UnorderedMap);
BENCHMARK(BM_GetIntAbsent_AbslFlatHashMap);

// ---- End-of-frame commit ------------------------------------------------------------------

constexpr int kChangedPerFrame = 10;

// A directory of its own, removed when done.
struct TempDir {
  explicit TempDir(const char* name)
      : path(fs::temp_directory_path() / ("muatan-bench-" + std::to_string(getpid()) + "-" + name)) {
    // Leftovers of an earlier process that had the same id would otherwise be opened as an
    // existing database.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() {
    // The overload with an error code reports a failed removal without throwing, which a
    // destructor must not do.
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

// The keys a frame of driving changes: money, mission progress, distance rewards.
std::vector<std::string> ChangedKeys(const std::vector<Pref>& prefs) {
  std::vector<std::string> keys;
  // Takes the first ten integer keys in schema order, "Loading" to "PilihMobil", so both commit
  // benchmarks rewrite the same rows.
  for (const Pref& p : prefs)
    if (p.isInt && keys.size() < kChangedPerFrame) keys.push_back(p.key);
  return keys;
}

void BM_Commit10_PrefStore(benchmark::State& state) {
  // Declared before the store, so it is destroyed after it: the database is closed before its
  // directory is removed.
  TempDir dir("commit-store");
  Log log;
  const auto prefs = FullSchema();
  const auto changed = ChangedKeys(prefs);
  auto store = PrefStore::Open(dir.path / "prefs.db", log);
  // An empty path means there is no file behind the store, and its commits could not be compared
  // with SQLite writing to disk. An error set before the loop keeps the loop from running.
  if (store->Path().empty()) state.SkipWithError("the store fell back to memory");
  FillStore(*store, prefs);
  // Writes the full schema ahead of the timed loop, so that each timed commit carries only the ten
  // changed keys.
  store->CommitFrame();
  int32_t frame = 0;
  for (auto _ : state) {
    // The counter gives each key a value that differs from the one before, so no frame sets what
    // is already there: the fill left 37 to 370, the first frame writes 1, the next 2.
    ++frame;
    for (const std::string& k : changed) store->SetInt(k, frame);
    store->CommitFrame();
  }
  if (store->HasPendingChanges()) state.SkipWithError("a commit failed");
  state.SetItemsProcessed(state.iterations());
}

// What the store's commit amounts to, written by hand: the same table, pragmas and rows.
void BM_Commit10_BareSqliteTransaction(benchmark::State& state) {
  TempDir dir("commit-bare");
  const auto prefs = FullSchema();
  const auto changed = ChangedKeys(prefs);
  sqlite3* db = nullptr;
  sqlite3_open_v2((dir.path / "bare.db").c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  // WAL mode has to be set outside a transaction, so this runs before the first BEGIN. With
  // synchronous at NORMAL, a commit in WAL mode appends to the log without waiting for a sync each
  // time.
  sqlite3_exec(db,
               "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
               "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
               " int_value INTEGER, text_value TEXT); PRAGMA user_version=1;",
               nullptr, nullptr, nullptr);
  // Statements are compiled once and reused by every frame, so the loop does not time SQL parsing.
  // The persistent flag tells SQLite that they will be kept for long.
  auto prepare = [db](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr);
    return s;
  };
  sqlite3_stmt* begin = prepare("BEGIN IMMEDIATE");
  sqlite3_stmt* commit = prepare("COMMIT");
  // A key already in the table has its row updated, so the loop rewrites ten rows and the table
  // stays at 413.
  sqlite3_stmt* upsert = prepare(
      "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4)"
      " ON CONFLICT(key) DO UPDATE SET"
      " kind = excluded.kind, int_value = excluded.int_value, text_value = excluded.text_value");
  // SQLITE_STATIC makes no copy of the key, so the string must stay alive until the step is done.
  // Kind 0 marks an integer and kind 1, in putText, a text. A reset keeps the old bindings, so the
  // unused column is bound to null each time; the statement must be reset before it can be bound
  // again.
  auto put = [&](const std::string& key, int32_t value) {
    sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert, 2, 0);
    sqlite3_bind_int(upsert, 3, value);
    sqlite3_bind_null(upsert, 4);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
  };
  auto putText = [&](const std::string& key, const std::string& text) {
    sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_bind_int(upsert, 2, 1);
    sqlite3_bind_null(upsert, 3);
    sqlite3_bind_text64(upsert, 4, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    sqlite3_step(upsert);
    sqlite3_reset(upsert);
  };
  // The same rows as the store holds: the page layout, and so the pages a commit touches, depend on them.
  sqlite3_step(begin);
  sqlite3_reset(begin);
  for (const Pref& p : prefs) p.isInt ? put(p.key, p.intValue) : putText(p.key, p.text);
  sqlite3_step(commit);
  sqlite3_reset(commit);

  int32_t frame = 0;
  bool ok = true;
  for (auto _ : state) {
    ++frame;
    sqlite3_step(begin);
    sqlite3_reset(begin);
    for (const std::string& k : changed) put(k, frame);
    // A successful COMMIT returns SQLITE_DONE. If BEGIN had failed, COMMIT would fail too for want
    // of an open transaction, so this one check covers both. The result is gathered here and
    // reported after the loop.
    ok &= sqlite3_step(commit) == SQLITE_DONE;
    sqlite3_reset(commit);
  }
  if (!ok) state.SkipWithError("a commit failed");
  state.SetItemsProcessed(state.iterations());
  // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
  // ones.
  sqlite3_finalize(begin);
  sqlite3_finalize(commit);
  sqlite3_finalize(upsert);
  sqlite3_close(db);
}

// Commits can wait on the disk, and CPU time leaves such waits out, so both are measured by the
// wall clock.
BENCHMARK(BM_Commit10_PrefStore)->UseRealTime();
BENCHMARK(BM_Commit10_BareSqliteTransaction)->UseRealTime();

}  // namespace
}  // namespace muatan

BENCHMARK_MAIN();
