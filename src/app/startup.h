#pragma once
// What the executable settles before the game starts: where its assets are, the temporary data
// folders of --temp-data runs, the data folder's lock, and the window's size.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace muatan {

// Has the C allocator take memory from the system 16 MB at a time rather than a page or so at a
// time. At the start the scene's load, the fonts and the workers grow their heaps while the
// graphics driver maps its libraries, and each growth (some 1,700 a start before) takes the
// process's address-space lock that the driver's mappings and page faults wait on. Untouched
// memory so set aside costs nothing. Called first in main, before any thread starts.
void TakeHeapInLargeSteps();

// The asset folder, first found of: `given` (--assets DIR), `fromEnvironment` (MUATAN_ASSETS),
// `installed` (a relative path, MUATAN_INSTALLED_ASSETS) from the folder of `executable`. A folder
// named by the option or the variable must exist: empty, with `error` set, when it does not, or
// when none of them is found.
std::filesystem::path FindAssetDir(const std::filesystem::path& given, const char* fromEnvironment,
                                   const std::filesystem::path& executable, const std::filesystem::path& installed,
                                   std::string& error);
// The running executable's own path (empty when the system does not say).
std::filesystem::path ExecutablePath();

// A fresh folder under `base` named for this process ("muatan-temp-PID-XXXXXX"), so that a later
// run can tell whose it was. Empty, with `error` set, when it cannot be made.
std::filesystem::path MakeTempDataDir(const std::filesystem::path& base, std::string& error);
// Removes the folders MakeTempDataDir left under `base` for processes that no longer run (an
// aborted run never removed its own). Returns how many were removed.
int RemoveStaleTempDataDirs(const std::filesystem::path& base);

// One game per data folder: an advisory lock (flock) on the folder's "muatan.lock", held while
// this object lives. The system drops it when the process ends, however it ends, so a killed game
// never blocks the next start. The file only says who holds it; it is never removed.
class DataFolderLock {
 public:
  enum class State {
    kNone,       // nothing taken (no folder given)
    kHeld,       // this process holds the folder
    kInUse,      // another process holds it: this one must touch nothing there
    kNotLocked,  // no lock can be had (a read-only folder, a file system without locks): see Note()
  };
  static constexpr const char* kFileName = "muatan.lock";

  DataFolderLock() = default;
  // Takes the lock of `folder`, creating the folder and the lock file when they are missing. A link
  // or a special file in the lock file's place is moved aside first.
  static DataFolderLock Take(const std::filesystem::path& folder);
  DataFolderLock(DataFolderLock&& other) noexcept;
  DataFolderLock& operator=(DataFolderLock&& other) noexcept;
  ~DataFolderLock();

  State GetState() const { return state_; }
  // kInUse: the process id the holder wrote in the file; 0 when it is not known.
  long Holder() const { return holder_; }
  // A line for the log when there is something to say: why the folder is not locked, or what was
  // moved aside from the lock file's place.
  const std::string& Note() const { return note_; }

 private:
  int fd_ = -1;
  State state_ = State::kNone;
  long holder_ = 0;
  std::string note_;
};

// The language a first start takes from the system's locale, as the C library reads it: the first
// set of LC_ALL, LC_MESSAGES and LANG. "id", "id_ID.UTF-8", "id@..." are Indonesian (1); anything
// else, or none, the default English (0).
int LanguageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);
// A first start (no language chosen yet in `prefs`) stores Indonesian when `language` is 1; English
// is the default and is left unwritten. True when it wrote.
class PrefStore;
bool ChooseFirstLanguage(PrefStore& prefs, int language);

// The folder of the settings file: `given` (--config-dir); the data folder's "config" when one
// was given or made for the run (--data-dir, --temp-data), so a test or a second profile never
// touches the player's own; else $XDG_CONFIG_HOME/muatan or ~/.config/muatan.
std::filesystem::path ConfigDirFor(const std::filesystem::path& given, const std::filesystem::path& ownDataDir,
                                   const char* xdgConfigHome, const char* home);

// A window size written "WxH" (--screensize 1600x900): whole numbers from 1 to 16384 each.
// False, leaving `width` and `height` alone, for anything else.
bool ParseScreenSize(std::string_view text, int& width, int& height);

// One word of the command line as the option it names: the short forms stand for their long
// names (-f --fullscreen, -w --windowed, -s --screensize, -v --version, -h --help), and a value
// written into the same word (--screensize=1600x900, -s1600x900) comes apart from the name. Any
// other word comes back whole, with no value.
struct OptionWord {
  std::string name;
  std::optional<std::string> value;
};
OptionWord SplitOption(std::string_view word);

}  // namespace muatan
