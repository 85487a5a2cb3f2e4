// The vehicle settings as data: every model's file and the ground surfaces parse, the wheels sit
// where the model's wheels are drawn, and malformed files are refused naming what is wrong, with
// the truck driving on the built-in settings.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "support/test_world.h"
#include "vehicle/kendaraan.h"
#include "vehicle_world.h"

namespace muatan {
namespace {

// Each name picks both vehicles/<name>.json and prefabs/Model<name>.json, so a model added here
// needs the two files.
const char* const kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};

TEST(VehicleSettings, EveryModelHasSettingsWhoseWheelsSitWhereItsWheelsAreDrawn) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const VehicleSettings s = testing::ModelSettings(model);
    const nlohmann::json prefab = testing::GameAssetJson(std::string("prefabs/Model") + model + ".json");
    // The wheels of the settings name the model's drawn wheels ("Model/Roda/X" under the truck is
    // "/Model<model>/Roda/X" in the model's prefab) and sit where they are drawn.
    for (const WheelSettings& w : s.wheels) {
      SCOPED_TRACE(w.node);
      // Searching backward from position 0 can match only at the start, which makes this a prefix
      // test. It must hold before the cut below, which drops the five letters of "Model" and keeps
      // the slash: "Model/Roda/DepanKanan" becomes "/ModelAPF/Roda/DepanKanan" for APF.
      ASSERT_EQ(w.node.rfind("Model/", 0), 0u);
      const std::string path = std::string("/Model") + model + w.node.substr(5);
      // Without this flag a wheel whose node is not in the prefab would skip the position check
      // and pass unnoticed.
      bool found = false;
      for (const auto& node : prefab["nodes"]) {
        if (node["path"] != path) continue;
        found = true;
        const Vec3 at{node["position"][0], node["position"][1], node["position"][2]};
        EXPECT_LT((w.positionM - at).Length(), 1e-4f);
      }
      EXPECT_TRUE(found);
    }
  }
  // GameSurfaces throws when the file is refused, so the call itself checks the parsing; the
  // expectation adds that at least one surface came out.
  EXPECT_FALSE(testing::GameSurfaces().empty());
}

TEST(VehicleSettings, MalformedSettingsAreRefusedNamingTheKey) {
  struct Case {
    const char* why;
    const char* json;
    const char* named;
  } cases[] = {
      {"not an object", "[1, 2]", "expected an object"},
      {"a misspelt key", R"({"massKG": 5000})", "massKG"},
      {"a string for a number", R"({"engineTorqueNm": "lots"})", "engineTorqueNm"},
      {"no mass", R"({"massKg": 0})", "massKg"},
      {"no gears", R"({"gearRatios": []})", "gearRatios"},
      {"a gear of no ratio", R"({"gearRatios": [3, 0]})", "gear ratio"},
      {"shifting up above the governor", R"({"shiftUpRpm": 5000})", "shiftUpRpm"},
      {"an unknown cargo", R"({"cargoMassKg": {"pasir": 100}})", "pasir"},
      {"a negative cargo", R"({"cargoMassKg": {"kayu": -1}})", "cargo mass"},
      {"a wheel without a place", R"({"wheels": [{"steered": true}]})", "wheels[0]"},
      {"a wheel place of two numbers", R"({"wheels": [{"positionM": [1, 2]}]})", "wheels[0].positionM"},
      {"no driven wheel",
       R"({"wheels": [{"positionM": [-1, 0.5, 2], "steered": true}, {"positionM": [1, 0.5, 2], "steered": true},
                      {"positionM": [0, 0.5, -2]}]})",
       "driven"},
      {"a steering lock past 80 degrees", R"({"maxSteerDeg": 95})", "maxSteerDeg"},
      {"an efficiency above 1", R"({"drivetrainEfficiency": 1.5})", "drivetrainEfficiency"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result<VehicleSettings> s = ParseVehicleSettings(testing::DataValue(c.json), "vehicles/X.json");
    EXPECT_FALSE(s);
    EXPECT_NE(s.Error().find(c.named), std::string::npos) << s.Error();
    EXPECT_NE(s.Error().find("vehicles/X.json"), std::string::npos) << s.Error();
  }
  const Result<VehicleSettings> partial = ParseVehicleSettings(testing::DataValue(R"({"massKg": 4000})"), "X");
  ASSERT_TRUE(partial) << partial.Error();
  EXPECT_EQ(partial->massKg, 4000);
  EXPECT_EQ(partial->engineTorqueNm, VehicleSettings{}.engineTorqueNm) << "a key left out keeps its default";
}

TEST(VehicleSettings, MalformedGroundSurfacesAreRefused) {
  struct Case {
    const char* why;
    const char* json;
    const char* named;
  } cases[] = {
      {"no grip", R"({"Rumput": {"gripFactor": 0}})", "Rumput"},
      {"a misspelt factor", R"({"Rumput": {"grip": 0.5}})", "Rumput.grip"},
      {"a surface that is a number", R"({"Rumput": 3})", "Rumput"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const Result<GroundSurfaces> g = ParseGroundSurfaces(testing::DataValue(c.json), "P");
    EXPECT_FALSE(g);
    EXPECT_NE(g.Error().find(c.named), std::string::npos) << g.Error();
  }
}

TEST(VehicleSettings, AMissingOrBrokenFileIsLoggedAndTheTruckDrivesOnTheBuiltInSettings) {
  struct Case {
    const char* why;
    const char* model;
    const char* file;  // written as vehicles/<model>.json when not null
    // Each kind of failure has its own wording, so a row passes only when the reader stopped for
    // the expected reason.
    const char* logged;
  } cases[] = {
      {"no file", "Hilang", nullptr, "could not be read"},
      {"not JSON", "Rusak", "{massKg: ", "not valid JSON"},
      {"a refused value", "Berat", R"({"massKg": -5})", "massKg"},
      {"a name leaving the folder", "../prefabs/TrukDasar", nullptr, "not a settings name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A world for each row also means a log for each row; a line left by the row before cannot
    // count.
    testing::TestWorld w;
    if (c.file) w.assets.Write(std::string("vehicles/") + c.model + ".json", c.file);
    w.Start();
    // Settings come back by value even on failure, and the reason goes only to the log. The caller
    // therefore gets a drivable truck in every row, and the refused -5 must not show up in the
    // mass.
    const VehicleSettings s = ReadVehicleSettings(*w.engine, c.model);
    EXPECT_EQ(s.massKg, VehicleSettings{}.massKg);
    EXPECT_TRUE(w.log.Contains(c.logged));
  }
  testing::TestWorld w;
  w.Start();
  EXPECT_TRUE(ReadGroundSurfaces(*w.engine).empty()) << "without the surfaces file every ground is a road";
  // Unlike a missing vehicle file, a missing surfaces file is an ordinary case and leaves no line
  // naming it.
  EXPECT_FALSE(w.log.Contains("Permukaan"));
}

}  // namespace
}  // namespace muatan
