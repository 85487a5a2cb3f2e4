#pragma once
// The settings panel's desktop options (engine/player_options.h): the sound volumes, the window,
// the renderer's quality, the text size and the keys. Each press changes the option at once,
// writes the settings file and shows the new value; the sound follows at once, the window, the
// renderer and the text from the next drawn frame. A key's button waits for the next key pressed
// (the gamepad's for the next button or trigger), which the window binds to that action; the
// back key cancels the wait.

#include <string>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class OptionsStore;

class PengaturanOpsi : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PengaturanOpsi";
  static void Register(ClassBuilder<PengaturanOpsi>& c);

  std::vector<NodeRef> teksvolume;  // labels: [0] master, [1] engine, [2] effects
  NodeRef tekslayarpenuh;           // "Yes" / "No" on the full-screen button
  NodeRef teksukuran;               // the window's size
  NodeRef tekskualitas;
  NodeRef teksukuranteks;
  std::vector<NodeRef> tombolkunci;  // by action (PlayerAction order): the keyboard's button
  std::vector<NodeRef> tombolpad;    // by action: the gamepad's button
  std::vector<NodeRef> halamankunci;  // the pages of the keys' list; one shows

  // Window sizes the panel steps through.
  static constexpr std::pair<int, int> kWindowSizes[] = {{1024, 768}, {1280, 720}, {1366, 768}, {1600, 900},
                                                          {1920, 1080}, {2560, 1440}};
  static constexpr int kVolumeStepPercent = 10;

  void OnStart() override;
  void OnFrame() override;
  // The settings open over the paused drive too.
  bool RunsWhilePaused() const override { return true; }

  // "master", "engine" or "effects", then "+" or "-": a step of kVolumeStepPercent.
  void OnClick_Volume(const std::string& which);
  void OnClick_LayarPenuh();
  // One step through kWindowSizes, the quality levels or the text sizes: 1 on, -1 back.
  void OnClick_UkuranJendela(int step);
  void OnClick_Kualitas(int step);
  void OnClick_UkuranTeks(int step);
  // By action number (PlayerAction order): wait for a key, or a gamepad control; reset both.
  void OnClick_GantiKunci(int action);
  void OnClick_GantiPad(int action);
  void OnClick_ResetKunci(int action);
  void OnClick_HalamanKunci();

  // What a key's or a gamepad control's button shows.
  static std::string KeysText(const std::vector<std::string>& keys);
  static std::string PadText(std::string_view control);

 private:
  OptionsStore* Store();
  void Refresh();
  std::string Word(std::string_view key, std::string_view fallback);
  uint64_t shownRevision_ = ~uint64_t{0};
  bool shownCapture_ = false;
};

}  // namespace muatan
