// Commands of the forest areas.

#include "console/console.h"
#include "world/forest_scatter.h"

namespace muatan {

void AddForestCommands(Console& console) {
  // The trees the last generation of the forest area at PATH placed.
  console.AddExpectation("trees", "trees PATH N", [](Console& c, const ConsoleArgs& a) {
    long long want;
    if (a.size() != 2 || !Console::ParseInt(a[1], want)) return ConsoleResult::Error("usage: expect trees PATH N");
    std::string error;
    SceneNode* node = c.ResolvePath(a[0], error);
    if (!node) return ConsoleResult::Fail(error);
    auto* forest = node->GetScript<ForestScatter>();
    if (!forest) return ConsoleResult::Error(a[0] + " is not a forest area (no ForestScatter)");
    if (forest->treesPlaced == want) return ConsoleResult::Ok();
    return ConsoleResult::Fail("expected " + std::to_string(want) + " trees at " + a[0] + ", found " +
                               std::to_string(forest->treesPlaced));
  });
}

}  // namespace muatan
