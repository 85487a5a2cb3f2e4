/*
 * Moves the delivery missions forward as the player enters trigger zones. Each zone script first
 * ignores other nodes, then stores progress in the preferences and switches point nodes on or off.
 * Where a map loader is alive, the scripts call its LoadMisi after storing, so that it works from
 * the new values. ActiveMissionPoint keeps no record of its own: it finds the current goal by
 * looking at which point scripts are running.
 */
#include "missions/mission_points.h"

#include <cmath>
#include <limits>
#include <string>

#include "engine/engine.h"
#include "missions/mission_select.h"
#include "store/keys.h"

namespace muatan {

namespace {

bool IsPlayer(const SceneNode& other) { return other.CompareTag("Player"); }

}  // namespace

// For example 4 gives 5, 11 gives 0 and -1 gives 0.
int NextPickUpIndex(int stored) {
  // Compared before adding, so the largest stored value wraps instead of overflowing.
  return stored >= 11 ? 0 : stored + 1;
}

// Height is left out of the distance: from the origin, a point at (3, 100, 4) is 5 away. With
// equal distances the one met first stays. A new kind of point must be added to the casts below,
// unless it derives from FactoryPoint or PickUpPoint.
SceneNode* ActiveMissionPoint(const Engine& engine, Vec3 from) {
  SceneNode* nearest = nullptr;
  float nearestM = std::numeric_limits<float>::infinity();
  for (SceneScript* s : engine.AllScripts()) {
    const bool point = dynamic_cast<PickUpPoint*>(s) || dynamic_cast<FactoryPoint*>(s) ||
                       dynamic_cast<PointMisiKeBalokKayu*>(s) || dynamic_cast<PointMisiKayuBalok*>(s);
    if (!point || !s->Running()) continue;
    const Vec3 d = s->Node().Position() - from;
    const float m = std::hypot(d.x, d.z);
    if (m < nearestM) {
      nearest = &s->Node();
      nearestM = m;
    }
  }
  return nearest;
}

// ---- pick-up points ----

void PickUpPoint::OnStart() { FactoryPoint()->SetActive(false); }

void PickUpPoint::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  // Inside this class FactoryPoint() is the accessor that each kind overrides, not the class of
  // the same name.
  FactoryPoint()->SetActive(true);
  PointGroup()->SetActive(false);
  GetEngine().GetLog().Info("tes collider");
}

void PointMisiKayu::Register(ClassBuilder<PointMisiKayu>& c) {
  c.Field("Point_Misi_Ke_Pabrik", &PointMisiKayu::Point_Misi_Ke_Pabrik)
      .Field("Base_Point_Misi_Kayu", &PointMisiKayu::Base_Point_Misi_Kayu);
}

void PointMisiApel::Register(ClassBuilder<PointMisiApel>& c) {
  c.Field("Point_Misi_Ke_PabrikApel", &PointMisiApel::Point_Misi_Ke_PabrikApel)
      .Field("Base_Point_Misi_Apel", &PointMisiApel::Base_Point_Misi_Apel);
}

// ---- factory points ----

void FactoryPoint::StepPickUpIndex(std::string_view key) {
  index_misi = NextPickUpIndex(Prefs().GetInt(key));
  Prefs().SetInt(key, index_misi);
}

void FactoryPoint::LogIndex() { GetEngine().GetLog().Info(std::to_string(index_misi)); }

// index_misi belongs to the base class, so its member pointer is cast to this class for the
// builder.
void PointMisiKePabrik::Register(ClassBuilder<PointMisiKePabrik>& c) {
  c.Field("point_misi_balok_kayu", &PointMisiKePabrik::point_misi_balok_kayu)
      .State("index_misi", static_cast<int PointMisiKePabrik::*>(&FactoryPoint::index_misi));
}

void PointMisiKePabrik::OnStart() {
  if (!LoadDataManager::BeamPickUpShowsAtStart(Prefs())) point_misi_balok_kayu->SetActive(false);
  LogIndex();
}

// Only the index is stepped here; LoadMisi isn't called, because the beam leg comes before the
// next timber pick-up.
void PointMisiKePabrik::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  Prefs().SetString(keys::kIsOnceKayu, "true");
  Prefs().SetString(keys::kAntarBalokKayu, "true");
  StepPickUpIndex("MisiKayu");
  point_misi_balok_kayu->SetActive(true);
  Node().SetActive(false);
  LogIndex();
}

void PointMisiKePabrikApel::Register(ClassBuilder<PointMisiKePabrikApel>& c) {
  c.Field("base_point_apel", &PointMisiKePabrikApel::base_point_apel)
      .State("index_misi", static_cast<int PointMisiKePabrikApel::*>(&FactoryPoint::index_misi));
}

void PointMisiKePabrikApel::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  // The index is stepped before LoadMisi, which would otherwise run with the delivered pick-up's
  // index still stored.
  StepPickUpIndex("MisiApel");
  // Without a live loader the stored index still holds, and the next start of the map shows it.
  if (LoadDataManagerApel::instan(GetEngine())) LoadDataManagerApel::instan(GetEngine())->LoadMisi();
  base_point_apel->SetActive(true);
  Node().SetActive(false);
  LogIndex();
}

// ---- the beam leg ----

void PointMisiKeBalokKayu::Register(ClassBuilder<PointMisiKeBalokKayu>& c) {
  c.Field("base_balok_kayu", &PointMisiKeBalokKayu::base_balok_kayu);
}

// Both keys are stored before LoadMisi runs. Without a live loader the drop points stay as they
// are, but the beam leg is still stored and this point still hides.
void PointMisiKeBalokKayu::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  Prefs().SetString(keys::kAntarBalokKayu, "true");
  Prefs().SetString(keys::kPilihMisi, "kayuBalok");
  if (LoadDataManager::instan(GetEngine())) {
    base_balok_kayu->SetActive(true);
    LoadDataManager::instan(GetEngine())->LoadMisi();
  }
  Node().SetActive(false);
}

void PointMisiKayuBalok::Register(ClassBuilder<PointMisiKayuBalok>& c) {
  c.Field("base_point_kayu", &PointMisiKayuBalok::base_point_kayu).Field("index_misi", &PointMisiKayuBalok::index_misi);
}

void PointMisiKayuBalok::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  // Unlike a factory's index, this one is a scene field that is stored unchanged: a point set to 3
  // stores 3 on each entry.
  Prefs().SetInt(keys::kMisiBalokKayu, index_misi);
  Prefs().SetString(keys::kPilihMisi, "kayu");
  if (LoadDataManager::instan(GetEngine())) LoadDataManager::instan(GetEngine())->LoadMisi();
  base_point_kayu->SetActive(true);
}

// ---- start of the timber map ----

void CekMuatanKePabrik::Register(ClassBuilder<CekMuatanKePabrik>& c) {
  c.Field("point_ke_pabrik", &CekMuatanKePabrik::point_ke_pabrik);
}

// Only the exact text "true" shows the point; any other stored text hides it, even if the scene
// had it active.
void CekMuatanKePabrik::OnStart() { point_ke_pabrik->SetActive(Prefs().GetString(keys::kAntarKePabrik) == "true"); }

}  // namespace muatan
