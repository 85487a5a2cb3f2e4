// The game's two language files: the same keys in both, sorted, each line well-formed, and a text
// for every translated label of every scene and prefab.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/log.h"
#include "menus/text_manager.h"
#include "media/text_resources.h"

namespace muatan {
namespace {

const std::filesystem::path kAssets = MUATAN_ASSET_DIR;
const char* const kLanguages[] = {"English", "Indonesia"};

struct LanguageFile {
  TextTable table;
  // Taken from the raw text and not from the table, because the sorting check needs the order of
  // the lines in the file.
  std::vector<std::string> keysInOrder;
  std::vector<std::string> warnings;
};

LanguageFile Read(const std::string& language) {
  // A log of its own for each call, so the warnings collected below belong to this language alone.
  Log log;
  TextResources texts(kAssets, log);
  LanguageFile out;
  std::optional<std::string> text = texts.Read(std::string(TextManager::kFolder) + language);
  if (!text) {
    ADD_FAILURE() << "no language file " << language;
    return out;
  }
  out.table.Load(language, *text, log);
  for (const LogLine& l : log.Lines())
    if (l.level != LogLevel::Info) out.warnings.push_back(l.text);
  std::istringstream lines(*text);
  // The key is what stands before the first "=", so "play=Play" gives "play". A line without "="
  // is kept whole, and a blank line gives an empty key, which breaks the sorted order unless it
  // comes first.
  for (std::string line; std::getline(lines, line);) out.keysInOrder.push_back(line.substr(0, line.find('=')));
  return out;
}

std::string Lower(std::string s) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, and bytes from 0x80 up are negative where char is signed.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The node names of every label that carries GantiBahasa, with the file that holds it.
std::vector<std::pair<std::string, std::string>> TranslatedLabels() {
  std::vector<std::pair<std::string, std::string>> out;
  for (const char* folder : {"scenes", "prefabs"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kAssets / folder)) {
      if (entry.path().extension() != ".json") continue;
      std::ifstream in(entry.path());
      const nlohmann::json doc = nlohmann::json::parse(in);
      for (const auto& node : doc.at("nodes")) {
        // Nodes may come without scripts, and at() would throw on them.
        if (!node.contains("scripts")) continue;
        for (const auto& script : node.at("scripts")) {
          if (script.at("class") != "GantiBahasa") continue;
          const std::string path = node.at("path");
          // The last path segment is the key to look up: "/Canvas/Play" gives "Play". Without a
          // slash, rfind returns npos, and npos + 1 wraps to 0, so the whole path is used.
          out.emplace_back(path.substr(path.rfind('/') + 1), entry.path().filename().string() + ":" + path);
        }
      }
    }
  }
  return out;
}

TEST(LanguageFilesTest, BothFilesHoldTheSameKeysSortedAndWellFormed) {
  LanguageFile english = Read("English");
  LanguageFile indonesia = Read("Indonesia");
  std::set<std::string> englishKeys, indonesiaKeys;
  for (const auto& [k, v] : english.table.Entries()) englishKeys.insert(k);
  for (const auto& [k, v] : indonesia.table.Entries()) indonesiaKeys.insert(k);
  EXPECT_EQ(englishKeys, indonesiaKeys);
  for (const LanguageFile* f : {&english, &indonesia}) {
    EXPECT_EQ(f->warnings, std::vector<std::string>{}) << f->table.Language();
    std::vector<std::string> lowered;
    // Sorting is judged without regard to case. By raw bytes "Zoom" would come before "back", as
    // "Z" is 0x5A and "b" is 0x62; lowered, it comes after. Equal neighbours count as sorted.
    for (const std::string& k : f->keysInOrder) lowered.push_back(Lower(k));
    EXPECT_TRUE(std::is_sorted(lowered.begin(), lowered.end())) << f->table.Language() << " is not sorted by key";
    for (const auto& [k, v] : f->table.Entries()) EXPECT_FALSE(v.empty()) << f->table.Language() << ": " << k;
  }
}

TEST(LanguageFilesTest, EveryTranslatedLabelHasATextInBothLanguages) {
  const auto labels = TranslatedLabels();
  // With no labels the loops below would check nothing and pass, for example if the class name
  // searched for in the scenes had changed.
  ASSERT_FALSE(labels.empty());
  for (const char* language : kLanguages) {
    LanguageFile file = Read(language);
    // The node name is looked up as it stands, so renaming a node that carries GantiBahasa means
    // renaming its key in both language files.
    for (const auto& [key, where] : labels) EXPECT_TRUE(file.table.Has(key)) << language << " lacks " << key << " (" << where << ")";
  }
}

// The keys the scripts look up themselves: each truck's and each wheel design's name, and the
// loading screen's map and hint for every place it leads to.
std::vector<std::string> ScriptKeys() {
  std::vector<std::string> keys;
  for (int truck = 0; truck < 5; ++truck) keys.push_back("NamaMobil" + std::to_string(truck));
  std::ifstream in(kAssets / "scenes" / "SceneWheel.json");
  const nlohmann::json wheel = nlohmann::json::parse(in);
  int designs = 0;
  for (const auto& node : wheel.at("nodes"))
    if (node.at("path").get<std::string>().rfind("/Canvas/DesainRoda/", 0) == 0) ++designs;
  EXPECT_GT(designs, 0);
  for (int design = 0; design < designs; ++design) keys.push_back("NamaVelg" + std::to_string(design));
  for (const char* place : {"Kayu", "Apel", "Kota", "Menu"}) {
    keys.push_back(std::string("Peta") + place);
    keys.push_back(std::string("Petunjuk") + place);
  }
  return keys;
}

TEST(LanguageFilesTest, EveryTextTheScriptsLookUpIsInBothLanguages) {
  const auto keys = ScriptKeys();
  for (const char* language : kLanguages) {
    LanguageFile file = Read(language);
    for (const std::string& key : keys) EXPECT_TRUE(file.table.Has(key)) << language << " lacks " << key;
  }
}

}  // namespace
}  // namespace muatan
