// What the executable settles before the game starts: the asset folder's order of places, and the
// temporary data folders of aborted runs.

#include "app/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/log.h"
#include "store/pref_store.h"
#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;

TEST(AssetDir, TheOptionThenTheVariableThenTheInstalledCopyBesideTheExecutable) {
  testing::TestAssets root;  // a scratch folder
  const fs::path given = root.Root() / "given", env = root.Root() / "env";
  // Installs of two layouts: bin and share, and games and share/games two levels down.
  const fs::path gnuExe = root.Root() / "gnu" / "bin" / "muatan", gnu = root.Root() / "gnu" / "share" / "muatan" / "assets";
  const fs::path gamesExe = root.Root() / "usr" / "local" / "games" / "muatan";
  const fs::path games = root.Root() / "usr" / "local" / "share" / "games" / "muatan" / "assets";
  const fs::path bareExe = root.Root() / "elsewhere" / "bin" / "muatan";
  for (const fs::path& p : {given, env, gnu, games, gnuExe.parent_path(), gamesExe.parent_path(), bareExe.parent_path()})
    fs::create_directories(p);
  const fs::path missing = root.Root() / "missing";
  const fs::path gnuPath = "../share/muatan/assets", gamesPath = "../share/games/muatan/assets";
  struct Case {
    fs::path given;
    const char* env;
    fs::path exe, installed;
    fs::path want;  // empty: refused
    const char* why;
  };
  const std::string envText = env.string(), missingText = missing.string();
  const Case cases[] = {
      {given, envText.c_str(), gnuExe, gnuPath, given, "the option comes first"},
      {{}, envText.c_str(), gnuExe, gnuPath, env, "then the variable"},
      {{}, "", gnuExe, gnuPath, gnu, "an empty variable counts as unset"},
      {{}, nullptr, gnuExe, gnuPath, gnu, "then the installed copy beside the executable"},
      {{}, nullptr, gamesExe, gamesPath, games, "in a games layout too"},
      {{}, nullptr, gamesExe, gnuPath, {}, "only at the path of the build's own layout"},
      {{}, nullptr, {}, gnuPath, {}, "an executable path the system did not give"},
      {missing, envText.c_str(), gnuExe, gnuPath, {}, "a named folder that is not there is an error"},
      {{}, missingText.c_str(), gnuExe, gnuPath, {}, "so is the variable's"},
      {{}, nullptr, bareExe, gnuPath, {}, "nothing found anywhere"},
  };
  for (const Case& c : cases) {
    std::string error;
    fs::path found = FindAssetDir(c.given, c.env, c.exe, c.installed, error);
    EXPECT_EQ(found, c.want) << c.why;
    EXPECT_EQ(error.empty(), !c.want.empty()) << c.why << ": " << error;
  }
}

// Gives a process id that no longer runs. The wait matters: until the parent reaps it, an exited
// child stays a zombie and its id still counts as existing. The child leaves through _exit so that
// it doesn't run the test program's exit handlers or flush its copied buffers.
pid_t GonePid() {
  pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

TEST(TempData, FoldersOfRunsThatAreGoneAreRemovedAndNoOthers) {
  testing::TestAssets base;
  std::string error;
  const fs::path mine = MakeTempDataDir(base.Root(), error);
  ASSERT_FALSE(mine.empty()) << error;
  EXPECT_TRUE(mine.filename().string().starts_with("muatan-temp-" + std::to_string(getpid()) + "-"));

  const fs::path gone = base.Root() / ("muatan-temp-" + std::to_string(GonePid()) + "-abc123");
  // Has the right prefix but no number where the process id belongs, so it can't be tied to a run
  // and must stay.
  const fs::path foreign = base.Root() / "muatan-temp-notapid-abc";
  const fs::path other = base.Root() / "someone-else";
  for (const fs::path& p : {gone, foreign, other}) fs::create_directories(p);
  // A file inside means that removing the folder has to take its contents too.
  std::ofstream(gone / "prefs.sqlite") << "left behind";

  EXPECT_EQ(RemoveStaleTempDataDirs(base.Root()), 1);
  EXPECT_FALSE(fs::exists(gone));
  for (const fs::path& p : {mine, foreign, other}) EXPECT_TRUE(fs::exists(p)) << p;
}

TEST(ScreenSize, WidthByHeightInWholePixels) {
  struct Case {
    const char* text;
    bool ok;
    int width, height;
  } cases[] = {
      {"1600x900", true, 1600, 900},
      {"800X600", true, 800, 600},
      {"1x1", true, 1, 1},
      {"16384x16384", true, 16384, 16384},
      {"16385x900", false, 0, 0},
      {"0x900", false, 0, 0},
      {"-800x600", false, 0, 0},
      {"+800x600", false, 0, 0},
      {"800x", false, 0, 0},
      {"x600", false, 0, 0},
      {"800", false, 0, 0},
      {"800x600x2", false, 0, 0},
      {"800.5x600", false, 0, 0},
      {" 800x600", false, 0, 0},
      {"99999999999x600", false, 0, 0},
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // No row expects 7, so a 7 left afterwards shows that refused text didn't touch the outputs,
    // not even for 800x, where the width alone is readable.
    int w = 7, h = 7;
    EXPECT_EQ(ParseScreenSize(c.text, w, h), c.ok) << c.text;
    EXPECT_EQ(w, c.ok ? c.width : 7) << c.text;
    EXPECT_EQ(h, c.ok ? c.height : 7) << c.text;
  }
}

TEST(FirstLanguage, TheSystemsLocaleChoosesIndonesianOrTheDefault) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    int language;
    const char* why;
  } cases[] = {
      {nullptr, nullptr, "id_ID.UTF-8", 1, "an Indonesian desktop"},
      {nullptr, nullptr, "id", 1, "the language alone"},
      {nullptr, nullptr, "id_ID@euro", 1, "with a modifier"},
      {nullptr, nullptr, "id.UTF-8", 1, "with a code set only"},
      {nullptr, nullptr, "en_US.UTF-8", 0, "English"},
      {nullptr, nullptr, "ms_MY.UTF-8", 0, "another language of the region"},
      {nullptr, nullptr, "ido", 0, "a language whose code starts with id"},
      {nullptr, nullptr, "C", 0, "the C locale"},
      {nullptr, nullptr, nullptr, 0, "no locale at all"},
      {"", "", "", 0, "set but empty"},
      {nullptr, "id_ID.UTF-8", "en_GB.UTF-8", 1, "LC_MESSAGES before LANG"},
      {"en_US.UTF-8", "id_ID.UTF-8", "id_ID.UTF-8", 0, "LC_ALL before everything"},
      {"", "id_ID.UTF-8", "en_US.UTF-8", 1, "an empty LC_ALL counts as unset"},
  };
  for (const Case& c : cases) EXPECT_EQ(LanguageOfLocale(c.lcAll, c.lcMessages, c.lang), c.language) << c.why;

  // Only a first start chooses, and English, the default, is left unwritten.
  Log log;
  PrefStore prefs(log);
  EXPECT_FALSE(ChooseFirstLanguage(prefs, 0));
  EXPECT_FALSE(prefs.HasKey("other_language_value"));
  EXPECT_TRUE(ChooseFirstLanguage(prefs, 1));
  EXPECT_EQ(prefs.GetInt("other_language_value"), 1);
  prefs.SetInt("other_language_value", 0);
  EXPECT_FALSE(ChooseFirstLanguage(prefs, 1)) << "the player chose English";
  EXPECT_EQ(prefs.GetInt("other_language_value"), 0);
}

TEST(ConfigDir, TheOptionThenTheRunsOwnDataFolderThenTheDesktopsPlace) {
  namespace fs = std::filesystem;
  EXPECT_EQ(ConfigDirFor("/a/conf", "/data", "/xdg", "/home/p"), fs::path("/a/conf"));
  EXPECT_EQ(ConfigDirFor({}, "/data", "/xdg", "/home/p"), fs::path("/data/config")) << "a test's or a profile's own";
  EXPECT_EQ(ConfigDirFor({}, {}, "/xdg", "/home/p"), fs::path("/xdg/muatan"));
  EXPECT_EQ(ConfigDirFor({}, {}, "", "/home/p"), fs::path("/home/p/.config/muatan"));
  EXPECT_EQ(ConfigDirFor({}, {}, nullptr, "/home/p"), fs::path("/home/p/.config/muatan"));
}

}  // namespace
}  // namespace muatan
