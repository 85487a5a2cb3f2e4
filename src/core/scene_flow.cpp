#include "core/scene_flow.h"

#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/systems.h"
#include "menus/ad_manager.h"
#include "menus/text_manager.h"
#include "store/keys.h"

namespace muatan {

void LoadingManager::Register(ClassBuilder<LoadingManager>& c) {
  c.Field("fillloading", &LoadingManager::fillloading)
      .State("time", &LoadingManager::time)
      .State("sekali", &LoadingManager::sekali)
      .State("AktifAds", &LoadingManager::AktifAds)
      .Field("textpeta", &LoadingManager::textpeta)
      .Field("textpetunjuk", &LoadingManager::textpetunjuk);
}

void LoadingManager::OnStart() {
  time = 0;
  sekali = true;
  AktifAds = true;
  std::string word;
  if (Prefs().GetString(keys::kLoading) == "menuawal") {
    word = "Menu";
  } else {
    const std::string misi = Prefs().GetString(keys::kPilihMisi);
    word = misi == "kayu" ? "Kayu" : misi == "apel" ? "Apel" : misi == "kota" ? "Kota" : "";
  }
  // An unknown destination names nothing: the screen then only fills its bar.
  const TextTable& table = TextTable::Of(GetEngine());
  if (TextLabel* map = textpeta.Get()) map->text = word.empty() ? "" : table.Get("Peta" + word);
  if (TextLabel* hint = textpetunjuk.Get()) hint->text = word.empty() ? "" : table.Get("Petunjuk" + word);
}

void LoadingManager::OnFrame() {
  if (time < 100) {
    time = time + 1;
    fillloading->fill = static_cast<float>(time) / 100.0f;
  }
  if (time == 100 && sekali) {
    if (Prefs().GetString(keys::kLoading) == "game") {
      const std::string misi = Prefs().GetString(keys::kPilihMisi);
      const char* map = misi == "kayu" ? "Map1" : misi == "apel" ? "Map2" : misi == "kota" ? "Map3" : nullptr;
      if (map) {
        // The single load goes first because it replaces the scenes already loaded; the map is
        // then added beside it.
        Scenes().LoadScene("MainScene", LoadMode::Single);
        Scenes().LoadScene(map, LoadMode::Additive);
        Scenes().UnloadSceneAsync("LoadingScene");
      }
    }
    if (Prefs().GetString(keys::kLoading) == "menuawal") {
      Scenes().LoadScene("MenuAwal", LoadMode::Single);
    }
    sekali = false;
  }
  // The count stands at 50 for one frame, so if there is no ad manager then, the advert is
  // skipped, not retried.
  if (time == 50 && AktifAds && AdManager::instance(GetEngine())) {
    AdManager::instance(GetEngine())->ShowInterstitialAd();
    AktifAds = false;
  }
}

void GameManagercs::Register(ClassBuilder<GameManagercs>& c) {
  c.Field("mobil", &GameManagercs::mobil)
      .Field("tempatspawn", &GameManagercs::tempatspawn)
      .State("rotasispawn", &GameManagercs::rotasispawn);
}

void GameManagercs::OnStart() {
  rotasispawn = Quat::Euler(0, 90, 0);
  int i = Prefs().GetInt(keys::kPilihMobil);
  if (i < 0 || i >= static_cast<int>(mobil.size())) return;
  Instantiate(GetEngine(), mobil[i], tempatspawn->Position(), rotasispawn);
}

void DDOL::OnCreate() { Node().KeepAcrossLoads(); }

void GameSettingsManager::OnCreate() { DisplayOf(GetEngine()).vSyncCount = 0; }

}  // namespace muatan
