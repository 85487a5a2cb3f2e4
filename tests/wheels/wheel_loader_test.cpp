// The wheel loader on a small truck of four wheel positions with three designs each: what it shows
// for each stored design, and which loaders write the design 0 of a truck never fitted.

#include <gtest/gtest.h>

#include <string>

#include "store/keys.h"
#include "support/test_world.h"
#include "wheels/register.h"
#include "wheels/wheel_loader.h"

namespace muatan::testing {
namespace {

const char* const kPositions[] = {"DepanKanan", "DepanKiri", "BelakangKanan", "BelakangKiri"};

// Truck 2, its loader writing design 0 when absent or not as `writes` says.
std::string Truck(bool writes) {
  std::string nodes = R"({"path": "/Truk", "scripts": [{"class": "LoaderWheel", "fields": {
      "parent_wheel_FR_T300": "/Truk/DepanKanan", "parent_wheel_FL_T300": "/Truk/DepanKiri",
      "parent_wheel_RR_T300": "/Truk/BelakangKanan", "parent_wheel_RL_T300": "/Truk/BelakangKiri",
      "index_mobil": 2, "tulis_bawaan": )" +
                      std::string(writes ? "true" : "false") + "}}]}";
  for (const char* p : kPositions) {
    nodes += R"(, {"path": "/Truk/)" + std::string(p) + R"("})";
    for (int d = 0; d < 3; ++d) nodes += R"(, {"path": "/Truk/)" + std::string(p) + "/Velg" + std::to_string(d) + R"("})";
  }
  return R"({"nodes": [)" + nodes + "]}";
}

TEST(LoaderWheel, ShowsTheFittedDesignAndWritesDesignZeroOnlyWhereItMay) {
  const struct {
    bool writes;
    int stored;  // -1: never fitted
    const char* shown;  // each position's designs, '1' for shown
    int keyAfter;       // -1: still absent
    const char* reason;
  } cases[] = {
      {true, -1, "100", 0, "the driving truck writes design 0 for a truck never fitted"},
      {false, -1, "100", -1, "a display truck shows design 0 and writes nothing"},
      {true, 2, "001", 2, "the fitted design"},
      {false, 2, "001", 2, "a display truck shows the fitted design too"},
      {true, 3, "000", 3, "a design past the designs shows no wheel and is kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    TestWorld world;
    RegisterWheelsScripts(world.registry);
    world.assets.Scene("Garasi", Truck(c.writes));
    const std::string key = GunakanWheelKey(2);
    if (c.stored >= 0) world.prefs.SetInt(key, c.stored);
    world.Start();
    ASSERT_TRUE(world.engine->LoadSceneNow("Garasi"));
    world.engine->RunFrame();
    for (const char* p : kPositions) {
      std::string shown;
      for (const auto& d : world.Node("Garasi", "/Truk/" + std::string(p)).Children()) shown += d->ActiveSelf() ? '1' : '0';
      EXPECT_EQ(shown, c.shown) << p;
    }
    if (c.keyAfter < 0) {
      EXPECT_FALSE(world.prefs.HasKey(key));
    } else {
      EXPECT_EQ(world.prefs.GetInt(key), c.keyAfter);
    }
  }
}

}  // namespace
}  // namespace muatan::testing
