// The bodykit loader on a small truck whose scene shows some parts already: what each saved state
// of the workshop's keys makes of it when the truck starts.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "bodykit/register.h"
#include "scene/light_source.h"
#include "support/test_world.h"

namespace muatan::testing {
namespace {

// Mirror parts S0-S4 (S1 shown by the scene), rear bumpers B0-B4 (B2 shown), the stock mirrors SO
// and front bumper DO, the neon light; the front bumper list is left empty.
std::string TruckScene(bool stockMirrorShown, bool neonOn) {
  // The kit's parts are named to the script by node path, so the paths here must match the nodes
  // added below. The empty front list leaves a fitted front bumper with no part to show.
  std::string nodes = R"({"path": "/Truck", "scripts": [{"class": "LoaderBodykit_APF", "fields": {
      "bodykit_depan": [],
      "bodykit_belakang": ["/Truck/B0", "/Truck/B1", "/Truck/B2", "/Truck/B3", "/Truck/B4"],
      "bodykit_skirt": [],
      "bodykit_spion": ["/Truck/S0", "/Truck/S1", "/Truck/S2", "/Truck/S3", "/Truck/S4"],
      "type_bodykit_Depan_Ori": "/Truck/DO", "type_bodykit_Spion_Ori": "/Truck/SO",
      "type_bodykit_Skirt_Ori": "/Truck/KO", "neon_light": "/Truck/Neon"}}]},
    {"path": "/Truck/DO"}, {"path": "/Truck/KO"})";
  nodes += std::string(R"(, {"path": "/Truck/SO", "active": )") + (stockMirrorShown ? "true" : "false") + "}";
  // Writes one mirror and one rear bumper per turn, with only S1 and B2 active, which reads as
  // 01000 and 00100 in the expected patterns.
  for (int i = 0; i < 5; ++i) {
    nodes += R"(, {"path": "/Truck/S)" + std::to_string(i) + R"(", "active": )" + (i == 1 ? "true" : "false") + "}";
    nodes += R"(, {"path": "/Truck/B)" + std::to_string(i) + R"(", "active": )" + (i == 2 ? "true" : "false") + "}";
  }
  // The neon is switched through its light component, not its node, and the scene gives it no
  // colour.
  nodes += std::string(R"(, {"path": "/Truck/Neon", "components": {"LightSource": {"enabled": )") +
           (neonOn ? "true" : "false") + "}}}";
  return R"({"nodes": [)" + nodes + "]}";
}

struct Case {
  const char* reason;
  std::vector<std::pair<const char*, int>> keys;
  // What the scene starts with, passed to TruckScene; the fields after these are what is expected
  // once the loader has run.
  bool stockMirrorStarts, neonStarts;
  // After the start: which of S0-S4 and B0-B4 show ('1'), the stock mirrors, the neon.
  const char* mirrors;
  // Character i stands for part i: 00101 means B2, shown by the scene, and B4, shown by the
  // loader.
  const char* rears;
  bool stockMirror;
  bool neon;
  Colour neonColour;
};

const Colour kWhite = Colour::White();

// A key that was never set differs from one set to 0. With mirror 3 bought and its
// TerpakaiAPFSpion3 key absent, the scene's 01000 stays and the stock mirrors remain hidden; with
// that key at 0, the pattern becomes 00000 and the stock mirrors show. Fitting a part doesn't hide
// its siblings: S1 stays beside S3 in 01010. In the last row the neon still goes off, because this
// truck's own neon keys are unset, as in a fresh store.
TEST(BodykitLoaderTest, EachSavedStateDressesTheTruck) {
  const Case cases[] = {
      {"a fresh store keeps the scene's parts and switches the neon off", {}, true, true, "01000", "00100", true,
       false, kWhite},
      {"mirror 3 fitted: it shows and the stock mirrors go; the other mirrors keep the scene's state",
       {{"TerbeliAPFSpion3", 1}, {"TerpakaiAPFSpion0", 0}, {"TerpakaiAPFSpion1", 0}, {"TerpakaiAPFSpion2", 0},
        {"TerpakaiAPFSpion3", 1}, {"TerpakaiAPFSpion4", 0}, {"IndexAPFSpion", 3}},
       true, false, "01010", "00100", false, false, kWhite},
      {"mirror 3 taken back with None: every mirror part hides and the stock mirrors show",
       {{"TerbeliAPFSpion3", 1}, {"TerpakaiAPFSpion3", 0}, {"IndexAPFSpion", 3}}, false, false, "00000", "00100",
       true, false, kWhite},
      {"fitted but never bought: left as the scene has it",
       {{"TerpakaiAPFSpion3", 1}, {"IndexAPFSpion", 3}}, false, false, "01000", "00100", false, false, kWhite},
      {"bought but never fitted: left as the scene has it", {{"TerbeliAPFSpion3", 1}, {"IndexAPFSpion", 3}}, false,
       false, "01000", "00100", false, false, kWhite},
      {"a fitted rear bumper shows; there is no stock one",
       {{"TerbeliAPFBelakang4", 1}, {"TerpakaiAPFBelakang4", 1}, {"IndexAPFBelakang", 4}}, true, false, "01000",
       "00101", true, false, kWhite},
      {"a front bumper fitted on a truck with no front bumper list leaves the stock one",
       {{"TerbeliAPFDepan1", 1}, {"TerpakaiAPFDepan1", 1}, {"IndexAPFDepan", 1}}, true, false, "01000", "00100",
       true, false, kWhite},
      {"neon 4 fitted: on and magenta",
       {{"TerbeliAPFNeon4", 1}, {"TerpakaiAPFNeon4", 1}, {"IndexAPFNeon", 4}}, true, false, "01000", "00100", true,
       true, Colour{1, 0, 1, 1}},
      {"neon taken back with None: off",
       {{"TerbeliAPFNeon4", 1}, {"TerpakaiAPFNeon4", 0}, {"IndexAPFNeon", 4}}, true, true, "01000", "00100", true,
       false, kWhite},
      {"a neon slot fitted but not bought keeps the scene's light", {{"TerpakaiAPFNeon2", 1}, {"IndexAPFNeon", 2}},
       true, true, "01000", "00100", true, true, kWhite},
      {"another model's keys change nothing here",
       {{"TerbeliGragaSpion3", 1}, {"TerpakaiGragaSpion3", 1}, {"IndexGragaSpion", 3}, {"TerbeliGragaNeon1", 1},
        {"TerpakaiGragaNeon1", 1}, {"IndexGragaNeon", 1}},
       true, true, "01000", "00100", true, false, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A new world for each row, so that no saved key or node state carries over into the next.
    TestWorld world;
    RegisterBodykitScripts(world.registry);
    world.assets.Scene("Truck", TruckScene(c.stockMirrorStarts, c.neonStarts));
    // The keys go in before the scene loads, because the loader acts on them when the truck
    // starts.
    for (const auto& [key, value] : c.keys) world.prefs.SetInt(key, value);
    Engine& engine = world.Start();
    ASSERT_TRUE(engine.LoadSceneNow("Truck"));
    // One frame lets the truck's script start before its nodes are read.
    engine.RunFrame();
    std::string mirrors, rears;
    for (int i = 0; i < 5; ++i) {
      // Gathered into strings so that a failure prints the whole pattern, not a single part.
      mirrors += world.Node("Truck", "/Truck/S" + std::to_string(i)).ActiveSelf() ? '1' : '0';
      rears += world.Node("Truck", "/Truck/B" + std::to_string(i)).ActiveSelf() ? '1' : '0';
    }
    EXPECT_EQ(mirrors, c.mirrors);
    EXPECT_EQ(rears, c.rears);
    EXPECT_EQ(world.Node("Truck", "/Truck/SO").ActiveSelf(), c.stockMirror);
    // Holds in every row, even the one with a front bumper fitted: with the list empty, hiding the
    // stock one would leave the truck with none.
    EXPECT_TRUE(world.Node("Truck", "/Truck/DO").ActiveSelf());
    const LightSource& neon = *world.Node("Truck", "/Truck/Neon").Get<LightSource>();
    EXPECT_EQ(neon.enabled, c.neon);
    // The colour is checked even when the neon is off; white is what a light has when neither the
    // scene nor the loader colours it.
    EXPECT_EQ(neon.colour, c.neonColour);
  }
}

}  // namespace
}  // namespace muatan::testing
