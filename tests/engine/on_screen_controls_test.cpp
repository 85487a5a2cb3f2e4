// The on-screen controls as the scripts read them: a key button held and gone down once per
// press, axis buttons and the wheel feeding their axes, the wheel springing back, the stage drag,
// and how they combine with the keyboard.

#include "engine/on_screen_controls.h"

#include <gtest/gtest.h>

#include <cmath>

#include "scene/class_registry.h"
#include "scene/components.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Reads the key K and the axis "Horizontal" each frame, as the driving scripts do.
class KeyReader : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "KeyReader";
  static void Register(ClassBuilder<KeyReader>& c) { c.State("heldFrames", &KeyReader::heldFrames); }
  int heldFrames = 0, downs = 0, ups = 0;
  float horizontal = 0;
  // Adds one for a frame in which K reads held, down or up, so the three counts are running totals
  // since the scene loaded. The axis is overwritten instead, so it holds what the last frame read.
  void OnFrame() override {
    const Input& in = GetEngine().GetInput();
    heldFrames += in.GetKey("K") ? 1 : 0;
    downs += in.GetKeyDown("K") ? 1 : 0;
    ups += in.GetKeyUp("K") ? 1 : 0;
    horizontal = in.GetAxis("Horizontal");
  }
};

class OnScreenControlsTest : public ::testing::Test {
 protected:
  // The class is registered before the load because the scene names it by its string. One frame
  // runs with nothing held, so tests start from counts of zero on scripts that have already run.
  void SetUp() override {
    world.registry.Add<KeyReader>();
    world.assets.Scene("Drive", R"({"nodes": [
        {"path": "/Reader", "scripts": [{"class": "KeyReader"}]},
        {"path": "/Canvas"},
        {"path": "/Canvas/Horn", "components": {"KeyButton": {"key": "K"}, "UiButton": {}}},
        {"path": "/Canvas/Left", "components": {"AxisButton": {"axis": "Horizontal", "value": -1}}},
        {"path": "/Canvas/Right", "components": {"AxisButton": {"axis": "Horizontal", "value": 1}}},
        {"path": "/Canvas/Wheel", "components": {"SteeringWheel": {"lockDegrees": 450}, "FillImage": {}}},
        {"path": "/Canvas/Picture", "components": {"FillImage": {}}}]})");
    Engine& e = world.Start();
    ASSERT_TRUE(e.LoadSceneNow("Drive"));
    e.RunFrame();
  }
  Engine& engine() { return *world.engine; }
  OnScreenControls& controls() { return engine().ScreenControls(); }
  SceneNode& Node(const char* path) { return world.Node("Drive", path); }
  KeyReader& reader() { return *engine().FindScript<KeyReader>(); }

  testing::TestWorld world;
};

TEST_F(OnScreenControlsTest, AKeyButtonIsHeldWhileHeldAndGoesDownOncePerPress) {
  enum Action { None, Hold, Release, HoldAndRelease, KeyboardDown, KeyboardUp };
  // Rows build on one another, as neither the counts nor the held state is reset between them.
  // Five held frames give 5, the tap adds one for 6, then the keyboard's single frame makes 7.
  struct Step {
    Action action;
    int frames;
    int heldFrames, downs, ups;  // counted from the start
    const char* why;
  } steps[] = {
      {None, 2, 0, 0, 0, "nothing held"},
      {Hold, 5, 5, 1, 0, "held five frames: down in the first only"},
      {Release, 2, 5, 1, 1, "let go: up once, held no more"},
      {HoldAndRelease, 3, 6, 2, 2, "a tap between two frames still holds for one"},
      {KeyboardDown, 1, 7, 3, 2, "the keyboard's K"},
      {Hold, 2, 9, 3, 2, "the button held as well: no second down"},
      {Release, 2, 11, 3, 2, "the button let go: the keyboard still holds K"},
      {KeyboardUp, 1, 11, 3, 3, "both let go"},
  };
  SceneNode& horn = Node("/Canvas/Horn");
  for (const Step& s : steps) {
    switch (s.action) {
      case None: break;
      case Hold: EXPECT_TRUE(controls().Hold(horn)); break;
      case Release: controls().Release(horn); break;
      // No frame runs between the two calls, so the press must be remembered until a frame has
      // seen it. Over the three frames held, down and up each rise by one.
      case HoldAndRelease:
        controls().Hold(horn);
        controls().Release(horn);
        break;
      case KeyboardDown: engine().GetInput().PressKey("K"); break;
      case KeyboardUp: engine().GetInput().ReleaseKey("K"); break;
    }
    // The action comes before the row's frames, so the first of them is the one that sees the
    // change.
    engine().RunFrames(s.frames);
    EXPECT_EQ(reader().heldFrames, s.heldFrames) << s.why;
    EXPECT_EQ(reader().downs, s.downs) << s.why;
    EXPECT_EQ(reader().ups, s.ups) << s.why;
  }
}

TEST_F(OnScreenControlsTest, AHiddenOrDisabledButtonOrAPlainWidgetHoldsNothing) {
  EXPECT_FALSE(controls().Hold(Node("/Canvas/Picture"))) << "a picture is no control";
  Node("/Canvas/Horn").Get<UiButton>()->interactable = false;
  // This hold is the test's single press and is not repeated below. The later checks depend on it
  // being remembered while the button cannot act.
  controls().Hold(Node("/Canvas/Horn"));
  engine().RunFrames(2);
  EXPECT_EQ(reader().heldFrames, 0) << "not interactable";
  // The button becomes interactable and its canvas is hidden with no frame between. A frame here
  // would count a press early and make the later total of downs 2.
  Node("/Canvas/Horn").Get<UiButton>()->interactable = true;
  Node("/Canvas").SetActive(false);
  engine().RunFrames(2);
  EXPECT_EQ(reader().heldFrames, 0) << "hidden with its canvas";
  Node("/Canvas").SetActive(true);
  engine().RunFrame();
  EXPECT_EQ(reader().downs, 1) << "shown again while still held";
  // The button is destroyed while still held, with no call to Release, so the key has to come up
  // by itself.
  Node("/Canvas/Horn").Destroy();
  engine().RunFrames(2);
  EXPECT_FALSE(engine().GetInput().GetKey("K")) << "a button gone lets its key go";
}

TEST_F(OnScreenControlsTest, AxisSourcesCombine) {
  // The two buttons are summed first, then the source of larger magnitude wins with its sign kept.
  // With the keyboard at -0.6 and the wheel at 90 / 450 = 0.2, the axis reads -0.6 and not the sum
  // of -0.4.
  struct Case {
    bool left, right;
    float wheelDegrees;  // held there; 0: not touched
    float keyboard;
    float read;
    const char* why;
  } cases[] = {
      {true, false, 0, 0, -1, "the left button"},
      {true, true, 0, 0, 0, "left and right together cancel"},
      {false, false, 225, 0, 0.5f, "the wheel at half its lock"},
      {false, false, -900, 0, -1, "the wheel held at its lock"},
      {false, true, -225, 0, 1, "a button against the wheel: the larger push"},
      {false, false, 90, -0.6f, -0.6f, "the keyboard stronger than the wheel"},
      {true, false, 0, 0.4f, -1, "the button stronger than the keyboard"},
      {false, false, 0, 0.4f, 0.4f, "the keyboard alone"},
  };
  for (const Case& c : cases) {
    if (c.left) controls().Hold(Node("/Canvas/Left"));
    if (c.right) controls().Hold(Node("/Canvas/Right"));
    // Turning also holds the wheel, so it does not start springing back in the frame that follows
    // and 225 of 450 degrees reads as exactly 0.5.
    if (c.wheelDegrees != 0) controls().Turn(Node("/Canvas/Wheel"), c.wheelDegrees);
    engine().GetInput().SetAxis("Horizontal", c.keyboard);
    engine().RunFrame();
    EXPECT_FLOAT_EQ(reader().horizontal, c.read) << c.why;
    controls().ReleaseAll();
    // A released wheel takes many frames to come back, so its angle is zeroed by hand. Otherwise
    // the rest of its swing would still be on the axis in the check below and in the next case.
    Node("/Canvas/Wheel").Get<SteeringWheel>()->angleDegrees = 0;
    engine().GetInput().SetAxis("Horizontal", 0);
    engine().RunFrame();
    EXPECT_FLOAT_EQ(reader().horizontal, 0) << "all let go after: " << c.why;
  }
}

TEST_F(OnScreenControlsTest, TheWheelLetGoSpringsBackSmoothlyToTheMiddle) {
  SceneNode& node = Node("/Canvas/Wheel");
  const SteeringWheel& wheel = *node.Get<SteeringWheel>();
  controls().Turn(node, 450);
  engine().RunFrames(10);
  EXPECT_FLOAT_EQ(wheel.angleDegrees, 450) << "held, it stays where it was turned";
  EXPECT_FLOAT_EQ(reader().horizontal, 1);
  const FillImage& picture = *node.Get<FillImage>();
  EXPECT_FLOAT_EQ(picture.rotationDeg, -450) << "its picture turned clockwise with it";
  controls().Release(node);
  float last = wheel.angleDegrees;
  int frames = 0;
  // The limit of 120 frames ends the loop if the wheel never arrives, so the test fails on the
  // checks below instead of hanging.
  for (; wheel.angleDegrees > 0 && frames < 120; ++frames) {
    engine().RunFrame();
    EXPECT_LT(wheel.angleDegrees, last) << "frame " << frames;
    EXPECT_LT(last - wheel.angleDegrees, 450.0f / 3) << "no jump back, frame " << frames;
    // The script reads the axis during the frame and the angle is read after it, so the two agree
    // only if the wheel moves before the scripts run.
    EXPECT_NEAR(reader().horizontal, wheel.angleDegrees / 450, 1e-6) << "the axis follows it, frame " << frames;
    EXPECT_FLOAT_EQ(picture.rotationDeg, -wheel.angleDegrees) << "and so does its picture, frame " << frames;
    last = wheel.angleDegrees;
  }
  // Compared exactly, since a spring that merely came close to zero would leave a small steer on
  // the axis. The 45 frames below are three quarters of a second at 60 frames a second.
  EXPECT_EQ(wheel.angleDegrees, 0);
  EXPECT_LE(frames, 45) << "back in the middle within three quarters of a second";
  engine().RunFrame();
  EXPECT_EQ(reader().horizontal, 0);
}

TEST(SteeringWheel, TurnAndAxis) {
  struct Case {
    float turnedTo, angle, axis;
  } cases[] = {{0, 0, 0}, {225, 225, 0.5f}, {-450, -450, -1}, {900, 450, 1}, {-1e9f, -450, -1}, {std::nanf(""), 0, 0}};
  for (const Case& c : cases) {
    SteeringWheel w;
    w.TurnTo(c.turnedTo);
    EXPECT_FLOAT_EQ(w.angleDegrees, c.angle) << c.turnedTo;
    EXPECT_FLOAT_EQ(w.AxisValue(), c.axis) << c.turnedTo;
  }
  SteeringWheel broken;
  // The fields are set directly, bypassing TurnTo, to reach a state where 30 / 0 would give
  // infinity.
  broken.lockDegrees = 0;
  broken.angleDegrees = 30;
  EXPECT_EQ(broken.AxisValue(), 0) << "a wheel without a lock steers nothing";
}

TEST(SteeringWheel, TurnBetweenTakesTheShortWayRound) {
  // The plain difference from 170 to -170 is -340, and adding a full 360 gives the short turn of
  // 20. Exactly half a turn could go either way, and the last row settles it as +180.
  struct Case {
    float from, to, turn;
    const char* why;
  } cases[] = {
      {0, 30, 30, "clockwise"},
      {30, 0, -30, "back"},
      {170, -170, 20, "across the seam, still clockwise"},
      {-170, 170, -20, "across the seam the other way"},
      {-90, 90, 180, "half a turn"},
  };
  for (const Case& c : cases) EXPECT_NEAR(TurnBetween(c.from, c.to), c.turn, 1e-4) << c.why;
}

TEST_F(OnScreenControlsTest, AStageDragFeedsHorForOneFrame) {
  controls().DragStage(60);
  controls().DragStage(40);
  engine().RunFrame();
  const float step = engine().Time().unscaledDeltaTime;
  // Two drags of 60 and 40 pixels make 100, and the sign is flipped. Dividing by the frame's time
  // makes it a rate, so a script that multiplies by that time gets the degrees back at any frame
  // rate.
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("hor"), -100 * OnScreenControls::kStageDegreesPerPixel / step)
      << "the frame's drags add up, as a turn rate over the frame";
  engine().RunFrame();
  EXPECT_EQ(engine().GetInput().GetAxis("hor"), 0) << "the drag paused: no turn";
}

}  // namespace
}  // namespace muatan
