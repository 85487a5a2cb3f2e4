// Copies of prefabs: overrides at any depth, nodes and scripts added to copies, prefabs placing
// prefabs, and the loads that must be refused (cycles, missing paths, runaway sizes, deep or
// out-of-range JSON, scene names that differ only in letter case).

#include <gtest/gtest.h>


#include "engine/engine.h"
#include "scene/scene_file.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using testing::TestWorld;

// Has a text, a number and a node reference to fill from files, and two methods for bindings to
// name, one without an argument and one with. The methods do nothing, as the tests check how
// things are wired and not what a call does.
class Holder : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Holder";
  static void Register(ClassBuilder<Holder>& c) {
    c.Field("name", &Holder::name).Field("count", &Holder::count).Field("other", &Holder::other);
    c.Method("Ping", &Holder::Ping).Method("Add", &Holder::Add);
  }
  std::string name;
  int count = 0;
  NodeRef other;
  void Ping() {}
  void Add(float) {}
};

class PrefabTest : public ::testing::Test {
 protected:
  // The engine is not started here, so a test can add its own prefabs first. It starts in the
  // first Load, or earlier where a test needs a scene in place beforehand.
  void SetUp() override {
    world.registry.Add<Holder>();
    world.assets.Prefab("Box", R"({"nodes": [{"path": "/Box"}, {"path": "/Box/Lid"}]})");
    world.assets.Scene("Good", R"({"nodes": [{"path": "/Here"}]})");
    world.assets.Scene("Other", R"({"nodes": [{"path": "/There"}]})");
  }
  // Loads scene "S" with these nodes (and bindings); the engine is started on first use.
  bool Load(const std::string& nodes, const std::string& bindings = "") {
    // The nodes are pasted between the array's brackets, so callers pass entries separated by
    // commas and no brackets. Every call replaces the file of scene "S", so a test can load
    // several variants in turn.
    world.assets.Scene("S", R"({"nodes": [)" + nodes + "]" +
                                (bindings.empty() ? "" : R"(, "bindings": [)" + bindings + "]") + "}");
    if (!world.engine) world.Start();
    return world.engine->LoadSceneNow("S");
  }
  SceneNode& Node(const std::string& path) { return world.Node("S", path); }
  Holder& HolderAt(const std::string& path) {
    // A missing script throws with its path instead of dereferencing null, and the test framework
    // reports the exception as a failure of that test alone.
    Holder* h = Node(path).GetScript<Holder>();
    if (!h) throw std::runtime_error("no Holder at " + path);
    return *h;
  }
  // The empty log is handled first because back() on an empty container is undefined.
  std::string LastLine() const { return world.log.Lines().empty() ? "" : world.log.Lines().back().text; }

  TestWorld world;
};

TEST_F(PrefabTest, OverridesReachIntoCopiesOfCopiesAndTheOutermostFileWins) {
  world.assets.Prefab("Lamp", R"({"nodes": [
    {"path": "/Lamp", "scripts": [{"class": "Holder", "fields": {"name": "lamp", "count": 1}}]},
    {"path": "/Lamp/Glow", "components": {"FillImage": {"fill": 0.2, "colour": "FF0000"}},
     "scripts": [{"class": "Holder", "fields": {"name": "glow", "count": 1}}]}]})");
  // Three files set the Holder on Glow. Its count goes from 1 in Lamp to 2 here to 3 in the scene,
  // while its name goes from "glow" to "pole" and stays, as the scene does not write it.
  world.assets.Prefab("Pole", R"({"nodes": [
    {"path": "/Pole", "position": [0, 5, 0]},
    {"path": "/Pole/Top", "prefab": "Lamp", "position": [0, 6, 0]},
    {"path": "/Pole/Top/Glow", "override": true, "fields": {"Holder": {"name": "pole", "count": 2}}}]})");
  // The last path crosses two copies: P is a copy of Pole, and Top inside it is a copy of Lamp.
  ASSERT_TRUE(Load(R"(
    {"path": "/Street"},
    {"path": "/Street/P", "prefab": "Pole"},
    {"path": "/Street/P/Top/Glow", "override": true, "scale": [2, 2, 2],
     "components": {"FillImage": {"fill": 0.9}}, "fields": {"Holder": {"count": 3}}})"))
      << LastLine();

  EXPECT_EQ(Node("/Street/P").LocalPosition(), (Vec3{0, 5, 0})) << "an entry that writes no transform keeps the prefab's";
  // Lamp's root writes no position, so this one comes from the entry in Pole that places it.
  EXPECT_EQ(Node("/Street/P/Top").LocalPosition(), (Vec3{0, 6, 0}));
  SceneNode& glow = Node("/Street/P/Top/Glow");
  EXPECT_EQ(glow.LocalScale(), (Vec3{2, 2, 2}));
  ASSERT_NE(glow.Get<FillImage>(), nullptr);
  EXPECT_FLOAT_EQ(glow.Get<FillImage>()->fill, 0.9f);
  // Six hex digits carry no alpha, and the colour comes out fully opaque.
  EXPECT_EQ(glow.Get<FillImage>()->colour, (Colour{1, 0, 0, 1})) << "a property the override leaves keeps its value";
  EXPECT_EQ(HolderAt("/Street/P/Top/Glow").count, 3) << "the scene's value beats the prefab's and the inner copy's";
  EXPECT_EQ(HolderAt("/Street/P/Top/Glow").name, "pole") << "a field only the inner copy set keeps that value";
  EXPECT_EQ(HolderAt("/Street/P/Top").name, "lamp");
  EXPECT_EQ(glow.Scripts().size(), 1u) << "fields change the existing script, they add none";
}

TEST_F(PrefabTest, CopiesTakeAddedNodesComponentsAndScriptsWithReferencesRelativeToTheCopy) {
  // Lid comes from Box and so needs the override mark, while Knob is new to the copy and goes
  // without it. Knob's "Lid" means /B/Lid, since the search starts at the copy's root /B and not
  // at Knob itself.
  ASSERT_TRUE(Load(R"(
    {"path": "/B", "prefab": "Box", "scripts": [{"class": "Holder", "fields": {"name": "root"}}]},
    {"path": "/B/Lid", "override": true, "components": {"TextLabel": {"text": "hi"}},
     "scripts": [{"class": "Holder", "fields": {"name": "lid", "other": "."}}]},
    {"path": "/B/Lid/Knob", "scripts": [{"class": "Holder", "fields": {"name": "knob", "other": "Lid"}}]},
    {"path": "/Outside", "scripts": [{"class": "Holder", "fields": {"other": "/B/Lid/Knob"}}]})"))
      << LastLine();

  EXPECT_EQ(HolderAt("/B").name, "root");
  SceneNode& lid = Node("/B/Lid");
  ASSERT_NE(lid.Get<TextLabel>(), nullptr);
  EXPECT_EQ(lid.Get<TextLabel>()->text, "hi");
  EXPECT_EQ(HolderAt("/B/Lid").other.Get(), &Node("/B")) << "\".\" is the copy's root";
  SceneNode& knob = Node("/B/Lid/Knob");
  EXPECT_EQ(knob.Parent(), &lid);
  EXPECT_EQ(HolderAt("/B/Lid/Knob").other.Get(), &lid) << "relative to the copy's root, not to the node";
  EXPECT_EQ(HolderAt("/Outside").other.Get(), &knob) << "the outer file names added nodes by its own paths";
  // The four are those on /B, Lid, Knob and Outside. Box brings none of its own.
  EXPECT_EQ(world.engine->AllScripts().size(), 4u);
}

TEST_F(PrefabTest, APrefabMayNameNodesThatEveryCopyOfItAdds) {
  // Base refers to a Mark that it does not contain. In the copy at /T the path /Base/Model/Mark
  // becomes /T/Model/Mark, which the scene supplies by placing Look at /T/Model. References can
  // therefore be resolved only once the whole scene's nodes are known.
  world.assets.Prefab("Base", R"({"nodes": [
    {"path": "/Base", "scripts": [{"class": "Holder", "fields": {"other": "/Base/Model/Mark"}}]},
    {"path": "/Base/Button", "components": {"UiButton": {}}}],
    "bindings": [{"button": "/Base/Button", "target": "/Base/Model/Mark", "class": "Holder", "method": "Ping"}]})");
  world.assets.Prefab("Look", R"({"nodes": [
    {"path": "/Look"}, {"path": "/Look/Mark", "scripts": [{"class": "Holder"}]}]})");
  ASSERT_TRUE(Load(R"({"path": "/T", "prefab": "Base"}, {"path": "/T/Model", "prefab": "Look"})")) << LastLine();
  SceneNode& mark = Node("/T/Model/Mark");
  EXPECT_EQ(HolderAt("/T").other.Get(), &mark);
  const UiButton* button = Node("/T/Button").Get<UiButton>();
  // Stops the test here if the binding is missing, as the next line indexes the first one.
  ASSERT_EQ(button->bindings.size(), 1u);
  EXPECT_EQ(button->bindings[0].target.Get(), &mark);

  // On its own the base lacks what its copies add, and says which node.
  Engine& e = *world.engine;
  // Instantiating Base directly gives it no Model, so the same reference now has no target. The
  // result is an empty reference, and the log uses the path as Base's own file writes it.
  EXPECT_TRUE(e.Instantiate({"Base", e.GetAssets().Prefab("Base")}, {}, {}).IsNone());
  EXPECT_TRUE(world.log.Contains("no node at /Base/Model/Mark")) << LastLine();
}

TEST_F(PrefabTest, BadCopiesAreRefusedNamingTheProblemAndChangeNothing) {
  world.assets.Prefab("CycA", R"({"nodes": [{"path": "/CycA"}, {"path": "/CycA/In", "prefab": "CycB"}]})");
  world.assets.Prefab("CycB", R"({"nodes": [{"path": "/CycB"}, {"path": "/CycB/In", "prefab": "CycA"}]})");
  world.assets.Prefab("Self", R"({"nodes": [{"path": "/Self"}, {"path": "/Self/Again", "prefab": "Self"}]})");
  // The logged text is a fragment of the message, chosen to name the path or the rule that was
  // broken, so a load refused for some other reason fails its row.
  struct Case {
    const char* nodes;
    const char* logged;
    const char* why;
  } cases[] = {
      {R"({"path": "/X", "prefab": "CycA"})", "CycA -> CycB -> CycA", "two prefabs placing each other"},
      {R"({"path": "/X", "prefab": "Self"})", "Self -> Self", "a prefab placing itself"},
      {R"({"path": "/B", "prefab": "Box"}, {"path": "/B/Nope", "override": true, "active": false})",
       "/B/Nope: override of a node the copy at /B does not have", "a misspelt override"},
      {R"({"path": "/B", "prefab": "Box"}, {"path": "/B/Lid"})", "/B/Lid: the copy at /B already has a node",
       "an added node hiding the prefab's"},
      {R"({"path": "/B", "prefab": "Box"}, {"path": "/B/Gone/X"})", "has no node /B/Gone to add it to",
       "an added node under nothing"},
      {R"({"path": "/A"}, {"path": "/A/C", "override": true})", "this path is not in one", "an override outside copies"},
      {R"({"path": "/B", "prefab": "Box", "fields": {"Holder": {"count": 1}}})", "the node has no such script",
       "fields for a script the node lacks"},
      {R"({"path": "/A", "fields": {"Holder": {"count": 1}}})", "belongs on a copy's entry or an override",
       "fields on a node of the file itself"},
      {R"({"path": "/B", "prefab": "Box", "scripts": [{"class": "Holder", "fields": {"other": "Nope"}}]})",
       "no node at /B/Nope", "a relative reference that misses"},
      {R"({"path": "/B", "prefab": "Box"}, {"path": "/B/Lid", "override": true, "prefab": "Box"})",
       "an override cannot place a prefab", "replacing a node by a copy"},
  };
  Engine& e = world.Start();
  // A good scene is in place first, so there is something a refused load could damage. It has no
  // scripts, so any script found afterwards must come from the bad load.
  ASSERT_TRUE(e.LoadSceneNow("Good"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Cleared for each row, so that a message from an earlier one cannot satisfy the check.
    world.log.Clear();
    EXPECT_FALSE(Load(c.nodes));
    EXPECT_TRUE(world.log.Contains(c.logged)) << "logged: " << LastLine();
    ASSERT_EQ(e.LoadedScenes().size(), 1u);
    EXPECT_EQ(e.ActiveSceneName(), "Good");
    EXPECT_TRUE(e.AllScripts().empty()) << "nothing half-built is left";
  }
}

TEST_F(PrefabTest, OutOfRangeNumbersAreALoadErrorNamingFileNodeAndEntryAndTheFrameGoesOn) {
  // 1e400 is beyond the largest double, about 1.8e308, so it has no finite value. The number sits
  // in the prefab's file, and the error has to name Huge.json and not the scene that places it.
  // Its position[1] counts from zero, which makes it the y value.
  world.assets.Prefab("Huge", R"({"nodes": [{"path": "/Huge", "position": [0, 1e400, 0]}]})");
  struct Case {
    const char* nodes;
    const char* bindings;
    const char* logged;
  } cases[] = {
      {R"({"path": "/A", "components": {"FillImage": {"fill": 1e400}}})", "",
       "S.json: node /A: components.FillImage.fill: the number 1e400 is out of range"},
      {R"({"path": "/A", "scripts": [{"class": "Holder", "fields": {"count": 1e400}}]})", "",
       "S.json: node /A: scripts[0].fields.count: the number 1e400 is out of range"},
      {R"({"path": "/A", "components": {"UiButton": {}}, "scripts": [{"class": "Holder"}]})",
       R"({"button": "/A", "target": "/A", "class": "Holder", "method": "Add", "arg": -1e400})",
       "S.json: bindings[0].arg: the number -1e400 is out of range"},
      {R"({"path": "/H", "prefab": "Huge"})", "", "Huge.json: node /Huge: position[1]: the number 1e400 is out of range"},
  };
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("Good"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    // The file is put together here and not through Load, because Load would load it at once,
    // outside a frame.
    world.assets.Scene("S", std::string(R"({"nodes": [)") + c.nodes + "]" +
                                (*c.bindings ? std::string(R"(, "bindings": [)") + c.bindings + "]" : "") + "}");
    world.log.Clear();
    // The bad load and the request after it in the same frame.
    e.Scenes().LoadScene("S");
    // Requested after the bad scene, so it is carried out only if the first failure does not cut
    // the frame short. It is additive so that it joins the scene already loaded.
    e.Scenes().LoadScene("Other", LoadMode::Additive);
    e.RunFrame();
    EXPECT_TRUE(world.log.Contains(c.logged)) << "logged: " << world.log.Lines().front().text;
    EXPECT_EQ(e.FindScene("S"), nullptr);
    EXPECT_NE(e.FindScene("Other"), nullptr) << "the rest of the frame ran";
    // Other is unloaded and given frames to go, or the next row would find this row's copy and
    // pass without having loaded anything.
    e.Scenes().UnloadSceneAsync("Other");
    e.RunFrames(2);
  }
}

// "[[[...1...]]]" nested `depth` levels.
std::string Nested(size_t depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

TEST_F(PrefabTest, DeepNestingIsRefusedBeforeAnythingCopiesIt) {
  const std::string deep = Nested(90000);
  const std::string cases[] = {
      R"({"path": "/A", "components": {"FillImage": {"fill": )" + deep + "}}}",
      R"({"path": "/A", "scripts": [{"class": "Holder", "fields": {"name": )" + deep + "}}]}",
      R"({"path": "/A", "components": {"UiButton": {}}, "scripts": [{"class": "Holder"}]}], "bindings": [)"
      R"({"button": "/A", "target": "/A", "class": "Holder", "method": "Add", "arg": )" + deep + "}",
  };
  Engine& e = world.Start();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    world.log.Clear();
    EXPECT_FALSE(Load(cases[i]));
    EXPECT_TRUE(world.log.Contains("nest deeper than 64 levels")) << LastLine();
    EXPECT_TRUE(e.LoadedScenes().empty());
  }
  // A file that stays within the limit loads.
  EXPECT_TRUE(Load(R"({"path": "/A", "scripts": [{"class": "Holder", "fields": {"name": "x"}}]})")) << LastLine();

  // A document built in memory is bounded the same way.
  Value value = 1;
  for (int i = 0; i < 90000; ++i) {
    Value::Entries wrap;
    wrap.push_back(std::move(value));
    value = Value::List(std::move(wrap));
  }
  // Moved into place: a copy of so deep a value would recurse.
  Value::Members fill, image, node, root;
  fill.emplace_back("fill", std::move(value));
  image.emplace_back("FillImage", Value::Record(std::move(fill)));
  node.emplace_back("path", "/A");
  node.emplace_back("components", Value::Record(std::move(image)));
  Value::Entries nodes;
  nodes.push_back(Value::Record(std::move(node)));
  root.emplace_back("nodes", Value::List(std::move(nodes)));
  const Value doc = Value::Record(std::move(root));
  try {
    ParseNodeFile(doc, "memory");
    ADD_FAILURE() << "a deep document was taken";
  } catch (const LoadError& err) {
    EXPECT_NE(std::string(err.what()).find("nest deeper than 64 levels"), std::string::npos) << err.what();
  }
}

TEST_F(PrefabTest, CopiesMultiplyingCopiesStopAtTheNodeBudget) {
  // Level k places ten copies of level k + 1; level 7 is a single node: 11 million from level 0.
  for (int k = 0; k < 8; ++k) {
    // The size of level k is 1 + 10 times that of level k + 1. From level 7 upwards this gives 1,
    // 11, 111 and so on, up to 11111111 at level 0, from eight very small files. No prefab
    // contains itself, so the cycle check does not catch this.
    std::string nodes = R"({"path": "/L)" + std::to_string(k) + "\"}";
    // The test on k leaves level 7 without copies, which ends the chain.
    for (int c = 0; k < 7 && c < 10; ++c)
      nodes += R"(, {"path": "/L)" + std::to_string(k) + "/C" + std::to_string(c) + R"(", "prefab": "L)" +
               std::to_string(k + 1) + "\"}";
    world.assets.Prefab("L" + std::to_string(k), R"({"nodes": [)" + nodes + "]}");
  }
  Engine& e = world.Start();
  ASSERT_TRUE(e.LoadSceneNow("Good"));
  EXPECT_FALSE(Load(R"({"path": "/Top", "prefab": "L0"})"));
  EXPECT_TRUE(world.log.Contains("more than 100000 nodes in one load")) << LastLine();
  EXPECT_EQ(e.ActiveSceneName(), "Good");

  // Three levels of the same prefabs are well within it.
  ASSERT_TRUE(Load(R"({"path": "/Top", "prefab": "L5"})")) << LastLine();
  size_t nodes = 0;
  // Counts the nodes with its own stack of pointers. They are borrowed from the scene, which does
  // not change during the walk.
  std::vector<const SceneNode*> stack{&Node("/Top")};
  while (!stack.empty()) {
    const SceneNode* n = stack.back();
    stack.pop_back();
    ++nodes;
    for (const auto& c : n->Children()) stack.push_back(c.get());
  }
  // L5 has its root, ten copies of L6 and ten copies of L7 in each of those: 1 + 10 + 100. Top is
  // L5's root under another name and adds no node.
  EXPECT_EQ(nodes, 111u);
  EXPECT_NE(e.FindScene("S")->Find("/Top/C9/C9"), nullptr);
}

TEST_F(PrefabTest, TheSceneFileOfTheExactNameWinsOverOnesDifferingInLetterCase) {
  world.assets.Scene("Kota", R"({"nodes": [{"path": "/Upper"}]})");
  world.assets.Scene("kota", R"({"nodes": [{"path": "/lower"}]})");
  // Upper case sorts before lower case in byte order, so KOTA, which matches neither file exactly,
  // gets Kota.json.
  struct Case {
    const char* requested;
    const char* node;
  } cases[] = {
      {"Kota", "/Upper"},
      {"kota", "/lower"},
      {"KOTA", "/Upper"},  // no exact match: the first in name order
  };
  Engine& e = world.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requested);
    world.log.Clear();
    ASSERT_TRUE(e.LoadSceneNow(c.requested));
    // The two files hold differently named nodes, so finding the node shows which of them was
    // read. The scene just loaded is the last in the list.
    EXPECT_NE(e.LoadedScenes().back()->Find(c.node), nullptr);
    // The ambiguity is logged even when an exact match settles the choice, with the files listed
    // in name order.
    EXPECT_TRUE(world.log.Contains("differing only in letter case match \"" + std::string(c.requested) +
                                   "\": Kota.json kota.json"))
        << LastLine();
  }
  world.log.Clear();
  // The file is Good.json, so this name too matches only when case is ignored, but there is no
  // second candidate to report.
  ASSERT_TRUE(e.LoadSceneNow("good"));
  EXPECT_FALSE(world.log.Contains("letter case")) << "one file in any case is no ambiguity";
}

}  // namespace
}  // namespace muatan
