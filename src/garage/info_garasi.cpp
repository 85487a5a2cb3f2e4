#include "garage/info_garasi.h"

#include "engine/script_services.h"
#include "menus/text_manager.h"
#include "scene/class_registry.h"
#include "scene/text_label.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

std::string TruckName(Engine& engine, int index) {
  return TextTable::Of(engine).Get("NamaMobil" + std::to_string(index));
}

void InfoGarasi::Register(ClassBuilder<InfoGarasi>& c) {
  c.Field("textuang", &InfoGarasi::textuang).Field("textmobil", &InfoGarasi::textmobil);
}

void InfoGarasi::OnStart() { OnFrame(); }

void InfoGarasi::OnFrame() {
  if (TextLabel* money = textuang.Get()) money->text = MoneyText(Prefs().GetInt(keys::kUang));
  if (TextLabel* truck = textmobil.Get()) truck->text = TruckName(GetEngine(), Prefs().GetInt(keys::kPilihMobil));
}

}  // namespace muatan
