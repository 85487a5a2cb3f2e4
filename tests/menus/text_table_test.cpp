// The language file format, the text manager's choice of language and what a label shows.

#include "menus/text_manager.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "menus/register.h"
#include "support/test_world.h"

namespace muatan {
namespace {

using Table = std::map<std::string, std::string>;

// Picks out the warning texts in the order they were logged and passes over lines of other levels.
// Because a case compares this whole list, an unexpected extra warning fails it just as a missing
// one does.
std::vector<std::string> Warnings(const Log& log) {
  std::vector<std::string> out;
  for (const LogLine& l : log.Lines())
    if (l.level == LogLevel::Warning) out.push_back(l.text);
  return out;
}

// Builds the expected text for a table loaded under the name 'English', so a case loading another
// name could not use it. Lines count from 1: in the first case below "=x" is the third line, hence
// FormatWarning(3).
std::string FormatWarning(int line) {
  return "Format error in language file 'English' on line " + std::to_string(line) +
         ". Each line must be of format: key=value";
}

TEST(TextTableTest, EachLineIsAPairOrAFormatErrorNamingItsLine) {
  struct Case {
    const char* why;
    std::string file;
    Table table;
    std::vector<std::string> warnings;
  };
  const std::vector<Case> cases = {
      {"only the first = splits", "Title=Main Menu\nstart=Go = now\n=x",
       {{"title", "Main Menu"}, {"start", "Go = now"}}, {FormatWarning(3)}},
      {"further = belong to the text", "a=b=c", {{"a", "b=c"}}, {}},
      {"an empty text is a text", "k=", {{"k", ""}}, {}},
      {"spaces around = are kept on both sides", " k = v", {{" k ", " v"}}, {}},
      {"an empty line in the middle is an error; the rest is read", "a=1\nb=2\nc=3\nd=4\n\nf=6",
       {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"f", "6"}}, {FormatWarning(5)}},
      {"a line without = is skipped", "a=1\nno pair here\nb=2", {{"a", "1"}, {"b", "2"}}, {FormatWarning(2)}},
      {"CR LF, CR and LF all end a line, counted once each", "a=1\r\nb=2\rc=3\nd", {{"a", "1"}, {"b", "2"}, {"c", "3"}},
       {FormatWarning(4)}},
      {"the last line break starts no line", "a=1\r\n", {{"a", "1"}}, {}},
      {"two line breaks at the end are one empty line", "a=1\n\n", {{"a", "1"}}, {FormatWarning(2)}},
      {"keys are lower-cased, texts keep their case", "TiTle=Main MENU", {{"title", "Main MENU"}}, {}},
      {"non-ASCII text is kept byte for byte", "Kredit=Dibuat oleh tim — Muatan ✓", {{"kredit", "Dibuat oleh tim — Muatan ✓"}}, {}},
  };
  for (const Case& c : cases) {
    // A new log and table for each case, so entries and warnings of one row cannot leak into the
    // next.
    Log log;
    TextTable table;
    table.Load("English", c.file, log);
    // Copying into a std::map sorts the entries by key, so the comparison does not depend on the
    // order in which the table hands them out.
    EXPECT_EQ(Table(table.Entries().begin(), table.Entries().end()), c.table) << c.why;
    EXPECT_EQ(Warnings(log), c.warnings) << c.why;
  }
}

TEST(TextTableTest, ADuplicateKeyKeepsTheFirstTextAndTheRestIsStillRead) {
  Log log;
  TextTable table;
  // The first two keys differ in letter case alone and so collide once lower-cased. The warning
  // quotes the second key as the file spells it, JUDUL.
  table.Load("Indonesia", "Judul=Pertama\nJUDUL=Kedua\nlain=ada", log);
  EXPECT_EQ(table.Get("judul"), "Pertama");
  EXPECT_EQ(table.Get("lain"), "ada");
  EXPECT_EQ(Warnings(log), std::vector<std::string>{"Duplicate key 'JUDUL' in language file 'Indonesia' detected."});
}

TEST(TextTableTest, LookupsIgnoreLetterCaseAndAMissingKeyIsEmpty) {
  Log log;
  TextTable table;
  table.Load("English", "Title=Main Menu", log);
  for (const char* key : {"TITLE", "Title", "title"}) EXPECT_EQ(table.Get(key), "Main Menu") << key;
  EXPECT_EQ(table.Get("subtitle"), "");
}

// The text manager and labels on language files of the test's own.
class TextManagerTest : public ::testing::Test {
 protected:
  TextManagerTest() {
    RegisterMenusScripts(w.registry);
    w.assets.Write("Language/English.txt", "Judul=Main Menu\nHanyaInggris=Only here\n");
    w.assets.Write("Language/Indonesia.txt", "Judul=Menu Utama\nHanyaIndonesia=Hanya di sini\n");
    w.assets.Scene("Menu", R"({"nodes": [
      {"path": "/TextManager", "scripts": [{"class": "TextManager"}]},
      {"path": "/Judul", "components": {"TextLabel": {"text": "scene text"}}, "scripts": [{"class": "GantiBahasa"}]}
    ]})");
    w.assets.Scene("Bare", R"({"nodes": [
      {"path": "/Judul", "components": {"TextLabel": {"text": "scene text"}}, "scripts": [{"class": "GantiBahasa"}]}
    ]})");
    w.Start();
  }
  void Load(const std::string& scene) {
    ASSERT_TRUE(w.engine->LoadSceneNow(scene));
    w.engine->RunFrame();
  }
  TextManager& Manager() { return *TextManager::instan(*w.engine).Get(); }
  TextTable& Table() { return TextTable::Of(*w.engine); }
  std::string Label(const std::string& scene) { return w.Node(scene, "/Judul").Get<TextLabel>()->text; }
  testing::TestWorld w;
};

TEST_F(TextManagerTest, TheStoredChoicePicksTheLanguage) {
  struct Case {
    const char* why;
    std::optional<int> stored;
    std::string language;
    std::string label;
  };
  const Case cases[] = {{"nothing stored", std::nullopt, "English", "Main Menu"},
                        {"1 is Indonesian", 1, "Indonesia", "Menu Utama"},
                        {"0 is English", 0, "English", "Main Menu"},
                        {"any other value is English", 2, "English", "Main Menu"}};
  for (const Case& c : cases) {
    // The world is shared by all rows; clearing the store keeps a row independent of what the one
    // before it wrote.
    w.prefs.DeleteAll();
    if (c.stored) w.prefs.SetInt("other_language_value", *c.stored);
    Load("Menu");
    EXPECT_EQ(Table().Language(), c.language) << c.why;
    EXPECT_EQ(Label("Menu"), c.label) << c.why;
  }
}

TEST_F(TextManagerTest, EnglishAfterIndonesianLeavesNoIndonesianText) {
  Load("Menu");
  Manager().SetDefaultLanguage(1);
  EXPECT_TRUE(Table().Has("HanyaIndonesia"));
  Manager().SetDefaultLanguage(0);
  // A language load replaces the table as a whole. If it merged instead, the key found in the
  // Indonesian file alone would still be here.
  EXPECT_FALSE(Table().Has("HanyaIndonesia"));
  EXPECT_EQ(Manager().GetText("hanyainggris"), "Only here");
  // Labels already on screen keep their text until they start again.
  EXPECT_EQ(Label("Menu"), "Main Menu");
}

TEST_F(TextManagerTest, AMissingResourceKeepsThePreviousTable) {
  w.prefs.SetInt("other_language_value", 1);
  Load("Menu");
  // No file was written for this name, so the load fails, and both the language name and the
  // entries must stay as they were.
  Manager().SetLanguage("Klingon");
  EXPECT_TRUE(w.log.Contains("No valid asset file."));
  EXPECT_EQ(Table().Language(), "Indonesia");
  EXPECT_EQ(Manager().GetText("Judul"), "Menu Utama");
}

TEST_F(TextManagerTest, TheTableOutlivesTheSceneThatLoadedIt) {
  w.prefs.SetInt("other_language_value", 1);
  Load("Menu");
  // Loading the second scene removes the manager along with the first, yet the label starting now
  // still finds Indonesian text, because the table belongs to the engine.
  Load("Bare");
  EXPECT_FALSE(TextManager::instan(*w.engine));
  EXPECT_EQ(Label("Bare"), "Menu Utama");
}

TEST_F(TextManagerTest, ALabelBeforeAnyLanguageWasLoadedKeepsItsSceneText) {
  Load("Bare");
  EXPECT_EQ(Label("Bare"), "scene text");
  EXPECT_TRUE(w.log.Contains("no language is loaded"));
}

TEST_F(TextManagerTest, AnotherEngineHasATableOfItsOwn) {
  w.prefs.SetInt("other_language_value", 1);
  Load("Menu");
  Log log;
  PrefStore prefs{log};
  // The registry is shared but the engine is new. A table kept per process rather than per engine
  // would show "Indonesia" here.
  Engine other(log, prefs, w.registry);
  EXPECT_EQ(TextTable::Of(other).Language(), "");
  EXPECT_TRUE(TextTable::Of(other).Entries().empty());
}

}  // namespace
}  // namespace muatan
