// Every option a player changes in the settings survives a restart: the game is run, changes each
// through the panel's own buttons (a key and a gamepad button answered as the window answers a
// wait), quits, and a second start on the same folders finds each as it was set, applied.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "support/child_game.h"
#include "support/test_world.h"

namespace muatan {
namespace {

namespace fs = std::filesystem;
using testing::ChildGame;

class OptionsRestart : public ::testing::Test {
 protected:
  int Play(const std::vector<std::string>& options, const std::string& script, const std::string& name) {
    const fs::path file = scratch_.Root() / (name + ".muatan");
    std::ofstream(file) << script;
    std::vector<std::string> args{"--headless"};
    args.insert(args.end(), options.begin(), options.end());
    args.insert(args.end(), {"--script", file.string()});
    ChildGame game(MUATAN_GAME_EXE, args, scratch_.Root() / name);
    const int code = game.Wait();
    EXPECT_EQ(code, 0) << name << ":\n" << game.Err();
    return code;
  }
  testing::TestAssets scratch_;
};

constexpr const char* kPanel = "/Canvas/Pengaturan/PanelSetting";

TEST_F(OptionsRestart, EveryOptionChangedInTheSettingsIsThereAtTheNextStart) {
  const fs::path data = scratch_.Root() / "data", config = scratch_.Root() / "config";
  const std::string p = kPanel;
  const std::string change =
      std::string("load MenuAwal\nframes 2\n") +
      "press /Canvas/PanelMenuAwal/TombolSettings\n"
      "press " + p + "/TombolSuara\n" +
      "press " + p + "/PanelSuara/TombolVolumeUtamaKurang\n" + "press " + p + "/PanelSuara/TombolVolumeUtamaKurang\n" +
      "press " + p + "/PanelSuara/TombolVolumeUtamaKurang\n" +
      "press " + p + "/PanelSuara/TombolVolumeEfekKurang\n" +
      "press " + p + "/TombolTampilan\n" +
      "press " + p + "/PanelTampilan/TombolLayarPenuh\n" +
      "press " + p + "/PanelTampilan/TombolUkuranJendelaTambah\n" +
      "press " + p + "/PanelTampilan/TombolKualitasTambah\n" +
      "press " + p + "/PanelTampilan/TombolUkuranTeksKurang\n" +
      "press " + p + "/TombolKunci\n" +
      "press " + p + "/PanelKunci/Halaman1/TombolKunciGas\n" + "capture \"Keypad 8\"\n" +
      "press " + p + "/PanelKunci/Halaman1/TombolPadRem\n" + "capture a\n" +
      "press " + p + "/PanelKunci/TombolHalamanKunci\n" +
      "press " + p + "/PanelKunci/Halaman2/TombolKunciKlakson\n" + "capture J\n" +
      "press " + p + "/PanelKunci/Halaman2/TombolPadLampu\n" + "capture y\n" +
      // The engine's volume down to nothing from the console, as a line of the file would set it.
      "option volume.engine 0\n" +
      "press " + p + "/TombolSteer\n" + "press " + p + "/PanelSteer/TombolKeypad\n" +
      "press " + p + "/TombolBayangan\n" + "press " + p + "/PanelBayangan/TombolBayanganMati\n" +
      "frames 1\nquit\n";
  ASSERT_EQ(Play({"--data-dir", data.string(), "--config-dir", config.string()}, change, "change"), 0);
  ASSERT_TRUE(fs::exists(config / "settings.conf"));

  const std::string check =
      std::string("load MenuAwal\nframes 2\n") +
      "expect option volume.master 70\n"
      "expect option volume.engine 0\n"
      "expect option volume.effects 90\n"
      "expect option window.fullscreen yes\n"
      "expect option window.size 1366x768\n"
      "expect option render.quality high\n"
      "expect option text.size small\n"
      "expect option key.throttle Keypad 8\n"
      "expect option pad.brake a\n"
      "expect option key.horn J\n"
      "expect option pad.lamp y\n"
      "expect option pad.reset none\n"
      "expect pref SettingSteer keypad\n"
      "expect pref SettingShadow 0\n"
      // The panel shows them as they are.
      "press /Canvas/PanelMenuAwal/TombolSettings\n" + "press " + p + "/TombolSuara\n" + "frames 1\n" +
      "expect text " + p + "/PanelSuara/NilaiVolumeUtama 70%\n" +
      "press " + p + "/TombolKunci\n" + "press " + p + "/PanelKunci/TombolHalamanKunci\n" + "frames 1\n" +
      "expect text " + p + "/PanelKunci/Halaman2/TombolKunciKlakson J\n";
  Play({"--data-dir", data.string(), "--config-dir", config.string()}, check, "check");
}

TEST_F(OptionsRestart, ARunOfItsOwnNeverTouchesThePlayersConfigFolder) {
  // The player's folder as the desktop names it; a --temp-data or --data-dir run keeps its own.
  const fs::path home = scratch_.Root() / "home";
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("HOME", home.c_str(), 1);
  const std::string change = "load MenuAwal\nframes 1\noption volume.master 10\nquit\n";
  Play({"--temp-data"}, change, "temp");
  const fs::path data = scratch_.Root() / "data";
  Play({"--data-dir", data.string()}, change, "data");
  EXPECT_FALSE(fs::exists(home)) << "nothing read or written in the player's folders";
  EXPECT_TRUE(fs::exists(data / "config" / "settings.conf"));
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace muatan
