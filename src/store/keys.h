#pragma once
// The save format: every key the game keeps in the PrefStore, in one table (name or name pattern,
// type, the value read when absent, meaning). Scripts name keys only through the constants and
// helpers here, so a key is spelled once; SchemaFaults finds keys a run wrote that the table
// lacks, or that hold the other type.
//
// Per-truck and per-model keys append their parts in decimal or as words, with no separator:
// truck 1, wheel 2 is "UnclockWheel12" (the truck index always comes first).

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/pref_store.h"

namespace muatan {

enum class KeyType { Int, String };

// One row of the table. A pattern holds placeholders for its composed parts:
//   {truck} a truck index 0-4, {slot} a bodykit slot 0-4, {wheel} and {variant} a decimal index,
//   {model} a model word, {category} a category word.
struct KeySpec {
  std::string_view pattern;
  KeyType type;
  std::string_view absent;  // what a read gives when the key does not exist
  std::string_view meaning;
};

namespace keys {

// Scene hand-over and missions.
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kPilihMisi = "PilihMisi";
inline constexpr std::string_view kMisiKayu = "MisiKayu";
inline constexpr std::string_view kMisiBalokKayu = "MisiBalokKayu";
inline constexpr std::string_view kMisiApel = "MisiApel";
inline constexpr std::string_view kAntarBalokKayu = "AntarBalokKayu";
inline constexpr std::string_view kAntarKePabrik = "AntarKePabrik";
inline constexpr std::string_view kIsOnceKayu = "IsOnceKayu";
// Money and the active truck.
inline constexpr std::string_view kUang = "Uang";
inline constexpr std::string_view kPilihMobil = "PilihMobil";
// Rewards.
inline constexpr std::string_view kHadiahAngkutKayu2 = "HadiahAngkutKayu2";
inline constexpr std::string_view kHadiahAngkutKayu4 = "HadiahAngkutKayu4";
inline constexpr std::string_view kHadiahGantiWarna = "HadiahGantiWarna";
inline constexpr std::string_view kHadiahBeliMobil = "HadiahBeliMobil";
inline constexpr std::string_view kHadiahJarak2000 = "HadiahJarak2000";
inline constexpr std::string_view kHadiahJarak4000 = "HadiahJarak4000";
inline constexpr std::string_view kSaveKlaimAngkutKayu2 = "saveklaimangkutkayu2";
inline constexpr std::string_view kSaveKlaimAngkutKayu4 = "saveklaimangkutkayu4";
inline constexpr std::string_view kSaveKlaimGantiWarna = "saveklaimgantiwarna";
inline constexpr std::string_view kSaveKlaimBeliMobil = "saveklaimbelimobil";
inline constexpr std::string_view kSaveKlaimJarak2000 = "saveklaimjarak2000";
inline constexpr std::string_view kSaveKlaimJarak4000 = "saveklaimjarak4000";
inline constexpr std::string_view kResetHadiah = "ResetHadiah";
// Settings.
inline constexpr std::string_view kSettingSteer = "SettingSteer";
inline constexpr std::string_view kSettingShadow = "SettingShadow";
inline constexpr std::string_view kOtherLanguageValue = "other_language_value";
// World.
inline constexpr std::string_view kHujan = "Hujan";
inline constexpr std::string_view kTree = "tree";

// Bodykit model and category words, in the order the shops list them.
inline constexpr std::string_view kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};
inline constexpr std::string_view kCategories[] = {"Depan", "Belakang", "Skirt", "Spion", "Neon"};
// Strobe places of the "TypeStrobo" keys.
inline constexpr std::string_view kStroboPlaces[] = {"Depan", "Dashboard", "Samping", "Belakang"};

}  // namespace keys

// Composed keys.
std::string UnclockMobilKey(int truck);
std::string SaveColorKey(int truck);
std::string SelectedCarSkinKey(int truck);
std::string TerbeliKey(std::string_view model, std::string_view category, int slot);
std::string TerpakaiKey(std::string_view model, std::string_view category, int slot);
std::string IndexKey(std::string_view model, std::string_view category);
// `place` is one of keys::kStroboPlaces.
std::string TypeStroboKey(std::string_view place, int variant);
std::string UnclockWheelKey(int truck, int wheel);
std::string GunakanWheelKey(int truck);

// Every key of the save format.
std::span<const KeySpec> SaveKeyTable();
// The row a stored key belongs to; nullptr when the table has none.
const KeySpec* FindSaveKey(std::string_view key);

// Keys of `store` that are not in the table, or hold the other type than the table says, each as
// a line naming the key and the fault. Entries equal to one of `before` (a Snapshot taken earlier,
// sorted by key; entries unchanged since) are not reported, so a player's old store does not fail a run that did not touch it.
std::vector<std::string> SchemaFaults(const PrefStore& store, std::span<const PrefStore::Entry> before = {});

}  // namespace muatan
