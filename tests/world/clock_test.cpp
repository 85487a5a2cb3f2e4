// The day-night clock driven by game time: ticks and the time text, the sun's angle, the sky's
// phases with and without rain, the night switch and its readers, and bad scene data.

#include <cmath>
#include <limits>

#include "base/services.h"
#include "scene/assets.h"
#include "world_fixture.h"

namespace muatan::testing {
namespace {

// Each colour but black fills one channel of its own, so a blend can be read off directly: halfway
// from red to green is 0.5, 0.5, 0.
constexpr Colour kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kBlack{0, 0, 0, 1};
// Must equal the intensity written for /Sun in ClockNodes; the tests use it to show that the clock
// has not touched the light.
constexpr float kSceneSunIntensity = 0.5f;
// NaN marks "not checked" because no real intensity can equal it. It does not equal itself either,
// so it has to be tested with isnan.
constexpr float kNone = std::numeric_limits<float>::quiet_NaN();

// Ticks from the start at 06:00 until HH:MM of clock day `day`; a clock day runs from 06:00 to
// 05:59 and the first is 0.
constexpr float TicksAt(int h, int m, int day = 0) {
  // Hours are counted from 06:00. The remainder of a negative number is negative in C++, so 24 is
  // added and the remainder taken again: 05:50 gives -1, then 23, then 23 * 60 + 50 = 1430
  // minutes. At 6 ticks a minute that is 8580, and a whole day of 1440 minutes is 8640.
  return static_cast<float>(((((h - 6) % 24 + 24) % 24) * 60 + m) * 6 + day * 8640);
}

// Morning red, midday green, late afternoon blue, night black; transitions of 60 seconds.
json ClockNodes(const json& clockFields = json::object()) {
  json nodes = json::parse(R"([
    {"path": "/Rain", "scripts": [{"class": "HujanManager", "fields": {"obj_hujan": "/Rain/Effect"}}]},
    {"path": "/Rain/Effect", "active": false},
    {"path": "/Sun", "components": {"LightSource": {"intensity": 0.5, "shadows": "soft"}}},
    {"path": "/Clock", "scripts": [{"class": "TimeManager", "fields": {
      "skybox_mat": "TestSky", "mat_emision": "TestGlow",
      "color_pagi": [1, 0, 0, 1], "color_siang": [0, 1, 0, 1], "color_sore": [0, 0, 1, 1], "color_malam": [0, 0, 0, 1],
      "sunTransform": "/Sun", "sun_intensity": "/Sun",
      "index_sky_transition": [60, 60, 60], "max_value": 1.0}}]},
    {"path": "/Lamps", "scripts": [{"class": "LampuMalamManager", "fields": {"lampu_malam": "/Lamps/Night"}}]},
    {"path": "/Lamps/Night"},
    {"path": "/Label", "components": {"TextLabel": {"text": "--:--"}}, "scripts": [{"class": "ShowTextTiime"}]}
  ])");
  // Index 3 is the /Clock node, so the order of the list above matters.
  // ReadersLeaveTheirNodesAloneWithoutALiveClock also depends on it when it cuts the list after
  // the clock.
  json& fields = nodes[3]["scripts"][0]["fields"];
  for (auto it = clockFields.begin(); it != clockFields.end(); ++it) {
    // A null takes the field out altogether, which is how a test leaves a reference unset; any
    // other value replaces the scene's own or is added.
    if (it.value().is_null()) fields.erase(it.key());
    else fields[it.key()] = it.value();
  }
  return nodes;
}

::testing::AssertionResult SameColour(Colour found, Colour want) {
  // Blends are sums of many small float steps, so the channels are compared with a margin.
  constexpr float kTolerance = 1e-4f;
  if (std::fabs(found.r - want.r) <= kTolerance && std::fabs(found.g - want.g) <= kTolerance &&
      std::fabs(found.b - want.b) <= kTolerance && std::fabs(found.a - want.a) <= kTolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "found " << ToHexRGBA(found) << ", expected " << ToHexRGBA(want);
}

class ClockTest : public WorldFixture {
 protected:
  void StartClock(const json& clockFields = json::object()) {
    WriteScene("Clock", ClockNodes(clockFields));
    Start("Clock");
    ASSERT_NE(TimeManager::instance(GetEngine()).Get(), nullptr) << LogText();
  }
  // The clock is looked up at every call, so the helper still finds the right one after FreshWorld
  // has replaced the world within a test.
  TimeManager& Clock() { return TimeManager::instance(GetEngine()).Checked(); }
  SceneNode& Find(const char* path) {
    // Only the scene named "Clock" is searched; a test that loads other scenes has to find its
    // nodes itself.
    SceneNode* n = GetEngine().FindScene("Clock")->Find(path);
    EXPECT_NE(n, nullptr) << path;
    return *n;
  }
  const TextLabel& Label() { return *Find("/Label").Get<TextLabel>(); }
  const LightSource& Sun() { return *Find("/Sun").Get<LightSource>(); }
  float Emission() { return GetEngine().GetAssets().Material("TestGlow")->GetFloat("_Emission"); }
  Colour Tint() { return GetEngine().GetAssets().Material("TestSky")->GetColour("_Tint"); }
  // Runs until the tick count reaches `ticks`: the frame of that tick has run, and its OnFrame
  // still saw the clock before the tick.
  void RunToTick(float ticks) {
    ASSERT_TRUE(RunUntil([&] { return Clock().m_SecondCurr >= ticks; }, 2000000));
    // The wait ends at or past the wanted tick, and this asks for exactly that tick. Callers must
    // therefore list their ticks in rising order, as an earlier one would end the wait at once and
    // fail here. Equality is fair on floats because whole numbers of this size are held exactly.
    ASSERT_EQ(Clock().m_SecondCurr, ticks);
  }
  // One sky colour has to reach three places: the clock's own field, the material's tint and the
  // fog. The ambient colour is passed separately because it parts from the sky after midday.
  void ExpectSky(Colour sky, Colour ambient) {
    EXPECT_TRUE(SameColour(Clock().tempcolor, sky)) << "sky";
    EXPECT_TRUE(SameColour(Tint(), sky)) << "_Tint";
    EXPECT_TRUE(SameColour(GetEngine().Render().fogColour, sky)) << "fog";
    EXPECT_TRUE(SameColour(GetEngine().Render().ambientSkyColour, ambient)) << "ambient";
  }
};

struct TickCase {
  float ticks;
  const char* text;
  const char* reason;
};

TEST_F(ClockTest, TicksAdvanceTheTimeText) {
  const TickCase cases[] = {
      {1, "06:00", "the first tick writes the text; no minute has passed yet"},
      {59, "06:00", "still within the first ten minutes"},
      {60, "06:10", "60 ticks make ten clock minutes"},
      {360, "07:00", "six steps of ten minutes make the hour"},
      {TicksAt(12, 0), "12:00", "midday"},
      {TicksAt(23, 50), "23:50", "the last step of the day"},
      {TicksAt(23, 50) + 60, "00:00", "the hour wraps after 23"},
      {TicksAt(6, 0, 1), "06:00", "a clock day is 8640 ticks"},
  };
  StartClock();
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.reason);
    RunToTick(c.ticks);
    EXPECT_EQ(Clock().m_textTimeCurr, c.text);
    // The label ran in the tick's frame with the old text, so it needs one more. A single frame is
    // far shorter than a tick, and the next row can still be reached exactly.
    GetEngine().RunFrame();
    EXPECT_EQ(Label().text, c.text) << "the label shows the text from the next frame";
  }
}

TEST_F(ClockTest, TextKeepsItsStartValueUntilTheFirstTick) {
  struct Case {
    // The seconds of game time that one tick takes.
    float longtime;
    const char* startText;
    const char* reason;
  } cases[] = {
      {1, "", "no start value: the label is emptied until the first tick"},
      {1, "06:00", "the scene's start value shows at once"},
      {2, "", "the first tick comes longtime seconds after the start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    FreshWorld();
    StartClock({{"longtime", c.longtime}, {"m_textTimeCurr", c.startText}});
    // Taken after the scene has started, so that the difference below is the wait for the first
    // tick and leaves out the loading.
    const double started = GetEngine().Time().time;
    // No frame is run by hand before this check. The scene's label says "--:--", so even an empty
    // start value must already have replaced that text.
    EXPECT_EQ(Label().text, c.startText);
    ASSERT_TRUE(RunUntil([&] { return Clock().m_SecondCurr >= 1; }));
    EXPECT_NEAR(GetEngine().Time().time - started, c.longtime, 1e-6);
    EXPECT_EQ(Clock().m_textTimeCurr, "06:00");
  }
}

// The pitches fit 18 degrees an hour with 0 at 07:00: 06:00 gives -18 and 12:00 gives 90.
// Twenty-four hours at that rate would be 432 degrees, which is no whole number of turns, so the
// second-day rows show that the angle starts over with each clock day.
TEST_F(ClockTest, SunTurnsWithTheTicks) {
  const struct {
    float ticks;
    float pitch;
    const char* reason;
  } cases[] = {
      {0, -18, "at the start, below the horizon"},
      {TicksAt(7, 0), 0, "07:00: level with the horizon"},
      {TicksAt(12, 0), 90, "12:00: straight down"},
      {TicksAt(17, 0), 180, "17:00: level on the far side"},
      {TicksAt(7, 0, 1), 0, "the second day's 07:00 is level again"},
      {TicksAt(12, 0, 1), 90, "and its midday straight down"},
  };
  StartClock();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    if (c.ticks > 0) RunToTick(c.ticks);
    const Quat want = Quat::Euler(c.pitch, TimeManager::kSunYaw, 0);
    // Rotations are compared by the angle between them and not by their Euler angles, which are
    // ambiguous at a pitch of 90 and have a second form at 180.
    EXPECT_LT(AngleBetween(Find("/Sun").Rotation(), want), 0.01f)
        << "found euler " << Find("/Sun").EulerAngles().x << " " << Find("/Sun").EulerAngles().y;
  }
}

struct PhaseCase {
  float ticks;
  Colour sky;
  Colour ambient;
  float sunIntensity;  // kNone: not checked
  const char* reason;
};

// With one tick a second and transitions of 60 seconds, 30 ticks past 07:00, 15:00 or 17:00 is the
// middle of a blend, where both colours count half. The rows in between check that a finished
// blend holds its colour until the next one begins.
TEST_F(ClockTest, DryDayBlendsThroughItsPhases) {
  const PhaseCase cases[] = {
      {TicksAt(6, 0), kRed, kRed, kSceneSunIntensity, "the start shows the morning colour everywhere"},
      {TicksAt(6, 30), kRed, kRed, kSceneSunIntensity, "before 07:00 nothing blends; the sun keeps its scene value"},
      {TicksAt(7, 0) + 30, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, kNone, "halfway through the morning blend"},
      {TicksAt(9, 0), kGreen, kGreen, kNone, "the morning blend is done"},
      {TicksAt(12, 0), kGreen, kGreen, kNone, "midday changes nothing"},
      {TicksAt(15, 0) + 30, {0, 0.5f, 0.5f, 1}, kGreen, kNone, "the afternoon blend leaves the ambient colour"},
      {TicksAt(16, 30), kBlue, kGreen, kNone, "the afternoon blend is done"},
      {TicksAt(17, 0) + 30, {0, 0, 0.5f, 1}, kRed, 0, "the evening turns the sun off; ambient takes the morning colour"},
      {TicksAt(19, 0), kBlack, kRed, 0, "night"},
      {TicksAt(6, 0, 1) + 1, kBlack, kRed, 0, "the night colour holds until the next morning blend"},
      {TicksAt(7, 0, 1) + 30, {0.5f, 0.5f, 0, 1}, {0.5f, 0.5f, 0, 1}, kNone, "the second morning blends again"},
  };
  StartClock();
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.reason);
    // At tick 0 nothing is run, so the first row sees what the clock set up at its start.
    if (c.ticks > 0) RunToTick(c.ticks);
    ExpectSky(c.sky, c.ambient);
    if (!std::isnan(c.sunIntensity)) {
      EXPECT_FLOAT_EQ(Sun().intensity, c.sunIntensity);
    }
  }
}

TEST_F(ClockTest, RainKeepsTheMorningColourUntilTheEvening) {
  // Has to be stored before StartClock, because the rain is stepped while the scene starts.
  prefs_.SetInt("Hujan", 2);  // this start steps it to 3
  const PhaseCase cases[] = {
      {TicksAt(6, 30), kRed, kRed, kSceneSunIntensity, "rain: no morning blend"},
      {TicksAt(9, 0), kRed, kRed, kSceneSunIntensity, "no sun ramp either"},
      {TicksAt(16, 0), kRed, kRed, kSceneSunIntensity, "no afternoon blend"},
      {TicksAt(17, 50), kRed, kRed, kSceneSunIntensity, "the rainy evening starts only at 18:00"},
      {TicksAt(18, 0) + 30, {0.5f, 0, 0, 1}, kRed, 0, "from the morning colour towards the night"},
      {TicksAt(19, 0), kBlack, kRed, 0, "night"},
  };
  StartClock();
  EXPECT_EQ(prefs_.GetInt("Hujan"), 3);
  for (const PhaseCase& c : cases) {
    SCOPED_TRACE(c.reason);
    RunToTick(c.ticks);
    ExpectSky(c.sky, c.ambient);
    EXPECT_FLOAT_EQ(Sun().intensity, c.sunIntensity);
  }
}

// The switch is seen one tick after the hour because the frame that makes the tick still worked
// with the time before it. The time text then reads 18:00 for 60 ticks, so firing once needs more
// than a comparison with the time.
TEST_F(ClockTest, NightSwitchFiresOnceAtSixInTheEveningAndResetsAtSixInTheMorning) {
  const struct {
    float ticks;
    bool night;
    const char* reason;
  } cases[] = {
      {TicksAt(6, 0) + 1, false, "a start at 06:00 is day: the morning switch does not fire"},
      {TicksAt(18, 0), false, "the frame of the 18:00 tick still saw 17:50"},
      {TicksAt(18, 0) + 1, true, "the 18:00 switch"},
      {TicksAt(5, 50) + 1, true, "it fires once: night holds until the morning"},
      {TicksAt(6, 0, 1) + 1, false, "the 06:00 switch"},
      {TicksAt(17, 50, 1) + 1, false, "day again"},
      {TicksAt(18, 0, 1) + 1, true, "and the next evening switches again"},
  };
  StartClock();
  int switches = 0;
  bool wasNight = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    RunToTick(c.ticks);
    // Counts the changes between day and night that the rows expect. The log must hold exactly as
    // many lines, so a switch that fired again on a later frame would show even though the state
    // looked right. The three changes in the table make 3 at the end.
    if (c.night != wasNight) ++switches;
    wasNight = c.night;
    EXPECT_EQ(Clock().kondisi_malam, c.night);
    EXPECT_FLOAT_EQ(Emission(), c.night ? 1.3f : 0.0f);
    EXPECT_EQ(Find("/Lamps/Night").ActiveSelf(), c.night) << "night lamps";
    EXPECT_EQ(log_.CountContaining("Tes Panggil"), static_cast<size_t>(switches));
    // The morning switch also clears the progress of the blends and of the sun's ramp; without
    // that the second day would have nothing left to blend.
    if (c.ticks == TicksAt(6, 0, 1) + 1) {
      EXPECT_EQ(Clock().index_color_skybox, (std::vector<float>{0, 0, 0})) << "the elapsed times return to 0";
      EXPECT_EQ(Clock().value_intensity, 0);
    }
  }
}

// The ramp counts up from 0, not from the scene's 0.5. At 1/24 a second, 12 seconds give 0.5. With
// longtime 2, six ticks also last 12 seconds but the rate doubles, which gives 1.0. The whole
// 60-second blend gives 2.5 when the maximum does not stop it first.
TEST_F(ClockTest, MorningRampRaisesTheSunUntilAboveMaxOrTheBlendEnds) {
  const struct {
    float longtime, maxValue;
    float ticks;
    // The bounds of the capped rows allow one step of 1/96 past the maximum, because the value is
    // compared before the next step is added and not cut back afterwards.
    float low, high;
    const char* reason;
  } cases[] = {
      {1, 10, TicksAt(7, 0) + 12, 0.5f - 1e-4f, 0.5f + 1e-4f, "1/24 per second with longtime 1"},
      {2, 10, TicksAt(7, 0) + 6, 1.0f - 1e-4f, 1.0f + 1e-4f, "longtime also scales the rate: 12 seconds"},
      {1, 10, TicksAt(11, 0), 2.5f - 1e-3f, 2.5f + 1e-3f, "adding stops when the 60-second blend ends"},
      {1, 1, TicksAt(11, 0), 1.0f + 1e-7f, 1.0f + 1.0f / 96 + 1e-5f, "adding stops once above max_value"},
      {1, 0, TicksAt(11, 0), 1.0f / 96 - 1e-6f, 1.0f / 96 + 1e-6f, "one step takes it above a max of 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    FreshWorld();
    StartClock({{"longtime", c.longtime}, {"max_value", c.maxValue}});
    RunToTick(c.ticks);
    EXPECT_GE(Sun().intensity, c.low);
    EXPECT_LE(Sun().intensity, c.high);
    // Exact equality holds because the light is given the clock's value as it is.
    EXPECT_EQ(Sun().intensity, Clock().value_intensity);
  }
}

TEST_F(ClockTest, TransitionsWithoutLengthNeverRun) {
  const struct {
    float length;
    const char* reason;
  } cases[] = {{0, "zero lengths"}, {-10, "negative lengths"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    FreshWorld();
    StartClock({{"index_sky_transition", {c.length, c.length, c.length}}});
    // Each tick lies well past the start of one of the three blends, at 07:00, 15:00 and 17:00, so
    // a blend that ran at all would have changed the morning colour by then.
    for (float ticks : {TicksAt(9, 0), TicksAt(16, 30), TicksAt(19, 0)}) {
      RunToTick(ticks);
      ExpectSky(kRed, kRed);
      EXPECT_FLOAT_EQ(Sun().intensity, kSceneSunIntensity) << "neither the ramp nor the evening touched the sun";
    }
    EXPECT_TRUE(Clock().kondisi_malam) << "the night switch does not depend on the blends";
  }
}

TEST_F(ClockTest, ListsOfTheWrongLengthAreLoggedAndPadded) {
  // One list is too short and the other too long. Each must be named once in the log with the
  // length found, and the clock must still run.
  StartClock({{"index_sky_transition", {60}}, {"index_color_skybox", {0, 0, 0, 0}}});
  EXPECT_EQ(log_.CountContaining("index_sky_transition holds 1 values instead of 3"), 1u);
  EXPECT_EQ(log_.CountContaining("index_color_skybox holds 4 values instead of 3"), 1u);
  // The one length that was given still works, so the morning blend reaches green as usual.
  RunToTick(TicksAt(9, 0));
  ExpectSky(kGreen, kGreen);
  RunToTick(TicksAt(19, 0));
  ExpectSky(kGreen, kGreen);  // the missing lengths count as 0: those blends never run
  EXPECT_TRUE(Clock().kondisi_malam);
}

TEST_F(ClockTest, MissingReferencesAreLoggedAndTheClockRunsOn) {
  // Each null removes one reference through ClockNodes, so the clock starts with nothing to tint,
  // light or turn.
  StartClock({{"skybox_mat", nullptr}, {"mat_emision", nullptr}, {"sunTransform", nullptr}, {"sun_intensity", nullptr}});
  for (const char* what : {"no sky material", "no emissive material", "no sun node", "no sun light"})
    EXPECT_EQ(log_.CountContaining(what), 1u) << what;
  RunToTick(TicksAt(18, 0) + 1);
  EXPECT_EQ(Clock().m_textTimeCurr, "18:00");
  EXPECT_TRUE(Clock().kondisi_malam);
  // The fog still follows the clock's colour, as it belongs to the engine's render settings and
  // needs none of the missing references.
  EXPECT_TRUE(SameColour(GetEngine().Render().fogColour, Clock().tempcolor));
  EXPECT_FLOAT_EQ(Sun().intensity, kSceneSunIntensity);
  // The gaps are reported below the error level, since the clock can go on without these parts.
  for (const auto& line : log_.Lines()) EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(ClockTest, ReadersLeaveTheirNodesAloneWithoutALiveClock) {
  WriteScene("Readers", json::parse(R"([
    {"path": "/Lamps", "scripts": [{"class": "LampuMalamManager", "fields": {"lampu_malam": "/Lamps/Night"}}]},
    {"path": "/Lamps/Night"},
    {"path": "/Label", "components": {"TextLabel": {"text": "--:--"}}, "scripts": [{"class": "ShowTextTiime"}]}
  ])"));
  json clockOnly = ClockNodes();
  // Keeps the first four nodes: the rain, its effect, the sun and the clock.
  clockOnly.erase(clockOnly.begin() + 4, clockOnly.end());  // the clock's scene without its readers
  WriteScene("ClockOnly", clockOnly);

  Start("Readers");
  Scene& readers = *GetEngine().FindScene("Readers");
  // These references are kept through the rest of the test. They stay valid because the clock's
  // scene is loaded beside this one and is the only one unloaded.
  SceneNode& lamps = *readers.Find("/Lamps/Night");
  TextLabel& label = *readers.Find("/Label")->Get<TextLabel>();
  GetEngine().RunFrames(20);
  EXPECT_FALSE(lamps.ActiveSelf()) << "hidden at start";
  EXPECT_EQ(label.text, "--:--") << "no clock: the label keeps its text";

  Start("ClockOnly", LoadMode::Additive);
  RunToTick(TicksAt(18, 0) + 1);
  // The readers looked at the clock before the tick's frame was over, so one more frame lets them
  // show the evening.
  GetEngine().RunFrame();
  EXPECT_TRUE(lamps.ActiveSelf());
  EXPECT_EQ(label.text, "18:00");

  GetEngine().Scenes().UnloadSceneAsync("ClockOnly");
  // The unloading is asynchronous, so a few frames pass before the scene is expected to be gone.
  GetEngine().RunFrames(3);
  ASSERT_EQ(GetEngine().FindScene("ClockOnly"), nullptr);
  EXPECT_EQ(TimeManager::instance(GetEngine()).Get(), nullptr) << "the clock of an ended scene counts as none";
  // Long enough for a clock still running to tick several times, so the unchanged lamps and text
  // show that the readers stopped following it.
  GetEngine().RunFrames(200);
  EXPECT_TRUE(lamps.ActiveSelf()) << "left as the last clock set them";
  EXPECT_EQ(label.text, "18:00");
}

}  // namespace
}  // namespace muatan::testing
