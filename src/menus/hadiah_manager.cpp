#include "menus/hadiah_manager.h"

#include "base/log.h"
#include "base/services.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "scene/fill_image.h"
#include "scene/ui_button.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

namespace {

using H = HadiahManager;

// In the order the panel gives the claimable looks.
constexpr H::Reward kAngkutKayu2{keys::kHadiahAngkutKayu2, 2, keys::kSaveKlaimAngkutKayu2, 2000, &H::tombol_klaim_angkutkayu2};
// Waiting when its counter reads 4 and its flag 1; claiming it then pays 5000.
constexpr H::Reward kAngkutKayu4{keys::kHadiahAngkutKayu4, 4, keys::kSaveKlaimAngkutKayu4, 5000, &H::tombol_klaim_angkutkayu4};
// The truck's odometer counts the metres; each distance reward is earned once (the afternoon reset
// leaves its counter as it is).
constexpr H::Reward kJarak2000{keys::kHadiahJarak2000, 2000, keys::kSaveKlaimJarak2000, 10000, &H::tombol_klaim_jarak2000};
constexpr H::Reward kJarak4000{keys::kHadiahJarak4000, 4000, keys::kSaveKlaimJarak4000, 20000, &H::tombol_klaim_jarak4000};
constexpr H::Reward kGantiWarna{keys::kHadiahGantiWarna, 1, keys::kSaveKlaimGantiWarna, 8000, &H::tombol_klaim_gantiwarna};
constexpr H::Reward kBeliMobil{keys::kHadiahBeliMobil, 1, keys::kSaveKlaimBeliMobil, 15000, &H::tombol_klaim_belimobil};
// InitializeStart lights the buttons by walking this list, so a reward left out would not get its
// claimable look.
constexpr const H::Reward* kPanelOrder[] = {&kAngkutKayu2, &kAngkutKayu4, &kJarak2000, &kJarak4000, &kGantiWarna, &kBeliMobil};
// The distance rewards do not badge the main menu.
constexpr const H::Reward* kBadged[] = {&kAngkutKayu2, &kAngkutKayu4, &kGantiWarna, &kBeliMobil};

// Claimable: interactable and green; claimed: not interactable and black.
void Look(SceneNode& button, bool claimable) {
  // Either part may be absent; the other is still set.
  if (UiButton* b = button.Get<UiButton>()) b->interactable = claimable;
  if (FillImage* image = button.Get<FillImage>()) image->colour = claimable ? Colour{0, 1, 0, 1} : Colour{0, 0, 0, 1};
}

}  // namespace

void HadiahManager::Register(ClassBuilder<HadiahManager>& c) {
  c.State("uang", &H::uang)
      .Field("textuang", &H::textuang)
      .Field("panelmenuawal", &H::panelmenuawal)
      .Field("panelhadiah", &H::panelhadiah)
      .Field("tombol_klaim_angkutkayu2", &H::tombol_klaim_angkutkayu2)
      .Field("tombol_klaim_angkutkayu4", &H::tombol_klaim_angkutkayu4)
      .Field("tombol_klaim_jarak2000", &H::tombol_klaim_jarak2000)
      .Field("tombol_klaim_jarak4000", &H::tombol_klaim_jarak4000)
      .Field("tombol_klaim_gantiwarna", &H::tombol_klaim_gantiwarna)
      .Field("tombol_klaim_belimobil", &H::tombol_klaim_belimobil)
      .Field("text_angkut_kayu_2", &H::text_angkut_kayu_2)
      .Field("text_angkut_kayu_4", &H::text_angkut_kayu_4)
      .Field("text_jarak_2000", &H::text_jarak_2000)
      .Field("text_jarak_4000", &H::text_jarak_4000)
      .Field("text_ganti_warna", &H::text_ganti_warna)
      .Field("text_beli_mobil", &H::text_beli_mobil)
      .State("sysHour", &H::sysHour)
      .Field("tanda_dapat_hadiah", &H::tanda_dapat_hadiah)
      .Method("Check_Dapat_Hadiah", &H::Check_Dapat_Hadiah)
      .Method("InitializeStart", &H::InitializeStart)
      .Method("OnClick_BukaPanelHadiah", &H::OnClick_BukaPanelHadiah)
      .Method("OnClick_TutupPanelHadiah", &H::OnClick_TutupPanelHadiah)
      .Method("OnClick_Klaim_Angkut_Kayu_2", &H::OnClick_Klaim_Angkut_Kayu_2)
      .Method("OnClick_Klaim_Angkut_Kayu_4", &H::OnClick_Klaim_Angkut_Kayu_4)
      .Method("OnClick_Klaim_Jarak_2000", &H::OnClick_Klaim_Jarak_2000)
      .Method("OnClick_Klaim_Jarak_4000", &H::OnClick_Klaim_Jarak_4000)
      .Method("OnClick_Klaim_Ganti_Warna", &H::OnClick_Klaim_Ganti_Warna)
      .Method("OnClick_Klaim_Beli_Mobil", &H::OnClick_Klaim_Beli_Mobil);
}

bool HadiahManager::Claimable(const Reward& reward) const {
  // The counter must equal the target, not merely reach it: 2 of 2 counts, 3 of 2 does not. The
  // flag tells a finished reward from a paid one, since claiming leaves the counter at its target.
  return Prefs().GetInt(reward.counter) == reward.target && Prefs().GetInt(reward.flag) == 1;
}

void HadiahManager::Check_Dapat_Hadiah() {
  bool any = false;
  for (const Reward* r : kBadged) any = any || Claimable(*r);
  tanda_dapat_hadiah->SetActive(any);
}

void HadiahManager::OnStart() {
  Check_Dapat_Hadiah();
  sysHour = ClockOf(GetEngine()).Hour();
  if (sysHour >= 1 && sysHour <= kResetHour) Prefs().SetInt(keys::kResetHadiah, 0);
  if (sysHour >= kResetHour && Prefs().GetInt(keys::kResetHadiah) == 0) {
    Prefs().SetInt(keys::kHadiahAngkutKayu2, 0);
    Prefs().SetInt(keys::kHadiahAngkutKayu4, 0);
    Prefs().SetInt(keys::kHadiahGantiWarna, 0);
    Prefs().SetInt(keys::kHadiahBeliMobil, 0);
    Prefs().SetInt(keys::kResetHadiah, 1);
  }
}

void HadiahManager::OnClick_BukaPanelHadiah() {
  panelmenuawal->SetActive(false);
  panelhadiah->SetActive(true);
  // Done on each opening, since money and counters may have changed while the panel was shut.
  InitializeStart();
}

void HadiahManager::ShowProgress(Ref<TextLabel>& label, std::string_view counter, int target) {
  // A counter of 1 with a target of 2 reads "1/2".
  label->text = std::to_string(Prefs().GetInt(counter)) + "/" + std::to_string(target);
}

void HadiahManager::InitializeStart() {
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
  ShowProgress(text_ganti_warna, kGantiWarna.counter, kGantiWarna.target);
  ShowProgress(text_beli_mobil, kBeliMobil.counter, kBeliMobil.target);
  ShowProgress(text_angkut_kayu_2, kAngkutKayu2.counter, kAngkutKayu2.target);
  ShowProgress(text_angkut_kayu_4, kAngkutKayu4.counter, kAngkutKayu4.target);
  ShowProgress(text_jarak_2000, kJarak2000.counter, kJarak2000.target);
  ShowProgress(text_jarak_4000, kJarak4000.counter, kJarak4000.target);
  // Only turns buttons on: a reward that is not waiting keeps the look its button already has.
  for (const Reward* r : kPanelOrder)
    if (Claimable(*r)) Look(*(this->*(r->button)), true);
}

void HadiahManager::OnClick_TutupPanelHadiah() {
  panelmenuawal->SetActive(true);
  panelhadiah->SetActive(false);
  // Claims made in the panel may have used up the last waiting reward, so the badge is worked out
  // again.
  Check_Dapat_Hadiah();
}

void HadiahManager::Claim(const Reward& reward) {
  // Only the claimable look lets the button be pressed; a call by name (the console, a second
  // binding) of a reward not waiting must not pay it again.
  if (!Claimable(reward)) {
    LogOf(GetEngine()).Warning("HadiahManager: the reward of \"" + std::string(reward.counter) +
                                 "\" is not waiting to be claimed; nothing paid");
    return;
  }
  if (reward.pays != 0) {
    // Read afresh: a purchase made in another panel since the rewards panel opened stays paid for.
    uang = AddMoney(Prefs().GetInt(keys::kUang), reward.pays);
    Prefs().SetInt(keys::kUang, uang);
    textuang->text = MoneyText(uang);
  }
  Prefs().SetInt(reward.flag, 0);
  Look(*(this->*(reward.button)), false);
}

// Register exposes these by name, one for each row; a new reward needs its own handler there as
// well as a place in kPanelOrder.
void HadiahManager::OnClick_Klaim_Angkut_Kayu_2() { Claim(kAngkutKayu2); }
void HadiahManager::OnClick_Klaim_Angkut_Kayu_4() { Claim(kAngkutKayu4); }
void HadiahManager::OnClick_Klaim_Jarak_2000() { Claim(kJarak2000); }
void HadiahManager::OnClick_Klaim_Jarak_4000() { Claim(kJarak4000); }
void HadiahManager::OnClick_Klaim_Ganti_Warna() { Claim(kGantiWarna); }
void HadiahManager::OnClick_Klaim_Beli_Mobil() { Claim(kBeliMobil); }

}  // namespace muatan
