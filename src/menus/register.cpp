#include "menus/register.h"

#include "menus/ad_manager.h"
#include "menus/hadiah_manager.h"
#include "menus/pengaturan_opsi.h"
#include "menus/settings_manager.h"
#include "menus/text_manager.h"
#include "menus/version_label.h"

#include "console/console.h"

namespace muatan {

// Neither menu header is relied on for these two, so their signatures must match the definitions
// exactly or linking fails.
void AddAdCommands(Console& console);
void AddLanguageCommands(Console& console);

void RegisterMenusScripts(ClassRegistry& registry) {
  registry.Add<TextManager>();
  registry.Add<GantiBahasa>();
  registry.Add<SettingsManager>();
  registry.Add<PengaturanOpsi>();
  registry.Add<LoadSeeting>();
  registry.Add<HadiahManager>();
  registry.Add<AdManager>();
  registry.Add<TeksVersi>();
}

void RegisterMenusConsole(ConsoleFamilies& families) {
  families.Add("ad", AddAdCommands);
  families.Add("language", AddLanguageCommands);
}

}  // namespace muatan
