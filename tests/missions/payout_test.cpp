// The truck's payout: the claim adds the drawn pay to the money as stored at the moment of the
// claim (a change made elsewhere since the truck started is kept), held at the 32-bit limits.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>

#include "base/services.h"
#include "missions/mission_world.h"

namespace muatan::testing {
namespace {

// A truck with its cargo script and interface, and a factory zone to drive into.
json PayoutMap() {
  // The truck begins at x = 0 and the zone spans x = 96 to 104, so nothing is entered until a test
  // moves the truck there.
  const std::string t = "/Truk";
  return json::array(
      {{{"path", t},
        {"tag", "Player"},
        {"position", {0, 3, 0}},
        {"components", {{"BoxCollider", {{"size", {2, 2, 2}}}}}},
        {"scripts", Script("MuatanManager", {{"jenis_muatan", {t + "/Kayu", t + "/Balok", t + "/Apel"}},
                                             {"klaim_uang", t + "/Klaim"},
                                             {"text_uang", t + "/Uang"},
                                             {"textupah", t + "/Klaim/Upah"},
                                             {"fillloading", t + "/Overlay/Bar"},
                                             {"loading_image", t + "/Overlay"}})}},
       {{"path", t + "/Kayu"}},
       {{"path", t + "/Balok"}},
       {{"path", t + "/Apel"}, {"active", false}},
       {{"path", t + "/Klaim"}, {"components", {{"UiButton", json::object()}}}},
       {{"path", t + "/Klaim/Upah"}, {"components", {{"TextLabel", json::object()}}}},
       {{"path", t + "/Uang"}, {"components", {{"TextLabel", json::object()}}}},
       {{"path", t + "/Overlay"}, {"active", false}},
       {{"path", t + "/Overlay/Bar"}, {"components", {{"FillImage", json::object()}}}},
       Zone("/Pabrik", "pointpabrik", 100, 0)});
}

// Connects the button to the claim method. The draw test below presses nothing and so leaves the
// binding out.
json ClaimBinding() {
  return json::array({{{"button", "/Truk/Klaim"}, {"target", "/Truk"}, {"class", "MuatanManager"}, {"method", "Tombol_KlaimUang"}}});
}

struct PayCase {
  const char* why;
  std::optional<int32_t> storedAtStart;
  std::optional<int32_t> storedBeforeClaim;  // written by another script while the truck drives
  uint32_t seed;                             // 5 draws 40000, 2 draws 50000, 4 draws 30000
  int32_t want;
  const char* label;
};

// The second row gives 250000 + 50000 = 300000, where a copy taken at the start would give 51000.
// In the third the balance is 2147480000, and adding 40000 makes 2147520000, above the limit of
// 2147483647, so the limit is stored. The last gives -50000 + 30000 = -20000.
const PayCase kPayCases[] = {
    {"fresh store", std::nullopt, std::nullopt, 5, 40000, "Rp.40.000"},
    {"the balance as stored at the claim, not the truck's old copy", 1000, 250000, 2, 300000, "Rp.300.000"},
    {"a balance near the top is held at the limit", INT32_MAX - 3647, std::nullopt, 5, INT32_MAX, "Rp.2.147.483.647"},
    {"a negative balance from the developer panel", -50000, std::nullopt, 4, -20000, "Rp.-20.000"},
};

TEST(Payout, TheClaimAddsThePayToTheStoredMoney) {
  for (const PayCase& c : kPayCases) {
    SCOPED_TRACE(c.why);
    MissionWorld w;
    // Written before the scene loads, so the truck starts with it; in the fresh row the key stays
    // absent.
    if (c.storedAtStart) w.Prefs().SetInt("Uang", *c.storedAtStart);
    w.WriteScene("Jalan", PayoutMap(), ClaimBinding());
    w.Start("Jalan");
    // Changes the store behind the running truck, after its start and before the claim.
    if (c.storedBeforeClaim) w.Prefs().SetInt("Uang", *c.storedBeforeClaim);
    // Seeded right before the entry that draws the pay, so random numbers used during the start
    // cannot shift the result.
    w.GetEngine().Random().Seed(c.seed);
    w.Enter("/Truk", "/Pabrik");
    ASSERT_TRUE(w.Shown("/Truk/Klaim"));
    ASSERT_TRUE(w.GetEngine().Press(*w.Node("/Truk/Klaim").Get<UiButton>()));
    EXPECT_EQ(w.Prefs().GetInt("Uang"), c.want);
    EXPECT_EQ(w.Node("/Truk/Uang").Get<TextLabel>()->text, c.label);
    // The button goes away with the claim, so one delivery is paid once.
    EXPECT_FALSE(w.Shown("/Truk/Klaim"));
    EXPECT_FALSE(w.LoggedError()) << w.LastLogLine();
  }
}

TEST(Payout, EachPayOfTheTableIsDrawn) {
  MissionWorld w;
  w.WriteScene("Jalan", PayoutMap());
  w.Start("Jalan");
  std::set<std::string> seen;
  // With three equally likely pays, the chance that 60 draws miss one of them is about 1 in 10
  // billion.
  for (int i = 0; i < 60; ++i) {
    // The frame spent outside the zone ends the previous visit. Without it the truck would stay
    // inside and the next Enter would be no new entry, hence no new draw.
    w.Node("/Truk").SetPosition({0, 3, 0});
    w.GetEngine().RunFrame();
    w.Enter("/Truk", "/Pabrik");
    seen.insert(w.Node("/Truk/Klaim/Upah").Get<TextLabel>()->text);
  }
  // Comparing whole sets also rejects a pay that is not in the table, not just a missing one.
  EXPECT_EQ(seen, (std::set<std::string>{"Rp.30.000", "Rp.40.000", "Rp.50.000"}));
}

}  // namespace
}  // namespace muatan::testing
