// The runtime's guards: class-wide instances held per engine, scene loads from inside a frame,
// the script arena's alignment and its poisoning of freed blocks, and missing references logged
// once per script and hook.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/engine.h"
#include "scene/class_registry.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using testing::TestWorld;

// Registers itself as its class's instance, as the game's managers do.
class Registrar : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Registrar";
  static void Register(ClassBuilder<Registrar>&) {}
  void OnCreate() override { GetEngine().SetInstance(*this); }
};

// Loads `scene` with LoadSceneNow from its OnFrame (once), or `onCreate` from its OnCreate, and
// logs its frames.
class Loader : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Loader";
  static void Register(ClassBuilder<Loader>& c) {
    c.Field("scene", &Loader::scene).Field("onCreate", &Loader::onCreate).Field("tag", &Loader::tag);
  }
  std::string scene, onCreate, tag;
  void OnCreate() override {
    if (!onCreate.empty()) GetEngine().LoadSceneNow(onCreate);
  }
  void OnFrame() override {
    GetEngine().GetLog().Info("frame " + tag);
    if (!scene.empty()) GetEngine().LoadSceneNow(std::exchange(scene, ""));
  }
};

// Dereferences a missing node in every hook that can run repeatedly.
class Dangling : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Dangling";
  static void Register(ClassBuilder<Dangling>& c) { c.Field("gone", &Dangling::gone); }
  NodeRef gone;
  int frames = 0;
  void OnStart() override { StartRoutine(EveryFrame()); }
  void OnFrame() override {
    ++frames;
    gone->SetActive(true);
  }
  void OnLateFrame() override { gone->SetActive(true); }

 private:
  TimedRoutine EveryFrame() {
    for (;;) {
      co_await NextFrame();
      gone->SetActive(true);
    }
  }
};

struct alignas(128) OverAligned : SceneScript {
  static constexpr std::string_view kClassName = "OverAligned";
  static void Register(ClassBuilder<OverAligned>&) {}
  std::byte payload[8];
};
struct alignas(32) Aligned32 : SceneScript {
  static constexpr std::string_view kClassName = "Aligned32";
  static void Register(ClassBuilder<Aligned32>&) {}
};

size_t CountLines(const Log& log, std::string_view text) {
  size_t n = 0;
  for (const auto& line : log.Lines()) n += line.text.find(text) != std::string::npos;
  return n;
}

TEST(EngineInstances, EachEngineHoldsItsOwnAndTheyEndWithIt) {
  const char* scene = R"({"nodes": [{"path": "/M", "scripts": [{"class": "Registrar"}]}]})";
  TestWorld a, b;
  for (TestWorld* w : {&a, &b}) {
    w->registry.Add<Registrar>();
    w->assets.Scene("S", scene);
  }
  ASSERT_TRUE(a.Start().LoadSceneNow("S"));
  Engine& eb = b.Start();
  ASSERT_NE(a.engine->Instance<Registrar>().Get(), nullptr);
  EXPECT_EQ(eb.Instance<Registrar>().Get(), nullptr) << "another engine's instance is not seen";

  ASSERT_TRUE(eb.LoadSceneNow("S"));
  EXPECT_NE(eb.Instance<Registrar>().Get(), a.engine->Instance<Registrar>().Get());
  EXPECT_EQ(&eb.Instance<Registrar>()->GetEngine(), &eb);

  Ref<Registrar> old = a.engine->Instance<Registrar>();
  a.Start();  // a new engine in the same world, as the next test would make
  EXPECT_TRUE(old.IsNone());
  EXPECT_EQ(a.engine->Instance<Registrar>().Get(), nullptr);
}

TEST(EngineGuards, ALoadCalledInsideAFrameWaitsForTheFrameToEnd) {
  TestWorld w;
  w.registry.Add<Loader>();
  w.assets.Scene("First", R"({"nodes": [
    {"path": "/A", "scripts": [{"class": "Loader", "fields": {"scene": "Second", "tag": "a"}}]},
    {"path": "/B", "scripts": [{"class": "Loader", "fields": {"tag": "b"}}]}]})");
  w.assets.Scene("Second", R"({"nodes": [{"path": "/C", "scripts": [{"class": "Loader", "fields": {"tag": "c"}}]}]})");
  Engine& e = w.Start();
  ASSERT_TRUE(e.LoadSceneNow("First"));
  e.RunFrame();
  // /B comes after /A in the same walk: its frame runs, on a live script, and the new scene's
  // scripts wait for their own first frame.
  EXPECT_EQ(CountLines(w.log, "frame b"), 1u);
  EXPECT_EQ(CountLines(w.log, "frame c"), 0u);
  EXPECT_EQ(e.ActiveSceneName(), "Second");
  EXPECT_EQ(e.FindScene("First"), nullptr);
  e.RunFrame();
  EXPECT_EQ(CountLines(w.log, "frame c"), 1u);
  EXPECT_EQ(CountLines(w.log, "frame b"), 1u);
}

TEST(EngineGuards, ALoadCalledFromACreationHookWaitsForTheLoadUnderWay) {
  TestWorld w;
  w.registry.Add<Loader>();
  w.assets.Scene("First", R"({"nodes": [
    {"path": "/A", "scripts": [{"class": "Loader", "fields": {"onCreate": "Second", "tag": "a"}}]},
    {"path": "/B", "scripts": [{"class": "Loader", "fields": {"tag": "b"}}]}]})");
  w.assets.Scene("Second", R"({"nodes": [{"path": "/C", "scripts": [{"class": "Loader", "fields": {"tag": "c"}}]}]})");
  Engine& e = w.Start();
  ASSERT_TRUE(e.LoadSceneNow("First"));
  // The first load finished whole: both of its scripts were created on a scene that still exists.
  EXPECT_EQ(e.ActiveSceneName(), "First");
  EXPECT_TRUE(w.Node("First", "/B").GetScript<Loader>()->Created());
  e.RunFrame();
  EXPECT_EQ(CountLines(w.log, "frame b"), 1u);
  EXPECT_EQ(e.ActiveSceneName(), "Second");
}

TEST(EngineGuards, AMissingReferenceIsLoggedOncePerScriptAndHook) {
  TestWorld w;
  w.registry.Add<Dangling>();
  w.assets.Scene("S", R"({"nodes": [
    {"path": "/Gone"},
    {"path": "/X", "scripts": [{"class": "Dangling", "fields": {"gone": "/Gone"}}]},
    {"path": "/Y", "scripts": [{"class": "Dangling", "fields": {"gone": "/Gone"}}]}]})");
  Engine& e = w.Start();
  ASSERT_TRUE(e.LoadSceneNow("S"));
  e.Destroy(w.Node("S", "/Gone"));
  e.RunFrames(10);
  EXPECT_EQ(w.Node("S", "/X").GetScript<Dangling>()->frames, 10) << "the hook still runs every frame";
  struct Case {
    const char* text;
    size_t lines;
  };
  const Case cases[] = {
      {"Dangling.OnFrame on /X", 1}, {"Dangling.OnLateFrame on /X", 1}, {"Dangling.timed routine on /X", 1},
      {"Dangling.OnFrame on /Y", 1}, {"Dangling.OnLateFrame on /Y", 1}, {"Dangling.timed routine on /Y", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CountLines(w.log, c.text), c.lines) << c.text;
}

TEST(ScriptArena, EveryBlockHonoursItsAlignmentAcrossReuse) {
  struct Step {
    size_t size, align;
    bool freeAfter;
  };
  // Each row follows the ones before it in the same arena, so freed blocks are offered for reuse.
  const Step steps[] = {
      {16, 16, false},  // the next block starts 16 bytes into the chunk
      {48, 16, true},   // leaves a 48-byte block that sits only 16-aligned
      {48, 32, false},  // same size, stricter alignment: must not take that block
      {8, 8, true},
      {48, 64, false},
      {24, 128, true},  // above the chunks' alignment
      {24, 128, false},
      {4096, 256, true},
      {16, 16, false},
  };
  ScriptArena arena;
  std::vector<std::pair<void*, Step>> live;
  for (const Step& s : steps) {
    void* p = arena.Allocate(s.size, s.align);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % s.align, 0u) << s.size << " bytes aligned to " << s.align;
    if (s.freeAfter) arena.Free(p, s.size, s.align);
    else live.push_back({p, s});
  }
  for (auto& [p, s] : live) arena.Free(p, s.size, s.align);
}

TEST(ScriptArena, OverAlignedScriptsInAScene) {
  TestWorld w;
  w.registry.Add<OverAligned>();
  w.registry.Add<Aligned32>();
  std::string nodes;
  for (int i = 0; i < 6; ++i)
    nodes += std::string(i ? "," : "") + R"({"path": "/N)" + std::to_string(i) + R"(", "scripts": [{"class": ")" +
             (i % 2 ? "OverAligned" : "Aligned32") + "\"}]}";
  w.assets.Scene("S", R"({"nodes": [)" + nodes + "]}");
  Engine& e = w.Start();
  for (int load = 0; load < 2; ++load) {  // the second load reuses the first one's blocks
    ASSERT_TRUE(e.LoadSceneNow("S"));
    for (SceneScript* s : e.AllScripts()) {
      const size_t align = s->Class().name == "OverAligned" ? alignof(OverAligned) : alignof(Aligned32);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(s) % align, 0u) << s->Class().name;
    }
  }
}

TEST(ScriptArenaDeathTest, AScriptUsedAfterItsEndIsReportedBySanitizer) {
  if (!ScriptArena::kPoisonsFreeBlocks) GTEST_SKIP() << "only an AddressSanitizer build poisons freed blocks";
  ScriptArena arena;
  void* keep = arena.Allocate(64, 16);  // a neighbour, so the freed block sits inside a chunk
  auto* block = static_cast<volatile unsigned char*>(arena.Allocate(64, 16));
  block[0] = 1;
  arena.Free(const_cast<unsigned char*>(block), 64, 16);
  EXPECT_DEATH(block[0] = 2, "use-after-poison");
  arena.Free(keep, 64, 16);
}

}  // namespace
}  // namespace muatan
