#pragma once
// Localisation: the text table of the chosen language, the script that loads it and the script on
// each translated label that shows its text.
//
// The table belongs to the engine, not to a scene: it outlives scene loads (a label of the next
// scene reads what the last TextManager loaded) yet another engine, or the next test, has its own.
//
// Language files are key=value lines (line feed, carriage return or both end a line). The first
// "=" splits; nothing is trimmed; keys are matched without regard to letter case, texts keep
// theirs. A line with no "=", or with "=" first (an empty line too), is skipped with a warning
// naming its line; of a key written twice the first text is kept, with a warning, and the rest of
// the file is still read.

#include <map>
#include <string>
#include <string_view>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;
class Log;

class TextTable {
 public:
  // Clears the table and reads `text`, the file of language `language` ("English"), into it.
  void Load(std::string_view language, std::string_view text, Log& log);
  // The text of `key` in any letter case; "" when the table lacks it.
  std::string Get(std::string_view key) const;
  bool Has(std::string_view key) const;
  // The language last loaded; "" before any.
  const std::string& Language() const { return language_; }
  const std::map<std::string, std::string, std::less<>>& Entries() const { return entries_; }

  // The table of `engine`, made on first use.
  static TextTable& Of(Engine& engine);

 private:
  std::string language_;
  std::map<std::string, std::string, std::less<>> entries_;
};

class TextManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "TextManager";
  static void Register(ClassBuilder<TextManager>& c);

  // The most recently created text manager of `engine`'s game, or none.
  static ScriptRef<TextManager> instan(const Engine& engine);
  static constexpr std::string_view kFolder = "Language/";

  void OnCreate() override;

  // 1: Indonesian; anything else: English.
  void SetDefaultLanguage(int defLang);
  // Loads "Language/" + langFilename; a missing resource keeps the table as it was.
  void SetLanguage(const std::string& langFilename);
  void LoadLanguage(std::string_view language, std::string_view text);
  std::string GetText(std::string_view key) const;

 private:
  TextTable& Table() const { return TextTable::Of(GetEngine()); }
};

class GantiBahasa : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "GantiBahasa";
  static void Register(ClassBuilder<GantiBahasa>& c);

  std::string katakunci;
  Ref<TextLabel> textbahasa;

  void OnCreate() override;
  void OnStart() override;
  // Looks the label's text up again in the table as it is now.
  void Relabel();
};

// Relabels every live translated label of `engine`'s scenes, shown or hidden, at once.
void RelabelAll(Engine& engine);

}  // namespace muatan
