// The driving scene's horn, interface and lamp switches, the steering control the settings chose
// and the rain node, on a small scene of the test's own.

#include "core/sound_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "app/game.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Both steering controls start hidden and the interface nodes differ, so every change shows.
constexpr const char* kScene = R"({"nodes": [
  {"path": "/Kontrol", "components": {"AudioSource": {}}, "scripts": [{"class": "SoundManager", "fields": {
    "audiosource": "/Kontrol", "soundklakson": "klakson",
    "hideUI": ["/UI/A", "/UI/B", "/UI/C"], "m_steer": ["/Setir", "/Keypad"],
    "obj_hujan": "/Hujan", "obj_lampu": "/Lampu"}}]},
  {"path": "/UI"},
  {"path": "/UI/A"},
  {"path": "/UI/B", "active": false},
  {"path": "/UI/C"},
  {"path": "/Setir", "active": false},
  {"path": "/Keypad", "active": false},
  {"path": "/Hujan", "active": false},
  {"path": "/Lampu"}
]})";

class SoundManagerTest : public ::testing::Test {
 protected:
  // The scene names a horn clip, so the real sound file is copied into the test's own asset
  // folder. Scripts, scene and sound must all be in place before Start builds the engine.
  SoundManagerTest() {
    RegisterAllScripts(w.registry);
    w.assets.Scene("Drive", kScene);
    std::filesystem::create_directories(w.assets.Root() / "sounds");
    std::filesystem::copy_file(std::filesystem::path(MUATAN_ASSET_DIR) / "sounds" / "klakson.wav",
                               w.assets.Root() / "sounds" / "klakson.wav");
    w.Start();
  }
  // Loads the scene again from its file, which puts every node back to its written state, and runs
  // a frame so the scripts have acted on the stored settings. Prefs must be set before this call.
  void Start() {
    ASSERT_TRUE(w.engine->LoadSceneNow("Drive"));
    w.engine->RunFrame();
  }
  // Reads the node's own switch, whatever its parents are set to.
  bool Active(const std::string& path) { return w.Node("Drive", path).ActiveSelf(); }
  // A running total for the engine, not a count since the last call; tests add up from earlier
  // steps.
  int Horns() { return w.engine->Audio().TimesStarted("klakson"); }
  Input& In() { return w.engine->GetInput(); }
  testing::TestWorld w;
};

TEST_F(SoundManagerTest, TheSteeringSettingPutsUpItsControl) {
  struct Case {
    const char* why;
    // An empty optional means the key is absent from the store, which is not the same as an
    // unknown word.
    std::optional<std::string> setting;
    bool wheel, keypad;
  };
  const Case cases[] = {{"steering wheel", "steer", true, false},
                        {"keypad", "keypad", false, true},
                        {"never chosen: as the scene has them", std::nullopt, false, false},
                        {"an unknown word: as the scene has them", "joystick", false, false}};
  for (const Case& c : cases) {
    // Removes the choice of the row before, or the "never chosen" row would still read "keypad".
    w.prefs.DeleteAll();
    if (c.setting) w.prefs.SetString("SettingSteer", *c.setting);
    Start();
    EXPECT_EQ(Active("/Setir"), c.wheel) << c.why;
    EXPECT_EQ(Active("/Keypad"), c.keypad) << c.why;
  }
}

TEST_F(SoundManagerTest, TheRainNodeShowsOnlyAtTheRainyCount) {
  // 2 sits just below the count that shows the node, so a test for "at least some rain" in the
  // code would fail here.
  for (int hujan : {0, 2, 3}) {
    w.prefs.SetInt("Hujan", hujan);
    Start();
    EXPECT_EQ(Active("/Hujan"), hujan == 3) << "Hujan " << hujan;
  }
}

TEST_F(SoundManagerTest, TheHornSoundsOnceForEveryFrameItIsHeld) {
  Start();
  // A tap is down for a single frame; the four frames that follow must add nothing.
  In().TapKey("K");
  w.engine->RunFrames(5);
  EXPECT_EQ(Horns(), 1) << "a one-frame tap";
  // Stays down until ReleaseKey, so each of the next 30 frames starts the horn. With the tap
  // before, the total is 1 + 30 = 31.
  In().PressKey("K");
  w.engine->RunFrames(30);
  In().ReleaseKey("K");
  w.engine->RunFrames(5);
  EXPECT_EQ(Horns(), 31) << "thirty held frames start thirty layered copies";
}

TEST_F(SoundManagerTest, TheInterfaceSwitchFlipsEachNodeAndTwicePutsItBack) {
  Start();
  In().TapKey("H");
  w.engine->RunFrame();
  // The nodes begin on, off, on, so flipping each gives off, on, off. Setting all three to one
  // value would not pass, which is why /UI/B starts hidden.
  EXPECT_EQ(std::make_tuple(Active("/UI/A"), Active("/UI/B"), Active("/UI/C")), std::make_tuple(false, true, false));
  // Three more frames after the tap must leave the nodes alone; an odd number of extra flips would
  // show /UI/A again.
  w.engine->RunFrames(3);
  EXPECT_FALSE(Active("/UI/A")) << "a held key flips only as it goes down";
  In().TapKey("H");
  w.engine->RunFrame();
  EXPECT_EQ(std::make_tuple(Active("/UI/A"), Active("/UI/B"), Active("/UI/C")), std::make_tuple(true, false, true));
}

TEST_F(SoundManagerTest, TheLampSwitchFlipsTheLamps) {
  Start();
  // The lamps start lit, so the first tap turns them off and the second on again.
  for (bool expected : {false, true}) {
    In().TapKey("L");
    w.engine->RunFrame();
    EXPECT_EQ(Active("/Lampu"), expected);
  }
  // The lamp key must not reach the horn as well.
  EXPECT_EQ(Horns(), 0);
}

}  // namespace
}  // namespace muatan
