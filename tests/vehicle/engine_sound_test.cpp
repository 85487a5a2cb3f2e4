// The truck's sounds: the engine loop plays while the truck is on the road, its pitch follows the
// engine speed up through each gear and drops at every change up, and its volume rises with the
// throttle; a knock sounds by how hard it was and shakes the chase camera; sliding tyres squeal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "base/services.h"
#include "engine/audio.h"
#include "vehicle/kamera_ikut.h"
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

TEST(TruckSounds, AKnockSoundsAsHardAsItWasAndShakesTheCameraWhileDrivingAndBrakingDoNot) {
  struct Case {
    const char* why;
    bool wall;
    float kmh;
  } cases[] = {
      {"pulling away and braking hard on open ground", false, 40},
      {"into a wall at 12 km/h", true, 12},
      {"into a wall at 35 km/h", true, 35},
  };
  float lastVolume = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing::TruckScriptWorld t;
    Engine& e = *t.w.engine;
    SceneNode& camera = *e.CreateNode("Kamera").Get();
    auto* shake = static_cast<KameraIkut*>(e.AddScript(camera, *t.w.registry.Find("KameraIkut")));
    if (c.wall) {
      SceneNode& wall = *e.CreateNode("Dinding").Get();
      wall.SetPosition({0, 2, 70});
      BoxCollider& box = wall.Add<BoxCollider>();
      box.size = {30, 4, 1};
      e.GetPhysics().Attach(box);
    }
    e.RunFrames(60);
    float mostShake = 0;
    Input& in = e.GetInput();
    for (int i = 0; i < 30 * 60; ++i) {
      const float speed = t.K().kecepatanKmh;
      if (!c.wall && speed >= c.kmh) break;
      in.SetAxis("Vertical", speed < c.kmh ? 1.0f : 0.0f);
      e.RunFrame();
      mostShake = std::max(mostShake, shake->guncangDeg);
      if (c.wall && t.truck->Position().z > 70) break;
    }
    in.SetAxis("Vertical", -1);
    e.RunFrames(5 * 60);
    const HeadlessAudio& heard = *e.Audio().Headless();
    float volume = 0;
    for (const PlayRecord& p : heard.Plays())
      if (p.clip == "benturan") volume = std::max(volume, p.volume);
    if (!c.wall) {
      EXPECT_EQ(heard.StartCount("benturan"), 0) << "no knock";
      EXPECT_EQ(mostShake, 0) << "no shake";
      continue;
    }
    EXPECT_GE(heard.StartCount("benturan"), 1);
    EXPECT_GT(volume, lastVolume) << "a harder knock sounds louder";
    EXPECT_GT(mostShake, 0) << "the camera shook";
    EXPECT_LT(t.truck->Position().z, 70 - 4) << "the wall held the truck";
    lastVolume = volume;
  }
}

TEST(TruckSounds, SlidingTyresSquealAndGrippingOnesAreSilent) {
  struct Case {
    const char* why;
    float steer;
    bool squeals;
  } cases[] = {{"straight on at 60 km/h", 0, false}, {"full lock at 60 km/h: the front tyres slide", 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    testing::TruckScriptWorld t;
    Engine& e = *t.w.engine;
    Input& in = e.GetInput();
    in.SetAxis("Vertical", 1);
    for (int i = 0; i < 40 * 60 && t.K().kecepatanKmh < 60; ++i) e.RunFrame();
    AudioSource& squeal = *t.truck->Find("SuaraBan")->Get<AudioSource>();
    EXPECT_LT(squeal.volume, 0.05f) << "speeding up in a straight line";
    in.SetAxis("Vertical", 0);
    in.SetAxis("Horizontal", c.steer);
    float loudest = 0;
    for (int i = 0; i < 2 * 60; ++i) {
      e.RunFrame();
      loudest = std::max(loudest, squeal.volume);
    }
    if (c.squeals) {
      EXPECT_GT(loudest, 0.3f);
    } else {
      EXPECT_LT(loudest, 0.05f);
    }
    EXPECT_TRUE(e.Audio().IsPlaying(squeal)) << "the loop plays on, however soft";
  }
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
