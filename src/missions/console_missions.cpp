// Commands of the missions: a loose object that can be pushed into mission zones, and the removal
// of a node (a scene without an ad manager, say).

#include "console/console.h"
#include "scene/assets.h"
#include "engine/engine.h"
#include "physics/physics.h"

namespace muatan {

namespace {

using R = ConsoleResult;

constexpr const char* kCrateMaterial = "models/bangunan.glb#PetiKayu";

}  // namespace

void AddMissionCommands(Console& console) {
  console.AddCommand("spawn-box", "spawn-box NAME X Y Z", [](Console& c, const ConsoleArgs& a) {
    constexpr double m = Console::kMaxCoordinate;
    double x, y, z;
    if (a.size() != 4 || !Console::ParseFloatIn(a[1], -m, m, x) || !Console::ParseFloatIn(a[2], -m, m, y) ||
        !Console::ParseFloatIn(a[3], -m, m, z))
      return R::Error("usage: spawn-box NAME X Y Z (each from -1000000 to 1000000)");
    // An untagged 2 m box, like traffic or a loose crate: it can enter zones but is not the player.
    // Drawn as a crate where it is solid, so nothing meets an invisible wall.
    Engine& engine = c.GetEngine();
    NodeRef node = engine.CreateNode(a[0]);
    if (!node) return R::Error("no scene is loaded to put " + a[0] + " in");
    node->SetLocalScale({2, 2, 2});
    MeshRenderer& drawn = node->Add<MeshRenderer>();
    drawn.mesh = engine.GetAssets().Mesh("Cube");
    try {
      drawn.materials = {engine.GetAssets().Material(kCrateMaterial)};
    } catch (const LoadError& e) {
      engine.GetLog().Warning(std::string("spawn-box: ") + e.what() + "; the box is drawn plain");
    }
    BoxCollider& box = node->Add<BoxCollider>();
    engine.GetPhysics().Attach(box);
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
