// The console as a stable interface: exit codes, words and quotes, the PATH forms, the listings.

#include "console/console.h"
#include "app/console_world.h"

#include <gtest/gtest.h>

#include <sstream>

#include "app/game.h"

namespace muatan {
namespace {

class ConsoleTest : public testing::ConsoleWorld {
 protected:
  ConsoleTest() : ConsoleWorld("MenuAwal") {}
};

TEST_F(ConsoleTest, ExitCodesTellHeldFromFailedFromBrokenScripts) {
  struct Case {
    const char* script;
    int code;
    const char* reported;
  } cases[] = {
      {"# only a comment\n\n   \nframes 2\nexpect active-scene MenuAwal\n", 0, ""},
      {"frames 1\nexpect active-scene MainScene\n", 1, "line 2: failed: expect active-scene MainScene"},
      {"frames x\n", 2, "line 1: error: frames x"},
      {"dance\n", 2, "unknown command \"dance\""},
      {"expect nothing-like-this\n", 2, "unknown expectation"},
      {"quit\nexpect active-scene Nowhere\n", 0, ""},
      {"until active-scene MainScene within 3\n", 1, "not within 3 frames"},
      {"press /Canvas/Title\n", 2, "is not a button"},
      {"hold /Canvas/Title\n", 2, "is not an on-screen control"},
      {"release /Canvas/Title\n", 2, "is not held"},
      {"turn /Canvas/Title 30\n", 2, "is not a steering wheel"},
      {"turn /Canvas/Title 1e9\n", 2, "usage: turn PATH DEGREES"},
      {"drag-stage 20\nframes 1\nexpect axis hor < 0\nframes 1\nexpect axis hor 0.5\n", 1,
       "expected axis hor 0.5, found 0"},
      {"expect key K held\n", 1, "key K is up"},
      {"call NoClass.Method\n", 2, "no script class \"NoClass\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.script), c.code) << c.script;
    EXPECT_NE(err.str().find(c.reported), std::string::npos) << err.str();
  }
}

TEST_F(ConsoleTest, WordsGroupByQuotes) {
  EXPECT_EQ(Console::Split(R"(expect text "MenuAwal:/Canvas/Title" "Muatan  game")"),
            (ConsoleArgs{"expect", "text", "MenuAwal:/Canvas/Title", "Muatan  game"}));
  EXPECT_EQ(Console::Split(R"(expect log "say \"hi\"")"), (ConsoleArgs{"expect", "log", "say \"hi\""}));
  EXPECT_EQ(Console::Split("  frames\t3  "), (ConsoleArgs{"frames", "3"}));
}

TEST_F(ConsoleTest, PathsNameNodesByLayoutAndByTheGamesOwnVocabulary) {
  game.GetEngine().Prefs().SetInt("PilihMobil", 2);
  game.GetEngine().LoadSceneNow("MainScene");
  game.GetEngine().RunFrame();
  struct Case {
    const char* path;
    const char* node;  // nullptr: no node
  } cases[] = {
      {"/SpawnPoint", "/SpawnPoint"},
      {"MainScene:/SpawnPoint", "/SpawnPoint"},
      {"mainscene:/SpawnPoint", "/SpawnPoint"},
      {"tag:Player", "/TrukNewMax(Clone)"},
      {"@GameManagercs", "/GameManager"},
      {"@GameManagercs.tempatspawn", "/SpawnPoint"},
      {"@AdManager", "/AdManager"},  // kept across loads
      {"DontDestroyOnLoad:/AdManager", "/AdManager"},
      {"/TrukNewMax(Clone)/Model/Body", "/TrukNewMax(Clone)/Model/Body"},
      {"/Nowhere", nullptr},
      {"Map1:/Ground", nullptr},
      {"tag:Nobody", nullptr},
      {"@GameManagercs.rotasispawn", nullptr},  // not a reference
      {"@GameManagercs.tempatspawn[3]", nullptr},
      {"SpawnPoint", nullptr},
  };
  for (const Case& c : cases) {
    std::string error;
    SceneNode* n = console.ResolvePath(c.path, error);
    if (c.node) {
      ASSERT_NE(n, nullptr) << c.path << ": " << error;
      EXPECT_EQ(n->Path(), c.node) << c.path;
    } else {
      EXPECT_EQ(n, nullptr) << c.path;
      EXPECT_FALSE(error.empty()) << c.path;
    }
  }
}

TEST_F(ConsoleTest, PrefGetPrintsOneLineInTheStoresTerms) {
  ASSERT_EQ(Run("pref set-int Uang -50000\npref set-string PilihMisi \"kayu\"\npref get Uang\npref get PilihMisi\n"
                "pref get Loading\nexpect pref Uang -50000\nexpect pref PilihMisi kayu\nexpect no-pref Loading\n"),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "Uang=-50000\nPilihMisi=\"kayu\"\nLoading absent\n");
  EXPECT_EQ(Run("pref set-int Uang 2147483648\n"), 2) << "not a 32-bit value";
  EXPECT_EQ(Run("expect pref Uang 5\n"), 1);
}

TEST_F(ConsoleTest, PrintPrefsListsEveryKeyOnceSortedWithItsType) {
  ASSERT_EQ(Run("pref delete-all\npref set-string PilihMisi \"kayu balok\"\npref set-int Uang 7\npref set-int Hujan 0\n"
                "print prefs\n"),
            0)
      << err.str();
  EXPECT_EQ(out.str(), "Hujan=0\nPilihMisi=\"kayu balok\"\nUang=7\n");
}

TEST_F(ConsoleTest, NumbersOutOfRangeAreRefusedWithTheUsageAndChangeNothing) {
  ASSERT_EQ(Run("spawn-box Crate 0 1 0\naxis Horizontal 0.5\n"), 0) << err.str();
  Engine& e = game.GetEngine();
  SceneNode* crate = e.FindScene("MenuAwal")->Find("/Crate");
  ASSERT_NE(crate, nullptr);
  struct Case {
    const char* line;
    const char* why;
  };
  const Case cases[] = {
      {"seconds 1e300", "more frames than a count can hold"},
      {"seconds -1", "time does not run back"},
      {"seconds nan", "not a number"},
      {"frames 100000000000", "beyond the frame limit"},
      {"frames -1", "negative"},
      {"until active-scene Nowhere within 1e9", "not an integer"},
      {"until active-scene Nowhere within 9223372036854775807", "beyond the frame limit"},
      {"move /Crate 1e300 0 0", "a float would hold infinity"},
      {"move /Crate 0 inf 0", "infinite"},
      {"move /Crate 0 0 2000000", "beyond the world's extent"},
      {"spawn-box Far 0 1e39 0", "beyond a float"},
      {"axis Horizontal 1e300", "an axis runs from -1 to 1"},
      {"axis Horizontal -1.5", "below the axis"},
      {"seed 4294967297", "wraps to 1 in 32 bits"},
      {"seed -1", "negative"},
      {"clock hour 24", "no such hour"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(std::string(c.line) + "\n"), 2) << c.line << ": " << c.why;
    EXPECT_NE(err.str().find("usage: "), std::string::npos) << c.line << ": " << err.str();
  }
  EXPECT_EQ(e.Time().frameCount, 0u);
  EXPECT_EQ(crate->Position().y, 1.0f);
  EXPECT_EQ(crate->Position().x, 0.0f);
  EXPECT_EQ(e.GetInput().GetAxis("Horizontal"), 0.5f);
  EXPECT_EQ(e.FindScene("MenuAwal")->Find("/Far"), nullptr);
  EXPECT_EQ(Run("axis Horizontal -1\nmove /Crate 0 0 1000000\nframes 0\nseconds 0\n"), 0) << "the limits themselves";
}

TEST_F(ConsoleTest, ASpawnedBoxIsDrawnWhereItIsSolid) {
  ASSERT_EQ(Run("spawn-box Crate 3 1 -2\nframes 1\n"), 0) << err.str();
  SceneNode* crate = game.GetEngine().FindScene("MenuAwal")->Find("/Crate");
  ASSERT_NE(crate, nullptr);
  const auto* box = crate->Get<BoxCollider>();
  const auto* drawn = crate->Get<MeshRenderer>();
  ASSERT_TRUE(box && drawn && drawn->mesh);
  EXPECT_FALSE(box->trigger);
  EXPECT_TRUE(drawn->Material()) << "drawn as a crate, not with no material";
  // The drawn cube's corners are the solid box's, in the world.
  const Mesh& cube = *drawn->mesh;
  for (float side : {-1.0f, 1.0f}) {
    const Vec3 seen = crate->TransformPoint(cube.bounds.centre + cube.bounds.extents * side);
    const Vec3 solid = crate->TransformPoint(box->centre + box->size * (0.5f * side));
    EXPECT_NEAR(seen.x, solid.x, 1e-4f);
    EXPECT_NEAR(seen.y, solid.y, 1e-4f);
    EXPECT_NEAR(seen.z, solid.z, 1e-4f);
  }
  EXPECT_NEAR(crate->TransformPoint(cube.bounds.Max()).y - crate->TransformPoint(cube.bounds.Min()).y, 2, 1e-4f)
      << "a 2 m box";
}

TEST_F(ConsoleTest, AListOfNumbersIsNotComparedAsOneNumber) {
  ASSERT_EQ(Run("load MainScene\nframes 1\nexpect count TimeManager 1\n"), 0) << err.str();
  EXPECT_EQ(Run("expect field TimeManager.index_color_skybox 0\n"), 2);
  EXPECT_NE(err.str().find("is not an int, float, bool or string field"), std::string::npos) << err.str();
}

TEST_F(ConsoleTest, TheGamesQuitStopsFramesNotTheScript) {
  game.GetEngine().Quit();
  EXPECT_EQ(Run("frames 10\nexpect log \"Quit requested\"\n"), 0) << err.str();
  EXPECT_EQ(game.GetEngine().Time().frameCount, 0u);
}

}  // namespace
}  // namespace muatan
