#include "menus/text_manager.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/log.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "scene/assets.h"
#include "store/keys.h"

namespace muatan {

ScriptRef<TextManager> TextManager::instan(const Engine& engine) { return Instance<TextManager>(engine); }

namespace {

// Each byte is taken as unsigned char because std::tolower is undefined for negative values, which
// a plain char may hold.
std::string Lower(std::string_view s) {
  std::string out(s);
  // Bytes past ASCII (UTF-8 sequences) are left as they are.
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c); });
  return out;
}

}  // namespace

void TextTable::Load(std::string_view language, std::string_view text, Log& log) {
  entries_.clear();
  language_ = language;
  size_t lineNumber = 0;
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    ++lineNumber;
    // A file's last line break ends its last line; it starts no empty line of its own.
    const bool last = end == text.size();
    // "\r\n" is stepped over as one break; taken as two, it would add an empty line with a warning
    // and shift the line numbers. `last` is settled beforehand because this step can also bring
    // `end` to the text's size.
    if (end < text.size()) end += (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1;
    at = end;
    if (last && line.empty() && lineNumber > 1) break;
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos || eq == 0) {
      log.Warning("Format error in language file '" + std::string(language) + "' on line " +
                  std::to_string(lineNumber) + ". Each line must be of format: key=value");
    } else {
      const std::string_view key = line.substr(0, eq);
      std::string lower = Lower(key);
      if (entries_.contains(lower)) {
        log.Warning("Duplicate key '" + std::string(key) + "' in language file '" + std::string(language) +
                    "' detected.");
      } else {
        // "a=b=c" stores "b=c" under "a", and "a=" stores an empty text. Get returns "" for that
        // as for a missing key; only Has tells them apart.
        entries_.emplace(std::move(lower), std::string(line.substr(eq + 1)));
      }
    }
    if (last) break;
  }
}

std::string TextTable::Get(std::string_view key) const {
  auto it = entries_.find(Lower(key));
  return it == entries_.end() ? std::string() : it->second;
}

bool TextTable::Has(std::string_view key) const { return entries_.contains(Lower(key)); }

TextTable& TextTable::Of(Engine& engine) {
  if (TextTable* table = Service<TextTable>(engine)) return *table;
  auto table = std::make_shared<TextTable>();
  TextTable& ref = *table;
  Provide<TextTable>(engine, std::move(table));
  return ref;
}

void TextManager::Register(ClassBuilder<TextManager>& c) {
  c.Method("SetDefaultLanguage", &TextManager::SetDefaultLanguage).Method("SetLanguage", &TextManager::SetLanguage);
}

void TextManager::OnCreate() {
  SetInstance(*this);
  const int choice = Prefs().HasKey(keys::kOtherLanguageValue) ? Prefs().GetInt(keys::kOtherLanguageValue) : 0;
  SetDefaultLanguage(choice);
}

// These names serve both as resource names under kFolder and as the language recorded in the
// table.
void TextManager::SetDefaultLanguage(int defLang) { SetLanguage(defLang == 1 ? "Indonesia" : "English"); }

void TextManager::SetLanguage(const std::string& langFilename) {
  std::optional<std::string> text = AssetsOf(GetEngine()).Text(std::string(kFolder) + langFilename);
  if (!text) {
    LogOf(GetEngine()).Error("No valid asset file.");
    return;
  }
  LoadLanguage(langFilename, *text);
}

void TextManager::LoadLanguage(std::string_view language, std::string_view text) {
  Table().Load(language, text, LogOf(GetEngine()));
}

std::string TextManager::GetText(std::string_view key) const { return Table().Get(key); }

void GantiBahasa::Register(ClassBuilder<GantiBahasa>& c) {
  c.State("katakunci", &GantiBahasa::katakunci).State("textbahasa", &GantiBahasa::textbahasa);
}

// The node's name is the lookup key, so renaming a label's node changes which text it gets.
void GantiBahasa::OnCreate() {
  textbahasa = Node().GetRef<TextLabel>();
  katakunci = Node().Name();
}

void GantiBahasa::Relabel() { OnStart(); }

void RelabelAll(Engine& engine) {
  const ClassInfo* cls = ClassesOf(engine).Find(GantiBahasa::kClassName);
  if (!cls) return;
  // A label not yet started looks its text up when it starts.
  for (SceneScript* script : ScriptsOf(engine, *cls))
    if (script->Started()) static_cast<GantiBahasa*>(script)->Relabel();
}

void GantiBahasa::OnStart() {
  TextLabel* label = textbahasa.Get();
  if (!label) {
    LogOf(GetEngine()).Warning("GantiBahasa on " + Node().Path() + ": the node has no TextLabel");
    return;
  }
  if (TextManager* manager = TextManager::instan(GetEngine()).Get()) {
    label->text = manager->GetText(katakunci);
    return;
  }
  // A scene without a text manager of its own reads the table the last one loaded; before any has
  // loaded one, the label keeps the scene's text rather than going blank.
  const TextTable& table = TextTable::Of(GetEngine());
  if (table.Language().empty()) {
    LogOf(GetEngine()).Warning("GantiBahasa on " + Node().Path() + ": no language is loaded; the label keeps its text");
    return;
  }
  label->text = table.Get(katakunci);
}

}  // namespace muatan
