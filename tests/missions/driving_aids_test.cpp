// The direction lock keeps its node level at a fixed world offset from the truck and turned with
// its heading; the minimap switches between small and large.

#include "missions/driving_aids.h"

#include <gtest/gtest.h>

#include <cmath>

#include "missions/register.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// The locked node starts inside the truck, 20 m above and 5 m behind it; the truck faces +Z.
constexpr const char* kScene = R"({"nodes": [
  {"path": "/Truk", "position": [10, 2, 30]},
  {"path": "/Truk/Arah", "position": [0, 20, -5], "scripts": [{"class": "LockArahMobil", "fields": {"target": "/Truk"}}]},
  {"path": "/MiniMap", "scripts": [{"class": "MiniMapManager", "fields": {"minimapkecil": "/MiniMap/Kecil", "minimapbesar": "/MiniMap/Besar"}}]},
  {"path": "/MiniMap/Kecil", "active": false},
  {"path": "/MiniMap/Besar"}
]})";

// Compares each axis by itself, within a thousandth of a unit, so a failure shows which coordinate
// is off.
void ExpectNear(Vec3 found, Vec3 want, const char* why) {
  EXPECT_NEAR(found.x, want.x, 1e-3) << why;
  EXPECT_NEAR(found.y, want.y, 1e-3) << why;
  EXPECT_NEAR(found.z, want.z, 1e-3) << why;
}

// Angles compared on the circle, in degrees.
void ExpectAngle(float found, float want, const char* why) {
  // The remainder brings the difference into -180 to 180, so angles on either side of the wrap
  // count as close: 359.995 against 0 gives -0.005, not 359.995.
  EXPECT_NEAR(std::remainder(found - want, 360.0f), 0, 1e-2) << why << ": " << found << " against " << want;
}

class DrivingAidsTest : public ::testing::Test {
 protected:
  DrivingAidsTest() {
    RegisterMissionsScripts(w.registry);
    w.assets.Scene("Drive", kScene);
    w.Start();
    EXPECT_TRUE(w.engine->LoadSceneNow("Drive"));
    w.engine->RunFrame();
  }
  SceneNode& Truk() { return w.Node("Drive", "/Truk"); }
  SceneNode& Arah() { return *w.engine->FindScript<LockArahMobil>()->Node().Self(); }
  testing::TestWorld w;
};

TEST_F(DrivingAidsTest, TheLockedNodeLeavesTheTruckKeepingItsPlace) {
  EXPECT_EQ(Arah().Parent(), nullptr);
  // The truck is not turned in the scene, so local and world offsets agree: (10, 2, 30) + (0, 20,
  // -5) = (10, 22, 25).
  ExpectNear(Arah().Position(), {10, 22, 25}, "its world position is kept");
  ExpectNear(w.engine->FindScript<LockArahMobil>()->startOffset, {0, 20, -5}, "the offset in world axes");
}

TEST_F(DrivingAidsTest, TheLockedNodeStaysLevelAndKeepsItsWorldOffset) {
  struct Case {
    const char* why;
    Vec3 position;
    Vec3 euler;  // the truck's
    float heading;
  };
  // The offset is added without turning it. On the slope the node belongs at (40, 32, 55); after
  // the 90 degree turn it stays at (10, 22, 25), where a rotated offset would carry it to the
  // truck's side.
  const Case cases[] = {
      {"climbing a slope nose up", {40, 12, 60}, {-20, 0, 0}, 0},
      {"rolled on its side", {12, 3, 31}, {0, 0, 90}, 0},
      {"a 90 degree turn: turns with it, does not swing round it", {10, 2, 30}, {0, 90, 0}, 90},
      {"turned, on a slope and leaning", {-5, 8, 14}, {15, 135, -25}, 135},
  };
  for (const Case& c : cases) {
    Truk().SetPosition(c.position);
    Truk().SetEulerAngles(c.euler);
    // A single frame must be enough, so a node that trails the truck by a frame fails.
    w.engine->RunFrame();
    ExpectNear(Arah().Position(), c.position + Vec3{0, 20, -5}, c.why);
    const Vec3 e = Arah().EulerAngles();
    ExpectAngle(e.x, 0, c.why);
    ExpectAngle(e.z, 0, c.why);
    ExpectAngle(e.y, c.heading, c.why);
    // Also checked against the yaw read back from the truck, which ties the node to the truck's
    // actual heading and not just to the number in the table.
    ExpectAngle(e.y, Truk().EulerAngles().y, c.why);
  }
}

TEST_F(DrivingAidsTest, TheMinimapStartsSmallAndEachButtonShowsItsSize) {
  SceneNode& kecil = w.Node("Drive", "/MiniMap/Kecil");
  SceneNode& besar = w.Node("Drive", "/MiniMap/Besar");
  MiniMapManager& minimap = *w.engine->FindScript<MiniMapManager>();
  // The scene has the small map hidden and the large one shown, the reverse of what is expected,
  // so this passes only if the start switches both.
  EXPECT_TRUE(kecil.ActiveSelf() && !besar.ActiveSelf()) << "small at start, whatever the scene had";
  minimap.Tombol_Maximaze();
  // The second press tells a button that sets a size from one that toggles it; a toggle would be
  // back at small.
  minimap.Tombol_Maximaze();
  EXPECT_TRUE(!kecil.ActiveSelf() && besar.ActiveSelf()) << "enlarged twice stays large";
  minimap.Tombol_Minimaze();
  EXPECT_TRUE(kecil.ActiveSelf() && !besar.ActiveSelf());
  minimap.Tombol_Minimaze();
  EXPECT_TRUE(kecil.ActiveSelf() && !besar.ActiveSelf());
}

}  // namespace
}  // namespace muatan
