// The chase camera behind the truck: in place at once, following turns smoothly and looking back
// when the truck backs up, looking at the truck, above the ground, never inside a wall or a roof
// and in front of a hill that would hide the truck, and shaken by a knock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "support/test_world.h"
#include "vehicle/kamera_ikut.h"
#include "vehicle/kendaraan.h"
#include "vehicle/register.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

// A truck on flat or tilted ground and a bare node that carries the camera script. The constructor
// runs no frames itself, so a test can still change the script's fields or add obstacles before it
// steps the engine.
struct CameraWorld {
  testing::TestWorld w;
  SceneNode* truck = nullptr;
  SceneNode* camera = nullptr;
  KameraIkut* script = nullptr;

  explicit CameraWorld(Quat tilt = {}) {
    RegisterVehicleScripts(w.registry);
    w.assets.Write("vehicles/APF.json", testing::GameAssetJson("vehicles/APF.json").dump());
    w.assets.Scene("Empty", R"({"nodes": []})");
    w.assets.Prefab("Truk", R"({"nodes": [{"path": "/Truk", "tag": "Player",
      "components": {"BoxCollider": {"centre": [0, 1.9, 0], "size": [2.6, 2.6, 8.5]}, "RigidBody": {}},
      "scripts": [{"class": "Kendaraan", "fields": {"model": "APF"}}]}]})");
    w.Start();
    if (!w.engine->LoadSceneNow("Empty")) throw std::runtime_error("no scene");
    testing::AddGround(*w.engine, tilt);
    // The tilt turns the 5 cm spawn offset as well as the truck, so on a slope it starts just off
    // the surface and square to it.
    truck = w.engine->Instantiate(PrefabRef{"Truk", w.engine->GetAssets().Prefab("Truk")}, tilt * Vec3{0, 0.05f, 0}, tilt).Get();
    camera = w.engine->CreateNode("Kamera").Get();
    script = static_cast<KameraIkut*>(w.engine->AddScript(*camera, *w.registry.Find("KameraIkut")));
  }
  Vec3 LookAt() const { return truck->Position() + Vec3{0, script->lihatTinggiM, 0}; }
  // How far behind the truck's heading the camera is, along the ground.
  float Behind() const {
    const Vec3 f = truck->Forward();
    // Dropping the height shortens the vector, so it is brought back to length 1 and the result
    // stays in horizontal metres. The truck must not point straight up or down, where there is no
    // heading to divide by.
    const Vec3 heading = Vec3{f.x, 0, f.z} / std::hypot(f.x, f.z);
    return -Dot(camera->Position() - truck->Position(), heading);
  }
  // The cosine of the angle between the camera's view and the line to the look-at point: above
  // 0.999 means within about 2.6 degrees.
  float LooksAtTruck() const {
    const Vec3 d = LookAt() - camera->Position();
    return Dot(camera->Forward(), d / d.Length());
  }
};

TEST(ChaseCamera, ItStandsBehindAndAboveTheTruckLookingAtIt) {
  CameraWorld c;
  c.w.engine->RunFrames(2);
  EXPECT_NEAR(c.Behind(), c.script->jarakM, 0.05f);
  EXPECT_NEAR(c.camera->Position().y - c.truck->Position().y, c.script->tinggiM, 0.05f);
  EXPECT_GT(c.LooksAtTruck(), 0.999f);
}

TEST(ChaseCamera, ATurnIsFollowedSmoothlyUntilTheCameraIsBehindAgain) {
  CameraWorld c;
  c.w.engine->RunFrames(2);
  // Turned on the spot, the truck has the camera at its side, so the distance behind falls to
  // about 0. A camera that leapt round would still read jarakM.
  c.truck->SetEulerAngles({0, 90, 0});
  c.w.engine->RunFrames(1);
  EXPECT_LT(c.Behind(), c.script->jarakM - 5) << "one frame later it has not leapt behind";
  EXPECT_GT(c.LooksAtTruck(), 0.999f) << "but it looks at the truck";
  c.w.engine->RunFrames(3 * 60);
  EXPECT_NEAR(c.Behind(), c.script->jarakM, 0.1f);
}

TEST(ChaseCamera, AHillBehindTheTruckBringsTheCameraInFrontOfIt) {
  CameraWorld c;
  SceneNode& hill = *c.w.engine->CreateNode("Bukit").Get();
  // The box is 2 m thick around z = -9, so its near face is at -8, and it stands from the ground
  // up to 20 m.
  hill.SetPosition({0, 10, -9});
  BoxCollider& box = hill.Add<BoxCollider>();
  box.size = {40, 20, 2};
  c.w.engine->GetPhysics().Attach(box);
  c.w.engine->RunFrames(3);
  EXPECT_LT(c.Behind(), 8) << "in front of the hill's face at 8 m";
  EXPECT_GT(c.Behind(), 0);
  EXPECT_GT(c.LooksAtTruck(), 0.999f);
}

// A solid box of `size` centred at `at`.
void AddBox(CameraWorld& c, const char* name, Vec3 at, Vec3 size) {
  SceneNode& n = *c.w.engine->CreateNode(name).Get();
  n.SetPosition(at);
  BoxCollider& box = n.Add<BoxCollider>();
  box.size = size;
  c.w.engine->GetPhysics().Attach(box);
}

TEST(ChaseCamera, WallsAndRoofsAroundTheTruckNeverHaveTheCameraInside) {
  struct Case {
    const char* why;
    Vec3 at, size;
    bool roof;  // the camera ends under it, else in front of it
  } cases[] = {
      {"a wall close behind the truck", {0, 5, -6.5f}, {30, 10, 1}, false},
      {"a wall just behind the camera's place", {0, 5, -14.5f}, {30, 10, 1}, false},
      {"a post between the truck and the camera", {0, 3, -9}, {0.5f, 6, 0.5f}, false},
      {"a shed's roof over the truck and behind it", {0, 4.5f, -5}, {12, 0.4f, 24}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CameraWorld cw;
    AddBox(cw, "Dinding", c.at, c.size);
    for (int frame = 0; frame < 120; ++frame) {
      cw.w.engine->RunFrame();
      const Vec3 p = cw.camera->Position();
      // Not inside the box, nor nearer its faces than the camera's ball.
      const Vec3 lo = c.at - c.size * 0.5f, hi = c.at + c.size * 0.5f;
      const Vec3 nearest{std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
      ASSERT_GT((p - nearest).Length(), cw.script->bolaM * 0.9f) << "frame " << frame << " at " << p.x << " " << p.y << " " << p.z;
      // And nothing between the camera and the truck.
      RayHit hit;
      RayFilter filter;
      filter.ignore = cw.truck;
      const Vec3 to = cw.LookAt() - p;
      EXPECT_FALSE(cw.w.engine->GetPhysics().RayCast(p, to, to.Length(), hit, filter)) << "frame " << frame;
    }
    if (c.roof) {
      EXPECT_LT(cw.camera->Position().y, c.at.y - c.size.y / 2) << "under the roof";
    } else {
      EXPECT_GT(cw.Behind(), 0) << "behind the truck still";
    }
    EXPECT_GT(cw.LooksAtTruck(), 0.999f);
  }
}

TEST(ChaseCamera, BackingUpItSwingsRoundToLookBackAndForwardAgainItComesBehind) {
  CameraWorld c;
  c.w.engine->RunFrames(60);
  Input& in = c.w.engine->GetInput();
  in.SetAxis("Vertical", -1);
  float mostStepM = 0;
  for (int i = 0; i < 6 * 60; ++i) {
    const Vec3 was = c.camera->Position();
    c.w.engine->RunFrame();
    mostStepM = std::max(mostStepM, (c.camera->Position() - was).Length());
  }
  ASSERT_LT(c.truck->GetScript<Kendaraan>()->kecepatanKmh, -5) << "backing up";
  EXPECT_LT(mostStepM, 1.5f) << "it swings round, not jumps";
  EXPECT_LT(c.Behind(), -c.script->jarakM * 0.9f) << "in front of the truck, looking back over its tail";
  EXPECT_GT(c.LooksAtTruck(), 0.999f);
  in.SetAxis("Vertical", 1);
  c.w.engine->RunFrames(8 * 60);
  EXPECT_GT(c.Behind(), c.script->jarakM * 0.9f) << "driving forward, behind it again";
}

TEST(ChaseCamera, AKnockShakesTheViewByItsImpulseAndTheShakeDiesAway) {
  struct Case {
    const char* why;
    float impulseNs;
    float leastDeg, mostDeg;
  } cases[] = {
      {"no knock", 0, 0, 0},
      {"a light knock: a little", 5000, 0.5f, 1},
      {"a heavy one: more, to a limit", 1e6f, 2.9f, 3.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CameraWorld cw;
    cw.w.engine->RunFrames(30);
    cw.script->Guncang(c.impulseNs);
    EXPECT_GE(cw.script->guncangDeg, c.leastDeg);
    EXPECT_LE(cw.script->guncangDeg, c.mostDeg);
    float most = 0;
    for (int i = 0; i < 10; ++i) {
      cw.w.engine->RunFrame();
      most = std::max(most, std::acos(std::min(1.0f, cw.LooksAtTruck())) * kRadToDeg);
    }
    EXPECT_LE(most, c.mostDeg + 0.05f) << "the view turns off the truck by no more than the shake";
    if (c.impulseNs > 0) {
      EXPECT_GT(most, 0.1f) << "it does turn";
    }
    cw.w.engine->RunFrames(60);
    EXPECT_LT(cw.script->guncangDeg, 0.01f) << "a second later, still again";
    EXPECT_GT(cw.LooksAtTruck(), 0.999f);
  }
}

TEST(ChaseCamera, OnASlopeRisingBehindTheTruckTheCameraStaysAboveTheGround) {
  // The truck faces down a steep slope; low behind it the wanted place lies under the ground.
  CameraWorld c(Quat::Euler(30, 0, 0));
  // Lowered so that the wanted place falls below the slope, which rises 0.58 m for each metre
  // behind the truck.
  c.script->tinggiM = 0.5f;
  c.w.engine->RunFrames(3);
  const float groundY = std::tan(30 * kDegToRad) * c.Behind();
  // Without this guard the last check could pass with the ground never in the camera's way.
  ASSERT_GT(groundY, c.truck->Position().y + c.script->tinggiM) << "the slope rises above the wanted place";
  EXPECT_GE(c.camera->Position().y, groundY + c.script->jarakTanahM - 0.05f);
}

}  // namespace
}  // namespace muatan
