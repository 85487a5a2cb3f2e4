// Which widgets the interface shows and which button a click presses: hidden nodes draw
// nothing, a label on a button belongs to it, and a widget lying over a button shields it.

#include "frontend/interface_layout.h"

#include <gtest/gtest.h>

#include "support/test_world.h"

namespace muatan {
namespace {

// A panel with two buttons, a label over the first one's place in a later root, and a hidden
// panel whose button must never be hit.
constexpr const char* kMenu = R"({"nodes": [
  {"path": "/Canvas"},
  {"path": "/Canvas/Panel"},
  {"path": "/Canvas/Panel/Play", "components": {"UiButton": {}}},
  {"path": "/Canvas/Panel/Play/Text", "components": {"TextLabel": {"text": "PLAY"}}},
  {"path": "/Canvas/Panel/Shop", "components": {"UiButton": {}, "TextLabel": {"text": "SHOP"}}},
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
  const InterfaceItem* ItemOf(const std::vector<InterfaceItem>& items, const std::string& path) {
    for (const auto& i : items)
      if (i.node->Path() == path) return &i;
    return nullptr;
  }
  static Vec2 Centre(const CanvasBox& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }
  testing::TestWorld world;
};

TEST_F(InterfaceLayoutTest, OnlyActiveWidgetNodesAreLaidOutInHierarchyOrder) {
  const auto items = LayoutInterface(*world.engine);
  std::vector<std::string> paths;
  for (const auto& i : items) paths.push_back(i.node->Path());
  EXPECT_EQ(paths, (std::vector<std::string>{"/Canvas/Panel/Play", "/Canvas/Panel/Play/Text", "/Canvas/Panel/Shop"}));
  const CanvasBox play = ItemOf(items, "/Canvas/Panel/Play")->rect, shop = ItemOf(items, "/Canvas/Panel/Shop")->rect;
  EXPECT_LE(play.y + play.h, shop.y) << "stacked widgets do not overlap";
  for (const CanvasBox& r : {play, shop}) {
    EXPECT_GE(r.x, 0);
    EXPECT_LE(r.x + r.w, kCanvasWidth);
    EXPECT_LE(r.y + r.h, kCanvasHeight);
  }
}

TEST_F(InterfaceLayoutTest, ClicksPressTheTopmostButtonOnly) {
  SceneNode& play = world.Node("Menu", "/Canvas/Panel/Play");
  SceneNode& shop = world.Node("Menu", "/Canvas/Panel/Shop");
  auto items = LayoutInterface(*world.engine);
  const CanvasBox playRect = ItemOf(items, "/Canvas/Panel/Play")->rect;
  const CanvasBox shopRect = ItemOf(items, "/Canvas/Panel/Shop")->rect;

  EXPECT_EQ(ButtonAt(items, Centre(playRect)), play.Get<UiButton>()) << "its own label does not shield a button";
  EXPECT_EQ(ButtonAt(items, Centre(shopRect)), shop.Get<UiButton>());
  EXPECT_EQ(ButtonAt(items, {1, 1}), nullptr) << "nothing there";

  // An image laid over the shop button (drawn after it) takes the click.
  InterfaceItem cover;
  cover.node = &world.Node("Menu", "/World");
  cover.node->Add<FillImage>();
  cover.rect = shopRect;
  items.push_back(cover);
  EXPECT_EQ(ButtonAt(items, Centre(shopRect)), nullptr);

  // Showing the hidden panel lays its button out; hiding a button takes it away.
  world.Node("Menu", "/Canvas/Hidden").SetActive(true);
  play.SetActive(false);
  items = LayoutInterface(*world.engine);
  EXPECT_EQ(ItemOf(items, "/Canvas/Panel/Play"), nullptr);
  ASSERT_NE(ItemOf(items, "/Canvas/Hidden/Secret"), nullptr);
  EXPECT_EQ(ButtonAt(items, Centre(ItemOf(items, "/Canvas/Hidden/Secret")->rect)),
            world.Node("Menu", "/Canvas/Hidden/Secret").Get<UiButton>());
}

TEST(CanvasFit, TheReferenceCanvasScalesUniformlyAndCentres) {
  struct Case {
    int w, h;
    float scale, offsetX, offsetY;
    const char* why;
  } cases[] = {
      {1920, 1080, 1, 0, 0, "the reference size"},
      {960, 540, 0.5f, 0, 0, "half size"},
      {1920, 1200, 1, 0, 60, "taller: bands above and below"},
      {2560, 1080, 1, 320, 0, "wider: bands left and right"},
  };
  for (const Case& c : cases) {
    const CanvasFit fit = FitCanvas(c.w, c.h);
    EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.why;
    EXPECT_FLOAT_EQ(fit.offsetX, c.offsetX) << c.why;
    EXPECT_FLOAT_EQ(fit.offsetY, c.offsetY) << c.why;
    const Vec2 back = fit.ToCanvas(fit.ToWindow({100, 200}));
    EXPECT_NEAR(back.x, 100, 1e-3) << c.why;
    EXPECT_NEAR(back.y, 200, 1e-3) << c.why;
  }
  EXPECT_FLOAT_EQ(FitCanvas(0, 0).scale, 1) << "a window with no size yet";
}

}  // namespace
}  // namespace muatan
