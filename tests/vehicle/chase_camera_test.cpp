// The chase camera behind the truck: in place at once, following turns smoothly, looking at the
// truck, above the ground and in front of a hill that would hide the truck.

#include <gtest/gtest.h>

#include <cmath>

#include "app/game.h"
#include "support/test_world.h"
#include "vehicle/kamera_ikut.h"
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

TEST(ChaseCamera, ThePrefabFollowsTheSpawnedTruckInTheTimberMap) {
  Log log;
  PrefStore prefs(log);
  ClassRegistry registry;
  RegisterAllScripts(registry);
  prefs.SetString("PilihMisi", "kayu");
  Engine engine(log, prefs, registry);
  ASSERT_TRUE(engine.LoadSceneNow("MainScene"));
  ASSERT_TRUE(engine.LoadSceneNow("Map1", LoadMode::Additive));
  engine.RunFrames(2);
  // The test hands the camera no target, so the checks below hold only if the prefab finds the
  // player's truck by itself.
  SceneNode* camera = engine.Instantiate(PrefabRef{"KameraIkut", engine.GetAssets().Prefab("KameraIkut")}, {}, {}).Get();
  ASSERT_NE(camera, nullptr);
  engine.GetInput().SetAxis("Vertical", 1);
  engine.RunFrames(5 * 60);
  const auto* k = camera->GetScript<KameraIkut>();
  ASSERT_TRUE(k->target);
  EXPECT_TRUE(k->target->CompareTag("Player"));
  const Vec3 d = k->target->Position() - camera->Position();
  EXPECT_GT(Dot(d, k->target->Forward()), 5) << "behind the truck";
  EXPECT_GT(camera->Position().y, k->target->Position().y);
  EXPECT_NE(camera->Get<Camera>(), nullptr);
}

}  // namespace
}  // namespace muatan
