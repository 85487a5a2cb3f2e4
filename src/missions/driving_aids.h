#pragma once
// Two aids that help the player find the way: a node kept level above or beside the truck and
// turned with its heading (for the minimap's view), and the switch between the small and the
// large minimap.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

class LockArahMobil : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "LockArahMobil";
  static void Register(ClassBuilder<LockArahMobil>& c);

  NodeRef target;
  Vec3 startOffset;  // world offset from the target, taken on start; it does not turn with the target

  // Leaves its parent (keeping its world pose): from now on only this script moves it.
  void OnStart() override;
  // After every other per-frame movement: the target's position plus the offset, the target's
  // heading, no pitch and no roll.
  void OnLateFrame() override;
};

class MiniMapManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "MiniMapManager";
  static void Register(ClassBuilder<MiniMapManager>& c);

  NodeRef minimapkecil;
  NodeRef minimapbesar;

  void OnStart() override;
  void Tombol_Minimaze();
  void Tombol_Maximaze();
};

}  // namespace muatan
