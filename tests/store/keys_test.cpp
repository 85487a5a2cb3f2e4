/*
 * Checks that the helpers composing save keys, the table behind FindSaveKey() and the faults from
 * SchemaFaults() agree on one save format. Keys are plain concatenations, so the first tests pin
 * exact spellings from both sides: what the helpers produce, and what the lookup accepts or
 * refuses. The next walks the table and builds one key per row. The last uses a PrefStore in
 * memory, with an earlier Snapshot() to tell old entries from new ones.
 */
#include "store/keys.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "base/log.h"

namespace muatan {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(SaveKeys, ComposedKeysPutTheirPartsInOrderWithoutSeparators) {
  struct Case {
    std::string key;
    const char* want;
  };
  const Case cases[] = {
      {UnclockWheelKey(1, 2), "UnclockWheel12"},  // the truck index comes first
      {UnclockWheelKey(0, 10), "UnclockWheel010"},
      {SaveColorKey(4), "SaveColor4"},
      {UnclockMobilKey(0), "UnclockMobil0"},
      {SelectedCarSkinKey(3), "SelectedCarSkin3"},
      {TerbeliKey("NewMax", "Spion", 2), "TerbeliNewMaxSpion2"},
      {TerpakaiKey("T300", "Neon", 0), "TerpakaiT300Neon0"},
      {IndexKey("Y120", "Belakang"), "IndexY120Belakang"},
      {TypeStroboKey("Dashboard", 7), "TypeStroboDashboard7"},
      {GunakanWheelKey(2), "GunakanWheel2"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.key, c.want);
    EXPECT_NE(FindSaveKey(c.key), nullptr) << c.key << " is written by a helper but the table lacks it";
  }
}

TEST(SaveKeys, TheTableRecognisesTheSaveFormatAndNothingElse) {
  struct Case {
    const char* key;
    bool known;
    const char* why;
  };
  const Case cases[] = {
      {"Uang", true, "a plain key"},
      {"other_language_value", true, "a plain key with underscores"},
      {"uang", false, "keys are case-sensitive"},
      {"Uang0", false, "a plain key takes no index"},
      {"UnclockMobil4", true, "the last truck"},
      {"UnclockMobil5", false, "there are five trucks"},
      {"UnclockMobil", false, "the truck index is missing"},
      {"UnclockMobil-1", false, "no negative index"},
      {"SaveColor", false, "the truck index is missing"},
      {"UnclockWheel12", true, "truck 1, wheel 2"},
      {"UnclockWheel1", false, "the wheel index is missing"},
      {"UnclockWheel102", false, "a wheel index has no leading zero"},
      {"TerbeliAPFDepan4", true, "a bought part"},
      {"TerbeliAPFDepan5", false, "five slots per category"},
      {"TerbeliAPFFront0", false, "an unknown category word"},
      {"TerbeliMaxDepan0", false, "an unknown model word"},
      {"TerpakaiGragaNeon1", true, "a fitted part"},
      {"IndexNewMaxNeon", true, "the neon colour slot"},
      {"IndexNewMaxNeon0", false, "an index key takes no slot"},
      {"TypeStroboSamping12", true, "a strobe variant"},
      {"TypeStroboAtap1", false, "an unknown strobe place"},
      {"GunakanWheel3", true, "the fitted wheel of a truck"},
      {"", false, "the empty key"},
  };
  for (const Case& c : cases) EXPECT_EQ(FindSaveKey(c.key) != nullptr, c.known) << c.key << ": " << c.why;
}

TEST(SaveKeys, EveryRowIsFoundByItsOwnNameOrAnInstanceOfItsPattern) {
  // One sample value for each placeholder name a pattern may hold. A new placeholder in the table
  // needs an entry here, or the ASSERT below stops the test; its value must lie in the range the
  // row accepts.
  const std::map<std::string_view, std::string_view> parts = {{"truck", "1"}, {"slot", "3"},      {"wheel", "2"},
                                                               {"variant", "0"}, {"model", "Graga"}, {"category", "Skirt"}};
  for (const KeySpec& row : SaveKeyTable()) {
    std::string key;
    // Literal characters are copied and each {name} is replaced by its sample: "Abc{truck}{wheel}"
    // would become "Abc12". An unclosed brace fails instead of looping or reading past the end.
    for (std::string_view rest = row.pattern; !rest.empty();) {
      if (rest.front() != '{') {
        key += rest.front();
        rest.remove_prefix(1);
        continue;
      }
      const size_t close = rest.find('}');
      ASSERT_NE(close, std::string_view::npos) << row.pattern;
      ASSERT_TRUE(parts.contains(rest.substr(1, close - 1))) << row.pattern;
      key += parts.at(rest.substr(1, close - 1));
      rest.remove_prefix(close + 1);
    }
    // Compares addresses, not patterns, so a key that another row matches first also fails. This
    // needs the lookup to return pointers into the table that SaveKeyTable() exposes.
    EXPECT_EQ(FindSaveKey(key), &row) << key;
  }
}

TEST(SaveKeys, FaultsNameForeignKeysAndWrongTypesButNotKeysLeftFromBefore) {
  Log log;
  PrefStore prefs(log);
  prefs.SetString("Foreign", "kept from an old run");
  const std::vector<PrefStore::Entry> before = prefs.Snapshot();
  EXPECT_THAT(SchemaFaults(prefs, before), IsEmpty());

  // Four writes, two faults: the int in Uang and the text in SaveColor1 have the right types.
  // "Foreign" still equals its entry in `before` and is not reported.
  prefs.SetInt(keys::kUang, 5);
  prefs.SetString(SaveColorKey(1), "FF0000");
  prefs.SetInt("Uang2", 1);
  prefs.SetString(keys::kHujan, "3");
  auto faults = SchemaFaults(prefs, before);
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_THAT(faults[0], HasSubstr("\"Hujan\" holds a string"));
  EXPECT_THAT(faults[1], HasSubstr("\"Uang2\" is not a key of the save format"));

  prefs.SetString("Foreign", "changed by this run");
  // Once its value differs from the snapshot, the old foreign key counts as this run's.
  // ElementsAre also fixes the order of the faults, which here is by key.
  EXPECT_THAT(SchemaFaults(prefs, before), ElementsAre(HasSubstr("\"Foreign\""), HasSubstr("Hujan"), HasSubstr("Uang2")));
}

}  // namespace
}  // namespace muatan
