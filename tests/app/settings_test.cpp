// The settings menu on the game's own main menu: the frame rate it asks for, and stored values it
// does not know leaving the scene's markers.

#include "menus/settings_manager.h"

#include "engine/player_options.h"
#include "menus/pengaturan_opsi.h"

#include <gtest/gtest.h>

#include "app/game_world.h"

namespace muatan {
namespace {

class SettingsTest : public ::testing::Test, protected testing::GameWorld {
 protected:
  SettingsTest() { Start(); }
  void StartMenu() {
    ASSERT_TRUE(engine->LoadSceneNow("MenuAwal"));
    engine->RunFrame();
  }
  SettingsManager& Settings() { return *engine->FindScript<SettingsManager>(); }
  static bool Shown(const std::vector<NodeRef>& pair, size_t i) { return pair.at(i)->ActiveSelf(); }
};

TEST_F(SettingsTest, TheMenuAsksForSixtyFramesASecond) {
  engine->Display().targetFrameRate = 30;
  StartMenu();
  EXPECT_EQ(engine->Display().targetFrameRate, 60);
}

TEST_F(SettingsTest, UnknownStoredValuesLeaveTheMarkersAsTheSceneHasThem) {
  prefs.SetString("SettingSteer", "joystick");
  prefs.SetInt("SettingShadow", 7);
  prefs.SetInt("other_language_value", 3);
  StartMenu();
  SettingsManager& s = Settings();
  // The scene shows the first marker of the steering and shadow pairs.
  EXPECT_TRUE(Shown(s.selectedsteer, 0) && !Shown(s.selectedsteer, 1));
  EXPECT_TRUE(Shown(s.selectedbayangan, 0) && !Shown(s.selectedbayangan, 1));
  // Any language value but 0 marks Indonesian, though the table reads English for it.
  EXPECT_TRUE(Shown(s.selectedbahasa, 0) && !Shown(s.selectedbahasa, 1));
  EXPECT_EQ(prefs.GetString("SettingSteer"), "joystick") << "an existing value is not replaced by the default";
  EXPECT_EQ(prefs.GetInt("SettingShadow"), 7);
}

TEST_F(SettingsTest, ExactlyOneMarkerOfEachPairShowsAfterEveryChoice) {
  StartMenu();
  SettingsManager& s = Settings();
  struct Step {
    void (SettingsManager::*press)();
    std::vector<NodeRef> SettingsManager::*pair;
    size_t shown;
  };
  const Step steps[] = {{&SettingsManager::OnClick_GantiKeypad, &SettingsManager::selectedsteer, 1},
                        {&SettingsManager::OnClick_GantiSteer, &SettingsManager::selectedsteer, 0},
                        {&SettingsManager::OnClick_NonAktifBayangan, &SettingsManager::selectedbayangan, 1},
                        {&SettingsManager::OnClick_AktifBayangan, &SettingsManager::selectedbayangan, 0},
                        {&SettingsManager::OnClick_GantiIndonesia, &SettingsManager::selectedbahasa, 0},
                        {&SettingsManager::OnClick_GantiInggris, &SettingsManager::selectedbahasa, 1}};
  for (const Step& step : steps) {
    (s.*step.press)();
    EXPECT_TRUE(Shown(s.*step.pair, step.shown));
    EXPECT_FALSE(Shown(s.*step.pair, 1 - step.shown));
  }
}

// The desktop's options on the same panel, with an options store of the test's own (in memory).
class OptionsPanelTest : public SettingsTest {
 protected:
  OptionsPanelTest() { engine->Provide(options); }
  PengaturanOpsi& Panel() { return *engine->FindScript<PengaturanOpsi>(); }
  std::string Text(const NodeRef& node) const { return node->Get<TextLabel>()->text; }
  std::shared_ptr<OptionsStore> options = std::make_shared<OptionsStore>(std::filesystem::path(), log);
};

TEST_F(OptionsPanelTest, OneSubPanelShowsAtATimeOldAndNewAlike) {
  StartMenu();
  SettingsManager& s = Settings();
  ASSERT_EQ(s.paneltambahan.size(), 3u);
  auto shown = [&] {
    std::vector<bool> v{s.panelsteer->ActiveSelf(), s.panelbahasa->ActiveSelf(), s.panelbayangan->ActiveSelf()};
    for (const NodeRef& p : s.paneltambahan) v.push_back(p->ActiveSelf());
    return v;
  };
  s.Tombol_BukaMenuBahasa();
  s.Tombol_BukaSubPanel(2);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, false, true}));
  s.Tombol_BukaSubPanel(0);
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, true, false, false}));
  s.Tombol_BukaMenuSteer();
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false, false}));
  s.Tombol_BukaSubPanel(1);
  s.Tombol_BukaSubPanel(7);  // no such sub-panel: said, nothing changes
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, true, false}));
  EXPECT_TRUE(log.Contains("no sub-panel 7"));
}

TEST_F(OptionsPanelTest, EachPressStepsItsOptionWithinItsRangeAndShowsIt) {
  StartMenu();
  PengaturanOpsi& p = Panel();
  for (int i = 0; i < 3; ++i) p.OnClick_Volume("master-");
  p.OnClick_Volume("effects+");
  EXPECT_EQ(options->Get().masterVolumePercent, 70);
  EXPECT_EQ(options->Get().effectsVolumePercent, 100) << "held at the top";
  EXPECT_FLOAT_EQ(engine->Audio().MasterVolume(), 0.7f) << "the sound follows at once";
  EXPECT_EQ(Text(p.teksvolume[0]), "70%");
  options->Change([](PlayerOptions& o) { o.engineVolumePercent = 3; });  // an edited file's odd step
  p.OnClick_Volume("engine-");
  EXPECT_EQ(options->Get().engineVolumePercent, 0);

  struct Size {
    int width, height, step, wantWidth, wantHeight;
    const char* why;
  } sizes[] = {
      {1280, 720, 1, 1366, 768, "the next of the list"},
      {1024, 768, -1, 1024, 768, "held at the smallest"},
      {2560, 1440, 1, 2560, 1440, "held at the largest"},
      {1500, 800, 1, 1600, 900, "from a size of the file's own, the next larger"},
      {1500, 800, -1, 1366, 768, "or the next smaller"},
      {800, 600, -1, 1024, 768, "smaller than any: the smallest"},
      {4000, 3000, 1, 2560, 1440, "larger than any: the largest"},
  };
  for (const Size& c : sizes) {
    options->Change([&](PlayerOptions& o) { o.windowWidth = c.width, o.windowHeight = c.height; });
    p.OnClick_UkuranJendela(c.step);
    EXPECT_EQ(options->Get().windowWidth, c.wantWidth) << c.why;
    EXPECT_EQ(options->Get().windowHeight, c.wantHeight) << c.why;
  }
  EXPECT_EQ(Text(p.teksukuran), "2560 x 1440");

  p.OnClick_Kualitas(1);
  p.OnClick_Kualitas(1);
  EXPECT_EQ(options->Get().quality, "high");
  EXPECT_EQ(Text(p.tekskualitas), "High");
  p.OnClick_UkuranTeks(-1);
  p.OnClick_UkuranTeks(-1);
  EXPECT_EQ(options->Get().textSize, "small");
  p.OnClick_LayarPenuh();
  EXPECT_TRUE(options->Get().fullscreen);
  EXPECT_EQ(Text(p.tekslayarpenuh), "Yes");
}

TEST_F(OptionsPanelTest, AKeysButtonWaitsForItsKeyAndAClosedPanelWaitsNoLonger) {
  StartMenu();
  SettingsManager& s = Settings();
  PengaturanOpsi& p = Panel();
  const size_t horn = static_cast<size_t>(PlayerAction::Horn);
  s.Tombol_BukaMenuSettings();
  s.Tombol_BukaSubPanel(2);
  p.OnClick_HalamanKunci();  // the horn is on the second page
  p.OnClick_GantiKunci(static_cast<int>(horn));
  EXPECT_EQ(Text(p.tombolkunci[horn]), "Press...");
  options->Bind("J");
  engine->RunFrame();
  EXPECT_EQ(Text(p.tombolkunci[horn]), "J") << "the button shows the key bound between frames";
  p.OnClick_GantiPad(static_cast<int>(horn));
  options->Bind("righttrigger");
  engine->RunFrame();
  EXPECT_EQ(Text(p.tombolpad[horn]), "RT");
  EXPECT_EQ(Text(p.tombolpad[static_cast<size_t>(PlayerAction::Throttle)]), "-") << "the trigger left the throttle";
  p.OnClick_ResetKunci(static_cast<int>(horn));
  EXPECT_EQ(Text(p.tombolkunci[horn]), "K");
  EXPECT_EQ(Text(p.tombolpad[horn]), "LB");

  p.OnClick_GantiKunci(static_cast<int>(horn));
  s.Tombol_BukaSubPanel(0);  // the keys' panel goes
  engine->RunFrame();
  EXPECT_FALSE(options->Capturing()) << "a later key press binds nothing";
}

}  // namespace
}  // namespace muatan
