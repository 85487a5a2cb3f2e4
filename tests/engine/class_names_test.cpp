// One C++ class registered under several names, each with construction data of its own.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/engine.h"
#include "scene/class_registry.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using testing::TestWorld;

struct LampKind {
  std::string colour;
  bool dims = false;  // only a dimming lamp has a "level" a scene sets
};

class Lamp final : public SceneScript {
 public:
  static void Register(ClassBuilder<Lamp>& c, const LampKind& kind) {
    c.State("colour", &Lamp::colour);
    if (kind.dims) c.Field("level", &Lamp::level);
  }
  explicit Lamp(const LampKind& kind) : colour(kind.colour) {}
  std::string colour;
  int level = 0;
};

TEST(ClassNames, EachNameBuildsItsScriptsWithItsOwnDataAndFields) {
  TestWorld w;
  w.registry.Add<Lamp>("RedLamp", LampKind{"red", true});
  w.registry.Add<Lamp>("BlueLamp", LampKind{"blue", false});
  w.assets.Scene("S", R"({"nodes": [
    {"path": "/A", "scripts": [{"class": "RedLamp", "fields": {"level": 3}}]},
    {"path": "/B", "scripts": [{"class": "BlueLamp"}]}]})");
  ASSERT_TRUE(w.Start().LoadSceneNow("S"));

  const Lamp& red = *w.Node("S", "/A").GetScript<Lamp>();
  EXPECT_EQ(red.Class().name, "RedLamp");
  EXPECT_EQ(red.colour, "red");
  EXPECT_EQ(red.level, 3);
  const Lamp& blue = *w.Node("S", "/B").GetScript<Lamp>();
  EXPECT_EQ(blue.Class().name, "BlueLamp");
  EXPECT_EQ(blue.colour, "blue");
  EXPECT_EQ(w.Node("S", "/B").GetScript(*w.registry.Find("RedLamp")), nullptr) << "the names stay apart";

  // A field only the other name has is refused as any unknown field is.
  w.assets.Scene("Bad", R"({"nodes": [{"path": "/C", "scripts": [{"class": "BlueLamp", "fields": {"level": 1}}]}]})");
  EXPECT_FALSE(w.engine->LoadSceneNow("Bad"));
  EXPECT_TRUE(w.log.Contains("has no field \"level\"")) << w.log.Lines().back().text;

  EXPECT_THROW(w.registry.Add<Lamp>("RedLamp", LampKind{"green", false}), std::logic_error);
}

}  // namespace
}  // namespace muatan
