// The driving scene's horn, interface and lamp switches, the steering control the settings chose
// and the rain node, on a small scene of the test's own.

#include "core/sound_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/register.h"
#include "media/audio_mixer.h"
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
  SoundManagerTest() {
    RegisterCoreScripts(w.registry);
    w.assets.Scene("Drive", kScene);
    std::filesystem::create_directories(w.assets.Root() / "sounds");
    std::filesystem::copy_file(std::filesystem::path(MUATAN_ASSET_DIR) / "sounds" / "klakson.wav",
                               w.assets.Root() / "sounds" / "klakson.wav");
    w.Start();
  }
  void Start() {
    ASSERT_TRUE(w.engine->LoadSceneNow("Drive"));
    w.engine->RunFrame();
  }
  bool Active(const std::string& path) { return w.Node("Drive", path).ActiveSelf(); }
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

// The share of `samples`' energy (rate frames a second, one channel) within a few hertz of each of
// `partials`, through a Hann window.
double ShareAt(const std::vector<float>& samples, int rate, std::initializer_list<double> partials) {
  const size_t n = samples.size();
  std::vector<double> windowed(n);
  double total = 0;
  for (size_t i = 0; i < n; ++i) {
    windowed[i] = samples[i] * 0.5 * (1 - std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n - 1)));
    total += windowed[i] * windowed[i];
  }
  // Parseval: the energy at a frequency bin is |X(f)|^2 / n; the bins near each partial are summed.
  const double binHz = static_cast<double>(rate) / static_cast<double>(n);
  double near = 0;
  for (double f : partials)
    for (double bin = std::floor((f - 4) / binHz); bin <= std::ceil((f + 4) / binHz); ++bin) {
      double re = 0, im = 0;
      const double w = 2 * kPi * bin / static_cast<double>(n);
      for (size_t i = 0; i < n; ++i) {
        re += windowed[i] * std::cos(w * static_cast<double>(i));
        im -= windowed[i] * std::sin(w * static_cast<double>(i));
      }
      near += 2 * (re * re + im * im) / static_cast<double>(n);
    }
  return total > 0 ? near / total : 0;
}

TEST_F(SoundManagerTest, AHeldHornStaysWithinFullScaleAndSoundsAtItsOwnPitch) {
  // What the device would play, recorded: a tap of the horn, then the horn held for two seconds.
  constexpr int kRate = 22050;
  auto recorder = std::make_shared<HeadlessAudio>();
  recorder->RecordMix(kRate);
  w.engine->Audio().UseOutput(recorder);
  Start();
  auto left = [&](double fromS, double toS) {
    const std::vector<int16_t>& mix = recorder->RecordedMix();
    std::vector<float> out;
    for (size_t i = static_cast<size_t>(fromS * kRate); i < static_cast<size_t>(toS * kRate) && 2 * i < mix.size(); ++i)
      out.push_back(mix[2 * i]);
    return out;
  };
  In().TapKey("K");
  w.engine->RunFrames(60);
  In().PressKey("K");
  w.engine->RunFrames(120);
  In().ReleaseKey("K");
  w.engine->RunFrames(60);
  EXPECT_EQ(Horns(), 121) << "a copy started in every frame it was held";

  const std::vector<int16_t>& mix = recorder->RecordedMix();
  ASSERT_GE(mix.size(), static_cast<size_t>(3.5 * kRate) * 2);
  int peak = 0;
  for (int16_t s : mix) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_LE(peak, std::lround(AudioMixer::kLimitCeiling * 32767)) << "within full scale: the limiter holds it";
  // The horn's two tones and their octaves, as the clip has them.
  const std::initializer_list<double> horn{480, 600, 960, 1200};
  const std::vector<float> tapped = left(0.05, 0.55), held = left(1.5, 2.5);
  int heldPeak = 0;
  for (float s : held) heldPeak = std::max(heldPeak, static_cast<int>(std::fabs(s)));
  EXPECT_GT(heldPeak, 32767 / 5) << "held, it is loud";
  EXPECT_GT(ShareAt(tapped, kRate, horn), 0.9) << "tapped, the horn's own tones";
  EXPECT_GT(ShareAt(held, kRate, horn), 0.8) << "held, still the horn's tones, not a buzz";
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
