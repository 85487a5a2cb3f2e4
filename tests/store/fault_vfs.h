#pragma once
// A failing disk for tests: a SQLite VFS that passes every call to the default VFS and fails the
// Nth open, read, write, sync or lock with an I/O error, or the Nth write with "disk full", once or
// from then on until Heal(). It can also make the main file read-only or unreadable, the -wal
// unreadable, or the folder read-only (no new files), as permissions would for a user other than
// root.
//
// SQLite's list of VFSs is process-wide; registering in it is the only shared state. Each FaultVfs
// registers under a name of its own, keeps its plan and counters in the VFS's own pAppData, and
// unregisters when destroyed. A store uses one through PrefStoreOptions::vfsName.

#include <sqlite3.h>

#include <cerrno>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

namespace muatan::testing {

class FaultVfs {
 public:
  enum Op : unsigned { kOpen = 1, kRead = 2, kWrite = 4, kSync = 8, kLock = 16, kAnyOp = 31 };
  enum class Failure {
    kIoError,   // the operation's own I/O error code
    kDiskFull,  // writes fail with SQLITE_FULL; only writes are counted
  };
  struct Plan {
    int failAt = 0;  // the Nth counted operation fails, 1 being the first; 0: none fails
    unsigned ops = kAnyOp;
    Failure failure = Failure::kIoError;
    bool persistent = false;  // every counted operation after it fails too
  };
  // What the file system refuses, whatever the plan.
  struct Refusals {
    bool readOnlyFile = false;    // the main file opens for reading only
    bool unreadableFile = false;  // the main file cannot be opened
    bool unreadableWal = false;   // the -wal cannot be opened
    bool readOnlyFolder = false;  // no new file can be created
  };

  explicit FaultVfs(std::string name) : name_(std::move(name)), state_(std::make_unique<State>()) {
    state_->base = sqlite3_vfs_find(nullptr);
    if (!state_->base) throw std::runtime_error("no default SQLite VFS");
    vfs_ = std::make_unique<sqlite3_vfs>();
    sqlite3_vfs& v = *vfs_;
    const sqlite3_vfs& b = *state_->base;
    v.iVersion = 2;
    v.szOsFile = static_cast<int>(sizeof(File)) + b.szOsFile;
    v.mxPathname = b.mxPathname;
    v.zName = name_.c_str();
    v.pAppData = state_.get();
    v.xOpen = &OpenFile;
    v.xDelete = [](sqlite3_vfs* p, const char* n, int sync) { return Base(p)->xDelete(Base(p), n, sync); };
    v.xAccess = [](sqlite3_vfs* p, const char* n, int f, int* out) { return Base(p)->xAccess(Base(p), n, f, out); };
    v.xFullPathname = [](sqlite3_vfs* p, const char* n, int size, char* out) {
      return Base(p)->xFullPathname(Base(p), n, size, out);
    };
    v.xDlOpen = [](sqlite3_vfs* p, const char* n) { return Base(p)->xDlOpen(Base(p), n); };
    v.xDlError = [](sqlite3_vfs* p, int size, char* out) { Base(p)->xDlError(Base(p), size, out); };
    v.xDlSym = [](sqlite3_vfs* p, void* h, const char* n) { return Base(p)->xDlSym(Base(p), h, n); };
    v.xDlClose = [](sqlite3_vfs* p, void* h) { Base(p)->xDlClose(Base(p), h); };
    v.xRandomness = [](sqlite3_vfs* p, int size, char* out) { return Base(p)->xRandomness(Base(p), size, out); };
    v.xSleep = [](sqlite3_vfs* p, int us) { return Base(p)->xSleep(Base(p), us); };
    v.xCurrentTime = [](sqlite3_vfs* p, double* out) { return Base(p)->xCurrentTime(Base(p), out); };
    v.xGetLastError = [](sqlite3_vfs* p, int size, char* out) {
      // The errno of the failure this layer made up, not whatever the last real call left.
      State& s = StateOf(p);
      if (s.lastErrno != 0) return std::exchange(s.lastErrno, 0);
      return Base(p)->xGetLastError(Base(p), size, out);
    };
    v.xCurrentTimeInt64 = [](sqlite3_vfs* p, sqlite3_int64* out) { return Base(p)->xCurrentTimeInt64(Base(p), out); };
    if (sqlite3_vfs_register(vfs_.get(), 0) != SQLITE_OK) throw std::runtime_error("cannot register " + name_);
  }
  FaultVfs(const FaultVfs&) = delete;
  FaultVfs& operator=(const FaultVfs&) = delete;
  ~FaultVfs() { sqlite3_vfs_unregister(vfs_.get()); }

  const std::string& Name() const { return name_; }

  // Starts counting afresh under `plan`.
  void Fail(const Plan& plan) {
    state_->plan = plan;
    state_->counted = state_->injected = 0;
  }
  // The disk works again: nothing more fails, refusals included.
  void Heal() {
    state_->plan.failAt = 0;
    state_->refusals = {};
  }
  void Refuse(const Refusals& refusals) { state_->refusals = refusals; }

  int Counted() const { return state_->counted; }    // operations the plan counted so far
  int Injected() const { return state_->injected; }  // failures made up so far

 private:
  struct State {
    sqlite3_vfs* base = nullptr;
    Plan plan;
    Refusals refusals;
    int counted = 0;
    int injected = 0;
    int lastErrno = 0;
  };
  // Our header, followed in the same block by the default VFS's own file.
  struct File {
    sqlite3_file header;
    State* state;
    sqlite3_file* Real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
  };
  static_assert(sizeof(File) % 8 == 0, "the default VFS's file must stay aligned");

  static State& StateOf(sqlite3_vfs* p) { return *static_cast<State*>(p->pAppData); }
  static sqlite3_vfs* Base(sqlite3_vfs* p) { return StateOf(p).base; }
  static File& F(sqlite3_file* f) { return *reinterpret_cast<File*>(f); }
  static sqlite3_file* R(sqlite3_file* f) { return F(f).Real(); }

  // SQLITE_OK, or the failure the plan calls for at this operation.
  static int Check(State& s, Op op) {
    const bool full = s.plan.failure == Failure::kDiskFull;
    if (full ? op != kWrite : (s.plan.ops & op) == 0) return SQLITE_OK;
    ++s.counted;
    if (s.plan.failAt == 0 || s.counted < s.plan.failAt || (s.counted > s.plan.failAt && !s.plan.persistent))
      return SQLITE_OK;
    ++s.injected;
    if (full) {
      s.lastErrno = ENOSPC;
      return SQLITE_FULL;
    }
    s.lastErrno = EIO;
    switch (op) {
      case kOpen: return SQLITE_CANTOPEN;
      case kRead: return SQLITE_IOERR_READ;
      case kWrite: return SQLITE_IOERR_WRITE;
      case kSync: return SQLITE_IOERR_FSYNC;
      default: return SQLITE_IOERR_LOCK;
    }
  }

  static int OpenFile(sqlite3_vfs* p, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    State& s = StateOf(p);
    File& f = F(file);
    f.header.pMethods = nullptr;
    f.state = &s;
    const bool mainDb = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    if ((mainDb && s.refusals.unreadableFile) || ((flags & SQLITE_OPEN_WAL) && s.refusals.unreadableWal)) {
      s.lastErrno = EACCES;
      return SQLITE_CANTOPEN;
    }
    if (s.refusals.readOnlyFolder && (flags & SQLITE_OPEN_CREATE) && name) {
      int exists = 0;
      s.base->xAccess(s.base, name, SQLITE_ACCESS_EXISTS, &exists);
      if (!exists) {
        s.lastErrno = EACCES;
        return SQLITE_CANTOPEN;
      }
    }
    if (mainDb && s.refusals.readOnlyFile)
      flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    if (const int rc = Check(s, kOpen); rc != SQLITE_OK) return rc;
    const int rc = s.base->xOpen(s.base, name, f.Real(), flags, outFlags);
    if (rc != SQLITE_OK) {
      if (f.Real()->pMethods) f.Real()->pMethods->xClose(f.Real());
      return rc;
    }
    f.header.pMethods = &kMethods;
    return SQLITE_OK;
  }

  static constexpr sqlite3_io_methods kMethods = {
      3,
      [](sqlite3_file* f) {
        const int rc = R(f)->pMethods->xClose(R(f));
        f->pMethods = nullptr;
        return rc;
      },
      [](sqlite3_file* f, void* out, int n, sqlite3_int64 at) {
        if (const int rc = Check(*F(f).state, kRead); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xRead(R(f), out, n, at);
      },
      [](sqlite3_file* f, const void* in, int n, sqlite3_int64 at) {
        if (const int rc = Check(*F(f).state, kWrite); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xWrite(R(f), in, n, at);
      },
      [](sqlite3_file* f, sqlite3_int64 size) {
        if (const int rc = Check(*F(f).state, kWrite); rc != SQLITE_OK)
          return rc == SQLITE_IOERR_WRITE ? SQLITE_IOERR_TRUNCATE : rc;
        return R(f)->pMethods->xTruncate(R(f), size);
      },
      [](sqlite3_file* f, int flags) {
        if (const int rc = Check(*F(f).state, kSync); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xSync(R(f), flags);
      },
      [](sqlite3_file* f, sqlite3_int64* size) { return R(f)->pMethods->xFileSize(R(f), size); },
      [](sqlite3_file* f, int level) {
        if (const int rc = Check(*F(f).state, kLock); rc != SQLITE_OK) return rc;
        return R(f)->pMethods->xLock(R(f), level);
      },
      [](sqlite3_file* f, int level) { return R(f)->pMethods->xUnlock(R(f), level); },
      [](sqlite3_file* f, int* out) { return R(f)->pMethods->xCheckReservedLock(R(f), out); },
      [](sqlite3_file* f, int op, void* arg) { return R(f)->pMethods->xFileControl(R(f), op, arg); },
      [](sqlite3_file* f) { return R(f)->pMethods->xSectorSize(R(f)); },
      [](sqlite3_file* f) { return R(f)->pMethods->xDeviceCharacteristics(R(f)); },
      [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return R(f)->pMethods->xShmMap(R(f), page, size, extend, out);
      },
      [](sqlite3_file* f, int offset, int n, int flags) { return R(f)->pMethods->xShmLock(R(f), offset, n, flags); },
      [](sqlite3_file* f) { R(f)->pMethods->xShmBarrier(R(f)); },
      [](sqlite3_file* f, int deleteFlag) { return R(f)->pMethods->xShmUnmap(R(f), deleteFlag); },
      [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) { return R(f)->pMethods->xFetch(R(f), at, n, out); },
      [](sqlite3_file* f, sqlite3_int64 at, void* p) { return R(f)->pMethods->xUnfetch(R(f), at, p); },
  };

  std::string name_;
  std::unique_ptr<State> state_;
  std::unique_ptr<sqlite3_vfs> vfs_;
};

}  // namespace muatan::testing
