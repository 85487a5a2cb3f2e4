// The settings menu on the game's own main menu: the frame rate it asks for, and stored values it
// does not know leaving the scene's markers.

#include "menus/settings_manager.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "support/save_format.h"

namespace muatan {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  SettingsTest() {
    RegisterAllScripts(registry);
    engine = std::make_unique<Engine>(log, prefs, registry);
  }
  ~SettingsTest() override {
    engine.reset();
    testing::ExpectOnlySaveFormatKeys(prefs);
  }
  void StartMenu() {
    ASSERT_TRUE(engine->LoadSceneNow("MenuAwal"));
    engine->RunFrame();
  }
  SettingsManager& Settings() { return *engine->FindScript<SettingsManager>(); }
  static bool Shown(const std::vector<NodeRef>& pair, size_t i) { return pair.at(i)->ActiveSelf(); }

  Log log;
  PrefStore prefs{log};
  ClassRegistry registry;
  std::unique_ptr<Engine> engine;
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

}  // namespace
}  // namespace muatan
