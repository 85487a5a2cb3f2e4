// Rigid bodies on the dynamics world: resting heights, sliding on slopes, triggers crossed by a
// falling body, zone entries in attach order whatever the allocator does, the world ray cast,
// the fixed physics steps under any display rate, and the entries freed with their nodes.

#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/services.h"
#include "engine/engine.h"
#include "physics/physics.h"
#include "scene/class_registry.h"
#include "scene/terrain_mesh.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Records the names of the nodes it meets, in the order it meets them.
class ZoneRecorder : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "ZoneRecorder";
  static void Register(ClassBuilder<ZoneRecorder>&) {}
  std::vector<std::string> heard;
  void OnZoneEnter(SceneNode& other) override { heard.push_back(other.Name()); }
};

// Counts half seconds of game time in a timed routine.
class HalfSecondTicker : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "HalfSecondTicker";
  static void Register(ClassBuilder<HalfSecondTicker>&) {}
  int ticks = 0;
  void OnStart() override { StartRoutine(Tick()); }

 private:
  TimedRoutine Tick() {
    for (;;) {
      co_await WaitSeconds(0.5);
      ++ticks;
    }
  }
};

// A fixed-step world: an engine on an empty scene, nodes with colliders and bodies made by hand,
// stepped by whole frames of a chosen length.
struct DynamicsWorld {
  testing::TestWorld w;

  DynamicsWorld() {
    w.assets.Scene("Empty", R"({"nodes": []})");
    w.registry.Add<ZoneRecorder>();
    w.registry.Add<HalfSecondTicker>();
    w.Start();
    if (!w.engine->LoadSceneNow("Empty")) throw std::runtime_error("no scene");
  }
  Engine& E() { return *w.engine; }
  Physics& P() { return w.engine->GetPhysics(); }

  SceneNode& Node(const std::string& name, Vec3 position, Vec3 euler = {}, Vec3 scale = {1, 1, 1}) {
    SceneNode& n = *E().CreateNode(name).Get();
    n.SetPosition(position);
    n.SetEulerAngles(euler);
    n.SetLocalScale(scale);
    return n;
  }
  SceneNode& Box(const std::string& name, Vec3 position, Vec3 size, Vec3 euler = {}, bool trigger = false) {
    SceneNode& n = Node(name, position, euler);
    BoxCollider& c = n.Add<BoxCollider>();
    c.size = size;
    c.trigger = trigger;
    P().Attach(c);
    return n;
  }
  RigidBody& Body(SceneNode& n, RigidBodySettings settings = {}) {
    RigidBody& b = n.Add<RigidBody>();
    static_cast<RigidBodySettings&>(b) = settings;
    P().Attach(b);
    return b;
  }
  SceneNode& Ball(const std::string& name, Vec3 position, float radius, RigidBodySettings settings = {}) {
    SceneNode& n = Node(name, position);
    SphereCollider& c = n.Add<SphereCollider>();
    c.radius = radius;
    P().Attach(c);
    Body(n, settings);
    return n;
  }
  ZoneRecorder& Recorder(SceneNode& n) {
    return static_cast<ZoneRecorder&>(*E().AddScript(n, *w.registry.Find("ZoneRecorder")));
  }
  // Frames of 1/fps seconds, as a front end at that rate runs them, for `seconds` in all.
  void Run(float seconds, float fps = 60) {
    const int frames = static_cast<int>(std::lround(seconds * fps));
    for (int i = 0; i < frames; ++i) E().RunFrame(1.0f / fps);
  }
};

float Speed(Physics& p, const RigidBody& b) { return p.LinearVelocity(b).Length(); }

struct RestCase {
  const char* why;
  enum Shape { Ball, Crate } shape;
  Vec3 colliderCentre;
  Vec3 centreOfMass;
  Vec3 scale;
  float restingY;  // of the node, on a floor whose top is at y = 1
};

TEST(Dynamics, ADroppedBodyComesToRestOnTheFloor) {
  const RestCase cases[] = {
      {"a ball of radius 0.5", RestCase::Ball, {}, {}, {1, 1, 1}, 1.5f},
      {"a 1 m crate", RestCase::Crate, {}, {}, {1, 1, 1}, 1.5f},
      {"a crate whose collider sits 0.5 m above its node", RestCase::Crate, {0, 0.5f, 0}, {}, {1, 1, 1}, 1.0f},
      {"a ball weighted off its centre, which ends up below", RestCase::Ball, {}, {0.2f, 0, 0}, {1, 1, 1}, 1.5f},
      {"a ball on a node scaled twice", RestCase::Ball, {}, {}, {2, 2, 2}, 2.0f},
  };
  for (const RestCase& rc : cases) {
    SCOPED_TRACE(rc.why);
    DynamicsWorld d;
    d.Box("Floor", {0, 0.5f, 0}, {20, 1, 20});
    SceneNode& n = d.Node("Dropped", {0, 6, 0}, {0, 0, 0}, rc.scale);
    if (rc.shape == RestCase::Ball) {
      SphereCollider& c = n.Add<SphereCollider>();
      c.radius = 0.5f;
      c.centre = rc.colliderCentre;
      d.P().Attach(c);
    } else {
      BoxCollider& c = n.Add<BoxCollider>();
      c.centre = rc.colliderCentre;
      d.P().Attach(c);
    }
    RigidBodySettings s;
    s.centreOfMassM = rc.centreOfMass;
    s.linearDamping = 0.5f;  // a weighted ball rocks a long while without
    s.angularDamping = 0.9f;
    RigidBody& body = d.Body(n, s);
    d.Run(8);
    // The body moves the node: where the node rests depends on where its collider sits on it.
    EXPECT_NEAR(n.Position().y, rc.restingY, 0.03f);
    const Vec3 com = n.Position() + n.Rotation() * rc.centreOfMass;
    EXPECT_NEAR(com.y, rc.restingY - rc.centreOfMass.Length(), 0.03f) << "the weight settles lowest";
    EXPECT_NEAR(n.Position().x, 0, 1.0f);
    EXPECT_LT(Speed(d.P(), body), 0.05f);
  }
}

struct SlopeCase {
  const char* why;
  float degrees;
  float friction;
  bool slides;
};

TEST(Dynamics, ACrateOnASlopeSlidesWhenFrictionCannotHoldIt) {
  const SlopeCase cases[] = {
      {"steeper than friction holds: slides down and stops on the floor", 25, 0.2f, true},
      {"steep with little friction", 35, 0.3f, true},
      {"steep but rough: friction holds it", 25, 0.7f, false},
      {"shallow and rough", 10, 0.8f, false},
  };
  for (const SlopeCase& sc : cases) {
    SCOPED_TRACE(sc.why);
    DynamicsWorld d;
    d.Box("Floor", {0, -0.5f, 0}, {200, 1, 20});
    // A 10 m plank rising towards +x, its low end on the floor at x = -5 cos(angle).
    const Quat tilt = Quat::Euler(0, 0, sc.degrees);
    Vec3 along = tilt * Vec3{1, 0, 0};
    const float sign = along.y > 0 ? 1.0f : -1.0f;
    along = along * sign;
    const Vec3 up = tilt * Vec3{0, 1, 0};
    const Vec3 plankCentre = Vec3{0, 5 * along.y, 0} + up * 0.1f;
    d.Box("Plank", plankCentre, {10, 0.2f, 4}, {0, 0, sc.degrees});
    const Vec3 foot = plankCentre - along * 5.0f;
    const Vec3 downhill = Vec3{-along.x, 0, 0} / std::fabs(along.x);
    const Vec3 start = plankCentre + along * 3.0f + up * 0.6f;
    SceneNode& crate = d.Node("Crate", start, {0, 0, sc.degrees});
    d.P().Attach(crate.Add<BoxCollider>());
    RigidBodySettings s;
    s.frictionCoefficient = sc.friction;
    RigidBody& body = d.Body(crate, s);
    d.Run(10);
    const Vec3 end = crate.Position();
    if (sc.slides) {
      EXPECT_GT(Dot(end - foot, downhill), 0) << "past the foot of the slope";
      EXPECT_NEAR(end.y, 0.5f, 0.05f) << "on the floor";
      EXPECT_LT(Speed(d.P(), body), 0.05f) << "at rest";
    } else {
      EXPECT_LT((end - start).Length(), 0.02f) << "where it was put";
    }
  }
}

TEST(Dynamics, ATriggerCrossedByAFallingBodyFiresOnce) {
  for (float fps : {60.0f, 30.0f, 144.0f}) {
    SCOPED_TRACE(fps);
    DynamicsWorld d;
    d.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
    ZoneRecorder& zone = d.Recorder(d.Box("Zone", {0, 5, 0}, {6, 0.5f, 6}, {}, true));
    SceneNode& ball = d.Ball("Ball", {0, 10, 0}, 0.5f);
    d.Run(4, fps);
    EXPECT_EQ(zone.heard, std::vector<std::string>{"Ball"});
    EXPECT_NEAR(ball.Position().y, 0.5f, 0.03f) << "it went through the trigger to the floor";
  }
}

// Zones made in one order, with the allocator handing out memory differently in each run: the
// player box meets all of them in one step and hears them in the order they were made.
std::vector<std::string> EntryOrder(bool scatterAllocations) {
  DynamicsWorld d;
  std::vector<std::unique_ptr<char[]>> held;
  auto scatter = [&] {
    if (!scatterAllocations) return;
    // Blocks of many sizes freed in address order come back highest first, so what is allocated
    // next tends to sit in memory in the reverse of the order it was made.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (size_t size = 32; size <= 4096; size += 48)
      for (int k = 0; k < 4; ++k) blocks.push_back(std::make_unique<char[]>(size));
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.get() < b.get(); });
    for (size_t i = 0; i < blocks.size(); i += 7) held.push_back(std::move(blocks[i]));
  };
  for (const char* name : {"Zone3", "Zone1", "Zone4", "Zone0", "Zone2"}) {
    scatter();
    d.Box(name, {0, 0, 0}, {4, 4, 4}, {}, true);
  }
  scatter();
  SceneNode& player = d.Box("Player", {50, 0, 0}, {2, 2, 2});
  ZoneRecorder& heard = d.Recorder(player);
  d.Run(0.1f);
  player.SetPosition({0, 0, 0});
  d.Run(0.1f);
  return heard.heard;
}

TEST(Dynamics, ZoneEntriesComeInTheOrderTheCollidersWereMade) {
  const std::vector<std::string> made{"Zone3", "Zone1", "Zone4", "Zone0", "Zone2"};
  EXPECT_EQ(EntryOrder(false), made);
  EXPECT_EQ(EntryOrder(true), made);
}

// Two still zones, A at the origin and B somewhere near: what A hears of B as B comes, goes,
// moves and grows. Zones that stay as they are keep no contact points of their own in Bullet.
TEST(Dynamics, StillZonesHearEachOtherAsTheyComeMoveAndGrow) {
  struct Case {
    const char* why;
    Vec3 bAt;
    bool bTrigger;
    void (*then)(DynamicsWorld&, SceneNode& b);
    std::vector<std::string> heard;
    bool noContactPoints = false;  // after the first frames
  };
  auto nothing = [](DynamicsWorld&, SceneNode&) {};
  const Case cases[] = {
      {"overlapping from the start", {2, 0, 0}, true, nothing, {"B"}, true},
      {"beside it, apart", {10, 0, 0}, true, nothing, {}, true},
      {"a solid box overlapping it", {2, 0, 0}, false, nothing, {"B"}},
      {"moved into it", {10, 0, 0}, true, [](DynamicsWorld&, SceneNode& b) { b.SetPosition({2, 0, 0}); }, {"B"}},
      {"grown into it", {5, 0, 0}, true,
       [](DynamicsWorld&, SceneNode& b) { b.Get<BoxCollider>()->size = {8, 4, 4}; }, {"B"}},
      {"moved away and back", {2, 0, 0}, true,
       [](DynamicsWorld& d, SceneNode& b) {
         b.SetPosition({10, 0, 0});
         d.Run(0.1f);
         b.SetPosition({2, 0, 0});
       },
       {"B", "B"}},
      {"hidden and shown again", {2, 0, 0}, true,
       [](DynamicsWorld& d, SceneNode& b) {
         b.SetActive(false);
         d.Run(0.1f);
         b.SetActive(true);
       },
       {"B", "B"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DynamicsWorld d;
    ZoneRecorder& a = d.Recorder(d.Box("A", {0, 0, 0}, {4, 4, 4}, {}, true));
    SceneNode& b = d.Box("B", c.bAt, {4, 4, 4}, {}, c.bTrigger);
    d.Run(0.1f);
    if (c.noContactPoints) {
      EXPECT_EQ(d.P().NativeWorld().getDispatcher()->getNumManifolds(), 0);
    }
    c.then(d, b);
    d.Run(0.5f);
    EXPECT_EQ(a.heard, c.heard);
  }
}

struct Pose {
  Vec3 position;
  Quat rotation;
};

// A ball thrown onto a bumpy floor against a crate, bouncing and rolling: how things stand at
// each whole second.
std::vector<Pose> Motion(float fps) {
  DynamicsWorld d;
  d.Box("Floor", {0, -0.5f, 0}, {40, 1, 40});
  d.Box("Bump", {3, 0, 0}, {1, 0.6f, 4}, {0, 30, 0});
  RigidBodySettings bouncy;
  bouncy.restitution = 0.6f;
  SceneNode& ball = d.Ball("Ball", {0, 4, 0}, 0.5f, bouncy);
  SceneNode& crate = d.Node("Crate", {6, 2, 0.3f}, {10, 20, 30});
  d.P().Attach(crate.Add<BoxCollider>());
  d.Body(crate);
  d.Run(0.5f, fps);  // half a second of falling and bouncing first
  d.P().SetVelocity(*ball.Get<RigidBody>(), {4, 0, 0}, {0, 0, 0});
  std::vector<Pose> poses;
  for (int s = 0; s < 4; ++s) {
    d.Run(1, fps);
    poses.push_back({ball.Position(), ball.Rotation()});
    poses.push_back({crate.Position(), crate.Rotation()});
  }
  return poses;
}

TEST(FrameTime, TheWorldMovesTheSameAtAnyDisplayRate) {
  const std::vector<Pose> reference = Motion(60);
  EXPECT_GT(reference[0].position.x, 0.5f) << "the ball was thrown";
  for (float fps : {30.0f, 144.0f, 20.0f}) {
    SCOPED_TRACE(fps);
    const std::vector<Pose> poses = Motion(fps);
    ASSERT_EQ(poses.size(), reference.size());
    for (size_t i = 0; i < poses.size(); ++i) {
      EXPECT_EQ(poses[i].position, reference[i].position) << i;
      EXPECT_EQ(poses[i].rotation.w, reference[i].rotation.w) << i;
    }
  }
}

TEST(FrameTime, ALongFrameCountsAsATenthOfASecond) {
  struct Case {
    const char* why;
    float measured;
    float counted;
  };
  const Case cases[] = {
      {"an ordinary frame", 0.02f, 0.02f},
      {"a stall of half a second", 0.5f, 0.1f},
      {"a clock that went back", -0.01f, 0},
      {"a clock that gave no number", std::nanf(""), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DynamicsWorld d;
    SceneNode& ball = d.Ball("Ball", {0, 100, 0}, 0.5f);
    d.E().RunFrame(c.measured);
    EXPECT_FLOAT_EQ(d.E().Time().unscaledDeltaTime, c.counted);
    EXPECT_FLOAT_EQ(static_cast<float>(d.E().Time().time), c.counted);
    EXPECT_EQ(d.E().Time().frameCount, 1u);
    // The same fall as that many fixed steps at the fixed rate.
    DynamicsWorld fixed;
    SceneNode& reference = fixed.Ball("Ball", {0, 100, 0}, 0.5f);
    const int steps = static_cast<int>(std::floor(c.counted / Physics::kFixedStepSeconds + 1e-4f));
    for (int i = 0; i < steps; ++i) fixed.E().RunFrame();
    EXPECT_EQ(ball.Position().y, reference.Position().y) << steps << " steps";
  }
}

TEST(FrameTime, TimedRoutinesCountTheMeasuredTime) {
  for (float fps : {30.0f, 60.0f, 144.0f}) {
    SCOPED_TRACE(fps);
    DynamicsWorld d;
    auto& ticker = static_cast<HalfSecondTicker&>(*d.E().AddScript(d.Node("Clock", {}), *d.w.registry.Find("HalfSecondTicker")));
    d.Run(2.1f, fps);
    EXPECT_EQ(ticker.ticks, 4) << "two seconds of frames, whatever their number";
    EXPECT_EQ(d.E().Time().frameCount, static_cast<uint64_t>(std::lround(2.1f * fps))) << "one frame per displayed frame";
  }
}

TEST(FrameTime, TheWorldRunsOnGameTime) {
  DynamicsWorld normal, slow, paused, held;
  SceneNode& a = normal.Ball("Ball", {0, 100, 0}, 0.5f);
  SceneNode& b = slow.Ball("Ball", {0, 100, 0}, 0.5f);
  SceneNode& c = paused.Ball("Ball", {0, 100, 0}, 0.5f);
  SceneNode& d = held.Ball("Ball", {0, 100, 0}, 0.5f);
  slow.E().Time().timeScale = 0.5f;
  paused.E().Time().timeScale = 0;
  held.E().SetPaused(true);
  normal.Run(1);
  slow.Run(2);
  paused.Run(1);
  held.Run(1);
  EXPECT_EQ(b.Position().y, a.Position().y) << "half speed for twice as long";
  EXPECT_EQ(c.Position().y, 100) << "a frozen time scale holds the world still";
  EXPECT_EQ(d.Position().y, 100) << "so does the pause, whatever the time scale";
  held.E().SetPaused(false);
  held.Run(1);
  EXPECT_EQ(d.Position().y, a.Position().y) << "and the world goes on from where it stood";
}

TEST(FrameTime, ShortFramesCarryTheirTimeToTheNextStep) {
  DynamicsWorld d;
  SceneNode& ball = d.Ball("Ball", {0, 100, 0}, 0.5f);
  d.E().RunFrame(1.0f / 144);
  d.E().RunFrame(1.0f / 144);
  EXPECT_EQ(ball.Position().y, 100) << "under one fixed step: nothing moved yet";
  d.E().RunFrame(1.0f / 144);
  EXPECT_LT(ball.Position().y, 100) << "the third frame completes a step";
  EXPECT_NEAR(d.P().CarriedStepFraction(), 3.0f / 144 * 60 - 1, 1e-3f);
}

TEST(FrameTime, ThePacerSaysHowLongToSleepForTheTargetRate) {
  FramePacer pacer;
  EXPECT_EQ(pacer.BeginFrame(10.0), 0) << "the first frame has no measured time";
  EXPECT_NEAR(pacer.SleepSeconds(10.004, 60), 1.0 / 60 - 0.004, 1e-9) << "a quick frame waits out its sixtieth";
  // Overslept by a millisecond: the next wait is that much shorter, so the rate holds.
  EXPECT_NEAR(pacer.BeginFrame(10.0 + 1.0 / 60 + 0.001), 1.0 / 60 + 0.001, 1e-9);
  EXPECT_NEAR(pacer.SleepSeconds(10.0 + 1.0 / 60 + 0.002, 60), 1.0 / 60 - 0.002, 1e-9);
  // A frame that ran long is not followed by a burst of short ones.
  pacer.BeginFrame(10.0 + 2.0 / 60);
  EXPECT_EQ(pacer.SleepSeconds(10.2, 60), 0);
  pacer.BeginFrame(10.2);
  EXPECT_NEAR(pacer.SleepSeconds(10.201, 60), 1.0 / 60 - 0.001, 1e-9);
  EXPECT_EQ(pacer.SleepSeconds(10.3, 0), 0) << "no cap";
}

// A ground mesh below, boxes stacked above a ray's path, a trigger, a body, and a node to ignore.
struct RayCase {
  const char* why;
  Vec3 origin;
  RayFilter filter;
  const char* ignore;  // a node to ignore by name, or nullptr
  const char* expected;  // nullptr: no hit
  float distance;
};

TEST(WorldRayCast, TheNearestHitOfEverythingInTheWorld) {
  DynamicsWorld d;
  SceneNode& ground = d.Node("Ground", {0, 0, 0});
  TerrainShape hills;
  hills.size = 200;
  hills.cells = 40;
  hills.hills = {{1, 50, 40, 0.4, 1.9}};  // below every box
  MeshCollider& mesh = ground.Add<MeshCollider>();
  mesh.mesh = BuildTerrainMesh(hills, "Hills");
  d.P().Attach(mesh);
  d.Box("Low", {10, 3, 0}, {2, 2, 2});     // top at 4
  d.Box("High", {10, 8, 0}, {2, 2, 2});    // top at 9
  SceneNode& truck = d.Box("Truck", {20, 5, 0}, {2, 2, 2});
  d.Box("TruckCab", {20, 8, 0}, {2, 2, 2}).SetParent(&truck);
  d.Box("Zone", {30, 5, 0}, {4, 4, 4}, {}, true);
  d.Ball("Ball", {40, 5, 0}, 1, RigidBodySettings{.useGravity = false});
  d.E().RunFrame();  // everything joins the world
  auto groundAt = [&](float x, float z, float fromY) {
    RayHit h;
    EXPECT_TRUE(d.P().RayCast(mesh, {x, fromY, z}, {0, -1, 0}, 1000, h));
    return h.distance;
  };
  const RayCase cases[] = {
      {"the upper of two boxes", {10, 20, 0}, {}, nullptr, "High", 11},
      {"the ground through its grid where nothing stands", {-30, 20, 7}, {}, nullptr, "Ground", groundAt(-30, 7, 20)},
      {"a node and its children ignored: the ground below", {20, 20, 0}, {}, "Truck", "Ground", groundAt(20, 0, 20)},
      {"the child of a node that is not ignored", {20, 20, 0}, {}, nullptr, "TruckCab", 11},
      {"a trigger is passed by default", {30, 20, 0}, {}, nullptr, "Ground", groundAt(30, 0, 20)},
      {"a trigger is hit when asked", {30, 20, 0}, {.hitTriggers = true}, nullptr, "Zone", 13},
      {"a body", {40, 20, 0}, {}, nullptr, "Ball", 14},
      {"beyond the ray's reach", {10, 2000, 0}, {}, nullptr, nullptr, 0},
  };
  for (const RayCase& rc : cases) {
    SCOPED_TRACE(rc.why);
    RayFilter filter = rc.filter;
    if (rc.ignore) filter.ignore = d.E().FindNode(*d.E().FindScene("Empty"), std::string("/") + rc.ignore);
    RayHit hit;
    const bool found = d.P().RayCast(rc.origin, {0, -1, 0}, 100, hit, filter);
    ASSERT_EQ(found, rc.expected != nullptr);
    if (!found) continue;
    ASSERT_TRUE(hit.node);
    EXPECT_EQ(hit.node->Name(), rc.expected);
    EXPECT_NEAR(hit.distance, rc.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, rc.origin.y - rc.distance, 1e-3f);
    EXPECT_GT(hit.normal.y, 0.5f) << "facing the ray's origin";
  }
  // A slanted ray meets the side of a box first, with the normal facing back along it.
  RayHit side;
  ASSERT_TRUE(d.P().RayCast({0, 3, 0}, {1, 0, 0}, 100, side));
  EXPECT_EQ(side.node->Name(), "Low");
  EXPECT_NEAR(side.distance, 9, 1e-3f);
  EXPECT_NEAR(side.normal.x, -1, 1e-3f);
}

// A still box under a parent under a grandparent, changed after a frame in the world: the ray
// from above meets its top where the change put it.
TEST(WorldRayCast, AStillColliderFollowsWhatChangesAboveIt) {
  struct Case {
    const char* why;
    void (*change)(Engine&, SceneNode& grand, SceneNode& parent, SceneNode& box);
    float top;
  };
  const Case cases[] = {
      {"nothing changed", [](Engine&, SceneNode&, SceneNode&, SceneNode&) {}, 1},
      {"the parent scaled", [](Engine&, SceneNode&, SceneNode& p, SceneNode&) { p.SetLocalScale({1, 3, 1}); }, 3},
      {"the grandparent scaled", [](Engine&, SceneNode& g, SceneNode&, SceneNode&) { g.SetLocalScale({2, 2, 2}); }, 2},
      {"the parent moved", [](Engine&, SceneNode&, SceneNode& p, SceneNode&) { p.SetLocalPosition({0, 5, 0}); }, 6},
      {"the box's own size", [](Engine&, SceneNode&, SceneNode&, SceneNode& b) { b.Get<BoxCollider>()->size = {2, 4, 2}; }, 2},
      {"the parent scaled for a frame and back",
       [](Engine& e, SceneNode&, SceneNode& p, SceneNode&) {
         p.SetLocalScale({1, 3, 1});
         e.RunFrame();
         p.SetLocalScale({1, 1, 1});
       },
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    DynamicsWorld d;
    SceneNode& grand = d.Node("Grand", {});
    SceneNode& parent = d.Node("Parent", {});
    parent.SetParent(&grand);
    SceneNode& box = d.Box("Box", {}, {2, 2, 2});
    box.SetParent(&parent);
    d.E().RunFrame();
    c.change(d.E(), grand, parent, box);
    d.E().RunFrame();
    RayHit hit;
    ASSERT_TRUE(d.P().RayCast({0, 50, 0}, {0, -1, 0}, 100, hit));
    EXPECT_EQ(hit.node->Name(), "Box");
    EXPECT_NEAR(hit.point.y, c.top, 1e-3f);
  }
}

TEST(WorldRayCast, ARemovedNodeIsNotHitAndItsEntriesGo) {
  DynamicsWorld d;
  d.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  SceneNode& crate = d.Box("Crate", {0, 3, 0}, {2, 2, 2});
  d.Body(crate, RigidBodySettings{.useGravity = false});
  d.E().RunFrame();
  const size_t entries = d.P().EntryCount();
  RayHit hit;
  ASSERT_TRUE(d.P().RayCast({0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.node->Name(), "Crate");
  d.E().Destroy(crate);
  d.E().RunFrame();  // the node is freed at the end of this frame
  ASSERT_TRUE(d.P().RayCast({0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_EQ(hit.node->Name(), "Floor") << "from the moment the node is gone";
  d.E().RunFrame();
  EXPECT_EQ(d.P().EntryCount(), entries - 2) << "its collider's and its body's";
}

TEST(Dynamics, KinematicBodiesFollowTheirNodesAndScriptsCanMoveDynamicOnes) {
  DynamicsWorld d;
  SceneNode& lift = d.Box("Lift", {0, 0, 0}, {4, 0.5f, 4});
  d.Body(lift, RigidBodySettings{.kinematic = true});
  SceneNode& ball = d.Ball("Ball", {0, 0.75f, 0}, 0.5f);
  d.Run(0.5f);
  for (int i = 0; i < 60; ++i) {
    lift.SetPosition(lift.Position() + Vec3{0, 2.0f / 60, 0});
    d.E().RunFrame();
  }
  EXPECT_NEAR(lift.Position().y, 2, 1e-3f) << "the kinematic body went where its node was put";
  EXPECT_NEAR(ball.Position().y, 2.75f, 0.05f) << "and carried the ball up";
  // Put somewhere by a script (or the console), a dynamic body goes on from there.
  ball.SetPosition({10, 5, 0});
  d.Run(1);
  EXPECT_NEAR(ball.Position().x, 10, 1e-3f);
  EXPECT_LT(ball.Position().y, 4) << "falling from there";
}

TEST(Dynamics, ASleepingBodyWakesWhenTheFloorUnderItIsTakenAway) {
  DynamicsWorld d;
  SceneNode& floor = d.Box("Floor", {0, -0.5f, 0}, {20, 1, 20});
  SceneNode& crate = d.Box("Crate", {0, 0.5f, 0}, {1, 1, 1});
  d.Body(crate);
  d.Run(4);  // long enough to fall asleep
  EXPECT_NEAR(crate.Position().y, 0.5f, 0.02f);
  floor.SetPosition({0, -10.5f, 0});
  d.Run(0.5f);
  EXPECT_LT(crate.Position().y, -0.5f) << "it fell after the floor";
}

TEST(Dynamics, BadBodySettingsAreNamed) {
  struct Case {
    const char* why;
    RigidBodySettings settings;
    const char* problem;
  };
  const Case cases[] = {
      {"no mass", {.massKg = 0}, "massKg"},
      {"a mass that is not a number", {.massKg = std::nanf("")}, "massKg"},
      {"more damping than velocity", {.linearDamping = 1.5f}, "linearDamping"},
      {"negative friction", {.frictionCoefficient = -1}, "frictionCoefficient"},
      {"a bounce that gains energy", {.restitution = 2}, "restitution"},
      {"a centre of mass at infinity", {.centreOfMassM = {INFINITY, 0, 0}}, "centreOfMassM"},
  };
  for (const Case& c : cases) EXPECT_NE(c.settings.Problem().find(c.problem), std::string::npos) << c.why;
  EXPECT_EQ(RigidBodySettings{}.Problem(), "");
  // Set by a script at run time, bad settings take the body out of the world instead of
  // handing Bullet a body of no mass.
  DynamicsWorld d;
  SceneNode& ball = d.Ball("Ball", {0, 10, 0}, 0.5f);
  d.Run(0.5f);
  const float y = ball.Position().y;
  ball.Get<RigidBody>()->massKg = -1;
  d.Run(0.5f);
  EXPECT_EQ(ball.Position().y, y);
}

TEST(Dynamics, ABodyFromASceneFile) {
  testing::TestWorld w;
  w.assets.Scene("Drop", R"({"nodes": [
      {"path": "/Floor", "position": [0, -0.5, 0], "components": {"BoxCollider": {"size": [10, 1, 10]}}},
      {"path": "/Crate", "position": [0, 3, 0], "components": {"BoxCollider": {}, "RigidBody": {"massKg": 20,
          "frictionCoefficient": 0.9, "centreOfMassM": [0, -0.1, 0]}}}]})");
  w.assets.Scene("Weightless", R"({"nodes": [{"path": "/Crate", "components": {"RigidBody": {"massKg": 0}}}]})");
  Engine& e = w.Start();
  ASSERT_TRUE(e.LoadSceneNow("Drop"));
  e.RunFrames(180);
  EXPECT_NEAR(w.Node("Drop", "/Crate").Position().y, 0.5f, 0.03f);
  EXPECT_EQ(w.Node("Drop", "/Crate").Get<RigidBody>()->massKg, 20);
  EXPECT_FALSE(e.LoadSceneNow("Weightless"));
  EXPECT_TRUE(w.log.Contains("massKg"));
}

// Bullet's tree of a mesh numbers its triangles with 21 bits: a ground of 1,100 cells a side
// (2,420,000 triangles) is handed to it in parts, and its far corner is where it should be.
TEST(Dynamics, AMeshOfMoreTrianglesThanBulletNumbersInOnePart) {
  DynamicsWorld d;
  TerrainShape flat;
  flat.size = 1100;
  flat.cells = 1100;
  SceneNode& ground = d.Node("Ground", {0, 0, 0});
  MeshCollider& mesh = ground.Add<MeshCollider>();
  mesh.mesh = BuildTerrainMesh(flat, "Big");
  ASSERT_GT(mesh.mesh->indices.size() / 3, size_t{1} << 21);
  d.P().Attach(mesh);
  ZoneRecorder& corner = d.Recorder(d.Box("Corner", {549.5f, 0, 549.5f}, {1, 1, 1}, {}, true));
  SceneNode& ball = d.Ball("Ball", {549, 2, 549}, 0.5f);
  d.Run(2);
  EXPECT_EQ(corner.heard, (std::vector<std::string>{"Ground", "Ball"}));
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.03f) << "resting on the last triangles";
  RayHit hit;
  ASSERT_TRUE(d.P().RayCast(mesh, {549.9f, 5, 549.9f}, {0, -1, 0}, 10, hit, Physics::MeshRayMethod::Bullet));
  EXPECT_NEAR(hit.distance, 5, 1e-3f);
}

}  // namespace
}  // namespace muatan
