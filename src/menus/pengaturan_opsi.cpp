#include "menus/pengaturan_opsi.h"

#include <algorithm>
#include <iterator>

#include "base/log.h"
#include "engine/player_options.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "menus/text_manager.h"

namespace muatan {

namespace {

void SetText(NodeRef& node, const std::string& text) {
  if (SceneNode* n = node.Get())
    if (TextLabel* label = n->Get<TextLabel>()) label->text = text;
}

// One step along `words` from `now`, held at the ends.
template <size_t N>
std::string Step(const std::string_view (&words)[N], const std::string& now, int step) {
  const auto it = std::find(std::begin(words), std::end(words), now);
  const int at = it == std::end(words) ? 1 : static_cast<int>(it - std::begin(words));
  return std::string(words[std::clamp(at + (step < 0 ? -1 : 1), 0, static_cast<int>(N) - 1)]);
}

std::string Capitalised(std::string_view word) {
  std::string out(word);
  if (!out.empty() && out[0] >= 'a' && out[0] <= 'z') out[0] = static_cast<char>(out[0] - 'a' + 'A');
  return out;
}

}  // namespace

void PengaturanOpsi::Register(ClassBuilder<PengaturanOpsi>& c) {
  c.Field("teksvolume", &PengaturanOpsi::teksvolume)
      .Field("tekslayarpenuh", &PengaturanOpsi::tekslayarpenuh)
      .Field("teksukuran", &PengaturanOpsi::teksukuran)
      .Field("tekskualitas", &PengaturanOpsi::tekskualitas)
      .Field("teksukuranteks", &PengaturanOpsi::teksukuranteks)
      .Field("tombolkunci", &PengaturanOpsi::tombolkunci)
      .Field("tombolpad", &PengaturanOpsi::tombolpad)
      .Field("halamankunci", &PengaturanOpsi::halamankunci)
      .Method("OnClick_Volume", &PengaturanOpsi::OnClick_Volume)
      .Method("OnClick_LayarPenuh", &PengaturanOpsi::OnClick_LayarPenuh)
      .Method("OnClick_UkuranJendela", &PengaturanOpsi::OnClick_UkuranJendela)
      .Method("OnClick_Kualitas", &PengaturanOpsi::OnClick_Kualitas)
      .Method("OnClick_UkuranTeks", &PengaturanOpsi::OnClick_UkuranTeks)
      .Method("OnClick_GantiKunci", &PengaturanOpsi::OnClick_GantiKunci)
      .Method("OnClick_GantiPad", &PengaturanOpsi::OnClick_GantiPad)
      .Method("OnClick_ResetKunci", &PengaturanOpsi::OnClick_ResetKunci)
      .Method("OnClick_HalamanKunci", &PengaturanOpsi::OnClick_HalamanKunci);
}

OptionsStore* PengaturanOpsi::Store() {
  OptionsStore* store = Service<OptionsStore>(GetEngine());
  if (!store) LogOf(GetEngine()).Warning("PengaturanOpsi: this game keeps no options");
  return store;
}

std::string PengaturanOpsi::Word(std::string_view key, std::string_view fallback) {
  const std::string text = TextTable::Of(GetEngine()).Get(key);
  return text.empty() ? std::string(fallback) : text;
}

std::string PengaturanOpsi::KeysText(const std::vector<std::string>& keys) {
  if (keys.empty()) return "-";
  std::string out;
  for (const std::string& k : keys) out += (out.empty() ? "" : " / ") + k;
  return out;
}

std::string PengaturanOpsi::PadText(std::string_view control) {
  constexpr std::pair<std::string_view, std::string_view> kShown[] = {
      {"leftshoulder", "LB"},   {"rightshoulder", "RB"}, {"lefttrigger", "LT"}, {"righttrigger", "RT"},
      {"leftstick", "L3"},      {"rightstick", "R3"},    {"dpup", "D-pad up"},  {"dpdown", "D-pad down"},
      {"dpleft", "D-pad left"}, {"dpright", "D-pad right"}};
  if (control.empty()) return "-";
  for (const auto& [name, shown] : kShown)
    if (name == control) return std::string(shown);
  if (control.size() == 1) return std::string(1, static_cast<char>(control[0] - 'a' + 'A'));  // a b x y
  return Capitalised(control);
}

void PengaturanOpsi::OnStart() {
  if (!halamankunci.empty())
    for (size_t i = 0; i < halamankunci.size(); ++i) halamankunci[i]->SetActive(i == 0);
  Refresh();
}

void PengaturanOpsi::OnFrame() {
  // The window binds a captured key between frames; the buttons show it then.
  OptionsStore* store = Service<OptionsStore>(GetEngine());
  if (store && store->Capturing()) {
    // A wait the player left (the panel closed) ends, so a later key press binds nothing.
    const size_t a = static_cast<size_t>(store->Capturing()->action);
    const std::vector<NodeRef>& buttons = store->Capturing()->pad ? tombolpad : tombolkunci;
    const SceneNode* shown = a < buttons.size() ? buttons[a].Get() : nullptr;
    if (!shown || !shown->ActiveInHierarchy()) store->CancelCapture();
  }
  if (store && (store->Revision() != shownRevision_ || store->Capturing().has_value() != shownCapture_)) Refresh();
}

void PengaturanOpsi::Refresh() {
  const OptionsStore* store = Service<OptionsStore>(GetEngine());
  if (!store) return;
  shownRevision_ = store->Revision();
  shownCapture_ = store->Capturing().has_value();
  const PlayerOptions& o = store->Get();
  const int volumes[] = {o.masterVolumePercent, o.engineVolumePercent, o.effectsVolumePercent};
  for (size_t i = 0; i < teksvolume.size() && i < std::size(volumes); ++i)
    SetText(teksvolume[i], std::to_string(volumes[i]) + "%");
  SetText(tekslayarpenuh, o.fullscreen ? Word("OpsiYa", "Yes") : Word("OpsiTidak", "No"));
  SetText(teksukuran, std::to_string(o.windowWidth) + " x " + std::to_string(o.windowHeight));
  SetText(tekskualitas, Word("Kualitas" + Capitalised(o.quality), Capitalised(o.quality)));
  SetText(teksukuranteks, Word("Teks" + Capitalised(o.textSize), Capitalised(o.textSize)));
  const std::string waiting = Word("OpsiTekanTombol", "Press...");
  for (size_t i = 0; i < kPlayerActionCount; ++i) {
    const auto action = static_cast<PlayerAction>(i);
    const bool capturing = store->Capturing() && store->Capturing()->action == action;
    if (i < tombolkunci.size())
      SetText(tombolkunci[i], capturing && !store->Capturing()->pad ? waiting : KeysText(o.KeysOf(action)));
    // The left stick steers whatever is bound; a steering action without a button says so.
    const bool steers = action == PlayerAction::SteerLeft || action == PlayerAction::SteerRight;
    const std::string pad = steers && o.PadOf(action).empty() ? Word("OpsiStikKiri", "Left stick") : PadText(o.PadOf(action));
    if (i < tombolpad.size()) SetText(tombolpad[i], capturing && store->Capturing()->pad ? waiting : pad);
  }
}

void PengaturanOpsi::OnClick_Volume(const std::string& which) {
  OptionsStore* store = Store();
  if (!store || which.size() < 2) return;
  const std::string channel = which.substr(0, which.size() - 1);
  const int step = which.back() == '-' ? -kVolumeStepPercent : kVolumeStepPercent;
  store->Change([&](PlayerOptions& o) {
    int* v = channel == "master" ? &o.masterVolumePercent
             : channel == "engine" ? &o.engineVolumePercent
             : channel == "effects" ? &o.effectsVolumePercent
                                    : nullptr;
    if (v) *v = std::clamp((*v + step) / kVolumeStepPercent * kVolumeStepPercent, 0, 100);
  });
  ApplySound(AudioOf(GetEngine()), store->Get());
  Refresh();
}

void PengaturanOpsi::OnClick_LayarPenuh() {
  if (OptionsStore* store = Store()) store->Change([](PlayerOptions& o) { o.fullscreen = !o.fullscreen; });
  Refresh();
}

void PengaturanOpsi::OnClick_UkuranJendela(int step) {
  OptionsStore* store = Store();
  if (!store) return;
  store->Change([&](PlayerOptions& o) {
    const long area = static_cast<long>(o.windowWidth) * o.windowHeight;
    // From a size of the list, its neighbour; from another, the next larger or smaller one.
    int at = -1;
    const int count = static_cast<int>(std::size(kWindowSizes));
    for (int i = 0; i < count; ++i)
      if (kWindowSizes[i] == std::pair{o.windowWidth, o.windowHeight}) at = i;
    int next = 0;
    if (at >= 0) next = std::clamp(at + (step < 0 ? -1 : 1), 0, count - 1);
    else if (step > 0) {
      next = count - 1;
      for (int i = count - 1; i >= 0; --i)
        if (static_cast<long>(kWindowSizes[i].first) * kWindowSizes[i].second > area) next = i;
    } else {
      for (int i = 0; i < count; ++i)
        if (static_cast<long>(kWindowSizes[i].first) * kWindowSizes[i].second < area) next = i;
    }
    o.windowWidth = kWindowSizes[next].first;
    o.windowHeight = kWindowSizes[next].second;
  });
  Refresh();
}

void PengaturanOpsi::OnClick_Kualitas(int step) {
  if (OptionsStore* store = Store()) store->Change([&](PlayerOptions& o) { o.quality = Step(kQualityWords, o.quality, step); });
  Refresh();
}

void PengaturanOpsi::OnClick_UkuranTeks(int step) {
  if (OptionsStore* store = Store())
    store->Change([&](PlayerOptions& o) { o.textSize = Step(kTextSizeWords, o.textSize, step); });
  Refresh();
}

void PengaturanOpsi::OnClick_GantiKunci(int action) {
  OptionsStore* store = Store();
  if (!store || action < 0 || action >= static_cast<int>(kPlayerActionCount)) return;
  store->StartCapture(static_cast<PlayerAction>(action), false);
  Refresh();
}

void PengaturanOpsi::OnClick_GantiPad(int action) {
  OptionsStore* store = Store();
  if (!store || action < 0 || action >= static_cast<int>(kPlayerActionCount)) return;
  store->StartCapture(static_cast<PlayerAction>(action), true);
  Refresh();
}

void PengaturanOpsi::OnClick_ResetKunci(int action) {
  OptionsStore* store = Store();
  if (!store || action < 0 || action >= static_cast<int>(kPlayerActionCount)) return;
  store->CancelCapture();
  store->Change([&](PlayerOptions& o) { o.ResetBinding(static_cast<PlayerAction>(action)); });
  Refresh();
}

void PengaturanOpsi::OnClick_HalamanKunci() {
  if (halamankunci.empty()) return;
  size_t shown = 0;
  for (size_t i = 0; i < halamankunci.size(); ++i)
    if (halamankunci[i]->ActiveSelf()) shown = i;
  for (size_t i = 0; i < halamankunci.size(); ++i) halamankunci[i]->SetActive(i == (shown + 1) % halamankunci.size());
}

}  // namespace muatan
