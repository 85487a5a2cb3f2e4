#include "store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "base/log.h"
#include "base/plain_file.h"
#include "base/result.h"

namespace muatan {
namespace {

// Bump when the table layout changes; a file with another version is moved aside, not guessed at.
constexpr int kSchemaVersion = 1;
// Commits run inside a frame: if another process holds the file, give up quickly and retry on the
// next frame rather than stall the game.
constexpr int kBusyTimeoutMs = 5;
// Opening at the start may wait longer for a file another process holds for a moment (a backup
// reading it, a copy of the game on its way out): a start that gives up plays the whole session
// from memory and keeps none of it.
constexpr int kOpenBusyTimeoutMs = 2000;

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

// What went wrong, taken at the call that failed: any later call on the handle (a rollback, a
// reset) replaces its message, which is how "not an error" used to reach the log.
struct Error {
  int code = SQLITE_OK;
  std::string text;
};

// The operation behind an I/O error's extended code, which SQLite's message ("disk I/O error")
// leaves out.
const char* WhatFailed(int code) {
  switch (code) {
    case SQLITE_IOERR_READ:
    case SQLITE_IOERR_SHORT_READ: return "a read failed";
    case SQLITE_IOERR_WRITE: return "a write failed";
    case SQLITE_IOERR_FSYNC:
    case SQLITE_IOERR_DIR_FSYNC: return "a sync failed";
    case SQLITE_IOERR_TRUNCATE: return "a truncate failed";
    case SQLITE_IOERR_LOCK:
    case SQLITE_IOERR_RDLOCK:
    case SQLITE_IOERR_UNLOCK:
    case SQLITE_IOERR_CHECKRESERVEDLOCK:
    case SQLITE_IOERR_SHMLOCK: return "a lock failed";
    case SQLITE_IOERR_SHMOPEN:
    case SQLITE_IOERR_SHMSIZE:
    case SQLITE_IOERR_SHMMAP: return "the shared-memory file failed";
    case SQLITE_IOERR_FSTAT: return "a file status check failed";
    case SQLITE_IOERR_ACCESS: return "a file existence check failed";
    case SQLITE_IOERR_DELETE: return "a delete failed";
    default: return nullptr;
  }
}

Error Capture(sqlite3* db, int rc) {
  Error e{rc, {}};
  // The handle's message belongs to its last error, which is not always this one.
  e.text = db && sqlite3_extended_errcode(db) == rc ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  if (const char* what = WhatFailed(rc)) (e.text += ", ") += what;
  const int primary = rc & 0xff;
  if (db && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)) {
    if (const int sys = sqlite3_system_errno(db); sys != 0)
      e.text += ": " + std::error_code(sys, std::generic_category()).message();
  }
  return e;
}

// Runs a statement to completion and resets it; SQLITE_DONE, or the error (also in `error`).
int Run(sqlite3_stmt* stmt, Error& error) {
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) error = Capture(sqlite3_db_handle(stmt), rc);
  sqlite3_reset(stmt);
  return rc;
}

bool Exec(sqlite3* db, const char* sql, Error& error) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) error = Capture(db, rc);
  return rc == SQLITE_OK;
}

// Reads the first column of the first row, e.g. of a PRAGMA.
bool QueryFirst(sqlite3* db, const char* sql, std::string& out, Error& error) {
  Stmt stmt = Prepare(db, sql);
  if (!stmt) {
    error = Capture(db, sqlite3_extended_errcode(db));
    return false;
  }
  const int rc = sqlite3_step(stmt.get());
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
    out = text ? text : "";
    return true;
  }
  error = rc == SQLITE_DONE ? Error{SQLITE_ERROR, std::string("no result from ") + sql} : Capture(db, rc);
  return false;
}

bool QueryInt(sqlite3* db, const char* sql, int& out, Error& error) {
  std::string text;
  if (!QueryFirst(db, sql, text, error)) return false;
  out = std::atoi(text.c_str());
  return true;
}

// ---- Opening ---------------------------------------------------------------------------------

// The one table layout this game writes; a file with anything else in it is not ours.
constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, int_value INTEGER, text_value TEXT)";

enum class Outcome {
  kReady,
  kReadOnly,     // ours and read, but it cannot be written: leave it, play on memory
  kNotAStore,    // move it aside and start afresh
  kUnavailable,  // leave the file alone (a disk or permission error, busy, out of memory)
};

struct Attempt {
  Outcome outcome;
  std::string reason;
  bool hasRows = false;
  int code = SQLITE_OK;  // SQLite's, when it failed
};

// Only a file SQLite itself calls no database, or damaged, is given up on; every other error
// (I/O, permissions, a full disk, a lock) says nothing about the bytes, which may be the player's.
Attempt Failed(std::string_view what, const Error& error) {
  const int primary = error.code & 0xff;
  const bool notAStore = primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
  return {notAStore ? Outcome::kNotAStore : Outcome::kUnavailable, std::string(what) + ": " + error.text, false,
          error.code};
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

std::filesystem::path WithSuffix(const std::filesystem::path& path, std::string_view suffix) {
  std::filesystem::path result = path;
  result += std::string(suffix);
  return result;
}

// SQLite's companion files, which belong to whichever main file they sit next to.
constexpr std::string_view kSiblings[] = {"-wal", "-shm", "-journal"};

// Renames `path` (and its companions) to an unused "<name>.corrupt-<time>[-n]"; the new name.
Result<std::filesystem::path> MoveAside(const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  using R = Result<fs::path>;
  const fs::path target = AsideName(path, ".corrupt-", {kSiblings[0], kSiblings[1], kSiblings[2]});
  std::error_code ec;
  fs::rename(path, target, ec);
  if (ec) return R::Fail("cannot rename it to " + Quoted(target) + ": " + ec.message());
  // A stale journal left beside a fresh file would be replayed into it, so these must move too.
  for (std::string_view s : kSiblings) {
    const fs::path from = WithSuffix(path, s);
    if (!fs::exists(fs::symlink_status(from, ec))) continue;
    fs::rename(from, WithSuffix(target, s), ec);
    if (ec) return R::Fail("moved it to " + Quoted(target) + " but cannot move " + Quoted(from) + ": " + ec.message());
  }
  return target;
}

// The store and its companions must be plain files: a link would have SQLite build the store, or
// its journal, wherever it points (a file outside the folder, /dev/null). Anything else there is
// moved aside; it fails when something cannot be.
Status KeepPlainFiles(const std::filesystem::path& path, Log& log) {
  for (std::string_view suffix : {std::string_view(), kSiblings[0], kSiblings[1], kSiblings[2]}) {
    const std::filesystem::path file = WithSuffix(path, suffix);
    const PlainFileCheck check = KeepPlainFile(file);
    if (!check.Usable()) return Status::Fail(check.Message(file));
    if (check.outcome == PlainFileCheck::Outcome::kMovedAside) log.Error("prefs: " + check.Message(file));
  }
  return Status::Success();
}

// A file: URI of `path` for SQLite, each byte outside the plain set written as %XX.
std::string FileUri(const std::filesystem::path& path, std::string_view query) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (const unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  uri += '?';
  uri += query;
  return uri;
}

// Reopen attempts after a failure wait this many commits at most, doubling from none.
constexpr int kMaxBackoffFrames = 64;

}  // namespace

// ---- The store -------------------------------------------------------------------------------

struct PrefStore::Impl {
  explicit Impl(Log& l) : log(l) {}

  Log& log;
  std::filesystem::path path;  // empty while in memory only
  std::string vfsName;
  Table table;
  std::vector<uint32_t> dirty;  // cells written since the last commit, each once
  bool deleteAllPending = false;
  // The file holds what the table held at the last commit, so a commit writes only what changed.
  // False after the file was lost: the next commit that reaches it writes the whole table.
  bool inSync = false;
  // The table started from the file's contents (or from a file that held none). A store that
  // could not read its file must never write over progress it has not seen.
  bool knowsFile = false;
  // The file at `path` was made by this session (it was absent or empty when first opened): a
  // shell without a table there is the trace of our own table creation failing, not a stranger's
  // file, and gets its table on the next attempt instead of being moved aside.
  bool madeTheFile = false;
  int failures = 0;      // consecutive failed commits and reopen attempts
  int waitFrames = 0;    // commits to skip before the next reopen attempt
  int backoffFrames = 0;

  Db db;  // declared before the statements, so they are finalized first
  Stmt begin, commit, rollback, upsert, deleteAll;

  bool Tracking() const { return !path.empty(); }

  void MarkDirty(uint32_t i) {
    if (!Tracking()) return;
    Table::Cell& c = table.At(i);
    if (c.dirty) return;
    c.dirty = true;
    dirty.push_back(i);
  }

  void CloseFile() {
    begin.reset();
    commit.reset();
    rollback.reset();
    upsert.reset();
    deleteAll.reset();
    db.reset();
  }

  void ForgetTable() {
    table.Clear();
    dirty.clear();
    deleteAllPending = false;
  }

  // From now on nothing is written anywhere; the session's prefs live in memory.
  void BecomeMemoryOnly() {
    CloseFile();
    for (uint32_t i : dirty) table.At(i).dirty = false;
    dirty.clear();
    deleteAllPending = false;
    path.clear();
  }

  // The first failure of a run is logged; later ones only push the next attempt further out.
  void NoteFailure(const std::string& message, bool backOff) {
    if (failures++ == 0) log.Error("prefs: " + message + "; playing on from memory and retrying");
    if (!backOff) return;
    waitFrames = backoffFrames;
    backoffFrames = std::min(std::max(1, backoffFrames * 2), kMaxBackoffFrames);
  }

  // How a file is opened: to read and write; only to read, for a file that cannot be opened for
  // writing; or as immutable, for a folder that takes no new file (SQLite then needs neither the
  // -shm beside it nor any lock, and reads no -wal).
  enum class Access { kReadWrite, kReadOnly, kImmutable };
  // Opens `file` and checks it is ours; `load` reads its rows into the table.
  // `busyTimeoutMs` is how long it waits for a lock another connection holds while opening;
  // commits wait kBusyTimeoutMs.
  Attempt Attach(const std::filesystem::path& file, bool load, Access access = Access::kReadWrite,
                 int busyTimeoutMs = kBusyTimeoutMs);
  Attempt ReadRows(bool load);
  Status Reopen();
  bool WriteFrame(Error& error);
  void Put(uint32_t i, bool& ok, Error& error);
};

Attempt PrefStore::Impl::Attach(const std::filesystem::path& file, bool load, Access access, int busyTimeoutMs) {
  if (Status plain = KeepPlainFiles(file, log); !plain) return {Outcome::kUnavailable, plain.Error()};
  {
    std::error_code ec;
    const auto before = std::filesystem::file_size(file, ec);
    if (ec == std::errc::no_such_file_or_directory || (!ec && before == 0)) madeTheFile = true;
  }
  sqlite3* raw = nullptr;
  const int flags = access == Access::kReadWrite ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                    : access == Access::kReadOnly ? SQLITE_OPEN_READONLY
                                                  : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
  const std::string name = access == Access::kImmutable ? FileUri(file, "immutable=1") : file.string();
  int rc = sqlite3_open_v2(name.c_str(), &raw, flags, vfsName.empty() ? nullptr : vfsName.c_str());
  db.reset(raw);  // a handle comes back even when opening fails, and must be closed
  // Extended codes are switched on only once the handle exists, so ask for this one by name.
  if (rc != SQLITE_OK) return Failed("cannot open it", Capture(db.get(), db ? sqlite3_extended_errcode(db.get()) : rc));
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), busyTimeoutMs);

  // Only read until the file is known to be ours: a foreign file must be moved aside unchanged.
  Error error;
  int version = 0, objects = 0;
  if (!QueryInt(db.get(), "PRAGMA user_version", version, error)) return Failed("cannot read it", error);
  if (!QueryInt(db.get(), "SELECT count(*) FROM sqlite_master", objects, error))
    return Failed("cannot read its tables", error);
  const bool readOnly = sqlite3_db_readonly(db.get(), "main") == 1;

  Attempt result{Outcome::kReady, {}};
  std::error_code sizeError;
  const auto bytes = std::filesystem::file_size(file, sizeError);
  if (version == 0 && objects == 0 && !sizeError && bytes > 0 && !madeTheFile) {
    // Bytes but no table: at best the empty shell of a start killed before its first commit, at
    // worst a damaged header that SQLite would build a broken store on. Nothing of the player's is
    // in it, so it is moved aside (never deleted) for a clean file.
    return {Outcome::kNotAStore, "it holds no table"};
  }
  if (version == 0 && objects == 0) {
    // A new file: lay out the table.
    if (readOnly) return {Outcome::kUnavailable, "it is read-only and holds no table yet"};
    if (!Exec(db.get(), "PRAGMA journal_mode=WAL", error) || !Exec(db.get(), "PRAGMA synchronous=NORMAL", error) ||
        !Exec(db.get(),
              (std::string("BEGIN;") + kCreateTable + "; PRAGMA user_version=1; COMMIT;").c_str(), error))
      return Failed("cannot create the table", error);
  } else {
    if (version != kSchemaVersion)
      return {Outcome::kNotAStore, "schema version " + std::to_string(version) + ", expected " +
                                       std::to_string(kSchemaVersion)};
    std::string layout;
    if (!QueryFirst(db.get(),
                    "SELECT group_concat(type || ' ' || name || ' ' || coalesce(sql, ''), '; ') FROM"
                    " (SELECT * FROM sqlite_master ORDER BY name)",
                    layout, error))
      return Failed("cannot read its tables", error);
    const std::string expected = std::string("table prefs ") + kCreateTable + "; index sqlite_autoindex_prefs_1 ";
    if (layout != expected) return {Outcome::kNotAStore, "not the prefs table layout: " + layout};
    Attempt read = ReadRows(load);
    if (read.outcome != Outcome::kReady) return read;
    result.hasRows = read.hasRows;
    if (readOnly) return {Outcome::kReadOnly, "it opens read-only", read.hasRows};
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
    return Failed("cannot prepare its statements", Capture(db.get(), sqlite3_extended_errcode(db.get())));

  // WAL: a commit is one append, readers never block it, and with synchronous=NORMAL a killed
  // process loses nothing that was committed. Switching writes the header, so only now.
  std::string mode;
  if (!QueryFirst(db.get(), "PRAGMA journal_mode=WAL", mode, error))
    return Failed("cannot set the journal mode", error);
  if (mode != "wal") return {Outcome::kUnavailable, "cannot switch it to WAL (it stays in " + mode + " mode)"};
  if (!Exec(db.get(), "PRAGMA synchronous=NORMAL", error)) return Failed("cannot set the sync mode", error);
  sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
  return result;
}

Attempt PrefStore::Impl::ReadRows(bool load) {
  Error error;
  {
    Stmt check = Prepare(db.get(), "PRAGMA quick_check");
    if (!check) return Failed("cannot check it", Capture(db.get(), sqlite3_extended_errcode(db.get())));
    int rc = sqlite3_step(check.get());
    if (rc != SQLITE_ROW) return Failed("cannot check it", Capture(db.get(), rc));
    const auto* verdict = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
    if (!verdict || std::strcmp(verdict, "ok") != 0) {
      // The check reports a page it could not read as a line of text with the error's code; a
      // disk error there says nothing about the file, which must not be moved for it.
      std::string report = verdict ? verdict : "?";
      for (; rc == SQLITE_ROW; rc = sqlite3_step(check.get())) {
        const auto* line = reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0));
        const char* code = line ? std::strstr(line, "error code=") : nullptr;
        if (!code) continue;
        const int found = std::atoi(code + std::strlen("error code="));
        if ((found & 0xff) != SQLITE_CORRUPT && (found & 0xff) != SQLITE_NOTADB)
          return Failed("cannot check it", Capture(nullptr, found));
      }
      if (rc != SQLITE_DONE) return Failed("cannot check it", Capture(db.get(), rc));
      return {Outcome::kNotAStore, "damaged: " + report};
    }
  }
  if (!load) {
    int rows = 0;
    if (!QueryInt(db.get(), "SELECT EXISTS(SELECT 1 FROM prefs)", rows, error))
      return Failed("cannot read its rows", error);
    return {Outcome::kReady, {}, rows != 0};
  }
  Stmt select = Prepare(db.get(), "SELECT key, kind, int_value, text_value FROM prefs");
  if (!select) return Failed("cannot read its rows", Capture(db.get(), sqlite3_extended_errcode(db.get())));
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
    return Failed("cannot read its rows", Capture(db.get(), rc));
  }
  return {Outcome::kReady, {}, table.Size() > 0};
}

// Opens the file again after it was lost. Fails while it is still unavailable, or when this
// session turns out to have no right to write to it.
Status PrefStore::Impl::Reopen() {
  Attempt attempt = Attach(path, false);
  if (attempt.outcome == Outcome::kNotAStore) {
    // Something that is not a store took its place meanwhile; what the table holds is the player's.
    const Result<std::filesystem::path> moved = MoveAside(path);
    CloseFile();
    if (!moved)
      return Status::Fail("it cannot be read as a store (" + attempt.reason + ") and cannot be moved aside (" +
                          moved.Error() + ")");
    log.Error("prefs: " + Quoted(path) + " cannot be read as a store (" + attempt.reason + "); moved it to " +
              Quoted(*moved) + " and writing this session's prefs to a fresh store");
    attempt = Attach(path, false);
  }
  if (attempt.outcome != Outcome::kReady) {
    CloseFile();
    return Status::Fail(attempt.reason);
  }
  if (!knowsFile && attempt.hasRows) {
    log.Error("prefs: " + Quoted(path) +
              " can be read again, but this session started without its contents; it is left as it was for"
              " the next start, and this session's prefs stay in memory only");
    BecomeMemoryOnly();
    return Status::Fail("this session's prefs stay in memory only");
  }
  inSync = false;
  return Status::Success();
}

void PrefStore::Impl::Put(uint32_t i, bool& ok, Error& error) {
  sqlite3_stmt* s = upsert.get();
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
  ok = Run(s, error) == SQLITE_DONE;
}

bool PrefStore::Impl::WriteFrame(Error& error) {
  if (Run(begin.get(), error) != SQLITE_DONE) return false;
  // Out of sync, the file may hold anything from an older frame: replace it with the whole table.
  bool ok = !(deleteAllPending || !inSync) || Run(deleteAll.get(), error) == SQLITE_DONE;
  if (inSync) {
    for (size_t n = 0; ok && n < dirty.size(); ++n) Put(dirty[n], ok, error);
  } else {
    for (uint32_t i = 0; ok && i < table.Size(); ++i) Put(i, ok, error);
  }
  sqlite3_clear_bindings(upsert.get());
  if (ok && Run(commit.get(), error) == SQLITE_DONE) return true;
  if (!sqlite3_get_autocommit(db.get())) {
    Error ignored;  // the first error is the one worth reporting
    Run(rollback.get(), ignored);
  }
  return false;
}

PrefStore::PrefStore(Log& log) : impl_(std::make_unique<Impl>(log)) {}

PrefStore::~PrefStore() {
  if (HasPendingChanges())
    impl_->log.Warning("prefs: closing " + Quoted(impl_->path) + " with " + std::to_string(impl_->dirty.size()) +
                       " uncommitted changes");
  // Closing folds the -wal into the file, and SQLite says nothing when that fails. Done here
  // first, a failure is at least said; what was committed stays in the -wal for the next start.
  if (sqlite3* db = impl_->db.get()) {
    const int rc = sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && (rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED)
      impl_->log.Warning("prefs: cannot fold the journal into " + Quoted(impl_->path) + " while closing (" +
                         Capture(db, rc).text + "); what was committed stays in its -wal for the next start");
  }
}

std::unique_ptr<PrefStore> PrefStore::Open(const std::string& file, Log& log, const PrefStoreOptions& options) {
  const std::filesystem::path path(file);
  auto store = std::make_unique<PrefStore>(log);
  Impl& impl = *store->impl_;
  impl.vfsName = options.vfsName;
  const std::string memoryOnly = "; keeping this session's prefs in memory only";

  std::error_code ec;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
  if (ec) {
    log.Error("prefs: cannot create the folder " + Quoted(path.parent_path()) + ": " + ec.message() + memoryOnly);
    return store;
  }

  Attempt first = impl.Attach(path, true, Impl::Access::kReadWrite, kOpenBusyTimeoutMs);
  if (first.outcome == Outcome::kUnavailable) {
    // Once more at once: a passing fault should not cost the player the session's saving. It is
    // still said, once: a disk that fails now and then is worth knowing about.
    impl.CloseFile();
    impl.ForgetTable();
    const std::string firstReason = first.reason;
    first = impl.Attach(path, true);
    if (first.outcome != Outcome::kUnavailable)
      log.Warning("prefs: opening " + Quoted(path) + " failed (" + firstReason + "); the second attempt went on");
  }
  if (first.outcome == Outcome::kUnavailable) {
    // It may still be readable (a read-only folder): then the session starts from the progress.
    impl.CloseFile();
    impl.ForgetTable();
    Attempt read = impl.Attach(path, true, Impl::Access::kReadOnly);
    if (read.outcome == Outcome::kReadOnly) {
      first.outcome = Outcome::kReadOnly;
    } else {
      impl.CloseFile();
      impl.ForgetTable();
      // A folder that takes no new file (a read-only mount) has no room for the -shm that reading
      // a WAL store needs. Opened as immutable it needs none, but it reads no -wal either, so only
      // when no -wal holds frames: never a start from older progress than the file's. And only
      // when that is what failed: an immutable read takes no lock, so it is no way past a writer.
      std::error_code walError;
      const auto walBytes = std::filesystem::file_size(WithSuffix(path, "-wal"), walError);
      constexpr uintmax_t kWalHeaderBytes = 32;
      const int why = read.code & 0xff;
      if ((why == SQLITE_CANTOPEN || why == SQLITE_READONLY) && (walError || walBytes <= kWalHeaderBytes) &&
          impl.Attach(path, true, Impl::Access::kImmutable).outcome == Outcome::kReadOnly) {
        first.outcome = Outcome::kReadOnly;
      } else {
        impl.ForgetTable();
      }
    }
  }
  switch (first.outcome) {
    case Outcome::kReady:
      impl.path = path;
      impl.inSync = impl.knowsFile = true;
      return store;
    case Outcome::kReadOnly:
      impl.CloseFile();
      impl.path = path;
      impl.knowsFile = true;
      impl.failures = 1;
      log.Error("prefs: " + Quoted(path) + " cannot be written (" + first.reason +
                "); loaded its progress and left it as it is, but this session's progress cannot be kept while"
                " it stays so; playing on from memory and retrying");
      return store;
    case Outcome::kUnavailable:
      impl.CloseFile();
      impl.ForgetTable();
      impl.path = path;
      impl.failures = 1;
      log.Error("prefs: cannot use " + Quoted(path) + " (" + first.reason +
                "); left it where it is; playing on from memory and retrying");
      return store;
    case Outcome::kNotAStore:
      break;
  }

  // Move while the handle is still open: closing a handle on an unreadable file makes SQLite
  // delete the -wal beside it, and after the rename that deletion finds nothing.
  const Result<std::filesystem::path> moved = MoveAside(path);
  impl.CloseFile();
  impl.ForgetTable();
  if (!moved) {
    log.Error("prefs: " + Quoted(path) + " cannot be read as a store (" + first.reason +
              ") and cannot be moved aside (" + moved.Error() + ")" + memoryOnly);
    return store;
  }
  log.Error("prefs: " + Quoted(path) + " cannot be read as a store (" + first.reason + "); moved it to " +
            Quoted(*moved) + " and started a fresh store");

  impl.path = path;
  impl.knowsFile = true;  // nothing of the player's is at `path` any more
  Attempt fresh = impl.Attach(path, true);
  if (fresh.outcome == Outcome::kReady) {
    impl.inSync = true;
  } else {
    impl.CloseFile();
    impl.failures = 1;
    log.Error("prefs: cannot start a fresh store at " + Quoted(path) + " (" + fresh.reason +
              "); playing on from memory and retrying");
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
  if (impl_->Tracking()) impl_->deleteAllPending = true;
}

void PrefStore::CommitFrame() {
  Impl& impl = *impl_;
  if (!HasPendingChanges()) return;
  if (!impl.db) {
    if (impl.waitFrames > 0) {
      --impl.waitFrames;
      return;
    }
    if (Status reopened = impl.Reopen(); !reopened) {
      if (impl.Tracking())
        impl.NoteFailure("cannot open " + Quoted(impl.path) + " again (" + reopened.Error() + ")", true);
      return;
    }
  }
  const size_t changes = impl.inSync ? impl.dirty.size() : impl.table.Size();
  Error error;
  bool written = impl.WriteFrame(error);
  if (!written && ((error.code & 0xff) == SQLITE_CORRUPT || (error.code & 0xff) == SQLITE_NOTADB)) {
    // Damage that opening did not show (an index missing a row, say) shows only when writing, and
    // would fail every later commit: the file is not a store any more. What it held was read into
    // the table at the start, so the table is the player's state; it goes to a fresh store at once.
    const Result<std::filesystem::path> moved = MoveAside(impl.path);
    impl.CloseFile();
    impl.inSync = false;
    if (moved) {
      impl.log.Error("prefs: " + Quoted(impl.path) + " turned out damaged while committing (" + error.text +
                     "); moved it to " + Quoted(*moved) + " and writing this session's prefs to a fresh store");
      if (Status reopened = impl.Reopen(); reopened) written = impl.WriteFrame(error);
      else error.text = reopened.Error();
    }
  }
  if (!written) {
    // Keep everything pending. Another connection's lock passes in a frame or two; any other error
    // may have left the handle in a state not worth trusting, so the file is opened afresh later.
    const int primary = error.code & 0xff;
    const bool busy = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    if (!busy) {
      impl.CloseFile();
      impl.inSync = false;
    }
    impl.NoteFailure("cannot commit " + std::to_string(changes) + " changes to " + Quoted(impl.path) + ": " +
                         error.text,
                     !busy);
    return;
  }
  for (uint32_t i : impl.dirty) impl.table.At(i).dirty = false;
  impl.dirty.clear();
  impl.deleteAllPending = false;
  impl.inSync = impl.knowsFile = true;
  impl.backoffFrames = impl.waitFrames = 0;
  if (impl.failures > 0) {
    impl.log.Info("prefs: committed to " + Quoted(impl.path) + " after " + std::to_string(impl.failures) +
                  " failed attempts");
    impl.failures = 0;
  }
}

bool PrefStore::HasPendingChanges() const { return impl_->deleteAllPending || !impl_->dirty.empty(); }

bool PrefStore::OnDisk() const { return impl_->db != nullptr; }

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

std::string PrefStore::Path() const { return impl_->path.string(); }

}  // namespace muatan
