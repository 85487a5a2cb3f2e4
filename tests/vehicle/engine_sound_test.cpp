// The engine sound: its loop plays while the truck is on the road, its pitch follows the engine
// speed up through each gear and drops at every change up, and its volume rises with the throttle.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "vehicle/suara_mesin.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

// The share of the way from idle to the governor sets the pitch: at 1650 rpm it is 950 / 1900 =
// 0.5, so 0.8 + 0.5 * 1.2 = 1.4. Outside that range the pitch holds at the nearer end.
TEST(EngineSound, ThePitchRunsFromIdleToTheGovernorInAStraightLine) {
  VehicleSettings s;
  s.idleRpm = 700;
  s.maxRpm = 2600;
  struct Case {
    const char* why;
    float rpm;
    float want;
  } cases[] = {
      {"idle", 700, 0.8f},
      {"below idle (stalling) is idle", 300, 0.8f},
      {"halfway", 1650, 1.4f},
      {"the governor", 2600, 2.0f},
      {"above it (rolling down a hill in gear) holds", 4000, 2.0f},
      {"not a number is idle", std::nanf(""), 0.8f},
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(EnginePitch(s, c.rpm, 0.8f, 2.0f), c.want) << c.why;
  // With both limits equal there is no range to divide by, and the idle pitch is expected at
  // whatever engine speed.
  s.maxRpm = s.idleRpm;
  EXPECT_FLOAT_EQ(EnginePitch(s, 2000, 0.8f, 2.0f), 0.8f) << "settings with no range of engine speed";
}

struct EngineVoice {
  float pitch, volume;
};

// Reads what the headless audio is playing for the truck's engine loop at this moment. If nothing
// plays, the test fails but gets zeros back, so it can carry on to its other checks.
EngineVoice Heard(testing::TruckScriptWorld& t) {
  SceneNode& node = *t.truck->Find("SuaraMesin");
  Engine& e = *t.w.engine;
  const std::optional<VoiceSettings> v = e.Audio().Headless()->Playing(e.Audio().MainVoice(*node.Get<AudioSource>()));
  EXPECT_TRUE(v) << "the engine loop plays";
  return v ? EngineVoice{v->pitch, v->volume} : EngineVoice{0, 0};
}

TEST(EngineSound, ThePitchFollowsTheEngineSpeedThroughTheGearsAndTheVolumeTheThrottle) {
  testing::TruckScriptWorld t;
  const SuaraMesin& sound = *t.truck->Find("SuaraMesin")->GetScript<SuaraMesin>();
  t.w.engine->RunFrames(60);
  // One start after 60 frames: the loop keeps running and is not started anew.
  EXPECT_EQ(t.w.engine->Audio().TimesStarted("mesin_loop"), 1);
  const EngineVoice idle = Heard(t);
  EXPECT_NEAR(idle.pitch, sound.nadaIdle, 0.01f) << "standing, the engine idles";
  EXPECT_NEAR(idle.volume, sound.volumeLepas, 0.01f);

  Input& input = t.w.engine->GetInput();
  input.SetAxis("Vertical", 1);
  int gear = t.K().gigi, changesUp = 0;
  float previous = idle.pitch, highest = idle.pitch;
  for (int frame = 0; frame < 25 * 60; ++frame) {
    t.w.engine->RunFrame();
    const EngineVoice now = Heard(t);
    const VehicleReadout r = t.K().Vehicle()->Readout();
    // The pitch is worked out again from this frame's engine speed, so a voice one frame late
    // fails. The assertion ends the test at the first mismatch, where 1500 frames could otherwise
    // each report one.
    ASSERT_FLOAT_EQ(now.pitch, EnginePitch(t.K().Vehicle()->Settings(), r.engineRpm, sound.nadaIdle, sound.nadaMaks))
        << "frame " << frame << ": the voice plays at the engine speed of this frame";
    if (r.gear > gear) {
      ++changesUp;
      EXPECT_LT(now.pitch, previous - 0.2f) << "changing up to gear " << r.gear << ", the engine speed drops";
    }
    // Remembered on every frame, changes down included, so that the next change up is measured
    // from the gear really engaged.
    gear = r.gear;
    previous = now.pitch;
    highest = std::max(highest, now.pitch);
  }
  EXPECT_GE(changesUp, 3);
  EXPECT_GT(highest, idle.pitch + 0.8f) << "near the shift point the engine sounds high";
  EXPECT_LE(highest, sound.nadaMaks);
  EXPECT_NEAR(Heard(t).volume, sound.volumeGas, 0.01f) << "at full throttle it is louder";

  input.SetAxis("Vertical", -1);
  // The brake is let go at 0.5 km/h, since holding it on would send the truck into reverse and
  // raise the engine speed again.
  for (int frame = 0; frame < 15 * 60 && t.K().kecepatanKmh > 0.5f; ++frame) t.w.engine->RunFrame();
  input.SetAxis("Vertical", 0);
  EXPECT_NEAR(t.K().kecepatanKmh, 0, 1) << "braked to a stop";
  t.w.engine->RunFrames(120);
  EXPECT_NEAR(Heard(t).pitch, sound.nadaIdle, 0.01f) << "stopped, it idles again";
  EXPECT_NEAR(Heard(t).volume, sound.volumeLepas, 0.01f);
}

TEST(EngineSound, WithoutAPlayerOrATruckItSaysSoAndStaysSilent) {
  testing::TruckScriptWorld t;
  Engine& e = *t.w.engine;
  const ClassInfo* cls = t.w.registry.Find("SuaraMesin");
  ASSERT_NE(cls, nullptr);
  // One node lacks an AudioSource; the other has one but no truck above it, so each meets a
  // different missing part.
  SceneNode& bare = *e.CreateNode("Tanpa").Get();
  e.AddScript(bare, *cls);
  SceneNode& loose = *e.CreateNode("Lepas").Get();
  loose.Add<AudioSource>();
  e.AddScript(loose, *cls);
  e.RunFrames(3);
  // Exactly one message after three frames: the script reports the problem once and not on each
  // frame.
  EXPECT_EQ(t.w.log.CountContaining("SuaraMesin on /Tanpa: the node has no AudioSource"), 1u);
  EXPECT_EQ(t.w.log.CountContaining("SuaraMesin on /Lepas: no Kendaraan"), 1u);
  EXPECT_FLOAT_EQ(loose.Get<AudioSource>()->pitch, 1) << "left as it was";
}

}  // namespace
}  // namespace muatan
