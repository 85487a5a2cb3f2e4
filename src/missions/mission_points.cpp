#include "missions/mission_points.h"

#include <cmath>
#include <limits>
#include <string>

#include "base/log.h"
#include "engine/script_services.h"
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

SceneNode* ActiveMissionPoint(const Engine& engine, Vec3 from) {
  SceneNode* nearest = nullptr;
  float nearestM = std::numeric_limits<float>::infinity();
  for (SceneScript* s : AllScripts(engine)) {
    if (!dynamic_cast<MissionPoint*>(s) || !s->Running()) continue;
    const Vec3 d = s->Node().Position() - from;
    const float m = std::hypot(d.x, d.z);
    if (m < nearestM) {
      nearest = &s->Node();
      nearestM = m;
    }
  }
  return nearest;
}

void MissionPoint::Register(ClassBuilder<MissionPoint>& c, PointKind kind) {
  switch (kind) {
    case PointKind::kTimberPickUp:
      c.Field("Point_Misi_Ke_Pabrik", &MissionPoint::next).Field("Base_Point_Misi_Kayu", &MissionPoint::group);
      break;
    case PointKind::kTimberFactory:
      c.Field("point_misi_balok_kayu", &MissionPoint::next).State("index_misi", &MissionPoint::index_misi);
      break;
    case PointKind::kBeamPickUp: c.Field("base_balok_kayu", &MissionPoint::next); break;
    case PointKind::kBeamDrop:
      c.Field("base_point_kayu", &MissionPoint::next).Field("index_misi", &MissionPoint::index_misi);
      break;
    case PointKind::kApplePickUp:
      c.Field("Point_Misi_Ke_PabrikApel", &MissionPoint::next).Field("Base_Point_Misi_Apel", &MissionPoint::group);
      break;
    case PointKind::kAppleFactory:
      c.Field("base_point_apel", &MissionPoint::next).State("index_misi", &MissionPoint::index_misi);
      break;
  }
}

void MissionPoint::StepPickUpIndex(std::string_view key) {
  index_misi = NextPickUpIndex(Prefs().GetInt(key));
  Prefs().SetInt(key, index_misi);
}

void MissionPoint::LogIndex() { LogOf(GetEngine()).Info(std::to_string(index_misi)); }

void MissionPoint::OnStart() {
  switch (kind_) {
    case PointKind::kTimberPickUp:
    case PointKind::kApplePickUp: next->SetActive(false); break;
    case PointKind::kTimberFactory:
      if (!LoadDataManager::BeamPickUpShowsAtStart(Prefs())) next->SetActive(false);
      LogIndex();
      break;
    case PointKind::kBeamPickUp:
    case PointKind::kBeamDrop:
    case PointKind::kAppleFactory: break;
  }
}

void MissionPoint::OnZoneEnter(SceneNode& other) {
  if (!IsPlayer(other)) return;
  switch (kind_) {
    case PointKind::kTimberPickUp:
    case PointKind::kApplePickUp:
      next->SetActive(true);
      group->SetActive(false);
      LogOf(GetEngine()).Info("tes collider");
      break;
    case PointKind::kTimberFactory:
      Prefs().SetString(keys::kIsOnceKayu, "true");
      Prefs().SetString(keys::kAntarBalokKayu, "true");
      StepPickUpIndex("MisiKayu");
      next->SetActive(true);
      Node().SetActive(false);
      LogIndex();
      break;
    case PointKind::kBeamPickUp:
      Prefs().SetString(keys::kAntarBalokKayu, "true");
      Prefs().SetString(keys::kPilihMisi, "kayuBalok");
      if (LoadDataManager::instan(GetEngine())) {
        next->SetActive(true);
        LoadDataManager::instan(GetEngine())->LoadMisi();
      }
      Node().SetActive(false);
      break;
    case PointKind::kBeamDrop:
      Prefs().SetInt(keys::kMisiBalokKayu, index_misi);
      Prefs().SetString(keys::kPilihMisi, "kayu");
      if (LoadDataManager::instan(GetEngine())) LoadDataManager::instan(GetEngine())->LoadMisi();
      next->SetActive(true);
      break;
    case PointKind::kAppleFactory:
      StepPickUpIndex("MisiApel");
      // Without a live loader the stored index still holds, and the next start of the map shows it.
      if (LoadDataManagerApel::instan(GetEngine())) LoadDataManagerApel::instan(GetEngine())->LoadMisi();
      next->SetActive(true);
      Node().SetActive(false);
      LogIndex();
      break;
  }
}

// ---- start of the timber map ----

void CekMuatanKePabrik::Register(ClassBuilder<CekMuatanKePabrik>& c) {
  c.Field("point_ke_pabrik", &CekMuatanKePabrik::point_ke_pabrik);
}

// Only the exact text "true" shows the point; any other stored text hides it, even if the scene
// had it active.
void CekMuatanKePabrik::OnStart() { point_ke_pabrik->SetActive(Prefs().GetString(keys::kAntarKePabrik) == "true"); }

}  // namespace muatan
