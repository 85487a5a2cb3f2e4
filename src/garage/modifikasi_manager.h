#pragma once
// The modification menu, the hub from which the player changes the active truck (paint, livery,
// bodykit and wheel workshops), and the two showroom turntables that spin a truck on its stage
// with an on-screen horizontal control.

#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/render_assets.h"

namespace muatan {

class Engine;

class ModifikasiManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ModifikasiManager";
  static void Register(ClassBuilder<ModifikasiManager>& c);

  NodeRef panelmodifikasi;
  NodeRef panelmenuawal;
  NodeRef panelpaint;
  std::vector<MaterialRef> material;
  std::vector<Colour> excolor;
  int index = 0;

  // Puts the active truck's stored colour on its body; a worn livery is shown by the livery script.
  void OnCreate() override;

  void TOmbol_BukaMenuModifikasi();
  void TOmbol_TutupenuModifikasi();
  void Tombol_BukaMenuPaint();
  void Tombol_Pindahke_Scene_Bodykit();
  void Tombol_Pindah_Scene_Wheel();
};

// Spins its node about the vertical axis by the on-screen axis "Horizontal"; it snaps the node to
// CurrentX on its first frame.
class PutarMobil : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PutarMobil";
  static void Register(ClassBuilder<PutarMobil>& c);

  float CurrentX = 0;  // yaw, degrees
  float SensitiX = 1;  // degrees a second at full deflection

  void OnFrame() override;
};

// Spins its node about the vertical axis by the on-screen axis "hor", from the scene's own turn.
class RotateTruckManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "RotateTruckManager";
  static void Register(ClassBuilder<RotateTruckManager>& c);

  float m_orbitX = 0;  // yaw, degrees

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace muatan
