#include "world/time_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/log.h"
#include "base/services.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "store/keys.h"

namespace muatan {

ScriptRef<TimeManager> TimeManager::instance(const Engine& engine) { return Instance<TimeManager>(engine); }

namespace {

// The cast drops any fraction: 6.0 gives "06".
std::string TwoDigits(float value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", static_cast<int>(value));
  return buf;
}

}  // namespace

// ---- TimeManager ----

void TimeManager::Register(ClassBuilder<TimeManager>& c) {
  c.Field("longtime", &TimeManager::longtime)
      .Field("skybox_mat", &TimeManager::skybox_mat)
      .Field("color_pagi", &TimeManager::color_pagi)
      .Field("color_siang", &TimeManager::color_siang)
      .Field("color_sore", &TimeManager::color_sore)
      .Field("color_malam", &TimeManager::color_malam)
      .State("tempcolor", &TimeManager::tempcolor)
      .Field("sunTransform", &TimeManager::sunTransform)
      .Field("sun_intensity", &TimeManager::sun_intensity)
      .State("m_HoursCurr", &TimeManager::m_HoursCurr)
      // The minutes, ticks and text start from the scene's values.
      .Field("m_MinutesCurr", &TimeManager::m_MinutesCurr)
      .Field("m_SecondCurr", &TimeManager::m_SecondCurr)
      .Field("m_textTimeCurr", &TimeManager::m_textTimeCurr)
      .Field("index_color_skybox", &TimeManager::index_color_skybox)
      .Field("index_sky_transition", &TimeManager::index_sky_transition)
      .State("kondisi_malam", &TimeManager::kondisi_malam)
      .Field("mat_emision", &TimeManager::mat_emision)
      .State("isPanggilEmission", &TimeManager::isPanggilEmission)
      .State("isPanggilSudahMalam", &TimeManager::isPanggilSudahMalam)
      .State("value_intensity", &TimeManager::value_intensity)
      .Field("max_value", &TimeManager::max_value);
}

float TimeManager::SunPitch(float ticks) {
  // The sun turns once per 7200 ticks while a clock day has 8640, so the angle is taken from the
  // ticks within the current clock day: every day the sun rises and sets at the same hours.
  const float ofDay = std::fmod(ticks, kTicksPerDay);
  // At 360 ticks the pitch is 0 degrees, at 2160 it is 1800 / 7200 * 360 = 90, and at 8640 the
  // remainder is 0 and the pitch -18, as at tick 0.
  return (ofDay - 360.0f) / kTicksPerSunTurn * 360.0f;
}

void TimeManager::OnCreate() { SetInstance(*this); }

void TimeManager::CheckSceneData() {
  Log& log = LogOf(GetEngine());
  const std::string where = "TimeManager on " + Node().Path() + ": ";
  // Both lists are read by transition index; a short list would be read past its end.
  for (auto* list : {&index_color_skybox, &index_sky_transition}) {
    if (list->size() == 3) continue;
    const char* name = list == &index_color_skybox ? "index_color_skybox" : "index_sky_transition";
    log.Error(where + name + " holds " + std::to_string(list->size()) +
              " values instead of 3; missing ones count as 0, extra ones are ignored");
    list->resize(3, 0.0f);
  }
  if (!skybox_mat) log.Warning(where + "no sky material; the sky tint stays as it is");
  if (!mat_emision) log.Warning(where + "no emissive material; the night glow stays off");
  if (!sunTransform) log.Warning(where + "no sun node; the sun does not turn");
  if (!sun_intensity) log.Warning(where + "no sun light; its intensity stays as it is");
}

void TimeManager::OnStart() {
  CheckSceneData();
  isPanggilEmission = true;
  SetEmission(0);
  kondisi_malam = false;
  m_HoursCurr = 6;
  tempcolor = color_pagi;
  RenderSettings& render = RenderOf(GetEngine());
  render.fogColour = color_pagi;
  render.ambientSkyColour = color_pagi;
  if (skybox_mat) skybox_mat->SetColour("_Tint", tempcolor);
  SetSunAngle();
  StartRoutine(TimerMove());
}

// Loops without end, so the first tick comes `longtime` seconds after the start. The wait reads
// `longtime` afresh on each round.
TimedRoutine TimeManager::TimerMove() {
  for (;;) {
    co_await WaitSeconds{longtime};
    Tick();
  }
}

void TimeManager::Tick() {
  m_SecondCurr = m_SecondCurr + 1;
  SetSunAngle();
  // 60 ticks make ten clock minutes, so an hour takes 360 ticks and a day 8640. The exact test
  // relies on a whole number of ticks.
  if (std::fmod(m_SecondCurr, 60.0f) == 0) m_MinutesCurr = m_MinutesCurr + 10;
  if (m_MinutesCurr >= 60) {
    m_MinutesCurr = 0;
    m_HoursCurr = m_HoursCurr + 1;
  }
  if (m_HoursCurr > 23) m_HoursCurr = 0;
  m_textTimeCurr = TwoDigits(m_HoursCurr) + ":" + TwoDigits(m_MinutesCurr);
}

// Advances transition k by one frame and returns whether it ran. The clamp makes the last step
// land exactly on `to`: with length 10, elapsed 9.9 and a frame of 0.2 s, 10.1 / 10 becomes 1.
// Later calls return false and leave tempcolor at that colour.
bool TimeManager::RunTransition(size_t k, Colour from, Colour to) {
  float& elapsed = index_color_skybox[k];
  const float length = index_sky_transition[k];
  // A zero or negative length never runs, which also keeps the division below safe.
  if (!(elapsed < length)) return false;
  elapsed = elapsed + Time().deltaTime;
  const float f = std::clamp(elapsed / length, 0.0f, 1.0f);
  tempcolor = Lerp(from, to, f);
  return true;
}

void TimeManager::OnFrame() {
  RenderSettings& render = RenderOf(GetEngine());
  const float h = m_HoursCurr;
  if (Prefs().GetInt(keys::kHujan) != kRainy) {
    if (h > 6 && h < 11 && RunTransition(0, color_pagi, color_siang)) {
      if (value_intensity <= max_value) {
        value_intensity = value_intensity + longtime / 24.0f * Time().deltaTime;
        SetSunIntensity(value_intensity);
      }
      render.ambientSkyColour = tempcolor;
    }
    if (h > 14 && h < 17) RunTransition(1, color_siang, color_sore);
    if (h > 16 && h < 19 && RunTransition(2, color_sore, color_malam)) {
      SetSunIntensity(0);
      render.ambientSkyColour = color_pagi;
    }
  } else {
    // Rain: a grey day that only darkens from 18:00.
    if (h > 17 && h < 19 && RunTransition(2, color_pagi, color_malam)) {
      SetSunIntensity(0);
      render.ambientSkyColour = color_pagi;
    }
  }
  SetSkyColour(tempcolor);

  if (h == 18 && isPanggilEmission) {
    SetEmission(kNightEmission);
    kondisi_malam = true;
    isPanggilSudahMalam = true;
    LogOf(GetEngine()).Info("Tes Panggil");
    isPanggilEmission = false;
  }
  if (h == 6 && isPanggilSudahMalam) {
    value_intensity = 0;
    SetEmission(0);
    kondisi_malam = false;
    isPanggilEmission = true;
    std::fill(index_color_skybox.begin(), index_color_skybox.end(), 0.0f);
    LogOf(GetEngine()).Info("Tes Panggil");
    isPanggilSudahMalam = false;
  }
}

void TimeManager::SetSunAngle() {
  if (SceneNode* sun = sunTransform.Get()) sun->SetEulerAngles({SunPitch(m_SecondCurr), kSunYaw, 0});
}

void TimeManager::SetSunIntensity(float value) {
  if (LightSource* light = sun_intensity.Get()) light->intensity = value;
}

void TimeManager::SetEmission(float value) {
  if (mat_emision) mat_emision->SetFloat("_Emission", value);
}

void TimeManager::SetSkyColour(Colour c) {
  if (skybox_mat) skybox_mat->SetColour("_Tint", c);
  RenderOf(GetEngine()).fogColour = c;
}

// ---- ShowTextTiime ----

void ShowTextTiime::Register(ClassBuilder<ShowTextTiime>& c) { c.State("texttime", &ShowTextTiime::texttime); }

void ShowTextTiime::OnStart() {
  texttime = Node().GetRef<TextLabel>();
  if (!texttime) LogOf(GetEngine()).Warning("ShowTextTiime on " + Node().Path() + ": the node has no text label");
}

void ShowTextTiime::OnFrame() {
  TimeManager* clock = TimeManager::instance(GetEngine()).Get();
  TextLabel* label = texttime.Get();
  if (!clock || !label) return;
  // Without a clock the label keeps its last text.
  label->text = clock->m_textTimeCurr;
}

// ---- LampuMalamManager ----

void LampuMalamManager::Register(ClassBuilder<LampuMalamManager>& c) {
  c.Field("lampu_malam", &LampuMalamManager::lampu_malam);
}

void LampuMalamManager::OnStart() {
  SceneNode* lamps = lampu_malam.Get();
  if (!lamps) {
    LogOf(GetEngine()).Warning("LampuMalamManager on " + Node().Path() + ": no night-lamp node");
    return;
  }
  lamps->SetActive(false);
}

void LampuMalamManager::OnFrame() {
  TimeManager* clock = TimeManager::instance(GetEngine()).Get();
  SceneNode* lamps = lampu_malam.Get();
  if (!clock || !lamps) return;
  lamps->SetActive(clock->kondisi_malam);
}

}  // namespace muatan
