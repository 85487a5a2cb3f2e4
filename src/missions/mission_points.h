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

#include "scene/components.h"
#include "scene/registry.h"

namespace muatan {

class Engine;

// The pick-up index after a delivery: 0, 1, ..., 11, 0, ... A stored index of 11 or more wraps to
// 0; a negative one counts up by one.
int NextPickUpIndex(int stored);

// The point the player is to drive to now: of the mission points shown, the one nearest `from`
// along the ground; nullptr when none shows (a map without missions, or none loaded).
SceneNode* ActiveMissionPoint(const Engine& engine, Vec3 from);

// A pick-up point: on entry it shows its factory point and hides its own point group.
class PickUpPoint : public SceneScript {
 public:
  void OnStart() override;
  void OnZoneEnter(SceneNode& other) override;

 protected:
  virtual NodeRef FactoryPoint() const = 0;
  virtual NodeRef PointGroup() const = 0;
};

class PointMisiKayu final : public PickUpPoint {
 public:
  static constexpr std::string_view kClassName = "PointMisiKayu";
  static void Register(ClassBuilder<PointMisiKayu>& c);

  NodeRef Point_Misi_Ke_Pabrik;
  NodeRef Base_Point_Misi_Kayu;

 protected:
  NodeRef FactoryPoint() const override { return Point_Misi_Ke_Pabrik; }
  NodeRef PointGroup() const override { return Base_Point_Misi_Kayu; }
};

class PointMisiApel final : public PickUpPoint {
 public:
  static constexpr std::string_view kClassName = "PointMisiApel";
  static void Register(ClassBuilder<PointMisiApel>& c);

  NodeRef Point_Misi_Ke_PabrikApel;
  NodeRef Base_Point_Misi_Apel;

 protected:
  NodeRef FactoryPoint() const override { return Point_Misi_Ke_PabrikApel; }
  NodeRef PointGroup() const override { return Base_Point_Misi_Apel; }
};

// A factory point: on entry it steps the stored pick-up index, keeps the new one in `index_misi`
// and hides itself; each kind adds its own steps around that.
class FactoryPoint : public SceneScript {
 public:
  int index_misi = 0;

 protected:
  // Steps the index stored under `key`, stores it and keeps it in index_misi.
  void StepPickUpIndex(std::string_view key);
  void LogIndex();
};

// The timber factory: marks the beam leg as owed and shows the beam pick-up point.
class PointMisiKePabrik final : public FactoryPoint {
 public:
  static constexpr std::string_view kClassName = "PointMisiKePabrik";
  static void Register(ClassBuilder<PointMisiKePabrik>& c);

  NodeRef point_misi_balok_kayu;

  // Hides the beam pick-up point, unless the map starts on it (LoadDataManager decides).
  void OnStart() override;
  void OnZoneEnter(SceneNode& other) override;
};

// The apple factory: shows the next apple pick-up point through the apple map's loader.
class PointMisiKePabrikApel final : public FactoryPoint {
 public:
  static constexpr std::string_view kClassName = "PointMisiKePabrikApel";
  static void Register(ClassBuilder<PointMisiKePabrikApel>& c);

  NodeRef base_point_apel;

  void OnZoneEnter(SceneNode& other) override;
};

// The beam pick-up point at the factory: switches the mission to the beam leg.
class PointMisiKeBalokKayu final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PointMisiKeBalokKayu";
  static void Register(ClassBuilder<PointMisiKeBalokKayu>& c);

  NodeRef base_balok_kayu;

  void OnZoneEnter(SceneNode& other) override;
};

// A beam drop point: names the drop point of the next beam leg and goes back to the timber leg.
class PointMisiKayuBalok final : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PointMisiKayuBalok";
  static void Register(ClassBuilder<PointMisiKayuBalok>& c);

  NodeRef base_point_kayu;
  int index_misi = 0;  // an index into LoadDataManager.misikayubalok

  void OnZoneEnter(SceneNode& other) override;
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
