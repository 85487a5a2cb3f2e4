// Mission points on their own: the pick-up index step at a factory, and the points that still
// keep their keys when no map loader is alive.

#include <gtest/gtest.h>

#include <climits>

#include "missions/mission_world.h"

namespace muatan::testing {
namespace {

json Truck() {
  return {{"path", "/Truk"}, {"tag", "Player"}, {"position", {0, 3, 0}}, {"components", {{"BoxCollider", json::object()}}}};
}

TEST(FactoryPoint, StepsTheStoredPickUpIndex) {
  struct Case {
    const char* why;
    int stored;
    int want;
  } const cases[] = {
      {"the first delivery", 0, 1},
      {"in the middle of the cycle", 5, 6},
      {"the last point wraps", 11, 0},
      {"an index past the cycle wraps", 12, 0},
      {"the largest index wraps without overflowing", INT_MAX, 0},
      {"a negative index counts up", -5, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MissionWorld w;
    w.Prefs().SetInt("MisiKayu", c.stored);
    w.WriteScene("Map1", json::array({Truck(), {{"path", "/PointBalok"}, {"active", false}},
                                      Zone("/Pabrik", "pointpabrik", 100, 0,
                                           Script("PointMisiKePabrik", {{"point_misi_balok_kayu", "/PointBalok"}}))}));
    w.Start("Map1");
    w.Enter("/Truk", "/Pabrik");
    EXPECT_EQ(w.Prefs().GetInt("MisiKayu"), c.want);
    EXPECT_EQ(w.Prefs().GetString("AntarBalokKayu"), "true");
    EXPECT_TRUE(w.Shown("/PointBalok"));
    EXPECT_FALSE(w.Shown("/Pabrik"));
  }
}

// Each point alone in a map without its loader: the keys are stored, the point's own nodes change,
// and nothing fails.
TEST(MissionPoint, WithoutALoaderStoresItsKeys) {
  struct Case {
    const char* why;
    json zone;
    std::vector<std::pair<std::string, std::string>> strings;  // key, value
    std::vector<std::pair<std::string, int>> ints;
    const char* group;  // the group node the point refers to
    bool groupShown;
  };
  const Case cases[] = {
      {"apple factory",
       Zone("/Point", "pointpabrik", 100, 0, Script("PointMisiKePabrikApel", {{"base_point_apel", "/Group"}})),
       {},
       {{"MisiApel", 1}},
       "/Group",
       true},
      {"beam pick-up",
       Zone("/Point", "pointpabrikbalok", 100, 0, Script("PointMisiKeBalokKayu", {{"base_balok_kayu", "/Group"}})),
       {{"AntarBalokKayu", "true"}, {"PilihMisi", "kayuBalok"}},
       {},
       "/Group",
       false},
      {"beam drop",
       Zone("/Point", "pointkayubalok", 100, 0,
            Script("PointMisiKayuBalok", {{"base_point_kayu", "/Group"}, {"index_misi", 3}})),
       {{"PilihMisi", "kayu"}},
       {{"MisiBalokKayu", 3}},
       "/Group",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    MissionWorld w;
    w.WriteScene("Peta", json::array({Truck(), {{"path", "/Group"}, {"active", false}}, c.zone}));
    w.Start("Peta");
    w.Enter("/Truk", "/Point");
    for (const auto& [key, value] : c.strings) EXPECT_EQ(w.Prefs().GetString(key), value) << key;
    for (const auto& [key, value] : c.ints) EXPECT_EQ(w.Prefs().GetInt(key), value) << key;
    EXPECT_EQ(w.Shown(c.group), c.groupShown);
    EXPECT_FALSE(w.LoggedError()) << w.LastLogLine();
  }
}

}  // namespace
}  // namespace muatan::testing
