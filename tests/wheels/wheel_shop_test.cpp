// The wheel shop's steps on a small workshop of five designs, where one wheel position of one
// display model holds only three.

#include <gtest/gtest.h>

#include <string>

#include "support/test_world.h"
#include "wheels/register.h"
#include "wheels/wheel_shop.h"

namespace muatan::testing {
namespace {

// Groups and positions are joined into both node paths and field names: T300 and FR give the node
// /T300/FR and the field parent_wheel_FR_T300.
const char* const kGroups[] = {"T300", "Y120", "NewMax", "APF", "Graga"};
const char* const kPositions[] = {"FR", "FL", "RR", "RL"};

// Five designs at every position but /Y120/RL, which has three; five pictures.
std::string Workshop() {
  std::string fields = R"("parent_wheel_UI": "/UI", "tombol_pakai": "/Pakai", "tombol_beli": "/Beli",
      "textuang": "/Uang", "warning_uang_kurang": "/Warning", "textharga_wheel": "/Harga", "text_no_urut": "/No")";
  // The first node has no comma before it and each later piece begins with one, so pieces can be
  // added in any number and the list stays valid JSON.
  std::string nodes = R"({"path": "/UI"})";
  for (int d = 0; d < 5; ++d) nodes += R"(, {"path": "/UI/D)" + std::to_string(d) + R"("})";
  for (const char* g : kGroups) {
    nodes += R"(, {"path": "/)" + std::string(g) + R"("})";
    for (const char* p : kPositions) {
      const std::string node = "/" + std::string(g) + "/" + p;
      fields += R"(, "parent_wheel_)" + std::string(p) + "_" + g + R"(": ")" + node + R"(")";
      nodes += R"(, {"path": ")" + node + R"("})";
      // The single short position is what the last test of this file relies on.
      const int designs = node == "/Y120/RL" ? 3 : 5;
      for (int d = 0; d < designs; ++d) nodes += R"(, {"path": ")" + node + "/D" + std::to_string(d) + R"("})";
    }
  }
  nodes += R"(, {"path": "/Pakai"}, {"path": "/Beli"}, {"path": "/Warning"},
      {"path": "/Uang", "components": {"TextLabel": {}}}, {"path": "/Harga", "components": {"TextLabel": {}}},
      {"path": "/No", "components": {"TextLabel": {}}})";
  return R"({"nodes": [{"path": "/Shop", "scripts": [{"class": "Shop_Wheel_Manager", "fields": {)" + fields +
         R"(}}]}, )" + nodes + "]}";
}

class WheelShopTest : public ::testing::Test {
 protected:
  // The scripts are registered and the scene is written before the load that needs them. The load
  // uses EXPECT because gtest's ASSERT macros return from the function, which a constructor does
  // not allow.
  WheelShopTest() {
    RegisterWheelsScripts(world.registry);
    world.assets.Scene("Wheels", Workshop());
    world.Start();
    EXPECT_TRUE(world.engine->LoadSceneNow("Wheels"));
    world.engine->RunFrame();
  }
  Shop_Wheel_Manager& Shop() { return *world.Node("Wheels", "/Shop").GetScript<Shop_Wheel_Manager>(); }
  // Which designs show at `node`: '1' for each shown child, in order.
  std::string Shown(const std::string& node) {
    std::string shown;
    for (const auto& c : world.Node("Wheels", node).Children()) shown += c->ActiveSelf() ? '1' : '0';
    return shown;
  }
  TestWorld world;
};

TEST_F(WheelShopTest, StepsLandOnTheFirstOrLastDesignPastEitherEnd) {
  const struct {
    int from, step, to;
    const char* number;
    const char* reason;
  } cases[] = {
      {0, 1, 1, "01", "one on"},
      {3, 1, 4, "04", "onto the last"},
      {4, 1, 0, "00", "past the last: the first"},
      {0, -1, 4, "04", "before the first: the last"},
      {4, 2, 0, "00", "an overshoot lands on the first, not on 1"},
      {1, -3, 4, "04", "an overshoot below lands on the last, not on 3"},
      {2, 0, 2, "02", "a step of 0 stays"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // The index is set directly, so each row starts from its own design whatever the row before
    // left behind.
    Shop().wheelIndex = c.from;
    Shop().Tombol_Pilih_Wheel(c.step);
    EXPECT_EQ(Shop().wheelIndex, c.to);
    EXPECT_EQ(world.Node("Wheels", "/No").Get<TextLabel>()->text, c.number);
    // Five zeros with a 1 at the expected design: 4 gives "00001". The pictures and the wheels of
    // the first and last model must all match it.
    std::string design(5, '0');
    design[static_cast<size_t>(c.to)] = '1';
    EXPECT_EQ(Shown("/UI"), design);
    EXPECT_EQ(Shown("/T300/FR"), design);
    EXPECT_EQ(Shown("/Graga/RL"), design);
  }
}

// The index runs over the full five designs, not the three of the short position. A step of 4 from
// design 0 leaves that position empty while its neighbour shows its fifth, and going back by 2
// lands on design 2, the last of the three.
TEST_F(WheelShopTest, APositionWithFewerDesignsShowsNoWheelPastThem) {
  EXPECT_EQ(Shown("/Y120/RL"), "100");
  Shop().Tombol_Pilih_Wheel(4);
  EXPECT_EQ(Shown("/Y120/RL"), "000");
  EXPECT_EQ(Shown("/Y120/RR"), "00001");
  Shop().Tombol_Pilih_Wheel(-2);
  EXPECT_EQ(Shown("/Y120/RL"), "001");
}

}  // namespace
}  // namespace muatan::testing
