// Components through their registry: refusals at registration, the errors a malformed component,
// property or number in a file gives, every property's way through a scene file and back, types
// a game adds of its own, and interface layout.

#include "scene/component_registry.h"

#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/engine.h"
#include "scene/data_file.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using nlohmann::json;

// A type a game folder would add: two properties and a hook that counts its runs.
struct Probe : Component {
  static constexpr std::string_view kComponentName = "Probe";
  int value = 0;
  float other = 0;
  int hooked = 0;
  static void Register(ComponentBuilder<Probe>& c) {
    c.Property("value", &Probe::value).Property("other", &Probe::other).State("hooked", &Probe::hooked);
    c.OnAdded([](Probe& p) { ++p.hooked; });
  }
};

// Another type under a name already taken.
struct FakeLabel : Component {
  // Clashes with the engine's own TextLabel by name while being a different C++ type, so it tests
  // the name check apart from the type check.
  static constexpr std::string_view kComponentName = "TextLabel";
  static void Register(ComponentBuilder<FakeLabel>&) {}
};

// Script fields of every number shape, and a method a binding passes an integer.
class Knobs : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "Knobs";
  static void Register(ClassBuilder<Knobs>& c) {
    // One field per shape of number: integer, float, vector, colour and list. Each has its own
    // reading code to refuse a value that does not fit, and each has a row in the error table
    // below.
    c.Field("count", &Knobs::count)
        .Field("speed", &Knobs::speed)
        .Field("offset", &Knobs::offset)
        .Field("tint", &Knobs::tint)
        .Field("steps", &Knobs::steps)
        .Method("SetCount", &Knobs::SetCount);
  }
  int count = 0;
  float speed = 0;
  Vec3 offset;
  Colour tint;
  std::vector<int> steps;
  // Takes an int so that a binding's argument has to pass the integer range check.
  void SetCount(int n) { count = n; }
};

// The test world with a type of the test's own among the components.
struct World : testing::TestWorld {
  World() {
    registry.Add<Knobs>();
    RegisterEngineComponents(components);
    components.Add<Probe>();
    assets.Write("materials.json", R"({"materials": [{"name": "Paint"}, {"name": "Glass"}]})");
    Start();
  }
};

// The registry refuses on two separate grounds, the C++ type and the written name. A type that is
// new in both respects is taken once and refused the second time.
TEST(ComponentRegistryTest, ATypeOrANameRegisteredTwiceIsRefused) {
  ComponentRegistry registry;
  RegisterEngineComponents(registry);
  EXPECT_THROW(registry.Add<TextLabel>(), std::logic_error);
  EXPECT_THROW(registry.Add<FakeLabel>(), std::logic_error) << "a second type may not take a name";
  EXPECT_NO_THROW(registry.Add<Probe>());
  EXPECT_THROW(registry.Add<Probe>(), std::logic_error);
  // A refused clash must not replace the entry: the name still leads to the engine's own type.
  EXPECT_EQ(registry.Find("TextLabel")->key, KeyOf<TextLabel>()) << "the first registration stands";
}

TEST(ComponentRegistryTest, MalformedComponentsAndNumbersOutOfRangeAreLoadErrorsNamingWhere) {
  struct Case {
    const char* node;  // the one node's JSON after "path": "/N"
    const char* error;
  } cases[] = {
      {R"("components": {"Glow": {}})", "unknown component \"Glow\""},
      {R"("components": {"TextLabel": {"txet": "x"}})", "/N: TextLabel has no property \"txet\""},
      {R"("components": {"TextLabel": "x"})", "TextLabel must be an object"},
      {R"("components": {"TextLabel": {"text": 3}})", "TextLabel.text: expected a string"},
      {R"("components": {"TextLabel": {"style": "huge"}})", "TextLabel.style: expected \"body\", \"title\" or \"small\""},
      {R"("components": {"UiButton": {"interactable": 1}})", "UiButton.interactable: expected true or false"},
      {R"("components": {"LightSource": {"shadows": "hard"}})", "LightSource.shadows: expected \"none\" or \"soft\""},
      {R"("components": {"LightSource": {"type": "spot"}})", "LightSource.type: expected \"directional\" or \"point\""},
      {R"("components": {"AudioSource": {"playing": true}})", "AudioSource.playing is kept by the engine"},
      {R"("components": {"MeshRenderer": {"material": "Chrome"}})", "MeshRenderer.material"},
      {R"("components": {"Camera": {"depth": 4294967297}})", "Camera.depth: 4294967297 is out of range"},
      {R"("components": {"Camera": {"depth": -2147483649}})", "Camera.depth: -2147483649 is out of range"},
      {R"("components": {"Camera": {"depth": 1.5}})", "Camera.depth: expected an integer"},
      {R"("components": {"Camera": {"farClipM": 1e300}})", "Camera.farClipM: 1e+300 is out of range"},
      {R"("components": {"Camera": {"clearColour": [1e300, 0, 0]}})", "Camera.clearColour: 1e+300 is out of range"},
      {R"("components": {"BoxCollider": {"size": [1, -1e300, 1]}})", "BoxCollider.size: -1e+300 is out of range"},
      {R"("components": {"RectTransform": {"pivot": [0.5, 1e39]}})", "RectTransform.pivot: 1e+39 is out of range"},
      {R"("components": {"RectTransform": {"pivot": [0.5]}})", "RectTransform.pivot: expected [x, y]"},
      {R"("scripts": [{"class": "Knobs", "fields": {"count": 4294967297}}])", "Knobs.count: 4294967297 is out of range"},
      {R"("scripts": [{"class": "Knobs", "fields": {"count": 2.5}}])", "Knobs.count: expected an integer"},
      {R"("scripts": [{"class": "Knobs", "fields": {"speed": 1e300}}])", "Knobs.speed: 1e+300 is out of range"},
      {R"("scripts": [{"class": "Knobs", "fields": {"offset": [0, 1e300, 0]}}])", "Knobs.offset: 1e+300 is out"},
      {R"("scripts": [{"class": "Knobs", "fields": {"tint": [0, 0, 0, 1e300]}}])", "Knobs.tint: 1e+300 is out"},
      {R"("scripts": [{"class": "Knobs", "fields": {"steps": [1, 4294967297]}}])", "Knobs.steps: entry 1: 4294967297"},
  };
  for (const Case& c : cases) {
    World w;
    w.assets.Scene("S", std::string(R"({"nodes": [{"path": "/N", )") + c.node + "}]}");
    EXPECT_FALSE(w.engine->LoadSceneNow("S")) << c.node;
    EXPECT_TRUE(w.log.Contains(c.error)) << c.node << "\n  wanted: " << c.error << "\n  log: "
                                         << (w.log.Lines().empty() ? "" : w.log.Lines().back().text);
    EXPECT_TRUE(w.log.Contains("S.json")) << "the file is named: " << c.node;
    EXPECT_EQ(w.engine->FindScene("S"), nullptr) << c.node;
  }
}

TEST(ComponentRegistryTest, ABindingsIntegerOutOfRangeIsRefused) {
  World w;
  // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1 and the button would quietly pass the
  // wrong number, so the load has to refuse it.
  w.assets.Scene("S", R"({"nodes": [{"path": "/B", "components": {"UiButton": {}}},
                                    {"path": "/K", "scripts": [{"class": "Knobs"}]}],
      "bindings": [{"button": "/B", "target": "/K", "class": "Knobs", "method": "SetCount", "arg": 4294967297}]})");
  EXPECT_FALSE(w.engine->LoadSceneNow("S"));
  EXPECT_TRUE(w.log.Contains("SetCount takes an integer: 4294967297 is out of range")) << w.log.Lines().back().text;
}

// One value for every property a file may write, none of them the default. A new property fails
// this test until it has a row here.
const std::vector<std::tuple<std::string, std::string, json>>& SampleValues() {
  static const std::vector<std::tuple<std::string, std::string, json>> rows = {
      {"TextLabel", "text", "Jam 06:00"},
      {"TextLabel", "colour", "FF800040"},
      {"TextLabel", "wrap", true},
      {"TextLabel", "style", "title"},
      {"FillImage", "fill", 0.25},
      {"FillImage", "sprite", "loading_bar"},
      {"FillImage", "shown", false},
      {"FillImage", "colour", "00FF00FF"},
      {"FillImage", "rotationDeg", -37.5},
      {"UiButton", "interactable", false},
      {"KeyButton", "key", "K"},
      {"AxisButton", "axis", "Vertical"},
      {"AxisButton", "value", -1},
      {"SteeringWheel", "axis", "Kemudi"},
      {"SteeringWheel", "lockDegrees", 540},
      {"SteeringWheel", "returnSeconds", 0.25},
      {"SteeringWheel", "angleDegrees", 30},
      {"LightSource", "enabled", false},
      {"LightSource", "colour", "FFD79AFF"},
      {"LightSource", "intensity", 1.5},
      {"LightSource", "shadows", "soft"},
      {"LightSource", "type", "point"},
      {"MeshRenderer", "enabled", false},
      {"MeshRenderer", "mesh", "Cube"},
      {"MeshRenderer", "materials", {"Paint", nullptr, "Glass"}},  // null: a slot with no material
      {"MeshRenderer", "castShadows", false},
      {"MeshRenderer", "receiveShadows", false},
      {"MeshRenderer", "useLightProbes", false},
      {"MeshRenderer", "useReflectionProbes", false},
      {"AudioSource", "clip", "horn"},
      {"AudioSource", "volume", 0.5},
      {"AudioSource", "pitch", 1.5},
      {"AudioSource", "loop", true},
      {"AudioSource", "channel", "engine"},
      {"AudioSource", "playOnCreate", true},
      {"BoxCollider", "centre", {0, 1.5, -2}},
      {"BoxCollider", "size", {4, 2, 8}},
      {"BoxCollider", "trigger", true},
      {"MeshCollider", "mesh", "Quad"},
      {"MeshCollider", "trigger", true},
      {"SphereCollider", "centre", {0, 0.5, 0}},
      {"SphereCollider", "radius", 0.25},
      {"SphereCollider", "trigger", true},
      {"RigidBody", "massKg", 1200},
      {"RigidBody", "centreOfMassM", {0, -0.5, 0.25}},
      {"RigidBody", "linearDamping", 0.125},
      {"RigidBody", "angularDamping", 0.25},
      {"RigidBody", "frictionCoefficient", 0.875},
      {"RigidBody", "restitution", 0.375},
      {"RigidBody", "kinematic", true},
      {"RigidBody", "useGravity", false},
      {"RectTransform", "anchorMin", {0, 0.25}},
      {"RectTransform", "anchorMax", {1, 0.75}},
      {"RectTransform", "pivot", {0, 1}},
      {"RectTransform", "anchoredPosition", {-40, 12.5}},
      {"RectTransform", "sizeDelta", {-80, 64}},
      {"Camera", "fieldOfViewDeg", 45},
      {"Camera", "nearClipM", 0.5},
      {"Camera", "farClipM", 2500},
      {"Camera", "clearColour", "336699FF"},
      {"Camera", "depth", -1},
      {"Camera", "targetTexture", "Showroom"},
      {"Camera", "enabled", false},
      {"Probe", "value", 7},
      {"Probe", "other", 2.5},
  };
  return rows;
}

TEST(ComponentRegistryTest, EveryPropertyComesBackFromASceneFileAsWritten) {
  World w;
  std::set<std::pair<std::string, std::string>> covered;
  json first = {{"nodes", json::array()}};
  for (const auto& info : w.components.All()) {
    json props = json::object();
    for (const auto& [type, property, value] : SampleValues())
      if (type == info->name) props[property] = value, covered.insert({type, property});
    first["nodes"].push_back({{"path", "/" + info->name}, {"components", {{info->name, props}}}});
    for (const auto& p : info->properties)
      if (p.written) {
        EXPECT_TRUE(covered.count({info->name, p.name})) << info->name << "." << p.name << " has no sample";
      }
  }
  w.assets.Scene("First", first.dump());
  ASSERT_TRUE(w.engine->LoadSceneNow("First")) << w.log.Lines().back().text;

  // Each value reads back as given, and the node's components write the file back out.
  json second = {{"nodes", json::array()}};
  for (const auto& info : w.components.All()) {
    const Component* c = info->find(w.Node("First", "/" + info->name));
    ASSERT_NE(c, nullptr) << info->name;
    for (const auto& [type, property, value] : SampleValues())
      if (type == info->name) {
        EXPECT_EQ(json::parse(WriteDataText(info->FindProperty(property)->toValue(*c))), value) << type << "." << property;
      }
    second["nodes"].push_back({{"path", "/" + info->name}, {"components", {{info->name, json::parse(WriteDataText(info->WriteProperties(*c)))}}}});
  }
  w.assets.Scene("Second", second.dump());
  ASSERT_TRUE(w.engine->LoadSceneNow("Second", LoadMode::Additive)) << w.log.Lines().back().text;
  for (const auto& info : w.components.All()) {
    const Component* a = info->find(w.Node("First", "/" + info->name));
    const Component* b = info->find(w.Node("Second", "/" + info->name));
    EXPECT_EQ(info->WriteProperties(*b), info->WriteProperties(*a)) << info->name;
  }
}

TEST(ComponentRegistryTest, DefaultsAreNotWrittenAndAnAliasIsReadButNotWritten) {
  World w;
  w.assets.Scene("S", R"({"nodes": [{"path": "/M", "components": {"MeshRenderer": {"material": "Paint"}}},
                                    {"path": "/E", "components": {"Camera": {}}}]})");
  ASSERT_TRUE(w.engine->LoadSceneNow("S"));
  const ComponentInfo& renderer = *w.components.Find("MeshRenderer");
  EXPECT_EQ(WriteDataText(renderer.WriteProperties(*w.Node("S", "/M").Get<MeshRenderer>())), R"({"materials":["Paint"]})");
  const ComponentInfo& camera = *w.components.Find("Camera");
  EXPECT_EQ(WriteDataText(camera.WriteProperties(*w.Node("S", "/E").Get<Camera>())), "{}");
  EXPECT_EQ(camera.WriteProperties(*w.Node("S", "/E").Get<Camera>(), true).AsRecord().size(), camera.properties.size());
}

// The copy's node gets a Probe from the prefab and then another mention of Probe in the scene. The
// second must be merged into the first: value 1 from the prefab, other 2 from the scene, one
// component and one run of the hook.
TEST(ComponentRegistryTest, AGamesOwnTypeLoadsAndItsHookRunsOnceWhenACopyOverridesIt) {
  World w;
  w.assets.Prefab("Sensor", R"({"nodes": [{"path": "/Sensor", "components": {"Probe": {"value": 1}}}]})");
  w.assets.Scene("S", R"({"nodes": [{"path": "/Plain", "components": {"Probe": {"value": 3}}},
                                    {"path": "/Copy", "prefab": "Sensor", "components": {"Probe": {"other": 2}}}]})");
  ASSERT_TRUE(w.engine->LoadSceneNow("S")) << w.log.Lines().back().text;
  const Probe& plain = *w.Node("S", "/Plain").Get<Probe>();
  EXPECT_EQ(plain.value, 3);
  // A component given directly in the scene also runs its hook once.
  EXPECT_EQ(plain.hooked, 1);
  const Probe& copy = *w.Node("S", "/Copy").Get<Probe>();
  EXPECT_EQ(copy.value, 1) << "the prefab's value stays where the copy says nothing";
  EXPECT_EQ(copy.other, 2.0f);
  EXPECT_EQ(copy.hooked, 1) << "a component merged into is not added again";
  EXPECT_EQ(w.Node("S", "/Copy").Components().size(), 1u);
}

// Built without a component registry being passed in, the engine knows Camera but not Probe. Types
// a test or game adds to its own registry do not leak into other engines.
TEST(ComponentRegistryTest, AnEngineWithoutARegistryOfItsOwnKnowsOnlyTheEngineTypes) {
  testing::TestWorld world;
  world.assets.Scene("S", R"({"nodes": [{"path": "/C", "components": {"Camera": {"depth": 2}}},
                                        {"path": "/P", "components": {"Probe": {}}}]})");
  Engine& engine = world.Start();
  // The Camera on the first node is fine, yet the one unknown type makes the whole scene fail.
  EXPECT_FALSE(engine.LoadSceneNow("S"));
  EXPECT_TRUE(world.log.Contains("unknown component \"Probe\""));
  EXPECT_NE(engine.Components().Find("Camera"), nullptr);
}

// Both a trigger and a solid box, given only in a file, must be entered in the physics world; no
// code here adds them by hand.
TEST(ComponentRegistryTest, CollidersAddedByAFileJoinThePhysicsWorld) {
  World w;
  w.assets.Scene("S", R"({"nodes": [{"path": "/Zone", "components": {"BoxCollider": {"size": [4, 4, 4], "trigger": true}}},
                                    {"path": "/Truck", "components": {"BoxCollider": {}}}]})");
  ASSERT_TRUE(w.engine->LoadSceneNow("S"));
  EXPECT_EQ(w.engine->GetPhysics().EntryCount(), 2u);
  RayHit hit;
  // The ray starts at height 10 and points down with a reach of 20. The box is 4 high and centred
  // on the origin, so its top is at 4 / 2 = 2 and that is where the hit must be. Being a trigger
  // does not hide the box from a ray cast at it directly.
  EXPECT_TRUE(w.engine->GetPhysics().RayCast(*w.Node("S", "/Zone").Get<BoxCollider>(), {0, 10, 0}, {0, -1, 0}, 20, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
}

TEST(FieldValuesTest, NumbersAtTheEdgesOfTheirTypeAreTakenAndOnePastIsRefused) {
  // As a file's numbers read: whole numbers past int64 are the unsigned kind.
  struct IntCase {
    Value value;
    bool taken;
  } ints[] = {
      {2147483647, true},
      {int64_t{-2147483648LL}, true},
      {int64_t{2147483648LL}, false},
      {int64_t{-2147483649LL}, false},
      {int64_t{4294967297LL}, false},
      {Value::Unsigned(18446744073709551615ULL), false},
      {0, true},
      {1.0, false},
      {"7", false},
  };
  for (const IntCase& c : ints) {
    if (c.taken) EXPECT_EQ(detail::ExpectInt(c.value), c.value.AsInt()) << WriteDataText(c.value);
    else EXPECT_THROW(detail::ExpectInt(c.value), LoadError) << WriteDataText(c.value);
  }
  const double fltMax = std::numeric_limits<float>::max();
  struct FloatCase {
    Value value;
    bool taken;
  } floats[] = {
      {fltMax, true},
      {-fltMax, true},
      {fltMax * 1.0001, false},
      {1e300, false},
      {std::numeric_limits<double>::quiet_NaN(), false},
      {std::numeric_limits<double>::infinity(), false},
      {-std::numeric_limits<double>::infinity(), false},
      {1e-45, true},  // below the smallest float: it reads as a tiny number or zero, not an error
      {int64_t{4294967297LL}, true},  // an integer as large as that is a valid float
      {true, false},
  };
  for (const FloatCase& c : floats) {
    if (c.taken) EXPECT_NO_THROW(detail::ExpectNumber(c.value)) << c.value.AsNumber();
    else EXPECT_THROW(detail::ExpectNumber(c.value), LoadError) << c.value.AsNumber();
  }
}

// Takes the fields in the order anchors, pivot, position, size, so each table row can state a
// layout on one line.
RectTransform Layout(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 anchoredPosition, Vec2 sizeDelta) {
  RectTransform t;
  t.anchorMin = anchorMin, t.anchorMax = anchorMax, t.pivot = pivot;
  t.anchoredPosition = anchoredPosition, t.sizeDelta = sizeDelta;
  return t;
}

// Anchors, pivots and offsets count y upwards, while the resulting rect has its origin at the top
// left with y downwards. Anchored and pivoted at the top left, (0, 1), with an offset of (10,
// -20), a rect therefore lands at x 10, y 20. When the anchors are apart, sizeDelta is added to
// the stretched size: 1920 - 40 = 1880 wide, with 20 left on each side.
TEST(RectTransformTest, LayoutInTheParentsRect) {
  const Rect window{0, 0, 1920, 1080};
  const Vec2 centre{0.5f, 0.5f};
  struct Case {
    const char* why;
    RectTransform t;
    Rect parent;
    // Multiplies offsets and sizes but not anchors. At 0.5 the offset (10, -20) becomes 5 across
    // and 10 down, and 200 x 50 becomes 100 x 25.
    float scale;
    // The parent's own position counts: for the parent at (100, 200) sized 400 x 300 the centre is
    // (300, 350), so a centred 100 x 50 rect starts at (250, 325).
    Rect want;
  } cases[] = {
      {"defaults: 100 x 100 centred", RectTransform{}, window, 1, {910, 490, 100, 100}},
      {"stretched over the parent fills it", Layout({0, 0}, {1, 1}, centre, {0, 0}, {0, 0}), window, 1, window},
      {"stretched with a 20-unit margin", Layout({0, 0}, {1, 1}, centre, {0, 0}, {-40, -40}), window, 1,
       {20, 20, 1880, 1040}},
      {"anchored top-left, pivot top-left, moved right and down", Layout({0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 50}),
       window, 1, {10, 20, 200, 50}},
      {"anchored bottom-right, pivot bottom-right", Layout({1, 0}, {1, 0}, {1, 0}, {0, 0}, {300, 100}), window, 1,
       {1620, 980, 300, 100}},
      {"a bar across the top stretches in x only", Layout({0, 1}, {1, 1}, {0.5f, 1}, {0, 0}, {0, 80}), window, 1,
       {0, 0, 1920, 80}},
      {"the pivot moves the rect around the anchored point", Layout(centre, centre, {1, 0}, {0, 0}, {100, 100}), window, 1,
       {860, 440, 100, 100}},
      {"within a parent that is not at the origin", Layout(centre, centre, centre, {0, 0}, {100, 50}),
       {100, 200, 400, 300}, 1, {250, 325, 100, 50}},
      {"half-size window: offsets and sizes scale, anchors follow the parent",
       Layout({0, 1}, {0, 1}, {0, 1}, {10, -20}, {200, 50}), {0, 0, 960, 540}, 0.5f, {5, 10, 100, 25}},
  };
  for (const Case& c : cases) {
    Rect r = ComputeRect(c.t, c.parent, c.scale);
    // A small tolerance, since the rect is worked out in floats.
    EXPECT_NEAR(r.x, c.want.x, 1e-3f) << c.why;
    EXPECT_NEAR(r.y, c.want.y, 1e-3f) << c.why;
    EXPECT_NEAR(r.width, c.want.width, 1e-3f) << c.why;
    EXPECT_NEAR(r.height, c.want.height, 1e-3f) << c.why;
  }
}

// The scale is the height over 1080: 720 gives 2/3 and 2160 gives 2. The width plays no part, so
// 2560 x 1080 stays at 1.
TEST(RectTransformTest, TheCanvasScalesByTheWindowsHeight) {
  struct Case {
    int w, h;
    // A height of zero or below must give 0, not a negative scale.
    float scale;
  } cases[] = {{1920, 1080, 1}, {1280, 720, 2.0f / 3}, {2560, 1080, 1}, {3840, 2160, 2}, {0, 0, 0}, {800, -1, 0}};
  for (const Case& c : cases) EXPECT_NEAR(CanvasScale(c.w, c.h), c.scale, 1e-6f) << c.w << "x" << c.h;
}

}  // namespace
}  // namespace muatan
