#pragma once
// Mission points: trigger zones of the driving maps. When the player's truck ("Player") enters
// one, it moves the mission on: shows the next point, hides those done and stores the progress.
// Any other node entering a point changes nothing. The truck's own cargo script reacts to the
// same contact by the zone's tag (MuatanManager); the two write different keys.
//
// The timber chain: pick-up (PointMisiKayu) -> factory (PointMisiKePabrik) -> beam pick-up
// (PointMisiKeBalokKayu) -> beam drop (PointMisiKayuBalok) -> the next pick-up.
// The apple chain: pick-up (PointMisiApel) -> apple factory (PointMisiKePabrikApel) -> the next.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

// The pick-up index after a delivery: 0, 1, ..., 11, 0, ... A stored index of 11 or more wraps to
// 0; a negative one counts up by one.
int NextPickUpIndex(int stored);

// The point the player is to drive to now: of the mission points shown, the one nearest `from`
// along the ground; nullptr when none shows (a map without missions, or none loaded).
SceneNode* ActiveMissionPoint(const Engine& engine, Vec3 from);

// The six kinds of point.
enum class PointKind {
  kTimberPickUp,   // "PointMisiKayu": shows its factory point, hides its point group
  kTimberFactory,  // "PointMisiKePabrik": marks the beam leg as owed, steps "MisiKayu", shows the beam pick-up
  kBeamPickUp,     // "PointMisiKeBalokKayu": switches the mission to the beam leg
  kBeamDrop,       // "PointMisiKayuBalok": names the next beam leg's drop point, back to the timber leg
  kApplePickUp,    // "PointMisiApel": shows its factory point, hides its point group
  kAppleFactory,   // "PointMisiKePabrikApel": steps "MisiApel", shows the next apple pick-up point
};

struct MissionPointClass {
  std::string_view name;
  PointKind kind;
};
inline constexpr MissionPointClass kMissionPointClasses[] = {
    {"PointMisiKayu", PointKind::kTimberPickUp},    {"PointMisiKePabrik", PointKind::kTimberFactory},
    {"PointMisiKeBalokKayu", PointKind::kBeamPickUp}, {"PointMisiKayuBalok", PointKind::kBeamDrop},
    {"PointMisiApel", PointKind::kApplePickUp},     {"PointMisiKePabrikApel", PointKind::kAppleFactory},
};

// A mission point of any kind, registered under each kind's class name. Each kind names the two
// nodes after its own fields:
//
//   kind            `next` (shown on entry)      `group` (hidden on entry)  `index_misi`
//   timber pick-up  Point_Misi_Ke_Pabrik         Base_Point_Misi_Kayu
//   timber factory  point_misi_balok_kayu                                   the index just stored
//   beam pick-up    base_balok_kayu
//   beam drop       base_point_kayu                                         scene data: the next drop point
//   apple pick-up   Point_Misi_Ke_PabrikApel     Base_Point_Misi_Apel
//   apple factory   base_point_apel                                         the index just stored
class MissionPoint final : public SceneScript {
 public:
  static void Register(ClassBuilder<MissionPoint>& c, PointKind kind);
  explicit MissionPoint(PointKind kind) : kind_(kind) {}

  NodeRef next;
  NodeRef group;
  // A factory's pick-up index just stored; a beam drop point's index into
  // LoadDataManager.misikayubalok.
  int index_misi = 0;

  // Pick-up points hide their factory point; the timber factory hides the beam pick-up point,
  // unless the map starts on it (LoadDataManager decides).
  void OnStart() override;
  void OnZoneEnter(SceneNode& other) override;

 private:
  // Steps the index stored under `key`, stores it and keeps it in index_misi.
  void StepPickUpIndex(std::string_view key);
  void LogIndex();

  PointKind kind_;
};

// Decides on start whether the timber factory point shows ("AntarKePabrik").
class CekMuatanKePabrik final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "CekMuatanKePabrik";
  static void Register(ClassBuilder<CekMuatanKePabrik>& c);

  NodeRef point_ke_pabrik;

  void OnStart() override;
};

}  // namespace muatan
