// A contact between two zones is told to both sides, even when the first side's handler hides its
// own node; a contact whose node an earlier contact's handler hid is not told at all.

#include <gtest/gtest.h>

#include "engine/engine.h"
#include "scene/class_registry.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Records each zone entry and hides its own node, as a pick-up zone does.
class HideOnContact : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "HideOnContact";
  static void Register(ClassBuilder<HideOnContact>& c) { c.State("heard", &HideOnContact::heard); }
  int heard = 0;
  void OnZoneEnter(SceneNode&) override {
    ++heard;
    Node().SetActive(false);
  }
};

struct ContactWorld : testing::TestWorld {
  explicit ContactWorld(const std::string& scene) {
    assets.Scene("Zones", scene);
    registry.Add<HideOnContact>();
    Start();
  }
  HideOnContact& At(const std::string& path) { return *engine->FindScene("Zones")->Find(path)->GetScript<HideOnContact>(); }
};

std::string Zone(const std::string& path, float x, bool script) {
  std::string s = R"({"path": ")" + path + R"(", "position": [)" + std::to_string(x) +
                  R"(, 0, 0], "components": {"BoxCollider": {"size": [4, 4, 4], "trigger": true}})";
  if (script) s += R"(, "scripts": [{"class": "HideOnContact"}])";
  return s + "}";
}

TEST(ZoneContact, BothSidesHearAContactThoughTheFirstHidesItself) {
  ContactWorld w(R"({"nodes": [)" + Zone("/A", 0, true) + "," + Zone("/B", 1, true) + "]}");
  ASSERT_TRUE(w.engine->LoadSceneNow("Zones"));
  w.engine->RunFrame();
  EXPECT_EQ(w.At("/A").heard, 1);
  EXPECT_EQ(w.At("/B").heard, 1);
}

TEST(ZoneContact, AContactOfANodeHiddenByAnEarlierContactIsDropped) {
  // /Hub overlaps /A and /B; A and B do not overlap. Whichever contact comes first hides the Hub,
  // so the Hub hears exactly one contact and the other zone none.
  ContactWorld w(R"({"nodes": [)" + Zone("/A", -3, true) + "," + Zone("/Hub", 0, true) + "," + Zone("/B", 3, true) + "]}");
  ASSERT_TRUE(w.engine->LoadSceneNow("Zones"));
  w.engine->RunFrame();
  EXPECT_EQ(w.At("/Hub").heard, 1);
  EXPECT_EQ(w.At("/A").heard + w.At("/B").heard, 1);
}

}  // namespace
}  // namespace muatan
