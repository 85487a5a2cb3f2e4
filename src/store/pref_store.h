#pragma once
// PrefStore: the persistent key-value store of 32-bit integers and strings that holds everything
// the game saves. Reads are in-memory look-ups (scripts read some keys every frame). Writes are
// seen by later reads at once and are kept pending until CommitFrame(), which the engine calls at
// the end of every frame and on quit: all writes of one frame reach the disk in one SQLite
// transaction, so a kill at any moment leaves the file as it was at the end of some completed frame.
//
// A file that is not a store (not SQLite, damaged, another table layout) is moved aside. A store
// that cannot be read or written for now (a disk or permission error, a full disk, a read-only
// file) is left where it is: the game plays on from memory and CommitFrame opens the file again
// after a back-off; once it can, it writes the whole in-memory state, so nothing played meanwhile
// is lost. A session that could not read the file at its start never writes over it: when the
// file can be opened again and holds progress, the session stays in memory and the file is kept
// for the next start. The first failure of a run is logged, not every frame's.
//
// Hazard: GetString returns a reference into the store; it stays valid only until the next write
// (SetInt, SetString, DeleteAll) to the store. Copy it if you write in between.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace muatan {

class Log;

struct PrefStoreOptions {
  // The SQLite VFS the file is opened through; empty: SQLite's default. Tests put a layer that
  // injects disk faults here.
  std::string vfsName;
};

class PrefStore {
 public:
  // A store that lives in memory only (CommitFrame does nothing); for tests and tools.
  explicit PrefStore(Log& log);
  // Opens or creates the store file at `path`, creating its directory. A file that is not a store
  // is moved aside (renamed, never deleted), the move is logged as an error, and a fresh store
  // starts at `path`. A file another process holds locked is waited for, up to two seconds. A store
  // that cannot be read or written now is left in place and retried (see above); when it could be
  // read but not written, its contents are loaded all the same. The path is text (a
  // std::filesystem::path converts to it), so this header, which every script includes, needs no
  // <filesystem>.
  static std::unique_ptr<PrefStore> Open(const std::string& path, Log& log, const PrefStoreOptions& options = {});

  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;
  ~PrefStore();

  // 0 when the key is absent or holds a string.
  int32_t GetInt(std::string_view key) const;
  // "" when the key is absent or holds an integer.
  const std::string& GetString(std::string_view key) const;
  bool HasKey(std::string_view key) const;
  void SetInt(std::string_view key, int32_t value);
  void SetString(std::string_view key, std::string_view value);
  void DeleteAll();

  // Writes everything changed since the last commit in one transaction. On a disk error the
  // changes stay pending (and in memory) and the error is logged; a later commit retries.
  void CommitFrame();
  bool HasPendingChanges() const;
  // Whether the file is open for writing now: false for an in-memory store and while the file is
  // unavailable and retried.
  bool OnDisk() const;

  // Every key with its value, sorted by key: for the console's listing and for tests.
  struct Entry {
    std::string key;
    bool isInt;
    int32_t intValue;
    std::string stringValue;
  };
  std::vector<Entry> Snapshot() const;

  // Where the store lives, also while it is being retried; empty for an in-memory store.
  std::string Path() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace muatan
