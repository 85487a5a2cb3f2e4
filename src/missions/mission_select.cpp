#include "missions/mission_select.h"

#include "base/services.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "store/keys.h"

namespace muatan {

ScriptRef<LoadDataManagerApel> LoadDataManagerApel::instan(const Engine& engine) { return Instance<LoadDataManagerApel>(engine); }

ScriptRef<LoadDataManager> LoadDataManager::instan(const Engine& engine) { return Instance<LoadDataManager>(engine); }

namespace {

// Shows points[i] only where i equals the index stored under `key`, read afresh for each point.
// A stored index outside the list matches none, and then every point is hidden.
void ShowOnlyStoredPoint(const std::vector<NodeRef>& points, const PrefStore& prefs, std::string_view key) {
  for (size_t i = 0; i < points.size(); ++i)
    points[i]->SetActive(static_cast<int64_t>(i) == prefs.GetInt(key));
}

}  // namespace

// ---- PilihMisiManager ----

void PilihMisiManager::Register(ClassBuilder<PilihMisiManager>& c) {
  c.Field("panelmisi", &PilihMisiManager::panelmisi)
      .Field("panelmenuawal", &PilihMisiManager::panelmenuawal)
      .Method("Tombol_PLAY", &PilihMisiManager::Tombol_PLAY)
      .Method("Tombol_PilihMisi", &PilihMisiManager::Tombol_PilihMisi)
      .Method("Tombol_Kembali", &PilihMisiManager::Tombol_Kembali);
}

void PilihMisiManager::OnStart() {
  panelmisi->SetActive(false);
  panelmenuawal->SetActive(true);
}

void PilihMisiManager::OnFrame() {
  if (InputOf(GetEngine()).GetKeyDown("Escape")) Quit(GetEngine());
}

void PilihMisiManager::Tombol_PLAY() {
  panelmenuawal->SetActive(false);
  panelmisi->SetActive(true);
}

void PilihMisiManager::Tombol_PilihMisi(const std::string& namamisi) {
  Prefs().SetString(keys::kLoading, "game");
  Prefs().SetString(keys::kPilihMisi, namamisi);
  Scenes().LoadScene("LoadingScene", LoadMode::Single);
}

void PilihMisiManager::Tombol_Kembali() {
  panelmenuawal->SetActive(true);
  panelmisi->SetActive(false);
}

// ---- LoadDataManager ----

void LoadDataManager::Register(ClassBuilder<LoadDataManager>& c) {
  c.Field("base_kayu", &LoadDataManager::base_kayu)
      .Field("misikayu", &LoadDataManager::misikayu)
      .Field("base_kayu_balok", &LoadDataManager::base_kayu_balok)
      .Field("misikayubalok", &LoadDataManager::misikayubalok)
      .Field("point_balok_kayu", &LoadDataManager::point_balok_kayu)
      .Method("LoadMisi", &LoadDataManager::LoadMisi);
}

bool LoadDataManager::BeamPickUpShowsAtStart(const PrefStore& prefs) {
  // "kayuBalok" is stored when the beams are picked up; a map that starts with it (back from the
  // city in the middle of the beam leg) goes on to the drop point instead.
  return prefs.GetString(keys::kAntarBalokKayu) == "true" && prefs.GetString(keys::kPilihMisi) != "kayuBalok";
}

void LoadDataManager::OnCreate() { SetInstance(*this); }

void LoadDataManager::OnStart() {
  if (Prefs().GetString(keys::kAntarBalokKayu) == "true") {
    base_kayu->SetActive(false);
    const bool pickUp = BeamPickUpShowsAtStart(Prefs());
    base_kayu_balok->SetActive(!pickUp);
    point_balok_kayu->SetActive(pickUp);
  } else {
    base_kayu->SetActive(true);
    point_balok_kayu->SetActive(false);
  }
  if (!Prefs().HasKey(keys::kPilihMisi)) {
    Prefs().SetString(keys::kPilihMisi, "kayu");
    base_kayu->SetActive(true);
  }
  LoadMisi();
}

void LoadDataManager::LoadMisi() {
  // Copied: the store's strings stay valid only until its next write.
  const std::string misi = Prefs().GetString(keys::kPilihMisi);
  if (misi == "kayu") {
    base_kayu_balok->SetActive(false);
    ShowOnlyStoredPoint(misikayu, Prefs(), keys::kMisiKayu);
  }
  if (misi == "kayuBalok") {
    base_kayu->SetActive(false);
    ShowOnlyStoredPoint(misikayubalok, Prefs(), keys::kMisiBalokKayu);
  }
}

// ---- LoadDataManagerApel ----

void LoadDataManagerApel::Register(ClassBuilder<LoadDataManagerApel>& c) {
  c.Field("base_apel", &LoadDataManagerApel::base_apel)
      .Field("misiapel", &LoadDataManagerApel::misiapel)
      .Method("LoadMisi", &LoadDataManagerApel::LoadMisi);
}

void LoadDataManagerApel::OnCreate() { SetInstance(*this); }

void LoadDataManagerApel::OnStart() {
  if (Prefs().GetString(keys::kPilihMisi) == "apel") base_apel->SetActive(true);
  LoadMisi();
}

void LoadDataManagerApel::LoadMisi() {
  if (Prefs().GetString(keys::kPilihMisi) == "apel") ShowOnlyStoredPoint(misiapel, Prefs(), keys::kMisiApel);
}

}  // namespace muatan
