#pragma once
// The truck's odometer for the distance rewards: counts the metres the truck drives, forward and
// backward alike, into "HadiahJarak2000" (up to 2000) and "HadiahJarak4000" (up to 4000), writing
// each as it counts. Each counter stops at its target; the step that reaches it stores 1 under its
// claim flag ("saveklaimjarak2000", "saveklaimjarak4000"), so each reward is earned once. A counter
// already at or past its target is left as it is.

#include <string_view>

#include "scene/class_registry.h"

namespace muatan {

class Engine;

// Adds whole metres to a counter that stops at `target`. True when this call reached the target.
bool AdvanceMilestone(int& count, int target, long long metres);

class PencatatJarak : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PencatatJarak";
  static void Register(ClassBuilder<PencatatJarak>& c);

  static constexpr int kTarget2000 = 2000, kTarget4000 = 4000;

  int jarak2000 = 0;  // copy of "HadiahJarak2000"
  int jarak4000 = 0;  // copy of "HadiahJarak4000"

  void OnStart() override;
  // Reads the metres driven from the truck's Kendaraan on the same node.
  void OnFrame() override;

 private:
  double countedM_ = 0;  // of the truck's distance, what has been counted (whole metres and the rest)
  double seenM_ = 0;
};

}  // namespace muatan
