#include "garage/modifikasi_manager.h"

#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "garage/stored_colour.h"
#include "platform/on_screen_input.h"
#include "store/keys.h"

namespace muatan {

namespace {

float Axis(const Engine& engine, std::string_view name) {
  const OnScreenInput* input = Service<OnScreenInput>(engine);
  return input ? input->GetAxis(name) : 0.0f;
}

}  // namespace

void ModifikasiManager::Register(ClassBuilder<ModifikasiManager>& c) {
  c.Field("panelmodifikasi", &ModifikasiManager::panelmodifikasi)
      .Field("panelmenuawal", &ModifikasiManager::panelmenuawal)
      .Field("panelpaint", &ModifikasiManager::panelpaint)
      .Field("material", &ModifikasiManager::material)
      .Field("excolor", &ModifikasiManager::excolor)
      .State("index", &ModifikasiManager::index)
      .Method("TOmbol_BukaMenuModifikasi", &ModifikasiManager::TOmbol_BukaMenuModifikasi)
      .Method("TOmbol_TutupenuModifikasi", &ModifikasiManager::TOmbol_TutupenuModifikasi)
      .Method("Tombol_BukaMenuPaint", &ModifikasiManager::Tombol_BukaMenuPaint)
      .Method("Tombol_Pindahke_Scene_Bodykit", &ModifikasiManager::Tombol_Pindahke_Scene_Bodykit)
      .Method("Tombol_Pindah_Scene_Wheel", &ModifikasiManager::Tombol_Pindah_Scene_Wheel);
}

void ModifikasiManager::OnCreate() {
  index = Prefs().GetInt(keys::kPilihMobil);
  RestoreStoredColour(Prefs(), index, excolor, material);
}

void ModifikasiManager::TOmbol_BukaMenuModifikasi() {
  panelmenuawal->SetActive(false);
  panelmodifikasi->SetActive(true);
}

void ModifikasiManager::TOmbol_TutupenuModifikasi() {
  panelmenuawal->SetActive(true);
  panelmodifikasi->SetActive(false);
}

void ModifikasiManager::Tombol_BukaMenuPaint() {
  panelmodifikasi->SetActive(false);
  panelmenuawal->SetActive(false);
  panelpaint->SetActive(true);
}

void ModifikasiManager::Tombol_Pindahke_Scene_Bodykit() { Scenes().LoadScene("SceneBodykit", LoadMode::Single); }

void ModifikasiManager::Tombol_Pindah_Scene_Wheel() { Scenes().LoadScene("SceneWheel", LoadMode::Single); }

void PutarMobil::Register(ClassBuilder<PutarMobil>& c) {
  c.Field("CurrentX", &PutarMobil::CurrentX).Field("SensitiX", &PutarMobil::SensitiX);
}

void PutarMobil::OnFrame() {
  // Scaling by frame time keeps the speed independent of the frame rate: with SensitiX 90, an axis
  // value of 1 held for half a second takes 45 degrees off the yaw.
  CurrentX = CurrentX - Axis(GetEngine(), "Horizontal") * SensitiX * Time().deltaTime;
  Node().SetLocalRotation(Quat::Euler({0, CurrentX, 0}));
}

void RotateTruckManager::Register(ClassBuilder<RotateTruckManager>& c) { c.State("m_orbitX", &RotateTruckManager::m_orbitX); }

// Taking over the node's own yaw avoids a jump on the first frame; pitch and roll are not kept, as
// OnFrame writes them as 0.
void RotateTruckManager::OnStart() { m_orbitX = Node().LocalEulerAngles().y; }

void RotateTruckManager::OnFrame() {
  m_orbitX = m_orbitX - Axis(GetEngine(), "hor") * Time().deltaTime;
  Node().SetLocalRotation(Quat::Euler({0, m_orbitX, 0}));
}

}  // namespace muatan
