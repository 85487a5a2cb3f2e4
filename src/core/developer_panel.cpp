#include "core/developer_panel.h"

#include "engine/script_services.h"
#include "scene/class_registry.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

void TesterDeveloper::Register(ClassBuilder<TesterDeveloper>& c) {
  c.State("uang", &TesterDeveloper::uang)
      .Field("text_uang", &TesterDeveloper::text_uang)
      .Field("panelmenuawal", &TesterDeveloper::panelmenuawal)
      .Field("paneltest", &TesterDeveloper::paneltest)
      .State("index", &TesterDeveloper::index)
      .Method("Tombol_BukaPanelTest", &TesterDeveloper::Tombol_BukaPanelTest)
      .Method("Tombol_TutupPanelTest", &TesterDeveloper::Tombol_TutupPanelTest)
      .Method("Tombol_TambahUang", &TesterDeveloper::Tombol_TambahUang)
      .Method("Tombol_TurangUang", &TesterDeveloper::Tombol_TurangUang)
      .Method("Tombol_ResetAll", &TesterDeveloper::Tombol_ResetAll);
}

void TesterDeveloper::OnStart() {
  index = 0;
  uang = Prefs().GetInt(keys::kUang);
}

void TesterDeveloper::Tombol_BukaPanelTest() {
  // Held at the count, so pressing on for ever never wraps the counter.
  if (index < kOpenerCount) index = index + 1;
  if (index >= kOpenerCount) {
    panelmenuawal->SetActive(false);
    paneltest->SetActive(true);
  }
}

void TesterDeveloper::Tombol_TutupPanelTest() {
  // Back to zero, so the full number of presses is needed to open the panel again.
  index = 0;
  panelmenuawal->SetActive(true);
  paneltest->SetActive(false);
}

void TesterDeveloper::ChangeMoney(int change) {
  // Read afresh, so money earned or spent elsewhere since the start is not undone.
  uang = AddMoney(Prefs().GetInt(keys::kUang), change);
  Prefs().SetInt(keys::kUang, uang);
  text_uang->text = MoneyText(uang);
}

// Both buttons go through ChangeMoney with opposite signs, so either one saves and shows the new
// amount.
void TesterDeveloper::Tombol_TambahUang() { ChangeMoney(kStep); }
void TesterDeveloper::Tombol_TurangUang() { ChangeMoney(-kStep); }
void TesterDeveloper::Tombol_ResetAll() { Prefs().DeleteAll(); }

}  // namespace muatan
