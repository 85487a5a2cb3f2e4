// Where the interface's widgets sit and which button a click presses: rects nest by their
// RectTransforms in the reference canvas matched to the drawable's height, a node without one
// fills its parent, hidden nodes lay out nothing, a label on a button belongs to it, and a widget
// lying over a button shields it; the same for the on-screen controls a press takes hold of.

#include "frontend/interface_layout.h"

#include <gtest/gtest.h>

#include "scene/fill_image.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// A panel in the middle with a button at its top and one at its bottom, a button in the top-right
// corner of the screen, a hidden node whose button must never be hit, and a world node.
constexpr const char* kMenu = R"({"nodes": [
  {"path": "/Canvas"},
  {"path": "/Canvas/Panel", "components": {"RectTransform": {"sizeDelta": [800, 600]}}},
  {"path": "/Canvas/Panel/Play", "components": {"UiButton": {}, "RectTransform": {
    "anchorMin": [0.5, 1], "anchorMax": [0.5, 1], "pivot": [0.5, 1], "anchoredPosition": [0, -50], "sizeDelta": [400, 100]}}},
  {"path": "/Canvas/Panel/Play/Text", "components": {"TextLabel": {"text": "PLAY"}}},
  {"path": "/Canvas/Panel/Shop", "components": {"UiButton": {}, "TextLabel": {"text": "SHOP"}, "RectTransform": {
    "anchorMin": [0.5, 0], "anchorMax": [0.5, 0], "pivot": [0.5, 0], "anchoredPosition": [0, 50], "sizeDelta": [400, 100]}}},
  {"path": "/Canvas/Corner", "components": {"UiButton": {}, "RectTransform": {
    "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "sizeDelta": [100, 100]}}},
  {"path": "/Canvas/Hidden", "active": false},
  {"path": "/Canvas/Hidden/Secret", "components": {"UiButton": {}}},
  {"path": "/World", "components": {"LightSource": {}}}
]})";

class InterfaceLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.assets.Scene("Menu", kMenu);
    world.Start();
    ASSERT_TRUE(world.engine->LoadSceneNow("Menu"));
  }
  static const InterfaceItem* ItemOf(const std::vector<InterfaceItem>& items, const std::string& path) {
    for (const auto& i : items)
      if (i.node->Path() == path) return &i;
    return nullptr;
  }
  std::vector<InterfaceItem> Layout(int w = 1920, int h = 1080) { return LayoutInterface(*world.engine, w, h); }
  testing::TestWorld world;
};

TEST_F(InterfaceLayoutTest, OnlyActiveWidgetNodesAreLaidOutInHierarchyOrder) {
  std::vector<std::string> paths;
  for (const auto& i : Layout()) paths.push_back(i.node->Path());
  EXPECT_EQ(paths, (std::vector<std::string>{"/Canvas/Panel/Play", "/Canvas/Panel/Play/Text", "/Canvas/Panel/Shop",
                                             "/Canvas/Corner"}));
}

TEST_F(InterfaceLayoutTest, RectsNestAndScaleWithTheDrawablesHeight) {
  struct Case {
    int w, h;
    Rect play, shop, corner;
    const char* why;
  } cases[] = {
      {1920, 1080, {760, 290, 400, 100}, {760, 690, 400, 100}, {1820, 0, 100, 100}, "the reference size"},
      {960, 540, {380, 145, 200, 50}, {380, 345, 200, 50}, {910, 0, 50, 50}, "half size: everything halves"},
      {2560, 1080, {1080, 290, 400, 100}, {1080, 690, 400, 100}, {2460, 0, 100, 100},
       "wider: more canvas to the sides, the centre stays centred and the corner in its corner"},
      {1080, 1080, {340, 290, 400, 100}, {340, 690, 400, 100}, {980, 0, 100, 100}, "square"},
  };
  for (const Case& c : cases) {
    const auto items = Layout(c.w, c.h);
    EXPECT_EQ(ItemOf(items, "/Canvas/Panel/Play")->rect, c.play) << c.why;
    EXPECT_EQ(ItemOf(items, "/Canvas/Panel/Play/Text")->rect, c.play) << c.why << ": a node without a rect fills its parent";
    EXPECT_EQ(ItemOf(items, "/Canvas/Panel/Shop")->rect, c.shop) << c.why;
    EXPECT_EQ(ItemOf(items, "/Canvas/Corner")->rect, c.corner) << c.why;
  }
  world.Node("Menu", "/Canvas/Hidden").SetActive(true);
  EXPECT_EQ(ItemOf(Layout(640, 360), "/Canvas/Hidden/Secret")->rect, (Rect{0, 0, 640, 360}))
      << "nodes without rects up to the root fill the drawable";
}

TEST_F(InterfaceLayoutTest, ClicksPressTheTopmostButtonOnly) {
  SceneNode& play = world.Node("Menu", "/Canvas/Panel/Play");
  SceneNode& shop = world.Node("Menu", "/Canvas/Panel/Shop");
  auto items = Layout();
  const Rect playRect = ItemOf(items, "/Canvas/Panel/Play")->rect;
  const Rect shopRect = ItemOf(items, "/Canvas/Panel/Shop")->rect;

  EXPECT_EQ(ButtonAt(items, Centre(playRect)), play.Get<UiButton>()) << "its own label does not shield a button";
  EXPECT_EQ(ButtonAt(items, Centre(shopRect)), shop.Get<UiButton>());
  EXPECT_EQ(ButtonAt(items, {1, 1}), nullptr) << "nothing there";
  EXPECT_EQ(ButtonAt(items, {playRect.x + playRect.width, playRect.y}), nullptr) << "the right edge lies outside";

  // Showing the hidden node lays its button out over the whole screen; hiding a button takes it away.
  world.Node("Menu", "/Canvas/Hidden").SetActive(true);
  play.SetActive(false);
  items = Layout();
  EXPECT_EQ(ItemOf(items, "/Canvas/Panel/Play"), nullptr);
  EXPECT_EQ(ButtonAt(items, Centre(playRect)), world.Node("Menu", "/Canvas/Hidden/Secret").Get<UiButton>());
  EXPECT_EQ(ButtonAt(items, Centre(ItemOf(items, "/Canvas/Corner")->rect)),
            world.Node("Menu", "/Canvas/Hidden/Secret").Get<UiButton>())
      << "drawn after the corner button, the screen-wide one lies over it";

  // An image laid over the shop button (drawn after it) takes the click.
  InterfaceItem cover;
  cover.node = &world.Node("Menu", "/World");
  cover.node->Add<FillImage>();
  cover.rect = ItemOf(items, "/Canvas/Panel/Shop")->rect;
  items.push_back(cover);
  EXPECT_EQ(ButtonAt(items, Centre(cover.rect)), nullptr);
}

TEST(ControlAt, TheControlUnderThePointUnlessAnotherWidgetCoversIt) {
  // Side by side: a horn button with its icon, a wheel, a pedal half under a panel drawn after it,
  // and a plain button.
  testing::TestWorld world;
  world.assets.Scene("Drive", R"({"nodes": [
    {"path": "/Canvas"},
    {"path": "/Canvas/Horn", "components": {"KeyButton": {"key": "K"}, "UiButton": {}, "RectTransform": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [0, 0], "sizeDelta": [200, 200]}}},
    {"path": "/Canvas/Horn/Icon", "components": {"FillImage": {}, "RectTransform": {
      "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5], "pivot": [0.5, 0.5], "sizeDelta": [100, 100]}}},
    {"path": "/Canvas/Wheel", "components": {"SteeringWheel": {}, "FillImage": {}, "RectTransform": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [300, 0], "sizeDelta": [200, 200]}}},
    {"path": "/Canvas/Gas", "components": {"AxisButton": {"axis": "Vertical"}, "FillImage": {}, "RectTransform": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [600, 0], "sizeDelta": [200, 200]}}},
    {"path": "/Canvas/Panel", "components": {"FillImage": {}, "RectTransform": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [700, 0], "sizeDelta": [200, 200]}}},
    {"path": "/Canvas/Menu", "components": {"UiButton": {}, "RectTransform": {
      "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "anchoredPosition": [1000, 0], "sizeDelta": [200, 200]}}}
  ]})");
  world.Start();
  ASSERT_TRUE(world.engine->LoadSceneNow("Drive"));
  const auto items = LayoutInterface(*world.engine, 1920, 1080);
  struct Case {
    float x;  // reference pixels from the left, 100 up from the bottom
    const char* control;  // its path, or empty for none
    const char* why;
  } cases[] = {
      {100, "/Canvas/Horn", "its icon does not shield the button"},
      {20, "/Canvas/Horn", "beside the icon"},
      {400, "/Canvas/Wheel", "a wheel needs no button"},
      {650, "/Canvas/Gas", "the pedal's uncovered half"},
      {750, "", "the panel drawn over the pedal takes the press"},
      {1100, "", "a button that is no control"},
      {1500, "", "nothing there"},
  };
  for (const Case& c : cases) {
    SceneNode* found = ControlAt(items, {c.x, 1080 - 100});
    EXPECT_EQ(found ? found->Path() : std::string(), c.control) << c.why;
  }
}

}  // namespace
}  // namespace muatan
