#pragma once
// Choosing a mission in the main menu, and preparing a driving map for the stored progress: which
// pick-up or drop point of the current leg shows when the map starts and when a leg changes.

#include <string>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

// The mission panel of the main menu.
class PilihMisiManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PilihMisiManager";
  static void Register(ClassBuilder<PilihMisiManager>& c);

  NodeRef panelmisi;
  NodeRef panelmenuawal;

  void OnStart() override;
  // The device back key (Escape) ends the game from any panel of the menu.
  void OnFrame() override;

  void Tombol_PLAY();
  // `namamisi` is the mission word the button carries: "kayu", "apel" or "kota".
  void Tombol_PilihMisi(const std::string& namamisi);
  void Tombol_Kembali();
};

// The timber map's loader. The point scripts call the live one through `instan`.
//
// Start order: the loader, CekMuatanKePabrik and PointMisiKePabrik all act on start on nodes of
// the same map, in an order the scene file decides. Whether the beam pick-up point shows at start
// is answered by BeamPickUpShowsAtStart alone, and both the loader (which shows it) and the
// factory point (which otherwise hides it) follow that answer, so either order ends the same.
class LoadDataManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoadDataManager";
  static void Register(ClassBuilder<LoadDataManager>& c);

  static ScriptRef<LoadDataManager> instan(const Engine& engine);

  NodeRef base_kayu;
  std::vector<NodeRef> misikayu;
  NodeRef base_kayu_balok;
  std::vector<NodeRef> misikayubalok;
  NodeRef point_balok_kayu;

  void OnCreate() override;
  void OnStart() override;
  // Shows the active point of the current leg and hides the others of its list.
  void LoadMisi();

  // True when the map must start on the beam pick-up point: the beam leg is owed and the beams
  // are not on the truck yet.
  static bool BeamPickUpShowsAtStart(const PrefStore& prefs);
};

// The apple map's loader.
class LoadDataManagerApel : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LoadDataManagerApel";
  static void Register(ClassBuilder<LoadDataManagerApel>& c);

  static ScriptRef<LoadDataManagerApel> instan(const Engine& engine);

  NodeRef base_apel;
  std::vector<NodeRef> misiapel;

  void OnCreate() override;
  void OnStart() override;
  void LoadMisi();
};

}  // namespace muatan
