#pragma once
// The driving scene's day-night clock and the two small scripts that read it.
//
// The clock starts at 06:00 on every scene start and ticks once per `longtime` seconds of game
// time; 60 ticks make 10 clock minutes. Each frame it blends the sky (the sky material's "_Tint"
// and the fog colour, plus the ambient sky colour in the morning) through the day's phases and
// switches the night mode on at 18:00 and off at 06:00.
//
// Order within a frame: OnFrame runs before the tick routine, so the frame in which a tick moves
// the hour on still sees the old hour; the phase and night switch of the new hour begin a frame
// later.

#include <string>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/light_source.h"
#include "scene/render_assets.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class TimeManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "TimeManager";
  static void Register(ClassBuilder<TimeManager>& c);

  // "Hujan" holds this value in a rainy scene.
  static constexpr int kRainy = 3;
  static constexpr float kNightEmission = 1.3f;
  static constexpr float kTicksPerSunTurn = 7200;
  static constexpr float kTicksPerDay = 8640;
  static constexpr float kSunYaw = 220;

  // The clock created last; the readers below use it. None once its scene has ended.
  static ScriptRef<TimeManager> instance(const Engine& engine);

  float longtime = 1;
  MaterialRef skybox_mat;
  Colour color_pagi;
  Colour color_siang;
  Colour color_sore;
  Colour color_malam;
  Colour tempcolor;
  NodeRef sunTransform;
  Ref<LightSource> sun_intensity;
  float m_HoursCurr = 0;
  float m_MinutesCurr = 0;
  float m_SecondCurr = 0;
  std::string m_textTimeCurr;
  // Elapsed seconds and lengths of the morning, afternoon and evening transitions.
  std::vector<float> index_color_skybox{0, 0, 0};
  std::vector<float> index_sky_transition{0, 0, 0};
  bool kondisi_malam = false;
  MaterialRef mat_emision;
  bool isPanggilEmission = false;
  bool isPanggilSudahMalam = false;
  float value_intensity = 0;
  float max_value = 0;

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;

  // Advances the clock by one tick every `longtime` seconds, for as long as the clock lives.
  TimedRoutine TimerMove();

  // The sun's pitch in degrees for tick count `ticks`.
  static float SunPitch(float ticks);

 private:
  void Tick();
  void SetSunAngle();
  void SetSunIntensity(float value);
  void SetEmission(float value);
  void SetSkyColour(Colour c);
  // Runs transition k for this frame when it is still short of its length; false when it did not run.
  bool RunTransition(size_t k, Colour from, Colour to);
  void CheckSceneData();
};

// Shows the clock's time on the text label of its own node.
class ShowTextTiime : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ShowTextTiime";
  static void Register(ClassBuilder<ShowTextTiime>& c);

  Ref<TextLabel> texttime;

  void OnStart() override;
  void OnFrame() override;
};

// Shows the night lamps while the clock's night mode is on.
class LampuMalamManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LampuMalamManager";
  static void Register(ClassBuilder<LampuMalamManager>& c);

  NodeRef lampu_malam;

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace muatan
