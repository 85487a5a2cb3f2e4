#include "store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <limits>
#include <system_error>
#include <utility>

#include "base/log.h"

namespace muatan {
namespace {

// Bump when the table layout changes; a file with another version is moved aside, not guessed at.
constexpr int kSchemaVersion = 1;
// Commits run inside a frame: if another process holds the file, give up quickly and retry on the
// next frame rather than stall the game.
constexpr int kBusyTimeoutMs = 5;

enum Kind : int { kKindInt = 0, kKindText = 1 };

// ---- Hashing and key comparison -------------------------------------------------------------
// Keys are short ASCII names that often differ only in their last byte ("TerbeliAPFNeon3"), so the
// hash reads the first and last words of every key; a 64x64->128 multiply folds them. Keys come
// from our own scripts, so there is no need for a seeded, flooding-resistant hash.

inline uint64_t Load64(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t Load32(const char* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint64_t Fold(uint64_t a, uint64_t b) {
  const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
  return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
}

constexpr uint64_t kK0 = 0xa0761d6478bd642full;
constexpr uint64_t kK1 = 0xe7037ed1a0b428dbull;

inline uint64_t HashKey(const char* p, size_t n) {
  uint64_t a, b, seed = kK0;
  if (n <= 16) {
    if (n >= 8) {
      a = Load64(p);
      b = Load64(p + n - 8);
    } else if (n >= 4) {
      a = Load32(p);
      b = Load32(p + n - 4);
    } else if (n > 0) {
      a = (uint64_t{static_cast<unsigned char>(p[0])} << 16) |
          (uint64_t{static_cast<unsigned char>(p[n >> 1])} << 8) | static_cast<unsigned char>(p[n - 1]);
      b = 0;
    } else {
      a = b = 0;
    }
  } else {
    size_t left = n;
    while (left > 16) {
      seed = Fold(Load64(p) ^ kK1, Load64(p + 8) ^ seed);
      p += 16;
      left -= 16;
    }
    // The last 16 bytes, overlapping what the loop read: the key is longer than 16.
    a = Load64(p + left - 16);
    b = Load64(p + left - 8);
  }
  return Fold(kK1 ^ n, Fold(a ^ kK1, b ^ seed));
}

// Equal-length byte comparison in words; cheaper than a libc call for keys this short.
inline bool SameBytes(const char* a, const char* b, size_t n) {
  if (n >= 8) {
    for (size_t i = 0; i + 8 < n; i += 8)
      if (Load64(a + i) != Load64(b + i)) return false;
    return Load64(a + n - 8) == Load64(b + n - 8);
  }
  if (n >= 4) return Load32(a) == Load32(b) && Load32(a + n - 4) == Load32(b + n - 4);
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) return false;
  return true;
}

// ---- The in-memory table -------------------------------------------------------------------
// Open addressing with linear probing over 8-byte slots that point into a dense array of 16-byte
// cells; key bytes live in one arena. A look-up touches a slot, a cell and the key bytes, and for
// the few hundred keys of a save all three arrays together stay within a few tens of kilobytes.
// Keys are only ever removed all at once (DeleteAll), so there are no tombstones.
class Table {
 public:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

  struct Cell {
    uint32_t keyOffset;
    uint32_t keyLength;
    int32_t intValue;
    bool isInt;
    bool dirty;
  };

  Table() { slots_.assign(kMinSlots, Slot{}); }

  uint32_t Find(std::string_view key) const {
    const uint64_t h = HashKey(key.data(), key.size());
    const uint32_t tag = static_cast<uint32_t>(h >> 32);
    const Slot* slots = slots_.data();
    const char* arena = arena_.data();
    for (size_t i = h & mask_;; i = (i + 1) & mask_) {
      const Slot s = slots[i];
      if (s.cellPlusOne == 0) return kNone;
      if (s.tag == tag) {
        const Cell& c = cells_[s.cellPlusOne - 1];
        if (c.keyLength == key.size() && SameBytes(arena + c.keyOffset, key.data(), key.size()))
          return s.cellPlusOne - 1;
      }
    }
  }

  // The cell of `key`, added as an int 0 when absent.
  uint32_t FindOrAdd(std::string_view key) {
    if (const uint32_t found = Find(key); found != kNone) return found;
    if ((cells_.size() + 1) * 2 > slots_.size()) Grow();
    const auto index = static_cast<uint32_t>(cells_.size());
    cells_.push_back({static_cast<uint32_t>(arena_.size()), static_cast<uint32_t>(key.size()), 0, true, false});
    texts_.emplace_back();
    arena_.insert(arena_.end(), key.begin(), key.end());
    Place(HashKey(key.data(), key.size()), index);
    return index;
  }

  void Clear() {
    cells_.clear();
    texts_.clear();
    arena_.clear();
    slots_.assign(kMinSlots, Slot{});
    mask_ = kMinSlots - 1;
  }

  size_t Size() const { return cells_.size(); }
  Cell& At(uint32_t i) { return cells_[i]; }
  const Cell& At(uint32_t i) const { return cells_[i]; }
  std::string& Text(uint32_t i) { return texts_[i]; }
  const std::string& Text(uint32_t i) const { return texts_[i]; }
  std::string_view Key(uint32_t i) const {
    return {arena_.data() + cells_[i].keyOffset, cells_[i].keyLength};
  }

 private:
  struct Slot {
    uint32_t tag = 0;          // the high half of the key's hash
    uint32_t cellPlusOne = 0;  // 0: empty
  };
  static constexpr size_t kMinSlots = 64;

  void Place(uint64_t h, uint32_t index) {
    size_t i = h & mask_;
    while (slots_[i].cellPlusOne != 0) i = (i + 1) & mask_;
    slots_[i] = {static_cast<uint32_t>(h >> 32), index + 1};
  }

  void Grow() {
    slots_.assign(slots_.size() * 2, Slot{});
    mask_ = slots_.size() - 1;
    for (uint32_t i = 0; i < cells_.size(); ++i) {
      const std::string_view key = Key(i);
      Place(HashKey(key.data(), key.size()), i);
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = kMinSlots - 1;
  std::vector<Cell> cells_;
  std::vector<std::string> texts_;  // by cell; empty for int cells
  std::vector<char> arena_;
};

// ---- SQLite handles ------------------------------------------------------------------------

struct CloseDb {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStmt {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Db = std::unique_ptr<sqlite3, CloseDb>;
using Stmt = std::unique_ptr<sqlite3_stmt, FinalizeStmt>;

Stmt Prepare(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
  return Stmt(raw);
}

// Runs a statement to completion and resets it; true when it finished without an error.
bool Run(sqlite3_stmt* stmt) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  sqlite3_reset(stmt);
  return rc == SQLITE_DONE;
}

bool Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// ---- Opening ---------------------------------------------------------------------------------

enum class Outcome {
  kReady,
  kNotAStore,    // move it aside and start afresh
  kUnavailable,  // leave the file alone (busy, out of memory)
};

struct Attempt {
  Outcome outcome;
  std::string reason;
};

Attempt Failed(sqlite3* db, int rc, std::string_view what) {
  std::string reason(what);
  reason += ": ";
  reason += db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int primary = rc & 0xff;
  const bool transient = primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM;
  return {transient ? Outcome::kUnavailable : Outcome::kNotAStore, std::move(reason)};
}

// Reads one integer result, e.g. of a PRAGMA.
int QueryInt(sqlite3* db, const char* sql, int& out) {
  Stmt stmt = Prepare(db, sql);
  if (!stmt) return sqlite3_errcode(db);
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    out = sqlite3_column_int(stmt.get(), 0);
    return SQLITE_OK;
  }
  return rc == SQLITE_DONE ? SQLITE_ERROR : rc;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

// SQLite's companion files, which belong to whichever main file they sit next to.
constexpr std::string_view kSiblings[] = {"-wal", "-shm", "-journal"};

// Renames `path` (and its companions) to an unused "<name>.corrupt-<time>[-n]". Empty on failure,
// with `error` set.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error) {
  namespace fs = std::filesystem;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  const fs::path base = WithSuffix(path, std::string(".corrupt-") + stamp);

  auto taken = [](const fs::path& candidate) {
    std::error_code ec;
    if (fs::exists(fs::symlink_status(candidate, ec))) return true;
    for (std::string_view s : kSiblings)
      if (fs::exists(fs::symlink_status(WithSuffix(candidate, s), ec))) return true;
    return false;
  };
  fs::path target = base;
  for (int n = 2; taken(target); ++n) target = WithSuffix(base, "-" + std::to_string(n));

  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) {
    error = "cannot rename it to " + Quoted(target) + ": " + ec.message();
    return {};
  }
  // A stale journal left beside a fresh file would be replayed into it, so these must move too.
  for (std::string_view s : kSiblings) {
    const fs::path from = WithSuffix(path, s);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, WithSuffix(target, s), ec);
    if (ec) {
      error = "moved it to " + Quoted(target) + " but cannot move " + Quoted(from) + ": " + ec.message();
      return {};
    }
  }
  return target;
}

}  // namespace

// ---- The store -------------------------------------------------------------------------------

struct PrefStore::Impl {
  explicit Impl(Log& l) : log(l) {}

  Log& log;
  std::filesystem::path path;  // empty while in memory only
  Table table;
  std::vector<uint32_t> dirty;  // cells written since the last commit, each once
  bool deleteAllPending = false;
  int failedCommits = 0;  // in the current run of failures

  Db db;  // declared before the statements, so they are finalized first
  Stmt begin, commit, rollback, upsert, deleteAll;

  bool OnDisk() const { return db != nullptr; }

  void MarkDirty(uint32_t i) {
    if (!OnDisk()) return;
    Table::Cell& c = table.At(i);
    if (c.dirty) return;
    c.dirty = true;
    dirty.push_back(i);
  }

  void Detach() {
    begin.reset();
    commit.reset();
    rollback.reset();
    upsert.reset();
    deleteAll.reset();
    db.reset();
    path.clear();
    table.Clear();
    dirty.clear();
    deleteAllPending = false;
  }

  Attempt Attach(const std::filesystem::path& file);
  Attempt Load();
  bool WriteFrame();
};

Attempt PrefStore::Impl::Attach(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  db.reset(raw);  // a handle comes back even when opening fails, and must be closed
  if (rc != SQLITE_OK) return Failed(db.get(), rc, "cannot open it");
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);

  // Only read until the file is known to be ours: a foreign file must be moved aside unchanged.
  int version = 0, objects = 0;
  if ((rc = QueryInt(db.get(), "PRAGMA user_version", version)) != SQLITE_OK)
    return Failed(db.get(), rc, "cannot read it");
  if ((rc = QueryInt(db.get(), "SELECT count(*) FROM sqlite_master", objects)) != SQLITE_OK)
    return Failed(db.get(), rc, "cannot read its tables");

  if (version == 0 && objects == 0) {
    // A new (or empty) file: lay out the table.
    if (!Exec(db.get(), "PRAGMA journal_mode=WAL") || !Exec(db.get(), "PRAGMA synchronous=NORMAL") ||
        !Exec(db.get(),
              "BEGIN;"
              "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL,"
              " int_value INTEGER, text_value TEXT);"
              "PRAGMA user_version=1;"
              "COMMIT;"))
      return Failed(db.get(), sqlite3_errcode(db.get()), "cannot create the table");
  } else {
    if (version != kSchemaVersion)
      return {Outcome::kNotAStore, "schema version " + std::to_string(version) + ", expected " +
                                       std::to_string(kSchemaVersion)};
    if (Attempt loaded = Load(); loaded.outcome != Outcome::kReady) return loaded;
    // WAL: a commit is one append, readers never block it, and with synchronous=NORMAL a killed
    // process loses nothing that was committed.
    if (!Exec(db.get(), "PRAGMA journal_mode=WAL") || !Exec(db.get(), "PRAGMA synchronous=NORMAL"))
      return Failed(db.get(), sqlite3_errcode(db.get()), "cannot set the journal mode");
  }

  begin = Prepare(db.get(), "BEGIN IMMEDIATE");
  commit = Prepare(db.get(), "COMMIT");
  rollback = Prepare(db.get(), "ROLLBACK");
  // An upsert rewrites the row where it is; INSERT OR REPLACE would delete it and append it under
  // a new rowid, touching the index and the free list on every commit (about four times the pages).
  upsert = Prepare(db.get(),
                   "INSERT INTO prefs(key, kind, int_value, text_value) VALUES(?1, ?2, ?3, ?4)"
                   " ON CONFLICT(key) DO UPDATE SET"
                   " kind = excluded.kind, int_value = excluded.int_value, text_value = excluded.text_value");
  deleteAll = Prepare(db.get(), "DELETE FROM prefs");
  if (!begin || !commit || !rollback || !upsert || !deleteAll)
    return Failed(db.get(), sqlite3_errcode(db.get()), "cannot prepare its statements");
  path = file;
  return {Outcome::kReady, {}};
}

Attempt PrefStore::Impl::Load() {
  {
    Stmt check = Prepare(db.get(), "PRAGMA quick_check");
    if (!check) return Failed(db.get(), sqlite3_errcode(db.get()), "cannot check it");
    const int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Failed(db.get(), rc, "cannot check it");
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::strcmp(verdict, "ok") != 0)
      return {Outcome::kNotAStore, std::string("damaged: ") + (verdict ? verdict : "?")};
  }
  Stmt select = Prepare(db.get(), "SELECT key, kind, int_value, text_value FROM prefs");
  if (!select) return Failed(db.get(), sqlite3_errcode(db.get()), "not the prefs table layout");
  sqlite3_stmt* s = select.get();
  int rc;
  while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
    auto bad = [&](std::string_view what) {
      std::string reason = "row " + std::to_string(table.Size() + 1) + " ";
      reason += what;
      table.Clear();
      return Attempt{Outcome::kNotAStore, std::move(reason)};
    };
    if (sqlite3_column_type(s, 0) != SQLITE_TEXT) return bad("has a key that is not text");
    const std::string_view key(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                               static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    if (sqlite3_column_type(s, 1) != SQLITE_INTEGER) return bad("has no kind");
    const int64_t kind = sqlite3_column_int64(s, 1);
    if (kind == kKindInt) {
      // The type first: reading a value may convert it, and then its type is undefined.
      if (sqlite3_column_type(s, 2) != SQLITE_INTEGER) return bad("has no integer value");
      const int64_t v = sqlite3_column_int64(s, 2);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return bad("has an integer beyond 32 bits");
      const uint32_t i = table.FindOrAdd(key);
      table.At(i).intValue = static_cast<int32_t>(v);
    } else if (kind == kKindText) {
      if (sqlite3_column_type(s, 3) != SQLITE_TEXT) return bad("has no text value");
      const uint32_t i = table.FindOrAdd(key);
      table.At(i).isInt = false;
      table.Text(i).assign(reinterpret_cast<const char*>(sqlite3_column_text(s, 3)),
                           static_cast<size_t>(sqlite3_column_bytes(s, 3)));
    } else {
      return bad("has an unknown kind " + std::to_string(kind));
    }
  }
  if (rc != SQLITE_DONE) {
    table.Clear();
    return Failed(db.get(), rc, "cannot read its rows");
  }
  return {Outcome::kReady, {}};
}

bool PrefStore::Impl::WriteFrame() {
  if (!Run(begin.get())) return false;
  bool ok = !deleteAllPending || Run(deleteAll.get());
  sqlite3_stmt* s = upsert.get();
  for (size_t n = 0; ok && n < dirty.size(); ++n) {
    const uint32_t i = dirty[n];
    const Table::Cell& c = table.At(i);
    const std::string_view key = table.Key(i);
    // An empty key may point into an empty arena (null data), which SQLite would bind as NULL.
    sqlite3_bind_text64(s, 1, key.empty() ? "" : key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (c.isInt) {
      sqlite3_bind_int(s, 2, kKindInt);
      sqlite3_bind_int(s, 3, c.intValue);
      sqlite3_bind_null(s, 4);
    } else {
      const std::string& text = table.Text(i);
      sqlite3_bind_int(s, 2, kKindText);
      sqlite3_bind_null(s, 3);
      sqlite3_bind_text64(s, 4, text.c_str(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    ok = Run(s);
  }
  sqlite3_clear_bindings(s);
  if (ok && Run(commit.get())) return true;
  if (!sqlite3_get_autocommit(db.get())) Run(rollback.get());
  return false;
}

PrefStore::PrefStore(Log& log) : impl_(std::make_unique<Impl>(log)) {}

PrefStore::~PrefStore() {
  if (HasPendingChanges())
    impl_->log.Warning("prefs: closing " + Quoted(impl_->path) + " with " + std::to_string(impl_->dirty.size()) +
                       " uncommitted changes");
}

std::unique_ptr<PrefStore> PrefStore::Open(const std::filesystem::path& path, Log& log) {
  auto store = std::make_unique<PrefStore>(log);
  Impl& impl = *store->impl_;
  const std::string memoryOnly = "; keeping this session's prefs in memory only";

  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    log.Error("prefs: cannot create the folder " + Quoted(path.parent_path()) + ": " + ec.message() + memoryOnly);
    return store;
  }

  Attempt first = impl.Attach(path);
  if (first.outcome == Outcome::kReady) return store;
  if (first.outcome == Outcome::kUnavailable) {
    impl.Detach();
    log.Error("prefs: " + Quoted(path) + " is not available (" + first.reason + ")" + memoryOnly);
    return store;
  }

  // Move while the handle is still open: closing a handle on an unreadable file makes SQLite
  // delete the -wal beside it, and after the rename that deletion finds nothing.
  std::string moveError;
  const std::filesystem::path moved = MoveAside(path, moveError);
  impl.Detach();
  if (moved.empty()) {
    log.Error("prefs: " + Quoted(path) + " cannot be read as a store (" + first.reason +
              ") and cannot be moved aside (" + moveError + ")" + memoryOnly);
    return store;
  }
  log.Error("prefs: " + Quoted(path) + " cannot be read as a store (" + first.reason + "); moved it to " +
            Quoted(moved) + " and started a fresh store");

  Attempt fresh = impl.Attach(path);
  if (fresh.outcome != Outcome::kReady) {
    impl.Detach();
    log.Error("prefs: cannot start a fresh store at " + Quoted(path) + " (" + fresh.reason + ")" + memoryOnly);
  }
  return store;
}

int32_t PrefStore::GetInt(std::string_view key) const {
  const uint32_t i = impl_->table.Find(key);
  if (i == Table::kNone) return 0;
  const Table::Cell& c = impl_->table.At(i);
  return c.isInt ? c.intValue : 0;
}

const std::string& PrefStore::GetString(std::string_view key) const {
  static const std::string kEmpty;
  const uint32_t i = impl_->table.Find(key);
  if (i == Table::kNone || impl_->table.At(i).isInt) return kEmpty;
  return impl_->table.Text(i);
}

bool PrefStore::HasKey(std::string_view key) const { return impl_->table.Find(key) != Table::kNone; }

void PrefStore::SetInt(std::string_view key, int32_t value) {
  Table& t = impl_->table;
  const size_t before = t.Size();
  const uint32_t i = t.FindOrAdd(key);
  Table::Cell& c = t.At(i);
  // Scripts often write the same value every frame; that needs no disk write.
  if (t.Size() == before && c.isInt && c.intValue == value) return;
  c.isInt = true;
  c.intValue = value;
  std::string().swap(t.Text(i));
  impl_->MarkDirty(i);
}

void PrefStore::SetString(std::string_view key, std::string_view value) {
  Table& t = impl_->table;
  const size_t before = t.Size();
  const uint32_t i = t.FindOrAdd(key);
  Table::Cell& c = t.At(i);
  std::string& text = t.Text(i);
  if (t.Size() == before && !c.isInt && text == value) return;
  c.isInt = false;
  c.intValue = 0;
  text.assign(value);
  impl_->MarkDirty(i);
}

void PrefStore::DeleteAll() {
  impl_->table.Clear();
  impl_->dirty.clear();
  if (impl_->OnDisk()) impl_->deleteAllPending = true;
}

void PrefStore::CommitFrame() {
  Impl& impl = *impl_;
  if (!HasPendingChanges()) return;
  if (!impl.WriteFrame()) {
    // Keep everything pending; the next frame writes it all again. Report the first failure of a
    // run only, so a full disk does not add a log line every frame.
    if (impl.failedCommits++ == 0)
      impl.log.Error("prefs: cannot commit " + std::to_string(impl.dirty.size()) + " changes to " +
                     Quoted(impl.path) + ": " + sqlite3_errmsg(impl.db.get()) + "; retrying every frame");
    return;
  }
  for (uint32_t i : impl.dirty) impl.table.At(i).dirty = false;
  impl.dirty.clear();
  impl.deleteAllPending = false;
  if (impl.failedCommits > 0) {
    impl.log.Info("prefs: committed to " + Quoted(impl.path) + " after " + std::to_string(impl.failedCommits) +
                  " failed attempts");
    impl.failedCommits = 0;
  }
}

bool PrefStore::HasPendingChanges() const { return impl_->deleteAllPending || !impl_->dirty.empty(); }

std::vector<PrefStore::Entry> PrefStore::Snapshot() const {
  const Table& t = impl_->table;
  std::vector<Entry> entries;
  entries.reserve(t.Size());
  for (uint32_t i = 0; i < t.Size(); ++i) {
    const Table::Cell& c = t.At(i);
    entries.push_back({std::string(t.Key(i)), c.isInt, c.isInt ? c.intValue : 0, c.isInt ? std::string() : t.Text(i)});
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
  return entries;
}

const std::filesystem::path& PrefStore::Path() const { return impl_->path; }

}  // namespace muatan
