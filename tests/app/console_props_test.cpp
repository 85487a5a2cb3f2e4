// Component properties and script fields through the registries, from the console: set prop,
// set field, expect prop, expect field with list entries, and the comparisons every number expectation takes.

#include <gtest/gtest.h>

#include <sstream>

#include "app/game.h"
#include "console/console.h"
#include "app/console_world.h"

namespace muatan {
namespace {

class ConsolePropsTest : public testing::ConsoleWorld {
 protected:
  ConsolePropsTest() : ConsoleWorld("MainScene") { game.GetEngine().RunFrame(); }
};

TEST_F(ConsolePropsTest, PropertiesFieldsAndComparisons) {
  struct Case {
    const char* why;
    const char* script;
    int code;
    const char* reported;
  } cases[] = {
      {"text with spaces is quoted",
       "set prop /Canvas/Jam TextLabel.text \"Jam 07:30\"\nexpect prop /Canvas/Jam TextLabel.text \"Jam 07:30\"\n"
       "expect text /Canvas/Jam \"Jam 07:30\"\n",
       0, ""},
      {"a float set, then compared every way",
       "set prop /Sun LightSource.intensity 0.75\nexpect prop /Sun LightSource.intensity 0.75\n"
       "expect prop /Sun LightSource.intensity > 0.5\nexpect prop /Sun LightSource.intensity <= 0.75\n"
       "expect prop /Sun LightSource.intensity != 0.7\nexpect prop /Sun LightSource.intensity >= 0.75\n",
       0, ""},
      {"a comparison that does not hold says what was found",
       "set prop /Sun LightSource.intensity 0.75\nexpect prop /Sun LightSource.intensity > 1\n", 1,
       "expected LightSource.intensity > 1, found 0.75"},
      {"a colour is set by hex and compared by hex or channels",
       "set prop /Sun LightSource.colour 336699\nexpect prop /Sun LightSource.colour 336699FF\n"
       "expect prop /Sun LightSource.colour 0.2 0.4 0.6 1\n",
       0, ""},
      {"a list property is set whole and read by entry",
       "set prop /Hujan/Efek MeshRenderer.materials LampGlow Sky\nexpect prop /Hujan/Efek MeshRenderer.materials[1] Sky\n"
       "expect prop /Hujan/Efek MeshRenderer.material LampGlow\n",
       0, ""},
      {"none clears an asset reference",
       "set prop /Hujan/Efek MeshRenderer.mesh none\nexpect prop /Hujan/Efek MeshRenderer.mesh none\n"
       "expect prop /Hujan/Efek MeshRenderer.mesh != Quad\n",
       0, ""},
      {"engine state reads but does not set", "expect prop /Hujan/Efek AudioSource.timesStarted 0\n"
       "set prop /Hujan/Efek AudioSource.timesStarted 3\n", 2, "kept by the engine"},
      {"a word the property cannot hold", "set prop /Sun LightSource.shadows hard\n", 2,
       "LightSource.shadows: expected \"none\" or \"soft\""},
      {"a float out of range", "set prop /Sun LightSource.intensity 1e300\n", 2, "1e+300 is out of range"},
      {"a bool that is not one", "set prop /Sun LightSource.enabled maybe\n", 2, "expected true or false"},
      {"an asset that does not exist", "set prop /Hujan/Efek MeshRenderer.material Chrome\n", 2, "unknown material"},
      {"a node without the component", "expect prop /Sun TextLabel.text x\n", 1, "/Sun has no TextLabel"},
      {"setting on a node without the component", "set prop /SpawnPoint Camera.depth 1\n", 2, "has no Camera"},
      {"a property the type lacks", "expect prop /Sun LightSource.glow 1\n", 2, "has no property \"glow\""},
      {"a type nobody registered", "expect prop /Sun Glow.x 1\n", 2, "no component type \"Glow\""},
      {"an order compares numbers only", "expect prop /Sun LightSource.shadows > 1\n", 2, "compares numbers"},
      {"a node that is not there", "expect prop /Moon LightSource.intensity 1\n", 1, "no node /Moon"},
      {"a list entry of a script field",
       "expect field TimeManager.index_sky_transition[2] 350\nexpect field TimeManager.index_sky_transition[0] >= 600\n",
       0, ""},
      {"an entry past the end", "expect field TimeManager.index_sky_transition[3] 1\n", 1, "has 3 entries"},
      {"a whole list is not one value", "expect field TimeManager.index_sky_transition 600\n", 2, "name an entry"},
      {"colour and reference fields", "expect field TimeManager.color_malam 141C33\n"
       "expect field TimeManager.sunTransform /Sun\nexpect field TimeManager.sunTransform != /Clock\n", 0, ""},
      {"a reference to another node", "expect field TimeManager.sunTransform /Clock\n", 1, "found /Sun"},
      {"!= on a number that is equal", "expect field TimeManager.max_value != 1\n", 1, "expected TimeManager.max_value != 1"},
      {"a field of a class nobody registered", "expect field Nobody.x 1\n", 1, "no script class \"Nobody\""},
      {"a script field set on its node",
       "set field @TimeManager TimeManager.max_value 3.5\nexpect field TimeManager.max_value 3.5\n", 0, ""},
      {"a colour field set by hex", "set field @TimeManager TimeManager.color_malam 336699\n"
       "expect field TimeManager.color_malam 336699FF\n", 0, ""},
      {"a list field set whole", "set field @TimeManager TimeManager.index_sky_transition 1 2 3\n"
       "expect field TimeManager.index_sky_transition[2] 3\n", 0, ""},
      {"a reference field set by path", "set field @TimeManager TimeManager.sunTransform /Clock\n"
       "expect field TimeManager.sunTransform /Clock\n", 0, ""},
      {"a field takes its own kind of value", "set field @TimeManager TimeManager.max_value many\n", 2,
       "TimeManager.max_value: "},
      {"one entry of a list field is not set alone", "set field @TimeManager TimeManager.index_sky_transition[0] 1\n",
       2, "sets a whole field"},
      {"a node without that script", "set field /Sun TimeManager.max_value 1\n", 2, "/Sun has no script TimeManager"},
      {"a field the class lacks", "set field @TimeManager TimeManager.glow 1\n", 2, "has no field \"glow\""},
      {"set names what it sets", "set field @TimeManager max_value 1\n", 2, "expected CLASS.FIELD"},
      {"prefs compared as numbers",
       "pref set-int Uang 5000\nexpect pref Uang >= 1000\nexpect pref Uang != 1000\nexpect pref Uang < 5001\n"
       "expect pref Uang 5000\n",
       0, ""},
      {"a pref comparison that fails", "pref set-int Uang 5000\nexpect pref Uang > 5000\n", 1,
       "expected Uang > 5000, found Uang=5000"},
      {"text prefs take equality only",
       "pref set-string PilihMisi kayu\nexpect pref PilihMisi != apel\nexpect pref PilihMisi > 1\n", 2,
       "compares numbers"},
      {"an absent pref fails every comparison", "expect pref Tidakada >= 0\n", 1, "Tidakada absent"},
      {"an operator that is not one is a value", "pref set-int Uang 5\nexpect pref Uang => 1\n", 2, "usage"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Run(c.script), c.code) << c.why << "\n" << err.str();
    EXPECT_NE(err.str().find(c.reported), std::string::npos) << c.why << "\n" << err.str();
  }
}

TEST_F(ConsolePropsTest, PrintNodeListsComponentsWithEveryPropertyAndScriptsWithEveryField) {
  ASSERT_EQ(Run("print node /Sun\nprint node /Canvas/Jam\n"), 0) << err.str();
  EXPECT_EQ(out.str(),
            "/Sun in MainScene\n"
            "  LightSource\n"
            "    enabled = true\n"
            "    type = \"directional\"\n"
            "    colour = FFF1DCFF\n"
            "    intensity = 0\n"
            "    shadows = \"soft\"\n"
            "  <LoadSeeting>\n"
            "    m_light = /Sun\n"
            "/Canvas/Jam in MainScene\n"
            "  RectTransform\n"
            "    anchorMin = 1 1 0\n"
            "    anchorMax = 1 1 0\n"
            "    pivot = 1 1 0\n"
            "    anchoredPosition = -360 -40 0\n"
            "    sizeDelta = 220 80 0\n"
            "  TextLabel\n"
            "    text = \"06:00\"\n"
            "    colour = FFFFFFFF\n"
            "    wrap = false\n"
            "    style = \"body\"\n"
            "  <ShowTextTiime>\n"
            "    texttime = /Canvas/Jam\n");
  EXPECT_EQ(Run("print node /Moon\n"), 2);
}

TEST_F(ConsolePropsTest, HelpSaysTextWithSpacesIsQuoted) {
  EXPECT_NE(console.Help().find("TEXT arguments with spaces are quoted"), std::string::npos);
  EXPECT_NE(console.Help().find("expect prop PATH COMPONENT.PROPERTY"), std::string::npos);
}

}  // namespace
}  // namespace muatan
