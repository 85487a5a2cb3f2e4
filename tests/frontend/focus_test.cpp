// Which buttons the keyboard's and the gamepad's focus may rest on and where it goes: reading
// order by rows, buttons a click could not press left out, and the D-pad's nearest button in its
// direction, its row or column first.

#include "frontend/focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_world.h"

namespace muatan {
namespace {

// A box of `w` x `h` centred `x`, `y` from the middle of the canvas (y up).
std::string At(float x, float y, float w = 200, float h = 100) {
  return R"("RectTransform": {"anchoredPosition": [)" + std::to_string(x) + ", " + std::to_string(y) +
         R"(], "sizeDelta": [)" + std::to_string(w) + ", " + std::to_string(h) + "]}";
}

class FocusTest : public ::testing::Test {
 protected:
  void Load(const std::string& nodes) {
    world.assets.Scene("Menu", R"({"nodes": [{"path": "/Canvas"},)" + nodes + "]}");
    world.Start();
    ASSERT_TRUE(world.engine->LoadSceneNow("Menu"));
  }
  std::vector<FocusTarget> Targets() { return FocusTargets(LayoutInterface(*world.engine, 1920, 1080), 1920, 1080); }
  UiButton* Button(const std::string& name) { return world.Node("Menu", "/Canvas/" + name).Get<UiButton>(); }
  static std::string NameOf(const UiButton* b) { return b ? b->node->Name() : std::string("none"); }
  testing::TestWorld world;
};

TEST_F(FocusTest, TargetsAreTheButtonsAClickCouldPressInReadingOrder) {
  Load(
      // A row whose middle button is taller than its neighbours and starts higher.
      R"({"path": "/Canvas/Right", "components": {"UiButton": {}, )" + At(600, 300) + R"(}},
      {"path": "/Canvas/Left", "components": {"UiButton": {}, )" + At(-600, 300) + R"(}},
      {"path": "/Canvas/Tall", "components": {"UiButton": {}, )" + At(0, 280, 200, 200) + R"(}},
      {"path": "/Canvas/Below", "components": {"UiButton": {}, )" + At(0, 0) + R"(}},
      {"path": "/Canvas/Off", "components": {"UiButton": {"interactable": false}, )" + At(-300, 0) + R"(}},
      {"path": "/Canvas/Hidden", "active": false, "components": {"UiButton": {}, )" + At(300, 0) + R"(}},
      {"path": "/Canvas/Horn", "components": {"KeyButton": {"key": "K"}, "UiButton": {}, )" + At(600, 0) + R"(}},
      {"path": "/Canvas/Covered", "components": {"UiButton": {}, )" + At(-600, -300) + R"(}},
      {"path": "/Canvas/PartlyCovered", "components": {"UiButton": {}, )" + At(0, -300) + R"(}},
      {"path": "/Canvas/Label", "components": {"TextLabel": {"text": "x"}, )" + At(-600, -300) + R"(}},
      {"path": "/Canvas/Strip", "components": {"FillImage": {}, )" + At(-50, -300, 100, 100) + R"(}},
      {"path": "/Canvas/Edge", "components": {"UiButton": {}, )" + At(960, -450) + R"(}},
      {"path": "/Canvas/Beyond", "components": {"UiButton": {}, )" + At(1200, -450) + R"(}})");
  std::vector<std::string> order;
  for (const FocusTarget& t : Targets()) order.push_back(NameOf(t.button));
  // Off: not interactable; Hidden: not laid out; Horn: a held control with its own key; Covered:
  // a label lies over all of it; Beyond: off the screen. A strip over the middle of PartlyCovered
  // leaves its sides to click, and half of Edge is on screen.
  EXPECT_EQ(order, (std::vector<std::string>{"Left", "Tall", "Right", "Below", "PartlyCovered", "Edge"}));
}

TEST_F(FocusTest, TabWrapsBothWaysAndStartsAtAnEnd) {
  Load(R"({"path": "/Canvas/A", "components": {"UiButton": {}, )" + At(-300, 0) + R"(}},
      {"path": "/Canvas/B", "components": {"UiButton": {}, )" + At(0, 0) + R"(}},
      {"path": "/Canvas/C", "components": {"UiButton": {}, )" + At(300, 0) + R"(}})");
  const auto targets = Targets();
  struct Case {
    const char* from;  // empty: a button that is none of the targets
    bool backwards;
    const char* to;
  } cases[] = {
      {"A", false, "B"}, {"C", false, "A"}, {"A", true, "C"}, {"B", true, "A"}, {"", false, "A"}, {"", true, "C"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NameOf(StepFocus(targets, *c.from ? Button(c.from) : nullptr, c.backwards)), c.to)
        << "from " << c.from << (c.backwards ? " backwards" : "");
  EXPECT_EQ(StepFocus({}, nullptr, false), nullptr) << "no buttons: no focus";
}

TEST_F(FocusTest, TheDpadPicksTheNearestButtonItsWay) {
  // Two in the top row, a wide one in the middle a little above centre, three in the bottom row.
  //   A           B
  //       [ C ]
  //   D     E     F
  Load(R"({"path": "/Canvas/A", "components": {"UiButton": {}, )" + At(-600, 300) + R"(}},
      {"path": "/Canvas/B", "components": {"UiButton": {}, )" + At(600, 300) + R"(}},
      {"path": "/Canvas/C", "components": {"UiButton": {}, )" + At(0, 50, 600, 100) + R"(}},
      {"path": "/Canvas/D", "components": {"UiButton": {}, )" + At(-600, -300) + R"(}},
      {"path": "/Canvas/E", "components": {"UiButton": {}, )" + At(0, -300) + R"(}},
      {"path": "/Canvas/F", "components": {"UiButton": {}, )" + At(600, -300) + R"(}})");
  const auto targets = Targets();
  constexpr Vec2 kUp{0, -1}, kDown{0, 1}, kLeft{-1, 0}, kRight{1, 0};
  struct Case {
    const char* from;
    Vec2 direction;
    const char* to;
    const char* why;
  } cases[] = {
      {"A", kRight, "B", "along its row, past the nearer wide one below"},
      {"A", kDown, "D", "down its column"},
      {"D", kUp, "A", "up its column, past the nearer wide one off it"},
      {"F", kLeft, "E", "the nearest of its row"},
      {"E", kUp, "C", "the wide one spans its column"},
      {"C", kDown, "E", "straight below"},
      {"C", kLeft, "A", "nothing level with it: the nearest, the top one being less far off to the side"},
      {"A", kLeft, "none", "nothing that way"},
      {"A", kUp, "none", "nothing that way"},
      {"B", kRight, "none", "nothing that way"},
  };
  for (const Case& c : cases) EXPECT_EQ(NameOf(FocusToward(targets, Button(c.from), c.direction)), c.to) << c.why;
  EXPECT_EQ(FocusToward(targets, nullptr, kDown), nullptr) << "from no target";
}

TEST_F(FocusTest, TheFocusShowsOnTheFirstStepAndLeavesAButtonThatCannotTakeIt) {
  Load(R"({"path": "/Canvas/A", "components": {"UiButton": {}, )" + At(-300, 0) + R"(}},
      {"path": "/Canvas/B", "components": {"UiButton": {}, )" + At(0, 0) + R"(}},
      {"path": "/Canvas/Cover", "active": false, "components": {"FillImage": {}, )" + At(0, 0) + R"(}})");
  MenuFocus focus;
  EXPECT_EQ(focus.Activate(Targets()), nullptr) << "a hidden focus only shows itself";
  EXPECT_EQ(NameOf(focus.Shown()), "A");
  focus.Move(Targets(), {1, 0});
  EXPECT_EQ(NameOf(focus.Activate(Targets())), "B");
  focus.Hide();
  EXPECT_EQ(focus.Shown(), nullptr);
  focus.Step(Targets(), false);
  EXPECT_EQ(NameOf(focus.Shown()), "B") << "shown again where it was, not moved";

  world.Node("Menu", "/Canvas/Cover").SetActive(true);
  focus.Keep(Targets());
  EXPECT_EQ(NameOf(focus.Shown()), "A") << "covered, B lets the focus go to the first button";
  Button("A")->interactable = false;
  focus.Keep(Targets());
  EXPECT_EQ(focus.Shown(), nullptr) << "no button can take it";
  world.Node("Menu", "/Canvas/Cover").SetActive(false);
  focus.Keep(Targets());
  EXPECT_EQ(NameOf(focus.Shown()), "B") << "a shown focus comes back when a button does";
  focus.Hide();
  world.Node("Menu", "/Canvas/B").SetActive(false);
  Button("A")->interactable = true;
  focus.Keep(Targets());
  EXPECT_EQ(focus.Shown(), nullptr) << "a hidden focus stays hidden";
}

}  // namespace
}  // namespace muatan
