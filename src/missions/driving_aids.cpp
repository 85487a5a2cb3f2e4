#include "missions/driving_aids.h"

namespace muatan {

void LockArahMobil::Register(ClassBuilder<LockArahMobil>& c) {
  c.Field("target", &LockArahMobil::target).State("startOffset", &LockArahMobil::startOffset);
}

// The parent is dropped first, or its movement would be added to the one set here. `target` must
// be set in the scene.
void LockArahMobil::OnStart() {
  Node().SetParent(nullptr, true);
  startOffset = Node().Position() - target->Position();
}

void LockArahMobil::OnLateFrame() {
  SceneNode& self = Node();
  self.SetPosition(target->Position() + startOffset);
  // A factor of 1 takes the target's rotation in full, with no smoothing; the next line then keeps
  // only its heading.
  self.SetRotation(Slerp(self.Rotation(), target->Rotation(), 1.0f));
  self.SetEulerAngles({0, self.EulerAngles().y, 0});
}

void MiniMapManager::Register(ClassBuilder<MiniMapManager>& c) {
  c.Field("minimapkecil", &MiniMapManager::minimapkecil)
      .Field("minimapbesar", &MiniMapManager::minimapbesar)
      .Method("Tombol_Minimaze", &MiniMapManager::Tombol_Minimaze)
      .Method("Tombol_Maximaze", &MiniMapManager::Tombol_Maximaze);
}

// Starts on the small map whatever the scene had active.
void MiniMapManager::OnStart() { Tombol_Minimaze(); }

void MiniMapManager::Tombol_Minimaze() {
  minimapkecil->SetActive(true);
  minimapbesar->SetActive(false);
}

void MiniMapManager::Tombol_Maximaze() {
  minimapkecil->SetActive(false);
  minimapbesar->SetActive(true);
}

}  // namespace muatan
