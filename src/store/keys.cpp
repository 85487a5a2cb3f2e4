/*
 * Lists the save keys and builds, recognises and audits key names against that list. The composing
 * helpers spell a concrete key from its parts; FindSaveKey goes the other way, trying the table's
 * patterns through Matches until one uses up the whole key. SchemaFaults runs that look-up over a
 * store's snapshot and turns unknown keys and wrong types into text lines. Nothing here changes
 * the store or keeps state between calls. Patterns, placeholder rules and helpers are written
 * separately, so a new composed key must agree in all three.
 */
#include "store/keys.h"

#include <algorithm>

namespace muatan {

namespace {

using enum KeyType;

// Rows are tried from top to bottom. The absent column is text for readers that no code here
// parses, so it can hold "English" on an Int row.
constexpr KeySpec kTable[] = {
    // Scene hand-over and missions.
    {"Loading", String, "", "where the loading screen goes: \"game\" or \"menuawal\""},
    {"PilihMisi", String, "", "the current mission: \"kayu\", \"kayuBalok\", \"apel\" or \"kota\""},
    {"MisiKayu", Int, "0", "index of the active timber pick-up point, 0 to 11"},
    {"MisiBalokKayu", Int, "0", "index of the active beam drop point"},
    {"MisiApel", Int, "0", "index of the active apple pick-up point, 0 to 11"},
    {"AntarBalokKayu", String, "", "\"true\" while the beam leg is owed, \"false\" after it"},
    {"AntarKePabrik", String, "", "\"true\" shows the factory point when the timber map starts"},
    {"IsOnceKayu", String, "", "\"true\", written at every timber delivery"},
    // Money, trucks, paint and livery.
    {"Uang", Int, "0", "the money balance"},
    {"PilihMobil", Int, "0", "the active truck index, 0 to 4"},
    {"UnclockMobil{truck}", Int, "0", "1 = the truck is owned"},
    {"SaveColor{truck}", String, "", "the truck's paint colour, RRGGBB in upper-case hexadecimal"},
    {"SelectedCarSkin{truck}", Int, "0", "1 = a paid livery picture is on the truck"},
    // Bodykits and strobes.
    {"Terbeli{model}{category}{slot}", Int, "0", "1 = the bodykit part is bought"},
    {"Terpakai{model}{category}{slot}", Int, "(tested with HasKey)", "1 = the part is fitted, 0 = not"},
    {"Index{model}{category}", Int, "0", "the slot last fitted in the category; for Neon also its colour"},
    {"TypeStroboDepan{variant}", Int, "0", "1 = that front strobe variant shows"},
    {"TypeStroboDashboard{variant}", Int, "0", "1 = that dashboard strobe variant shows"},
    {"TypeStroboSamping{variant}", Int, "0", "1 = that side strobe variant shows"},
    {"TypeStroboBelakang{variant}", Int, "0", "1 = that rear strobe variant shows"},
    // Wheels.
    {"UnclockWheel{truck}{wheel}", Int, "0", "1 = the wheel design is owned for that truck"},
    {"GunakanWheel{truck}", Int, "0", "the wheel design fitted on that truck"},
    // Rewards.
    {"HadiahAngkutKayu2", Int, "0", "claimed payouts toward the two-delivery reward, 0 to 2"},
    {"HadiahAngkutKayu4", Int, "0", "claimed payouts toward the four-delivery reward, 0 to 4"},
    {"HadiahGantiWarna", Int, "0", "paid paint jobs toward the paint reward, 0 to 1"},
    {"HadiahBeliMobil", Int, "0", "truck purchases toward the purchase reward, 0 to 1"},
    {"HadiahJarak2000", Int, "0", "distance milestone"},
    {"HadiahJarak4000", Int, "0", "distance milestone"},
    {"saveklaimangkutkayu2", Int, "0", "1 = the two-delivery reward waits to be claimed"},
    {"saveklaimangkutkayu4", Int, "0", "1 = the four-delivery reward waits to be claimed"},
    {"saveklaimgantiwarna", Int, "0", "1 = the paint reward waits to be claimed"},
    {"saveklaimbelimobil", Int, "0", "1 = the purchase reward waits to be claimed"},
    {"saveklaimjarak2000", Int, "0", "claim flag of a distance reward; only ever set to 0"},
    {"saveklaimjarak4000", Int, "0", "claim flag of a distance reward; only ever set to 0"},
    {"ResetHadiah", Int, "0", "latch of the daily milestone reset: 0 armed, 1 done"},
    // Settings.
    {"SettingSteer", String, "", "\"steer\" (steering wheel) or \"keypad\" (buttons)"},
    {"SettingShadow", Int, "0", "1 = soft shadows, 0 = none"},
    {"other_language_value", Int, "English", "1 = Indonesian, 0 = English"},
    // World.
    {"Hujan", Int, "0", "rain cycle counter, 0 to 3; it rains at 3"},
    {"tree", Int, "0", "tree count of a forest that follows this setting"},
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Consumes one of `words` at the front of `key`, trying each (no word is a prefix of another
// of its list, so at most one fits).
bool EatWord(std::string_view& key, std::span<const std::string_view> words) {
  for (std::string_view w : words)
    if (key.starts_with(w)) {
      // `key` is the caller's own view, so the next placeholder starts right after the word; when
      // no word fits it stays unchanged.
      key.remove_prefix(w.size());
      return true;
    }
  return false;
}

// Does `key` spell `pattern`? Placeholders are matched left to right; a one-digit part ({truck},
// {slot}) takes exactly one digit, so the wheel index after a truck index is what remains.
bool Matches(std::string_view pattern, std::string_view key) {
  // Each pass strips one literal run or one placeholder from both views. "UnclockWheel112" loses
  // its literal, then truck 1, and wheel 12 remains.
  while (!pattern.empty()) {
    if (pattern.front() != '{') {
      // Without a further placeholder find returns npos, which min cuts down to the rest of the
      // pattern.
      size_t literal = std::min(pattern.find('{'), pattern.size());
      if (!key.starts_with(pattern.substr(0, literal))) return false;
      key.remove_prefix(literal);
      pattern.remove_prefix(literal);
      continue;
    }
    // Relies on each '{' in the table having its '}'. For "{truck}{wheel}" close is 6, part is
    // "truck" and "{wheel}" stays for the next pass.
    size_t close = pattern.find('}');
    std::string_view part = pattern.substr(1, close - 1);
    pattern.remove_prefix(close + 1);
    if (part == "truck" || part == "slot") {
      // The empty test must come first, because front() on an empty view is undefined.
      if (key.empty() || key.front() < '0' || key.front() > '4') return false;
      key.remove_prefix(1);
    } else if (part == "wheel" || part == "variant") {
      // Decimal without leading zeros, as the writers format an int.
      size_t n = 0;
      while (n < key.size() && IsDigit(key[n])) ++n;
      // Accepts "0" and "12" but not "07" or an empty run. Nine digits at most keeps the number
      // within a 32-bit int.
      if (n == 0 || (n > 1 && key.front() == '0') || n > 9) return false;
      key.remove_prefix(n);
    } else if (part == "model") {
      if (!EatWord(key, keys::kModels)) return false;
    } else if (part == "category") {
      if (!EatWord(key, keys::kCategories)) return false;
    } else {
      // A placeholder name without a branch above makes its row match no key.
      return false;
    }
  }
  // Leftover text means a different key: "Uang2" starts with "Uang" but still has "2".
  return key.empty();
}

std::string Digits(int v) { return std::to_string(v); }

}  // namespace

// The helpers do not check ranges: truck 5 gives "UnclockMobil5", which no row matches, so it
// surfaces only in SchemaFaults once stored.
std::string UnclockMobilKey(int truck) { return "UnclockMobil" + Digits(truck); }
std::string SaveColorKey(int truck) { return "SaveColor" + Digits(truck); }
std::string SelectedCarSkinKey(int truck) { return "SelectedCarSkin" + Digits(truck); }
std::string TerbeliKey(std::string_view model, std::string_view category, int slot) {
  return "Terbeli" + std::string(model) + std::string(category) + Digits(slot);
}
std::string TerpakaiKey(std::string_view model, std::string_view category, int slot) {
  return "Terpakai" + std::string(model) + std::string(category) + Digits(slot);
}
std::string IndexKey(std::string_view model, std::string_view category) {
  return "Index" + std::string(model) + std::string(category);
}
std::string TypeStroboKey(std::string_view place, int variant) {
  return "TypeStrobo" + std::string(place) + Digits(variant);
}
// The two numbers can be told apart only while the truck is one digit: truck 1 with wheel 12 and
// truck 11 with wheel 2 both spell "UnclockWheel112".
std::string UnclockWheelKey(int truck, int wheel) { return "UnclockWheel" + Digits(truck) + Digits(wheel); }
std::string GunakanWheelKey(int truck) { return "GunakanWheel" + Digits(truck); }

std::span<const KeySpec> SaveKeyTable() { return kTable; }

const KeySpec* FindSaveKey(std::string_view key) {
  // Iterates by reference because the row's address is returned; it points into the static table
  // and stays valid for the whole run.
  for (const KeySpec& row : kTable)
    if (Matches(row.pattern, key)) return &row;
  return nullptr;
}

// Visits only entries the store holds now, so deleted keys are not reported. Faults come out in
// key order, as Snapshot sorts its entries.
std::vector<std::string> SchemaFaults(const PrefStore& store, std::span<const PrefStore::Entry> before) {
  auto same = [](const PrefStore::Entry& a, const PrefStore::Entry& b) {
    return a.key == b.key && a.isInt == b.isInt && (a.isInt ? a.intValue == b.intValue : a.stringValue == b.stringValue);
  };
  std::vector<std::string> faults;
  for (const PrefStore::Entry& e : store.Snapshot()) {
    // The binary search needs `before` sorted by key. It gives the first entry not less than
    // e.key, possibly another key or the end, hence the end test and the key comparison in `same`.
    auto at = std::lower_bound(before.begin(), before.end(), e.key,
                               [](const PrefStore::Entry& b, const std::string& key) { return b.key < key; });
    if (at != before.end() && same(*at, e)) continue;
    const KeySpec* row = FindSaveKey(e.key);
    if (!row) {
      faults.push_back("\"" + e.key + "\" is not a key of the save format");
    } else if ((row->type == KeyType::Int) != e.isInt) {
      // With only two types, a mismatch means the table has the opposite of e.isInt, so the
      // expected type is worded from that flag alone.
      faults.push_back("\"" + e.key + "\" holds " + (e.isInt ? "an integer" : "a string") + "; the save format has " +
                       (e.isInt ? "a string" : "an integer") + " there (" + std::string(row->pattern) + ")");
    }
  }
  return faults;
}

}  // namespace muatan
