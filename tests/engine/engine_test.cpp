// The runtime's contracts: lifecycle order, inactive nodes, deferred removal, time scale, timed
// routines and delayed steps, scene loads and unloads, malformed files, zone entries.

#include "engine/engine.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/services.h"
#include "engine/audio.h"
#include "physics/physics.h"
#include "scene/audio_source.h"
#include "scene/box_collider.h"
#include "scene/class_registry.h"
#include "scene/mesh_renderer.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using testing::TestWorld;

// Journals its hooks into the log as "hook <name>.<Hook>", so tests can read their order.
class Recorder : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Recorder";
  static void Register(ClassBuilder<Recorder>& c) {
    // Entries added with Field can be given in a scene's "fields" object, while those added with
    // State are refused there, as the bad-scenes test checks with frames. Methods are registered
    // by name because the tests reach them through FindMethod and Invoke strings.
    c.Field("name", &Recorder::name)
        .Field("other", &Recorder::other)
        .Field("spawn", &Recorder::spawn)
        .Field("destroyInFrame", &Recorder::destroyInFrame)
        .State("frames", &Recorder::frames)
        .State("ticks", &Recorder::ticks)
        .State("pings", &Recorder::pings)
        .State("zoneEntries", &Recorder::zoneEntries)
        .Method("Ping", &Recorder::Ping)
        .Method("StartTicking", &Recorder::StartTicking)
        .Method("UseMissingReference", &Recorder::UseMissingReference)
        .Method("StartHidingItself", &Recorder::StartHidingItself)
        .Method("StartStoppingAll", &Recorder::StartStoppingAll);
  }

  std::string name;
  NodeRef other;
  PrefabRef spawn;
  NodeRef destroyInFrame;
  int frames = 0, ticks = 0, pings = 0, zoneEntries = 0;

  void OnCreate() override { Note("OnCreate"); }
  void OnStart() override {
    Note("OnStart");
    // The note above is written first, so a spawner's own OnStart comes ahead of its copy's
    // OnCreate in the log. The position and quarter turn are the values the spawn test checks.
    if (spawn) GetEngine().Instantiate(spawn, {1, 2, 3}, Quat::Euler(0, 90, 0));
  }
  void OnFrame() override {
    // Post-increment compares the old value, so only the first call sees 0: OnFrame is logged once
    // while frames keeps counting. Otherwise the exact hook lists below would grow with the number
    // of frames run.
    if (frames++ == 0) Note("OnFrame");
    // The check matters on later frames: once the target has been removed the reference reads as
    // none and must not be dereferenced.
    if (destroyInFrame) destroyInFrame->Destroy();
  }
  void OnLateFrame() override {}
  void OnZoneEnter(SceneNode& o) override {
    ++zoneEntries;
    Note("OnZoneEnter " + o.Name());
  }
  void Ping() { ++pings; }
  void StartTicking() { StartRoutine(Tick()); }
  // The calling test leaves other unset, so the dereference fails before SetActive is reached.
  // CallMethod then returns false and the log names the class, the method and the node.
  void UseMissingReference() { other->SetActive(false); }
  void StartHidingItself() { StartRoutine(HideItselfLater()); }
  void StartStoppingAll() { StartRoutine(StopAllAtOnce()); }

 private:
  TimedRoutine Tick() {
    for (;;) {
      // The loop has no exit, so the routine runs until something stops it. At 60 frames to a game
      // second each wait takes 30 frames, which gives two ticks a second.
      co_await WaitSeconds(0.5);
      ++ticks;
    }
  }
  TimedRoutine HideItselfLater() {
    co_await WaitSeconds(0.5);
    ++ticks;
    Node().SetActive(false);  // stops this very routine
    // Still runs, because a stopped routine carries on to its next suspension: ticks goes from 1
    // to 2 here. The co_await below then never resumes, so the last increment is not reached.
    ++ticks;
    co_await WaitSeconds(0.5);
    ++ticks;
  }
  TimedRoutine StopAllAtOnce() {
    StartRoutine(Tick());
    StopAllRoutines();  // the one running now and the one it just started
    // Reached although the routine has just been stopped, so pings becomes 1. The increment after
    // NextFrame must not happen, and the Tick begun above must add nothing to ticks.
    ++pings;
    co_await NextFrame();
    ++pings;
  }
  // The leading "hook " is what Hooks filters on and cuts off, so the two have to change together.
  void Note(const std::string& hook) { GetEngine().GetLog().Info("hook " + name + "." + hook); }
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override { world.registry.Add<Recorder>(); }
  Engine& Start() { return world.Start(); }
  // The hook lines logged so far, without the "hook " prefix.
  std::vector<std::string> Hooks() const {
    std::vector<std::string> out;
    for (const auto& l : world.log.Lines())
      if (l.text.starts_with("hook ")) out.push_back(l.text.substr(5));
    return out;
  }
  // GetScript's result is dereferenced unchecked, so the path must lead to a node that carries a
  // Recorder. The reference is to the live script and must not be used once its node is removed.
  Recorder& Script(const std::string& scene, const std::string& path) {
    return *world.Node(scene, path).GetScript<Recorder>();
  }
  TestWorld world;
};

std::string Rec(const std::string& name, const std::string& extraFields = "") {
  // extraFields is pasted in after the name, so it must begin with its own comma: Rec("a", R"(,
  // "spawn": "Thing")") gives {"class": "Recorder", "fields": {"name": "a", "spawn": "Thing"}}.
  // Nothing is escaped, so a quote in name would break the JSON.
  return R"({"class": "Recorder", "fields": {"name": ")" + name + "\"" + extraFields + "}}";
}

TEST_F(EngineTest, CreatesInFileOrderThenStartsBeforeTheFirstFrameSkippingInactiveNodes) {
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/A", "scripts": [)" + Rec("a") + R"(]},
    {"path": "/B", "active": false, "scripts": [)" + Rec("b") + R"(]},
    {"path": "/A/C", "scripts": [)" + Rec("c") + R"(]}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  // The load itself has already run OnCreate for a and c, while OnStart waits for a frame. b is
  // absent because its node is inactive.
  EXPECT_EQ(Hooks(), (std::vector<std::string>{"a.OnCreate", "c.OnCreate"}));
  e.RunFrame();
  // Both starts come before either frame: the hooks run as passes over the scripts, not script by
  // script.
  EXPECT_EQ(Hooks(), (std::vector<std::string>{"a.OnCreate", "c.OnCreate", "a.OnStart", "c.OnStart", "a.OnFrame",
                                               "c.OnFrame"}));
  EXPECT_EQ(Script("S", "/B").frames, 0);

  // Shown later: created at once, started in the next frame, then framed.
  world.Node("S", "/B").SetActive(true);
  EXPECT_EQ(Hooks().back(), "b.OnCreate");
  e.RunFrame();
  auto hooks = Hooks();
  EXPECT_EQ(std::vector<std::string>(hooks.end() - 2, hooks.end()),
            (std::vector<std::string>{"b.OnStart", "b.OnFrame"}));

  // Hidden under a hidden parent: no frames at all.
  world.Node("S", "/A").SetActive(false);
  // C's own active flag is left alone and just its parent is hidden, so an unchanged count shows
  // that the state of the parents decides too.
  int before = Script("S", "/A/C").frames;
  e.RunFrames(3);
  EXPECT_EQ(Script("S", "/A/C").frames, before);
  EXPECT_FALSE(world.Node("S", "/A/C").ActiveInHierarchy());
}

TEST_F(EngineTest, HidingANodeStopsItsRoutinesButNotItsDelayedSteps) {
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a") + "]}]}");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  Recorder& a = Script("S", "/A");
  a.GetEngine().CallMethod(a, *a.Class().FindMethod("StartTicking"), {});
  e.Invoke(a, "Ping", 1.0f);
  e.RunFrames(60);  // one second: two ticks
  EXPECT_EQ(a.ticks, 2);
  EXPECT_EQ(a.pings, 1);
  e.Invoke(a, "Ping", 1.0f);
  // The second ping is still waiting when the node is hidden. The 120 frames that follow are two
  // game seconds, time for four more ticks if the routine lived on, so ticks must stay at 2 while
  // pings reaches 2.
  world.Node("S", "/A").SetActive(false);
  e.RunFrames(120);
  EXPECT_EQ(a.ticks, 2);
  EXPECT_EQ(a.pings, 2);
  world.Node("S", "/A").SetActive(true);
  e.RunFrames(60);
  EXPECT_EQ(a.ticks, 2) << "a stopped routine stays stopped";
}

TEST_F(EngineTest, ARoutineThatStopsItselfFinishesItsStepAndNeverResumes) {
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a") + "]}]}");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  Recorder& a = Script("S", "/A");
  e.CallMethod(a, *a.Class().FindMethod("StartHidingItself"), {});
  e.RunFrames(30);
  EXPECT_EQ(a.ticks, 2);
  // Shown again so that inactivity cannot explain the result: 120 frames go well past the second
  // half-second wait, and a resumed routine would bring ticks to 3.
  world.Node("S", "/A").SetActive(true);
  e.RunFrames(120);
  EXPECT_EQ(a.ticks, 2);

  e.CallMethod(a, *a.Class().FindMethod("StartStoppingAll"), {});
  // One second is time enough for two ticks from the Tick that was started and for the second
  // ping, so neither count moving further shows that StopAllRoutines ended both routines.
  e.RunFrames(60);
  EXPECT_EQ(a.pings, 1);
  EXPECT_EQ(a.ticks, 2);
}

TEST_F(EngineTest, GameTimeFollowsTheTimeScale) {
  // The first four rows form two pairs that bracket the moment the ping falls due. At scale 0.5 a
  // frame adds 1/120 of a second, so 120 frames make the full second and 119 do not.
  struct Case {
    float scale;
    int frames;
    int pingsExpected;
    const char* why;
  } cases[] = {
      {1.0f, 59, 0, "not yet a second"},
      {1.0f, 60, 1, "a second at the fixed step"},
      {0.5f, 119, 0, "half speed: two seconds of frames"},
      {0.5f, 120, 1, "half speed"},
      {0.0f, 1000, 0, "frozen: frames run, game time does not"},
  };
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a") + "]}]}");
  Engine& e = Start();
  for (const Case& c : cases) {
    // Loading the scene again gives each case a new Recorder, so pings starts from 0 and a ping
    // still waiting after the 59-frame case cannot count in the next.
    ASSERT_TRUE(e.LoadSceneNow("S"));
    Recorder& a = Script("S", "/A");
    e.Time().timeScale = c.scale;
    e.Invoke(a, "Ping", 1.0f);
    int framesBefore = a.frames;
    e.RunFrames(c.frames);
    EXPECT_EQ(a.pings, c.pingsExpected) << c.why;
    EXPECT_EQ(a.frames - framesBefore, c.frames) << c.why;
  }
}

TEST_F(EngineTest, RemovalIsDeferredToTheEndOfTheFrameAndSkipsLaterHooks) {
  // The killer must be listed first. Frames run in file order, so its OnFrame marks the victim
  // before the victim's turn; with the two swapped, the victim would log OnFrame in that same
  // frame.
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Killer", "scripts": [)" + Rec("k", R"(, "destroyInFrame": "/Victim")") + R"(]},
    {"path": "/Victim", "scripts": [)" + Rec("v") + R"(]}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  // Both references are taken while the victim exists, so the test can see them turn to none; a
  // plain C++ reference could not be checked after the removal.
  NodeRef victim = world.Node("S", "/Victim").Self();
  Ref<Recorder> script = victim->GetScript<Recorder>()->SelfRef<Recorder>();
  e.RunFrame();
  EXPECT_TRUE(victim.IsNone());
  EXPECT_TRUE(script.IsNone());
  // It started (starts come before frames) but got no frame after it was marked.
  auto hooks = Hooks();
  EXPECT_NE(std::find(hooks.begin(), hooks.end(), "v.OnStart"), hooks.end());
  EXPECT_EQ(std::find(hooks.begin(), hooks.end(), "v.OnFrame"), hooks.end());
  e.RunFrame();  // the killer's reference now reads as none; nothing breaks
}

TEST_F(EngineTest, AMissingReferenceIsLoggedAndTheGameGoesOn) {
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a") + "]}]}");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  Recorder& a = Script("S", "/A");
  EXPECT_FALSE(e.CallMethod(a, *a.Class().FindMethod("UseMissingReference"), {}));
  EXPECT_TRUE(world.log.Contains("Recorder.UseMissingReference on /A: reference to a missing"));
  e.RunFrame();
}

TEST_F(EngineTest, TemplatesSpawnedFromOnStartStartInTheSameFrame) {
  world.assets.Prefab("Thing", R"({"nodes": [{"path": "/Thing", "scripts": [)" + Rec("thing") + "]}]}");
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a", R"(, "spawn": "Thing")") + "]}]}");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  SceneNode* thing = world.engine->FindScene("S")->Find("/Thing(Clone)");
  ASSERT_NE(thing, nullptr);
  EXPECT_EQ(thing->Position(), (Vec3{1, 2, 3}));
  EXPECT_LT(AngleBetween(thing->Rotation(), Quat::Euler(0, 90, 0)), 0.01f);
  auto hooks = Hooks();
  // Skips a.OnCreate and a.OnStart. thing.OnStart coming before a.OnFrame means the start pass
  // also reaches scripts created during it, and the frame pass that follows already includes the
  // copy.
  EXPECT_EQ(std::vector<std::string>(hooks.begin() + 2, hooks.end()),
            (std::vector<std::string>{"thing.OnCreate", "thing.OnStart", "a.OnFrame", "thing.OnFrame"}));
}

TEST_F(EngineTest, SingleLoadsReplaceAdditiveLoadsAddAndKeptNodesSurvive) {
  world.assets.Scene("Menu", R"({"nodes": [{"path": "/Keeper", "scripts": [)" + Rec("keeper") +
                                 R"(]}, {"path": "/Plain"}]})");
  world.assets.Scene("Drive", R"({"nodes": [{"path": "/Road"}]})");
  world.assets.Scene("Map", R"({"nodes": [{"path": "/Hill"}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("Menu"));
  e.KeepAcrossLoads(world.Node("Menu", "/Keeper"));
  NodeRef plain = world.Node("Menu", "/Plain").Self();

  // One frame's requests run in the order made; names ignore letter case.
  e.Scenes().LoadScene("drive", LoadMode::Single);
  e.Scenes().LoadScene("MAP", LoadMode::Additive);
  e.Scenes().UnloadSceneAsync("menu");
  e.RunFrame();
  EXPECT_EQ(e.ActiveSceneName(), "Drive");
  EXPECT_NE(e.FindScene("Map"), nullptr);
  EXPECT_EQ(e.FindScene("Menu"), nullptr);
  EXPECT_TRUE(plain.IsNone());
  EXPECT_NE(e.KeptScene().Find("/Keeper"), nullptr);
  EXPECT_TRUE(world.log.Contains("\"menu\" is not loaded"));

  // An unload finishes at the end of the next frame.
  e.Scenes().UnloadSceneAsync("map");
  e.RunFrame();
  ASSERT_NE(e.FindScene("Map"), nullptr);
  // For one more frame the scene can still be found with just this flag set, so finding it does
  // not mean that it will stay.
  EXPECT_TRUE(e.FindScene("Map")->Unloading());
  e.RunFrame();
  EXPECT_EQ(e.FindScene("Map"), nullptr);
  EXPECT_EQ(e.LoadedScenes().size(), 1u);
}

TEST_F(EngineTest, BadScenesAreReportedAndChangeNothing) {
  struct Case {
    const char* file;  // nullptr: no file at all
    const char* logged;
  } cases[] = {
      {nullptr, "there is no scene named \"Bad\""},
      {"{ not json", "not valid JSON"},
      {R"({"nodes": [{"path": "/A/B"}]})", "/A/B: its parent must come before it"},
      {R"({"nodes": [{"path": "/A", "scripts": [{"class": "Nope"}]}]})", "/A: unknown script class \"Nope\""},
      {R"({"nodes": [{"path": "/A", "scripts": [{"class": "Recorder", "fields": {"frames": 3}}]}]})",
       "Recorder.frames is the script's own state"},
      {R"({"nodes": [{"path": "/A", "scripts": [{"class": "Recorder", "fields": {"other": "/Gone"}}]}]})",
       "Recorder.other: no node at /Gone"},
      {R"({"nodes": [{"path": "/A", "scripts": [{"class": "Recorder", "fields": {"name": 5}}]}]})",
       "Recorder.name: expected a string"},
      {R"({"nodes": [{"path": "/A", "components": {"FillImage": {"fil": 1}}}]})", "FillImage has no property \"fil\""},
      {R"({"nodes": [{"path": "/A", "prefab": "Missing"}]})", "unknown prefab \"Missing\""},
      {R"({"nodes": [{"path": "/A"}], "bindings": [{"button": "/A", "target": "/A", "class": "Recorder", "method": "Ping"}]})",
       "node /A has no UiButton"},
  };
  world.assets.Scene("Good", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("good") + "]}]}");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("Good"));
  for (const Case& c : cases) {
    // Takes away the file of the case before, so that no case reads stale content.
    // filesystem::remove simply returns false when there is nothing to delete, as in the first
    // case.
    std::filesystem::remove(world.assets.Root() / "scenes" / "Bad.json");
    if (c.file) world.assets.Scene("Bad", c.file);
    world.log.Clear();
    e.Scenes().LoadScene("Bad");
    e.RunFrame();
    EXPECT_TRUE(world.log.Contains(c.logged)) << c.logged << "\nlogged: "
                                              << (world.log.Lines().empty() ? "" : world.log.Lines().back().text);
    EXPECT_EQ(e.ActiveSceneName(), "Good");
    ASSERT_EQ(e.LoadedScenes().size(), 1u);
    EXPECT_EQ(e.LoadedScenes()[0]->Name(), "Good");
    // The one script is Good's own Recorder. Several of the bad files name a Recorder too, so one
    // left over from a partly built scene would make the count 2.
    EXPECT_EQ(e.AllScripts().size(), 1u) << "nothing half-built is left";
  }
}

TEST_F(EngineTest, ZoneEntriesReachBothSidesOnceEachTimeAnOverlapBegins) {
  // Sizes are full edge lengths: the zone covers -2 to 2 on each axis, and the truck at x = 50
  // covers 49 to 51. Only the zone is a trigger, yet both scripts are told.
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Zone", "position": [0, 0, 0],
     "components": {"BoxCollider": {"size": [4, 4, 4], "trigger": true}}, "scripts": [)" + Rec("zone") + R"(]},
    {"path": "/Truck", "position": [50, 0, 0], "tag": "Player",
     "components": {"BoxCollider": {"size": [2, 2, 2]}}, "scripts": [)" + Rec("truck") + R"(]}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  SceneNode& truck = world.Node("S", "/Truck");
  Recorder& zone = Script("S", "/Zone");
  Recorder& truckScript = Script("S", "/Truck");
  e.RunFrame();
  EXPECT_EQ(zone.zoneEntries, 0);

  truck.SetPosition({1, 0, 0});
  e.RunFrames(5);  // staying inside is one entry
  EXPECT_EQ(zone.zoneEntries, 1);
  EXPECT_EQ(truckScript.zoneEntries, 1);
  EXPECT_TRUE(world.log.Contains("hook zone.OnZoneEnter Truck"));
  EXPECT_TRUE(world.log.Contains("hook truck.OnZoneEnter Zone"));

  truck.SetPosition({50, 0, 0});
  // This frame has to run while the truck is outside. Without it, the move away and back would
  // look like one unbroken overlap and no second entry would come.
  e.RunFrame();
  truck.SetPosition({0, 0, 1});
  e.RunFrame();
  EXPECT_EQ(zone.zoneEntries, 2) << "again after leaving and re-entering";

  // An inactive zone is not entered; shown again while the truck is inside, the overlap begins.
  truck.SetPosition({50, 0, 0});
  e.RunFrame();
  world.Node("S", "/Zone").SetActive(false);
  truck.SetPosition({0, 0, 0});
  e.RunFrames(2);
  EXPECT_EQ(zone.zoneEntries, 2);
  EXPECT_EQ(truckScript.zoneEntries, 2);
  world.Node("S", "/Zone").SetActive(true);
  e.RunFrame();
  EXPECT_EQ(zone.zoneEntries, 3);
}

TEST_F(EngineTest, ScaledAndTurnedCollidersOverlapWhereTheyAppear) {
  // A long thin zone turned 90 degrees covers x, not z.
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Zone", "euler": [0, 90, 0], "scale": [1, 1, 10],
     "components": {"BoxCollider": {"size": [1, 1, 1], "trigger": true}}, "scripts": [)" + Rec("zone") + R"(]},
    {"path": "/Truck", "position": [0, 0, 4], "components": {"BoxCollider": {"size": [0.5, 0.5, 0.5]}}}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  // Unturned, the scaled zone would reach from -5 to 5 along z and contain the truck at z = 4.
  // Turned, it covers just -0.5 to 0.5 there, so no entry is expected.
  EXPECT_EQ(Script("S", "/Zone").zoneEntries, 0);
  // At x = 4 the truck is within the turned zone's -5 to 5. With the scale ignored, the zone would
  // end at 0.5 and miss it.
  world.Node("S", "/Truck").SetPosition({4, 0, 0});
  e.RunFrame();
  EXPECT_EQ(Script("S", "/Zone").zoneEntries, 1);
}

TEST_F(EngineTest, MaterialsAreSharedByEveryMeshInEveryScene) {
  world.assets.Write("materials.json", R"({"materials": [{"name": "Paint", "colour": "FF0000"}]})");
  world.assets.Scene("A", R"({"nodes": [{"path": "/M", "components": {"MeshRenderer": {"mesh": "Cube", "material": "Paint"}}}]})");
  world.assets.Scene("B", R"({"nodes": [{"path": "/M", "components": {"MeshRenderer": {"mesh": "Cube", "material": "Paint"}}}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("A"));
  // The colour is changed on the shared material through scene A's mesh. B then has to show blue
  // and not the file's FF0000, so loading a scene must not make the material afresh.
  world.Node("A", "/M").Get<MeshRenderer>()->Material()->colour = {0, 0, 1, 1};
  ASSERT_TRUE(e.LoadSceneNow("B"));
  EXPECT_EQ(world.Node("B", "/M").Get<MeshRenderer>()->Material()->colour, (Colour{0, 0, 1, 1}));
}

TEST_F(EngineTest, RayCastHitsOnlyTheGivenCollider) {
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Box", "position": [0, 1, 0], "components": {"BoxCollider": {"size": [2, 2, 2]}}}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  const BoxCollider& box = *world.Node("S", "/Box").Get<BoxCollider>();
  RayHit hit;
  // The box is centred at y = 1 with a height of 2, so its top is at y = 2 and a ray going down
  // from y = 10 meets it after 8.
  ASSERT_TRUE(e.GetPhysics().RayCast(box, {0, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-4);
  EXPECT_NEAR(hit.distance, 8.0f, 1e-4);
  EXPECT_FALSE(e.GetPhysics().RayCast(box, {5, 10, 0}, {0, -1, 0}, 100, hit));
  EXPECT_FALSE(e.GetPhysics().RayCast(box, {0, 10, 0}, {0, -1, 0}, 5, hit)) << "beyond the distance";
}

// The pause panel's script: it alone sees frames while the game is paused.
class PausePanel : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "PausePanel";
  static void Register(ClassBuilder<PausePanel>& c) { c.State("frames", &PausePanel::frames); }
  int frames = 0;
  bool RunsWhilePaused() const override { return true; }
  void OnFrame() override { ++frames; }
};

TEST_F(EngineTest, APausedGameHoldsGameTimeRoutinesAndScriptsAndKeepsTheTimeScale) {
  world.registry.Add<PausePanel>();
  world.assets.Scene("S", R"({"nodes": [{"path": "/A", "scripts": [)" + Rec("a") +
                              R"(]}, {"path": "/P", "scripts": [{"class": "PausePanel"}]}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.RunFrame();
  Recorder& a = Script("S", "/A");
  PausePanel& panel = *world.Node("S", "/P").GetScript<PausePanel>();
  e.CallMethod(a, *a.Class().FindMethod("StartTicking"), {});
  e.Invoke(a, "Ping", 1.0f);
  e.Time().timeScale = 0.5f;  // as a script set it
  e.SetPaused(true);
  const double gameTime = e.Time().time;
  const int framesBefore = a.frames, panelBefore = panel.frames;
  e.RunFrames(600);
  EXPECT_EQ(e.Time().time, gameTime);
  EXPECT_EQ(e.Time().deltaTime, 0);
  EXPECT_EQ(a.frames, framesBefore) << "the game's scripts stand still";
  EXPECT_EQ(panel.frames - panelBefore, 600) << "the panel's script runs on";
  EXPECT_EQ(a.ticks, 0);
  EXPECT_EQ(a.pings, 0);
  EXPECT_EQ(e.Time().timeScale, 0.5f);

  e.SetPaused(false);
  e.RunFrames(120);  // two seconds at half speed
  EXPECT_EQ(a.pings, 1);
  EXPECT_EQ(a.ticks, 2);
  EXPECT_EQ(a.frames - framesBefore, 120);

  // A single-mode load ends the pause with the scene that held it.
  e.SetPaused(true);
  ASSERT_TRUE(e.LoadSceneNow("S"));
  EXPECT_FALSE(e.Paused());
  EXPECT_FALSE(e.Audio().Paused());
}

TEST_F(EngineTest, SoundsMarkedToPlayStartWhenTheirNodeIsFirstActive) {
  world.assets.Scene("S", R"({"nodes": [
    {"path": "/Now", "components": {"AudioSource": {"clip": "horn", "playOnCreate": true}}},
    {"path": "/Later", "active": false, "components": {"AudioSource": {"clip": "rain", "playOnCreate": true}}},
    {"path": "/Quiet", "components": {"AudioSource": {"clip": "engine"}}}]})");
  Engine& e = Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  EXPECT_TRUE(world.Node("S", "/Now").Get<AudioSource>()->playing);
  EXPECT_FALSE(world.Node("S", "/Later").Get<AudioSource>()->playing);
  EXPECT_FALSE(world.Node("S", "/Quiet").Get<AudioSource>()->playing);
  world.Node("S", "/Later").SetActive(true);
  EXPECT_TRUE(world.Node("S", "/Later").Get<AudioSource>()->playing);
}

// Removals of one frame, few or many (many go through an index of each list), whatever their
// order against their parents': the rest keeps its order, and a child goes with its parent.
struct RemovalCase {
  const char* why;
  int roots;
  std::vector<std::string> removed;  // in the order asked
  size_t roots_left;
};

TEST(RemovalTest, NodesRemovedInOneFrameLeaveTheRestInOrder) {
  auto everyOther = [](int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; i += 2) out.push_back("R" + std::to_string(i));
    return out;
  };
  std::vector<std::string> many = everyOther(80);  // 40 roots
  for (const char* extra : {"R1/C0", "R3", "R3/C1", "R5/C0", "R5/C1", "R5"}) many.push_back(extra);
  std::vector<std::string> manyChildrenFirst = {"R7/C0", "R7"};
  for (const std::string& r : everyOther(80)) manyChildrenFirst.push_back(r);
  const RemovalCase cases[] = {
      {"a few roots and a child", 6, {"R1", "R2/C0", "R4"}, 4},
      {"many roots, with children alone and children and their parents", 80, many, 38},
      {"many, a child asked before its parent", 80, manyChildrenFirst, 39},
  };
  for (const RemovalCase& rc : cases) {
    SCOPED_TRACE(rc.why);
    TestWorld w;
    w.assets.Scene("S", R"({"nodes": [{"path": "/Start"}]})");
    Engine& e = w.Start();
    ASSERT_TRUE(e.LoadSceneNow("S"));
    e.Destroy(w.Node("S", "/Start"));
    e.RunFrame();
    for (int i = 0; i < rc.roots; ++i) {
      SceneNode& root = *e.CreateNode("R" + std::to_string(i));
      for (int c = 0; c < 2; ++c) e.CreateNode("C" + std::to_string(c))->SetParent(&root);
    }
    std::set<std::string> gone(rc.removed.begin(), rc.removed.end());
    for (const std::string& path : rc.removed) e.Destroy(w.Node("S", "/" + path));
    e.RunFrame();
    const auto& roots = e.FindScene("S")->Roots();
    ASSERT_EQ(roots.size(), rc.roots_left);
    int last = -1;
    for (const auto& root : roots) {
      ASSERT_NE(root, nullptr);
      const int index = std::stoi(root->Name().substr(1));
      EXPECT_GT(index, last) << "the roots keep their order";
      last = index;
      EXPECT_FALSE(gone.contains(root->Name()));
      std::vector<std::string> children;
      for (const auto& child : root->Children()) children.push_back(child->Name());
      std::vector<std::string> expected;
      for (const char* c : {"C0", "C1"})
        if (!gone.contains(root->Name() + "/" + c)) expected.push_back(c);
      EXPECT_EQ(children, expected) << root->Name();
    }
  }
}

TEST(TransformTest, SetParentKeepsTheWorldPose) {
  TestWorld world;
  world.assets.Scene("S", R"({"nodes": [{"path": "/P", "position": [10, 0, 0], "euler": [0, 90, 0], "scale": [2, 2, 2]},
                                        {"path": "/C", "position": [1, 2, 3], "euler": [10, 20, 30]}]})");
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  SceneNode& c = world.Node("S", "/C");
  Quat before = c.Rotation();
  // The parent is moved, turned and doubled in scale, so the child's local pose has to change for
  // its world pose to stay. To keep a world scale of 1 under a parent of 2, its local scale must
  // become 0.5.
  c.SetParent(&world.Node("S", "/P"));
  EXPECT_NEAR((c.Position() - Vec3{1, 2, 3}).Length(), 0, 1e-4);
  EXPECT_LT(AngleBetween(c.Rotation(), before), 0.01f);
  EXPECT_EQ(c.Path(), "/P/C");
  EXPECT_NEAR((c.LossyScale() - Vec3{1, 1, 1}).Length(), 0, 1e-4);
}

TEST(MathTest, EulerAnglesRoundTripAsRotations) {
  const Vec3 cases[] = {{0, 0, 0}, {0, 90, 0}, {30, 45, 60}, {-10, 200, 5}, {89, 10, 0}, {0, 0, 180}, {350, 359, 1}};
  for (Vec3 e : cases) {
    Quat q = Quat::Euler(e);
    // The angles themselves are not compared, because different triples can describe the same
    // turn: 350 and -10 degrees about one axis, for instance.
    EXPECT_LT(AngleBetween(Quat::Euler(q.ToEuler()), q), 0.01f) << e.x << " " << e.y << " " << e.z;
  }
  // Yaw turns +Z (forward) toward +X.
  Vec3 f = Quat::Euler(0, 90, 0) * Vec3{0, 0, 1};
  EXPECT_NEAR(f.x, 1, 1e-5);
  EXPECT_NEAR(f.z, 0, 1e-5);
}

}  // namespace
}  // namespace muatan
