#include "missions/muatan_manager.h"

#include "base/log.h"
#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "menus/ad_manager.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

void MuatanManager::Register(ClassBuilder<MuatanManager>& c) {
  c.Field("jenis_muatan", &MuatanManager::jenis_muatan)
      .Field("klaim_uang", &MuatanManager::klaim_uang)
      .State("uang", &MuatanManager::uang)
      .Field("text_uang", &MuatanManager::text_uang)
      .State("upah", &MuatanManager::upah)
      .State("indexrandom", &MuatanManager::indexrandom)
      .Field("textupah", &MuatanManager::textupah)
      .State("time", &MuatanManager::time)
      .Field("fillloading", &MuatanManager::fillloading)
      .State("kekota", &MuatanManager::kekota)
      .Field("loading_image", &MuatanManager::loading_image)
      .State("namascene", &MuatanManager::namascene)
      .State("namescenelawas", &MuatanManager::namescenelawas)
      .State("indexhadiah", &MuatanManager::indexhadiah)
      .State("indexhadiah2", &MuatanManager::indexhadiah2)
      .Method("Tombol_KlaimUang", &MuatanManager::Tombol_KlaimUang)
      .Method("Tombol_KeMenuAwal", &MuatanManager::Tombol_KeMenuAwal);
}

void MuatanManager::OnStart() {
  // Game time stops for a transfer's bar and runs again at its end; a driving scene loaded again
  // during the bar took that end away with the old truck. A new truck has no transfer under way.
  Time().timeScale = 1;
  indexhadiah = Prefs().GetInt(keys::kHadiahAngkutKayu2);
  indexhadiah2 = Prefs().GetInt(keys::kHadiahAngkutKayu4);
  loading_image->SetActive(false);
  time = 0;
  // The apple visual is left as the template has it (inactive).
  ShowCargo(kKayu, false);
  ShowCargo(kBalok, false);
  klaim_uang->SetActive(false);
  payWaiting_ = false;
  uang = Prefs().GetInt(keys::kUang);
  text_uang->text = MoneyText(uang);
}

// at() throws for an index outside the list, so jenis_muatan needs an entry for each cargo
// constant.
void MuatanManager::ShowCargo(size_t which, bool shown) { jenis_muatan.at(which)->SetActive(shown); }

void MuatanManager::OnZoneEnter(SceneNode& other) {
  if (other.CompareTag("pointapel")) {
    ShowCargo(kKayu, false);
    ShowCargo(kBalok, false);
    ShowCargo(kApel, true);
  }
  if (other.CompareTag("pointkayu")) {
    ShowCargo(kKayu, true);
    ShowCargo(kBalok, false);
    ShowCargo(kApel, false);
  }
  if (other.CompareTag("pointkayubalok")) {
    // Once this is "false", BeamPickUpShowsAtStart answers false, so the next map start does not
    // show the beam pick-up point.
    Prefs().SetString(keys::kAntarBalokKayu, "false");
    PayOut();
  }
  if (other.CompareTag("pointpabrik")) PayOut();
  if (other.CompareTag("pindahmapkota")) StartTransfer("Map Kota", "Map1");
  if (other.CompareTag("pindahmap1")) StartTransfer("Map1", "Map kota");
  if (other.CompareTag("pointpabrikbalok")) {
    ShowCargo(kKayu, false);
    ShowCargo(kBalok, true);
  }
}

void MuatanManager::PayOut() {
  // A second delivery before the claim draws again and replaces the pay shown.
  indexrandom = RandomOf(GetEngine()).Range(0, static_cast<int>(upah.size()));
  textupah->text = MoneyText(upah.at(static_cast<size_t>(indexrandom)));
  ShowCargo(kKayu, false);
  ShowCargo(kBalok, false);
  ShowCargo(kApel, false);
  klaim_uang->SetActive(true);
  payWaiting_ = true;
}

void MuatanManager::StartTransfer(std::string_view target, std::string_view left) {
  // A second zone met while the bar runs would load a map twice.
  if (kekota) return;
  namascene = target;
  namescenelawas = left;
  loading_image->SetActive(true);
  kekota = true;
  Time().timeScale = 0;
}

void MuatanManager::OnFrame() {
  if (time < kTransferFrames) {
    if (!kekota) return;
    time = time + 1;
    fillloading->fill = static_cast<float>(time) / static_cast<float>(kTransferFrames);
  }
  if (time == kTransferFrames && kekota) {
    Scenes().LoadScene(namascene, LoadMode::Additive);
    Scenes().UnloadSceneAsync(namescenelawas);
    Time().timeScale = 1;
    loading_image->SetActive(false);
    time = 0;
    kekota = false;
    LogOf(GetEngine()).Info("0");
  }
}

void MuatanManager::Tombol_KlaimUang() {
  if (!payWaiting_) return;
  // Lowered before paying, so a second press for the same pay stops at the guard.
  payWaiting_ = false;
  uang = AddMoney(Prefs().GetInt(keys::kUang), upah.at(static_cast<size_t>(indexrandom)));
  Prefs().SetInt(keys::kUang, uang);
  text_uang->text = MoneyText(uang);
  klaim_uang->SetActive(false);
  // This counter stops at 2 and the one below at 4. Starting from 0, the first two claims advance
  // both, the third and fourth only the second, and later ones neither.
  if (indexhadiah <= 1) {
    indexhadiah = indexhadiah + 1;
    Prefs().SetInt(keys::kHadiahAngkutKayu2, indexhadiah);
    Prefs().SetInt(keys::kSaveKlaimAngkutKayu2, 1);
  }
  if (indexhadiah2 <= 3) {
    indexhadiah2 = indexhadiah2 + 1;
    Prefs().SetInt(keys::kHadiahAngkutKayu4, indexhadiah2);
    Prefs().SetInt(keys::kSaveKlaimAngkutKayu4, 1);
  }
  if (AdManager::instance(GetEngine())) AdManager::instance(GetEngine())->ShowInterstitialAd();
}

void MuatanManager::Tombol_KeMenuAwal() {
  Prefs().SetString(keys::kLoading, "menuawal");
  // Leaving in the middle of a transfer must not take a frozen game world into the menu.
  if (kekota) {
    Time().timeScale = 1;
    kekota = false;
  }
  Scenes().LoadScene("LoadingScene", LoadMode::Single);
  Node().Destroy();
}

}  // namespace muatan
