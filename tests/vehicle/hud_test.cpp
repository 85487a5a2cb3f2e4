// The way on the HUD: the arrow's turn toward the shown mission point, the distance and speed
// texts, the speedometer's needle, the marker over the minimap, and the game's own HUD prefab
// on a truck that drives.

#include <gtest/gtest.h>

#include <cmath>

#include "base/services.h"
#include "missions/register.h"
#include "scene/assets.h"
#include "support/test_world.h"
#include "vehicle/hud_arah.h"
#include "vehicle/kendaraan.h"
#include "vehicle/register.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

// The turn is the heading's angle minus the point's, both clockwise from +z, so positive is
// anticlockwise on screen. Facing south-west (-135) with a point due west (-90) gives -135 + 90 =
// -45, a turn to the right.
TEST(HudArrow, TurnsTowardThePointRelativeToTheHeading) {
  struct Case {
    const char* why;
    Vec3 heading, toPoint;
    float wantDeg;
  } const cases[] = {
      {"a point ahead: straight up", {0, 0, 1}, {0, 0, 50}, 0},
      {"a point to the left: a quarter turn anticlockwise", {0, 0, 1}, {-50, 0, 0}, 90},
      {"a point to the right: a quarter turn clockwise", {0, 0, 1}, {50, 0, 0}, -90},
      {"a point behind: half a turn", {0, 0, 1}, {0, 0, -50}, 180},
      {"ahead and to the right", {0, 0, 1}, {50, 0, 50}, -45},
      {"a truck turned right sees a point north on its left", {1, 0, 0}, {0, 0, 50}, 90},
      {"a truck turned right sees a point east ahead", {1, 0, 0}, {80, 0, 0}, 0},
      {"a truck turned around sees a point north behind it", {0, 0, -1}, {0, 0, 50}, 180},
      {"a truck facing south-west sees a point west on its right", {-1, 0, -1}, {-50, 0, 0}, -45},
      {"height on the slope changes nothing", {0, 0.5f, 1}, {-50, 30, 0}, 90},
  };
  for (const Case& c : cases) {
    const float got = ArrowTurnDeg(c.heading, c.toPoint);
    // The range takes in 180 but not -180, so a point straight behind has one answer and not two.
    EXPECT_LE(got, 180.0f) << c.why;
    EXPECT_GT(got, -180.0f) << c.why;
    EXPECT_NEAR(got, c.wantDeg, 0.01f) << c.why;
  }
}

TEST(HudTexts, ShowWholeMetresAndWholeKilometresPerHour) {
  struct Case {
    const char* why;
    float value;
    const char* distance;
    const char* speed;
  } const cases[] = {
      {"standing at the point, standing still", 0, "0 m", "0 km/h"},
      {"rounded down below the half", 123.4f, "123 m", "123 km/h"},
      {"rounded up from the half", 123.5f, "124 m", "124 km/h"},
      {"far away, fast", 1999.7f, "2000 m", "2000 km/h"},
      {"backing up reads as a speed, never as a distance", -12.6f, "0 m", "13 km/h"},
  };
  // Both texts get the same number, which shows where they differ: for -12.6 the distance stops at
  // 0, while the speed drops the sign and rounds to 13.
  for (const Case& c : cases) {
    EXPECT_EQ(DistanceText(c.value), c.distance) << c.why;
    EXPECT_EQ(SpeedText(c.value), c.speed) << c.why;
  }
}

TEST(HudSpeedometer, TheNeedleSweepsTheDialAndStopsAtItsEnd) {
  struct Case {
    const char* why;
    float kmh, wantDeg;
  } const cases[] = {
      {"standing still: the start of the dial", 0, 120},
      {"half the dial: straight up", 70, 0},
      {"the end of the dial", 140, -120},
      {"faster than the dial: held at its end", 200, -120},
      {"backing up reads like driving forward", -35, 60},
  };
  // The needle covers 240 degrees, from 120 down to -120: 120 - 240 * speed / 140. Backing up at
  // 35 uses the speed's size, 120 - 60 = 60.
  for (const Case& c : cases) EXPECT_NEAR(NeedleTurnDeg(c.kmh, 140), c.wantDeg, 0.01f) << c.why;
  // An end of 0 would otherwise be divided by.
  EXPECT_NEAR(NeedleTurnDeg(50, 0), 120, 0.01f) << "a dial without an end stays at its start";
}

TEST(HudMinimap, APointFallsWhereTheTopDownCameraSeesIt) {
  // 80 m above the truck, looking down, as the minimap's camera is: half the picture spans
  // 80 tan 30 = 46.2 m on the ground.
  const Vec3 eye{0, 80, 0};
  const float half = 80 * std::tan(30 * kDegToRad);
  // Wanted places are in half pictures, from -1 to 1 on both axes, so 20 m north is 20 / 46.2 =
  // 0.43 up. Points outside are scaled back along their own direction: (400, 200) is 8.66 by 4.33
  // half pictures, and dividing both by 8.66 gives (1, 0.5).
  struct Case {
    const char* why;
    float headingDeg;
    Vec3 point;
    Vec2 want;
  } const cases[] = {
      {"right under the camera: the centre", 0, {0, 0, 0}, {0, 0}},
      {"north of a truck facing north: up", 0, {0, 0, 20}, {0, 20 / half}},
      {"east of a truck facing north: right", 0, {20, 0, 0}, {20 / half, 0}},
      {"west and south: down on the left", 0, {-10, 0, -30}, {-10 / half, -30 / half}},
      {"east of a truck facing east: up (the map turns with the truck)", 90, {20, 0, 0}, {0, 20 / half}},
      {"north of a truck facing east: left", 90, {0, 0, 20}, {-20 / half, 0}},
      {"far north: on the top edge", 0, {0, 0, 500}, {0, 1}},
      {"far to the north-east: on the edge along the line toward it", 0, {400, 0, 200}, {1, 0.5f}},
      {"far south of a truck facing east: the right edge", 90, {0, 0, -900}, {1, 0}},
  };
  for (const Case& c : cases) {
    // Pitched 90 degrees to look down and turned with the truck, so the top of the picture is the
    // way the truck faces.
    const Vec2 got = PointOnPicture(eye, Quat::Euler(90, c.headingDeg, 0), 60, c.point);
    EXPECT_NEAR(got.x, c.want.x, 1e-3f) << c.why;
    EXPECT_NEAR(got.y, c.want.y, 1e-3f) << c.why;
  }
  // The camera looks along +z and the point lies at z = -100. Dividing by that negative depth
  // would flip it to the right, -30 / -100 = 0.3, so the left edge is the answer to check.
  const Vec2 behind = PointOnPicture({0, 0, 0}, {}, 60, {-30, 0, -100});
  EXPECT_NEAR(behind.x, -1, 1e-3f) << "a point behind a camera is held on the edge toward its side";
}

// A truck that drives on flat ground, two mission points, the minimap's camera and picture, and
// the game's own HUD prefab wired to them.
struct HudWorld {
  testing::TestWorld w;
  SceneNode* truck = nullptr;
  HudArah* hud = nullptr;

  HudWorld() {
    RegisterVehicleScripts(w.registry);
    // The scene's two points use mission scripts, so these classes are registered along with the
    // vehicle's before the engine starts.
    RegisterMissionsScripts(w.registry);
    w.assets.Write("vehicles/APF.json", testing::GameAssetJson("vehicles/APF.json").dump());
    w.assets.Prefab("HudArah", testing::GameAssetJson("prefabs/HudArah.json").dump());
    w.assets.Prefab("PenandaPeta", testing::GameAssetJson("prefabs/PenandaPeta.json").dump());
    w.assets.Prefab("Truk", R"({"nodes": [{"path": "/Truk", "tag": "Player",
      "components": {"BoxCollider": {"centre": [0, 1.9, 0], "size": [2.6, 2.6, 8.5]}, "RigidBody": {}},
      "scripts": [{"class": "Kendaraan", "fields": {"model": "APF"}}]}]})");
    // The near point is 100 m ahead of the truck and the far one 300 m behind it, so a wrong
    // choice shows in the distance as well as in the arrow.
    w.assets.Scene("Jalan", R"({"nodes": [
      {"path": "/Titik", "position": [0, 0, 100], "scripts": [{"class": "PointMisiKeBalokKayu"}]},
      {"path": "/TitikJauh", "position": [0, 0, -300], "scripts": [{"class": "PointMisiKayuBalok"}]},
      {"path": "/Kamera", "position": [0, 80, 0], "euler": [90, 0, 0],
       "components": {"Camera": {"targetTexture": "minimap"}}},
      {"path": "/Canvas"},
      {"path": "/Canvas/Peta", "components": {"FillImage": {"sprite": "minimap"}, "RectTransform": {"sizeDelta": [280, 280]}}},
      {"path": "/Canvas/Peta/Penanda", "prefab": "PenandaPeta"},
      {"path": "/Canvas/Hud", "prefab": "HudArah",
       "fields": {"HudArah": {"kamera_peta": "/Kamera", "penanda": ["/Canvas/Peta/Penanda"]}}}
    ]})");
    w.Start();
    if (!w.engine->LoadSceneNow("Jalan")) throw std::runtime_error("no scene");
    testing::AddGround(*w.engine);
    // The truck arrives after the scene that holds the HUD, so the HUD has to cope with a truck
    // that was not there when it was loaded.
    truck = w.engine->Instantiate(PrefabRef{"Truk", w.engine->GetAssets().Prefab("Truk")}, {0, 0.05f, 0}, {}).Get();
    hud = w.engine->FindScript<HudArah>();
    if (!hud) throw std::runtime_error("no HudArah");
    // Tests start with the texts, arrow and marker already filled in.
    w.engine->RunFrames(2);
  }
  SceneNode& Node(const std::string& path) { return w.Node("Jalan", path); }
  // Returns a copy of the position, so call it again after running a frame.
  Vec2 Marker() { return Node("/Canvas/Peta/Penanda").Get<RectTransform>()->anchoredPosition; }
};

TEST(HudWay, TheArrowAndDistanceShowTheNearestShownPoint) {
  HudWorld h;
  EXPECT_EQ(h.hud->titik.Get(), &h.Node("/Titik")) << "of two shown points, the nearer one";
  EXPECT_TRUE(h.Node("/Canvas/Hud/Arah").ActiveSelf());
  EXPECT_EQ(h.hud->text_jarak->text, "100 m");
  EXPECT_NEAR(h.hud->panah->rotationDeg, 0, 0.5f) << "straight ahead";

  h.Node("/Titik").SetPosition({-60, 0, 0});
  // The HUD catches up with the moved point when a frame runs, so each change is followed by one
  // before the checks.
  h.w.engine->RunFrames(1);
  EXPECT_EQ(h.hud->text_jarak->text, "60 m");
  EXPECT_NEAR(h.hud->panah->rotationDeg, 90, 0.5f) << "to the truck's left";

  h.Node("/Titik").SetActive(false);
  h.w.engine->RunFrames(1);
  EXPECT_EQ(h.hud->titik.Get(), &h.Node("/TitikJauh")) << "a hidden point is not the way";
  EXPECT_EQ(h.hud->text_jarak->text, "300 m");
  // Straight behind, a tiny drift in the heading can tip the turn from 180 to just above -180, so
  // only its size is compared.
  EXPECT_NEAR(std::abs(h.hud->panah->rotationDeg), 180, 0.5f) << "behind";
}

TEST(HudWay, WithoutAShownPointTheArrowAndMarkerHide) {
  HudWorld h;
  h.Node("/Titik").SetActive(false);
  h.Node("/TitikJauh").SetActive(false);
  h.w.engine->RunFrames(1);
  EXPECT_FALSE(h.hud->titik);
  EXPECT_FALSE(h.Node("/Canvas/Hud/Arah").ActiveSelf());
  EXPECT_FALSE(h.Node("/Canvas/Peta/Penanda").ActiveSelf());
  // Checked through the whole hierarchy, so hiding a parent of the speedometer along with the
  // arrow would fail.
  EXPECT_TRUE(h.Node("/Canvas/Hud/Speedometer").ActiveInHierarchy()) << "the speed still shows";

  // Brings back the far point alone, so the arrow returns for a point other than the one shown
  // first.
  h.Node("/TitikJauh").SetActive(true);
  h.w.engine->RunFrames(1);
  EXPECT_TRUE(h.Node("/Canvas/Hud/Arah").ActiveSelf()) << "a point shown again brings the arrow back";
  EXPECT_TRUE(h.Node("/Canvas/Peta/Penanda").ActiveSelf());
}

TEST(HudWay, TheMarkerSitsOverThePointOnTheMinimapAndOnItsEdgeBeyond) {
  HudWorld h;
  // The picture is 280 units wide and the marker 40: its centre reaches 120 from the middle.
  EXPECT_NEAR(h.Marker().x, 0, 0.5f);
  // 100 m is 100 / 46.2 = 2.2 half pictures, which is held at 1 and so lands on the full 120
  // units.
  EXPECT_NEAR(h.Marker().y, 120, 0.5f) << "the point 100 m north lies beyond the top edge";

  h.Node("/Titik").SetPosition({20, 0, 0});
  h.w.engine->RunFrames(1);
  // 20 m is 0.43 of half the picture, and 0.43 of the 120 units is about 52.
  EXPECT_NEAR(h.Marker().x, 20 / (80 * std::tan(30 * kDegToRad)) * 120, 1.0f) << "inside the picture, to the right";
  EXPECT_NEAR(h.Marker().y, 0, 1.0f);
}

TEST(HudWay, TheSpeedometerReadsTheTruckDriving) {
  HudWorld h;
  EXPECT_EQ(h.hud->text_kecepatan->text, "0 km/h");
  h.w.engine->GetInput().SetAxis("Vertical", 1);
  // Stops at 30 km/h or after 600 frames, so a truck that does not pull away fails the assertion
  // below and does not hang the test.
  for (int i = 0; i < 10 * 60 && h.truck->GetScript<Kendaraan>()->kecepatanKmh < 30; ++i) h.w.engine->RunFrame();
  const float kmh = h.truck->GetScript<Kendaraan>()->kecepatanKmh;
  ASSERT_GE(kmh, 30);
  // Text and needle are compared with the speed the truck's script holds after the same frame, so
  // a HUD showing an older speed can be caught.
  EXPECT_EQ(h.hud->text_kecepatan->text, SpeedText(kmh));
  EXPECT_NEAR(h.hud->jarum->rotationDeg, NeedleTurnDeg(kmh, h.hud->kecepatanMaksKmh), 0.01f);
  // On a dial that ends at 140, 30 km/h is 240 * 30 / 140 = 51 degrees of sweep, more than the 40
  // asked for.
  EXPECT_LT(h.hud->jarum->rotationDeg, 120 - 40) << "the needle has left the start of the dial";
}

}  // namespace
}  // namespace muatan
