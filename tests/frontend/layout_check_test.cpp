// The layout check on small hand-made canvases, one fault of each kind, and the screens that
// must pass: a label on its own button, text that fits once it is drawn smaller.

#include "frontend/layout_check.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace muatan {
namespace {

// A box of the reference canvas by its bottom-left corner.
std::string At(int x, int y, int w, int h) {
  return R"("RectTransform": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [)" +
         std::to_string(x) + ", " + std::to_string(y) + R"(], "sizeDelta": [)" + std::to_string(w) + ", " +
         std::to_string(h) + "]}";
}

std::string Node(const std::string& path, const std::string& components) {
  return R"({"path": ")" + path + R"(", "components": {)" + components + "}}";
}

class LayoutCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    fonts_ = InterfaceFonts::Open(error).release();
    ASSERT_NE(fonts_, nullptr) << error;
  }
  static void TearDownTestSuite() { delete fonts_; }

  // The faults of a canvas of `nodes` at 1920 x 1080, by their keys.
  std::vector<std::string> Faults(const std::vector<std::string>& nodes) {
    std::string scene = R"({"nodes": [{"path": "/Canvas"})";
    for (const auto& n : nodes) scene += ", " + n;
    scene += "]}";
    testing::TestWorld world;
    world.assets.Scene("Screen", scene);
    world.Start();
    EXPECT_TRUE(world.engine->LoadSceneNow("Screen"));
    const auto shown = ShownWidgets(LayoutInterface(*world.engine, 1920, 1080), 1920, 1080);
    std::vector<std::string> keys;
    for (const LayoutFault& f : CheckLayout(shown, 1920, 1080, *fonts_)) keys.push_back(f.Key());
    return keys;
  }
  static InterfaceFonts* fonts_;
};
InterfaceFonts* LayoutCheckTest::fonts_ = nullptr;

TEST_F(LayoutCheckTest, EachFaultIsNamedWithItsWidgets) {
  const std::string button = R"("UiButton": {}, )";
  struct Case {
    std::vector<std::string> nodes;
    std::vector<std::string> faults;
    const char* why;
  } cases[] = {
      {{Node("/Canvas/Go", button + At(100, 100, 400, 100)), Node("/Canvas/Go/Text", R"("TextLabel": {"text": "GO"})")},
       {},
       "a button with its own label, on screen and uncovered"},
      {{Node("/Canvas/Go", button + At(1700, 100, 400, 100))}, {"off-screen /Canvas/Go"}, "past the right edge"},
      {{Node("/Canvas/Go", button + At(100, -40, 400, 100))}, {"off-screen /Canvas/Go"}, "below the bottom edge"},
      {{Node("/Canvas/Go", button + At(100, 100, 400, 100)), Node("/Canvas/Dial", R"("FillImage": {}, )" + At(250, 50, 200, 200))},
       {"covered /Canvas/Go /Canvas/Dial"},
       "a picture drawn after it over its centre"},
      {{Node("/Canvas/Go", button + At(100, 100, 400, 100)), Node("/Canvas/Other", button + At(300, 100, 400, 100))},
       {"covered /Canvas/Go /Canvas/Other"},
       "another button over its centre"},
      {{Node("/Canvas/Go", button + At(100, 100, 400, 100)), Node("/Canvas/Dial", R"("FillImage": {}, )" + At(100, 100, 100, 100))},
       {},
       "a picture over its edge only"},
      {{Node("/Canvas/Pedal", R"("AxisButton": {"axis": "Vertical"}, "FillImage": {}, )" + At(100, 100, 200, 200)),
        Node("/Canvas/Map", R"("FillImage": {}, )" + At(150, 150, 200, 200))},
       {"covered /Canvas/Pedal /Canvas/Map"},
       "an on-screen control under a picture"},
      {{Node("/Canvas/Buy", R"("UiButton": {})")}, {"no-rect /Canvas/Buy"}, "a button filling the canvas for want of a rect"},
      {{Node("/Canvas/Note", R"("TextLabel": {"text": "Front bumper and rear bumper and wheels"}, )" + At(100, 100, 200, 50))},
       {"text-overruns /Canvas/Note"},
       "too long even at the smallest size"},
      {{Node("/Canvas/Note", R"("TextLabel": {"text": "PENGATURAN"}, )" + At(100, 100, 250, 60))},
       {},
       "a little too long: drawn smaller, it fits"},
      {{Node("/Canvas/Note", R"("TextLabel": {"text": "Front bumper and rear bumper", "wrap": true}, )" + At(100, 100, 300, 120))},
       {},
       "a label that wraps takes two lines"},
      {{Node("/Canvas/Clock", R"("TextLabel": {"text": "12:00"}, )" + At(100, 100, 300, 60)),
        Node("/Canvas/Speed", R"("TextLabel": {"text": "40.00"}, )" + At(200, 110, 300, 60))},
       {"labels-overlap /Canvas/Speed /Canvas/Clock"},
       "two labels' text over each other"},
      {{Node("/Canvas/Clock", R"("TextLabel": {"text": "12:00"}, )" + At(100, 100, 300, 60)),
        Node("/Canvas/Speed", R"("TextLabel": {"text": ""}, )" + At(100, 100, 300, 60))},
       {},
       "an empty label shows nothing to overlap"},
      {{Node("/Canvas/Clock", R"("TextLabel": {"text": "12:00"}, )" + At(100, 100, 300, 60)),
        Node("/Canvas/Map", R"("FillImage": {}, )" + At(150, 50, 300, 300))},
       {"covered /Canvas/Clock /Canvas/Map"},
       "a label under a picture drawn after it"},
      {{Node("/Canvas/Clock", R"("TextLabel": {"text": "12:00"}, )" + At(100, 100, 300, 60)),
        Node("/Canvas/Map", R"("FillImage": {"shown": false}, )" + At(150, 50, 300, 300))},
       {},
       "a picture that does not show hides nothing"},
      {{Node("/Canvas/Clock", R"("TextLabel": {"text": "12:00"}, )" + At(1800, 100, 300, 60))},
       {"off-screen /Canvas/Clock"},
       "a label whose text runs past the screen's edge"},
  };
  for (const Case& c : cases) EXPECT_EQ(Faults(c.nodes), c.faults) << c.why;
}

TEST(LayoutFaults, KnownFaultsAreReadByKindAndPaths) {
  std::set<std::string> keys;
  std::string error;
  ASSERT_TRUE(ReadKnownFaults("# still open\ncovered /Canvas/A /Canvas/B\n\nno-rect /Canvas/Buy  # the livery\n", keys, error))
      << error;
  EXPECT_EQ(keys, (std::set<std::string>{"covered /Canvas/A /Canvas/B", "no-rect /Canvas/Buy"}));
  struct Case {
    const char* text;
    const char* why;
  } bad[] = {
      {"covered /Canvas/A\n", "covered names what covers it"},
      {"off-screen /Canvas/A /Canvas/B\n", "one widget is off screen"},
      {"hidden /Canvas/A\n", "no such kind"},
  };
  for (const Case& c : bad) {
    error.clear();
    EXPECT_FALSE(ReadKnownFaults(c.text, keys, error)) << c.why;
    EXPECT_NE(error.find("line 1"), std::string::npos) << c.why;
  }
}

}  // namespace
}  // namespace muatan
