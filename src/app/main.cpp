// muatan: runs the game. Headless, it plays from console commands: a script file, standard input,
// or the terminal. Exit codes: 0 the script ran and every expectation held, 1 an expectation
// failed (or the run wrote a save key the save format lacks), 2 a usage or script error, 3 the
// game could not start (its first scene did not load), 4 another copy of the game is running with
// the same data folder (this one touched nothing there).

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "app/crash_report.h"
#include "app/game.h"
#include "app/startup.h"
#include "base/version.h"
#include "store/keys.h"
#ifdef MUATAN_HAS_FRONTEND
#include "base/services.h"
#include "frontend/frontend.h"
#endif

namespace {

constexpr const char* kUsage =
    "usage: muatan --headless [--script FILE|-] [--data-dir DIR | --temp-data] [--assets DIR] [--verbose]\n"
    "       muatan [-f | -w] [-s WxH] [--offscreen] [--script FILE] ...  (the window)\n"
    "  an option's value follows it as the next word or after '=': --screensize=1600x900\n"
    "  -f, --fullscreen   open the window full screen (Alt+Enter toggles it while playing)\n"
    "  -w, --windowed     open an ordinary window (the default)\n"
    "  -s, --screensize WxH  the window's size in pixels, e.g. 1600x900 (default 1280x720)\n"
    "  --offscreen    draw off screen, with no display, while FILE plays (its screenshot PATH saves)\n"
    "  --script FILE  play the console commands in FILE (- for standard input)\n"
    "  --record FILE  write the window's session into FILE as a console script that\n"
    "                 --headless --script FILE plays again (F9 records into the data folder)\n"
    "  --data-dir DIR where the save store and the log live (default: $XDG_DATA_HOME/muatan)\n"
    "  --temp-data    a fresh data directory, removed at exit (for tests)\n"
    "  --config-dir DIR  where the settings file lives (default: the data folder's config/ with\n"
    "                 --data-dir or --temp-data, else $XDG_CONFIG_HOME/muatan)\n"
    "  --assets DIR   the asset folder (default: $MUATAN_ASSETS, then " MUATAN_INSTALLED_ASSETS "\n"
    "                 from the executable's folder)\n"
    "  --gallery DIR  the folder of pictures the gallery picker offers (default: the user's Pictures)\n"
    "  --verbose      echo every log line to stderr, not only warnings and errors\n"
    "  -v, --version  print the game's version\n"
    "  -h, --help     print this\n"
    "exit codes: 0 played as the script expects, 1 an expectation failed, 2 a usage or script error,\n"
    "  3 the game could not start, 4 another copy of the game is running with the same data folder\n";

// A second copy on a data folder leaves it to the first, which may be writing it.
constexpr int kExitFolderInUse = 4;

// Deletes its folder when it goes out of scope. An empty path means no folder was made, and the
// error code keeps a failed removal from throwing out of the destructor.
struct TempDir {
  std::filesystem::path path;
  ~TempDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

int main(int argc, char** argv) {
  using namespace muatan;
  TakeHeapInLargeSteps();
  // Every path is the command line's or found at run time: the program holds no path of its build
  // (the default asset folder is the tests' source folder), so the others keep their defaults.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
  GameOptions options{.assetDir = {}};
#pragma GCC diagnostic pop
  std::string script, assets, record;
  bool headless = false, offscreen = false, fullscreen = false, tempData = false, dataDirGiven = false;
  // The command line's window wins over the settings file's for this run.
  bool windowGiven = false, sizeGiven = false;
  std::filesystem::path configDir;
  int width = 1280, height = 720;
  bool help = false, version = false;
  for (int i = 1; i < argc; ++i) {
    // --name=value and --name value alike; a value written into a flag's word is an error.
    auto [a, attached] = SplitOption(argv[i]);
    bool valueUsed = !attached;
    auto value = [&]() -> std::string {
      if (attached) return valueUsed = true, *attached;
      if (i + 1 >= argc) {
        std::cerr << a << " needs a value\n" << kUsage;
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--headless") headless = true;
    else if (a == "--offscreen") offscreen = true;
    else if (a == "--fullscreen") fullscreen = windowGiven = true;
    else if (a == "--windowed") fullscreen = false, windowGiven = true;
    else if (a == "--screensize") {
      const std::string size = value();
      if (!ParseScreenSize(size, width, height)) {
        std::cerr << "--screensize " << size << ": expected WIDTHxHEIGHT in pixels, e.g. 1600x900\n" << kUsage;
        return 2;
      }
      sizeGiven = true;
    }
    else if (a == "--script") script = value();
    else if (a == "--config-dir") {
      configDir = value();
      if (configDir.empty()) {
        std::cerr << "--config-dir needs a folder\n" << kUsage;
        return 2;
      }
    }
    else if (a == "--record") record = value();
    else if (a == "--data-dir") options.dataDir = value(), dataDirGiven = true;
    else if (a == "--temp-data") tempData = true;
    else if (a == "--assets") assets = value();
    else if (a == "--gallery") options.galleryDir = value();
    else if (a == "--verbose") options.echoLevel = LogLevel::Info;
    else if (a == "--help") help = true;
    else if (a == "--version") version = true;
    else {
      std::cerr << "unknown option " << argv[i] << "\n" << kUsage;
      return 2;
    }
    if (!valueUsed) {
      std::cerr << a << " takes no value\n" << kUsage;
      return 2;
    }
  }
  if (help || version) {
    if (help) std::cout << kUsage;
    else std::cout << "muatan " << kGameVersion << "\n";
    return 0;
  }
#ifndef MUATAN_HAS_FRONTEND
  (void)offscreen, (void)fullscreen;
  if (!headless) std::cerr << "muatan: this build has no window; running headless (--headless)\n";
  headless = true;
#endif
  if (!record.empty() && (headless || offscreen)) {
    std::cerr << "--record writes down a session in the window; a headless or off-screen run is its script already\n"
              << kUsage;
    return 2;
  }
  if (tempData && dataDirGiven) {
    std::cerr << "--temp-data and --data-dir exclude each other\n";
    return 2;
  }

  if (dataDirGiven && options.dataDir.empty())
    std::cerr << "muatan: warning: --data-dir is empty; the save store lives in memory and nothing is saved\n";
  if (!script.empty() && script != "-" && std::filesystem::is_directory(script)) {
    std::cerr << "--script " << script << " is a folder; give a script file\n" << kUsage;
    return 2;
  }
  {
    std::string error;
    options.assetDir = FindAssetDir(assets, std::getenv("MUATAN_ASSETS"), ExecutablePath(), MUATAN_INSTALLED_ASSETS, error);
    if (options.assetDir.empty()) {
      std::cerr << "muatan: " << error << "\n";
      return 2;
    }
  }

  TempDir temp;
  if (tempData) {
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    RemoveStaleTempDataDirs(base);  // left by runs that were killed before they could clean up
    std::string error;
    temp.path = options.dataDir = MakeTempDataDir(base, error);
    if (temp.path.empty()) {
      std::cerr << error << "\n";
      return 2;
    }
  } else if (!dataDirGiven) {
    options.dataDir = Game::DefaultDataDir();
  }
  // A run with a data folder of its own (a test's, a second profile) keeps its options there too.
  if (!(dataDirGiven && options.dataDir.empty()))
    options.configDir = ConfigDirFor(configDir, tempData || dataDirGiven ? options.dataDir : std::filesystem::path(),
                                     std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));

  // Before anything in the folder is touched: the log, the store, the pictures.
  DataFolderLock folderLock;
  if (!options.dataDir.empty()) {
    folderLock = DataFolderLock::Take(options.dataDir);
    if (folderLock.GetState() == DataFolderLock::State::kInUse) {
      std::string message = "Muatan is already running with the data folder " + options.dataDir.string();
      if (folderLock.Holder() > 0) message += " (process " + std::to_string(folderLock.Holder()) + ")";
      message += ". Close it first, or give this copy another folder with --data-dir DIR.";
      std::cerr << "muatan: " << message << "\n";
#ifdef MUATAN_HAS_FRONTEND
      // Said in a window too where the player started one; a script run is watched on a terminal.
      if (!headless && !offscreen && script.empty()) ShowStartupError("Muatan is already running", message);
#endif
      return kExitFolderInUse;
    }
  }

  std::ifstream file;
  std::istream* in = &std::cin;
  if (!script.empty() && script != "-") {
    file.open(script);
    if (!file) {
      std::cerr << "cannot read the script " << script << "\n";
      return 2;
    }
    in = &file;
  }
  bool interactive = script.empty() && isatty(STDIN_FILENO);

  for (int i = 1; i < argc; ++i) options.commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
  Game game(options);
  InstallCrashReport(game.GetLog().FileDescriptor());
  game.GetLog().Info("Assets from " + options.assetDir.string());
  if (!folderLock.Note().empty()) game.GetLog().Warning(folderLock.Note());
  // Keys already in the store are the player's; only what this run writes is checked, from the
  // first scene's creation hooks on.
  const std::vector<PrefStore::Entry> before = game.Prefs().Snapshot();
  // A console run (headless, or a script in the window) plays the same at any hour and in any
  // locale.
  const bool consoleRun = headless || !script.empty();
  if (consoleRun) game.GetEngine().Clock().SetHour(Console::kPinnedHour);
  const int language = consoleRun ? LanguageOfLocale(Console::kPinnedLocale, nullptr, nullptr)
                                  : LanguageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
  if (ChooseFirstLanguage(game.Prefs(), language))
    game.GetLog().Info("a first start: the language is Indonesian, as the system's locale is");
  // The first scene; in the window or off screen it loads while the surface opens.
  bool firstSceneFailed = false;
  auto loadFirstScene = [&] {
    if (game.GetEngine().LoadSceneNow("MenuAwal")) return true;
    firstSceneFailed = true;
    return false;
  };
  auto refuseStart = [&] {
    std::cerr << "muatan: the first scene, MenuAwal, could not be loaded from " << options.assetDir.string()
              << "; see the log\n";
#ifdef MUATAN_HAS_FRONTEND
    // A game started from the desktop's menu has no terminal to show this.
    if (!headless && !offscreen && script.empty())
      ShowStartupError("Muatan could not start",
                       "The first scene could not be loaded from " + options.assetDir.string() +
                           ". The log in " + options.dataDir.string() + " says why.");
#endif
    return 3;
  };
  int code = 0;
#ifdef MUATAN_HAS_FRONTEND
  if (!headless) {
    code = RunFrontEnd(game.GetEngine(), game.ConsoleCommands(),
                       {.offscreen = offscreen,
                        .fullscreen = windowGiven ? fullscreen : game.Options().Get().fullscreen,
                        .width = sizeGiven ? width : game.Options().Get().windowWidth,
                        .height = sizeGiven ? height : game.Options().Get().windowHeight,
                        .script = script.empty() ? nullptr : in,
                        .dataDir = options.dataDir,
                        .recordPath = record,
                        .loadFirstScene = loadFirstScene});
    if (firstSceneFailed) return refuseStart();
  } else
#endif
  {
    if (!loadFirstScene()) return refuseStart();
    // The layout check measures the interface as it is drawn; headless nothing is drawn.
    ConsoleFamilies families = game.ConsoleCommands();
    families.Add("layout", [](Console& console) {
      auto needsScreen = [](Console&, const ConsoleArgs&) {
        return ConsoleResult::Error("the layout is checked on a screen: run with --offscreen or in the window");
      };
      console.AddExpectation("layout", "layout ok (off screen or in the window only)", needsScreen);
      console.AddPrintTopic("layout", "layout (off screen or in the window only)", needsScreen);
      console.AddCommand("layout", "layout known FILE (off screen or in the window only)", needsScreen);
    });
    // The crash report's test: a console run may end the game as a fault in it would.
    families.Add("debug", [](Console& console) {
      console.AddCommand("debug", "debug crash (ends the game with SIGSEGV, for the crash report's test)",
                         [](Console&, const ConsoleArgs& a) {
                           if (a.size() != 1 || a[0] != "crash") return ConsoleResult::Error("usage: debug crash");
                           std::raise(SIGSEGV);
                           return ConsoleResult::Ok();
                         });
    });
    Console console(game.GetEngine(), std::cout, families);
    if (interactive) std::cout << "Muatan console; type help for the commands, quit to leave.\n";
    code = console.RunScript(*in, std::cerr, interactive);
  }
  game.Prefs().CommitFrame();
  if (std::vector<std::string> faults = SchemaFaults(game.Prefs(), before); !faults.empty()) {
    for (const std::string& f : faults) std::cerr << "muatan: the run wrote outside the save format: " << f << "\n";
    if (code == 0) code = 1;
  }
  return code;
}
