// What the timber map shows when it starts, whatever order its scene file gives the loader, the
// factory point, the factory check and the pick-up points: all of them act on start on the same
// nodes, and a script whose node another start hid starts only when it is shown again.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "missions/mission_world.h"

namespace muatan::testing {
namespace {

// The start actors, placed in the file in the order a case gives.
enum class Actor { Loader, Factory, Check, PickUps };

json ActorNodes(Actor a) {
  json kayu = Script("PointMisiKayu", {{"Point_Misi_Ke_Pabrik", "/PointPabrik"}, {"Base_Point_Misi_Kayu", "/BaseKayu"}});
  switch (a) {
    case Actor::PickUps:
      return json::array({{{"path", "/BaseKayu"}},
                          Zone("/BaseKayu/Kayu0", "pointkayu", 200, 0, kayu),
                          Zone("/BaseKayu/Kayu1", "pointkayu", -200, 0, kayu)});
    case Actor::Loader:
      return json::array({{{"path", "/Loader"},
              {"scripts", Script("LoadDataManager", {{"base_kayu", "/BaseKayu"},
                                                     {"misikayu", {"/BaseKayu/Kayu0", "/BaseKayu/Kayu1"}},
                                                     {"base_kayu_balok", "/BaseBalok"},
                                                     {"misikayubalok", {"/BaseBalok/Drop0", "/BaseBalok/Drop1"}},
                                                     {"point_balok_kayu", "/PointBalok"}})}}});
    case Actor::Factory:
      return json::array({Zone("/PointPabrik", "pointpabrik", 0, 100,
                               Script("PointMisiKePabrik", {{"point_misi_balok_kayu", "/PointBalok"}}))});
    case Actor::Check:
      return json::array({{{"path", "/Cek"}, {"scripts", Script("CekMuatanKePabrik", {{"point_ke_pabrik", "/PointPabrik"}})}}});
  }
  return {};
}

using Order = std::array<Actor, 4>;

json TimberMap(const Order& order) {
  json nodes = json::array({{{"path", "/BaseBalok"}},
                            Zone("/BaseBalok/Drop0", "pointkayubalok", 0, -200,
                                 Script("PointMisiKayuBalok", {{"base_point_kayu", "/BaseKayu"}, {"index_misi", 1}})),
                            Zone("/BaseBalok/Drop1", "pointkayubalok", 0, 200,
                                 Script("PointMisiKayuBalok", {{"base_point_kayu", "/BaseKayu"}, {"index_misi", 0}})),
                            Zone("/PointBalok", "pointpabrikbalok", 50, 100,
                                 Script("PointMisiKeBalokKayu", {{"base_balok_kayu", "/BaseBalok"}}))});
  for (Actor a : order)
    for (const json& n : ActorNodes(a)) nodes.push_back(n);
  return nodes;
}

// The store as a start finds it, and the points that must show then (all others hidden).
struct StartCase {
  const char* why;
  const char* antarBalokKayu;  // nullptr: absent
  const char* pilihMisi;       // nullptr: absent
  std::vector<std::string> shown;
};

const StartCase kCases[] = {
    {"fresh store: timber leg on pick-up 0", nullptr, nullptr, {"/BaseKayu/Kayu0"}},
    {"timber leg after a beam delivery", "false", "kayu", {"/BaseKayu/Kayu0"}},
    {"beam leg owed, back from the menu: the beam pick-up alone", "true", "kayu", {"/PointBalok"}},
    {"beams on the truck, back from the city: the drop point alone", "true", "kayuBalok", {"/BaseBalok/Drop0"}},
};

const char* const kPoints[] = {"/BaseKayu/Kayu0", "/BaseKayu/Kayu1", "/BaseBalok/Drop0", "/BaseBalok/Drop1",
                               "/PointBalok", "/PointPabrik"};

TEST(TimberMapStart, EveryFileOrderShowsThePointsOfTheLeg) {
  Order order{Actor::Loader, Actor::Factory, Actor::Check, Actor::PickUps};
  std::sort(order.begin(), order.end());
  do {
    std::string orderText;
    for (Actor a : order) orderText += " " + std::to_string(static_cast<int>(a));
    for (const StartCase& c : kCases) {
      SCOPED_TRACE(std::string(c.why) + "; order" + orderText);
      MissionWorld w;
      if (c.antarBalokKayu) w.Prefs().SetString("AntarBalokKayu", c.antarBalokKayu);
      if (c.pilihMisi) w.Prefs().SetString("PilihMisi", c.pilihMisi);
      w.WriteScene("Map1", TimberMap(order));
      w.Start("Map1");
      for (const char* p : kPoints) {
        bool want = std::find(c.shown.begin(), c.shown.end(), p) != c.shown.end();
        EXPECT_EQ(w.Shown(p), want) << p;
      }
      EXPECT_FALSE(w.LoggedError()) << w.LastLogLine();
      // A start on a fresh store names the timber mission.
      EXPECT_EQ(w.Prefs().GetString("PilihMisi"), c.pilihMisi ? c.pilihMisi : "kayu");
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

// A stored pick-up index with no entry in the list hides the whole list.
TEST(TimberMapStart, AnIndexOutsideTheListShowsNoPickUp) {
  for (int index : {-1, 2, 11}) {
    SCOPED_TRACE(index);
    MissionWorld w;
    w.Prefs().SetInt("MisiKayu", index);
    w.WriteScene("Map1", TimberMap({Actor::Loader, Actor::Factory, Actor::Check, Actor::PickUps}));
    w.Start("Map1");
    EXPECT_TRUE(w.Shown("/BaseKayu"));
    EXPECT_FALSE(w.Shown("/BaseKayu/Kayu0"));
    EXPECT_FALSE(w.Shown("/BaseKayu/Kayu1"));
  }
}

}  // namespace
}  // namespace muatan::testing
