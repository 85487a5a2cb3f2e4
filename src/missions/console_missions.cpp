// Commands of the missions: a loose object that can be pushed into mission zones, and the removal
// of a node (a scene without an ad manager, say).

#include "console/console.h"

namespace muatan {

namespace {

using R = ConsoleResult;

}  // namespace

void AddMissionCommands(Console& console) {
  console.AddCommand("spawn-box", "spawn-box NAME X Y Z", [](Console& c, const ConsoleArgs& a) {
    constexpr double m = Console::kMaxCoordinate;
    double x, y, z;
    if (a.size() != 4 || !Console::ParseFloatIn(a[1], -m, m, x) || !Console::ParseFloatIn(a[2], -m, m, y) ||
        !Console::ParseFloatIn(a[3], -m, m, z))
      return R::Error("usage: spawn-box NAME X Y Z (each from -1000000 to 1000000)");
    // An untagged 2 m box, like traffic or a loose crate: it can enter zones but is not the player.
    NodeRef node = c.GetEngine().CreateNode(a[0]);
    if (!node) return R::Error("no scene is loaded to put " + a[0] + " in");
    BoxCollider& box = node->Add<BoxCollider>();
    box.size = {2, 2, 2};
    c.GetEngine().GetPhysics().Attach(box);
    node->SetPosition({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
    return R::Ok();
  });
  console.AddCommand("destroy", "destroy PATH", [](Console& c, const ConsoleArgs& a) {
    if (a.size() != 1) return R::Error("usage: destroy PATH");
    std::string error;
    SceneNode* node = c.ResolvePath(a[0], error);
    if (!node) return R::Error(error);
    // Removed at the end of the next frame, as a script's removal would be.
    c.GetEngine().Destroy(*node);
    return R::Ok();
  });
}

}  // namespace muatan
