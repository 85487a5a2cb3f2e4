// The rain cycle: one step of "Hujan" per scene start, rain when it is 3.

#include <cstdint>

#include "world_fixture.h"

namespace muatan::testing {
namespace {

class RainTest : public WorldFixture {
 protected:
  // The base set-up runs first, as the scene is written into the world it prepares. The effect
  // starts inactive, so rain can only come from the script.
  void SetUp() override {
    WorldFixture::SetUp();
    WriteScene("Rain", json::parse(R"([
      {"path": "/Rain", "scripts": [{"class": "HujanManager", "fields": {"obj_hujan": "/Rain/Effect"}}]},
      {"path": "/Rain/Effect", "active": false}
    ])"));
  }
  bool Raining() { return GetEngine().FindScene("Rain")->Find("/Rain/Effect")->ActiveSelf(); }
  HujanManager& Rain() { return *GetEngine().FindScene("Rain")->Find("/Rain")->GetScript<HujanManager>(); }
};

// The counter starts unset, so the first start stores 1. It lives in the settings and carries over
// from one start to the next, which gives 1, 2, 3, 0 and round again.
TEST_F(RainTest, EveryStartStepsTheCycleAndTheFourthOfEachRoundRains) {
  const struct {
    int stored;
    bool rains;
  } starts[] = {{1, false}, {2, false}, {3, true}, {0, false}, {1, false}, {2, false}, {3, true}};
  int number = 0;
  for (const auto& s : starts) {
    SCOPED_TRACE("start " + std::to_string(++number));
    Start("Rain");
    EXPECT_EQ(prefs_.GetInt("Hujan"), s.stored);
    EXPECT_EQ(Rain().index_hujan, s.stored);
    EXPECT_EQ(Raining(), s.rains);
    GetEngine().RunFrames(30);
    EXPECT_EQ(prefs_.GetInt("Hujan"), s.stored) << "one step per start, not per frame";
    EXPECT_EQ(Raining(), s.rains) << "the scene keeps its weather";
  }
}

// Anything from 3 upwards goes to 0, and the comparison has to come before the addition, as
// INT32_MAX + 1 would overflow.
TEST_F(RainTest, StoredValuesOutsideTheCycle) {
  const struct {
    int32_t stored, after;
    bool rains;
    bool warned;
    const char* reason;
  } cases[] = {
      {2, 3, true, false, "the step into rain"},
      {3, 0, false, false, "3 wraps to 0"},
      {7, 0, false, false, "a value above the cycle wraps to 0"},
      {INT32_MAX, 0, false, false, "the top of the range wraps without overflow"},
      {-2, -2, false, true, "a negative counter is kept, logged, and stays dry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    // Each case gets a new world, and the counter is stored before the start that reads it.
    FreshWorld();
    prefs_.SetInt("Hujan", c.stored);
    Start("Rain");
    EXPECT_EQ(prefs_.GetInt("Hujan"), c.after);
    EXPECT_EQ(Raining(), c.rains);
    EXPECT_EQ(log_.Contains("rain counter \"Hujan\" is"), c.warned);
  }
}

TEST_F(RainTest, MissingEffectNodeIsLoggedAndTheCounterStillSteps) {
  WriteScene("Rain", json::parse(R"([{"path": "/Rain", "scripts": [{"class": "HujanManager"}]}])"));
  // Stepping from 2 to 3 is the start that would rain, so the script really needs the node that is
  // absent here.
  prefs_.SetInt("Hujan", 2);
  Start("Rain");
  EXPECT_EQ(prefs_.GetInt("Hujan"), 3);
  EXPECT_TRUE(log_.Contains("no rain effect node"));
}

}  // namespace
}  // namespace muatan::testing
