#include "garage/ganti_warna.h"

#include "engine/script_services.h"
#include "garage/skin_livery_manager.h"
#include "garage/stored_colour.h"
#include "scene/class_registry.h"
#include "scene/render_assets.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

void GantiWarnaMobil::Register(ClassBuilder<GantiWarnaMobil>& c) {
  c.Field("fcp", &GantiWarnaMobil::fcp)
      .Field("material", &GantiWarnaMobil::material)
      .Field("excolor", &GantiWarnaMobil::excolor)
      .Field("panelpaint", &GantiWarnaMobil::panelpaint)
      .Field("panelmodifikasi", &GantiWarnaMobil::panelmodifikasi)
      .Field("panelmenubayar", &GantiWarnaMobil::panelmenubayar)
      .State("uang", &GantiWarnaMobil::uang)
      .Field("textuang", &GantiWarnaMobil::textuang)
      .Field("warning_uang_kurang", &GantiWarnaMobil::warning_uang_kurang)
      .State("index", &GantiWarnaMobil::index)
      .State("indexhadiah", &GantiWarnaMobil::indexhadiah)
      .Method("Tombol_TutupPanelPaint", &GantiWarnaMobil::Tombol_TutupPanelPaint)
      .Method("Tombol_BukaMenuBayar", &GantiWarnaMobil::Tombol_BukaMenuBayar)
      .Method("Tombol_TutupMenuBayar", &GantiWarnaMobil::Tombol_TutupMenuBayar)
      .Method("Tombol_OkByar", &GantiWarnaMobil::Tombol_OkByar)
      .Method("Jeda", &GantiWarnaMobil::Jeda);
}

// uang is only a copy of the stored balance, so it is read again here before a price is compared
// or the payment menu opens.
void GantiWarnaMobil::RefreshMoney() {
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
}

void GantiWarnaMobil::OnStart() {
  indexhadiah = Prefs().GetInt(keys::kHadiahGantiWarna);
  RefreshMoney();
}

void GantiWarnaMobil::OnFrame() {
  // The panel may reopen after a purchase elsewhere; its label follows the balance.
  if (Prefs().GetInt(keys::kUang) != uang) RefreshMoney();
  // Read every frame, so the preview follows a change of the active truck.
  index = Prefs().GetInt(keys::kPilihMobil);
  if (RenderMaterial* m = MaterialAt(material, index)) m->colour = fcp->color;
}

void GantiWarnaMobil::Tombol_TutupPanelPaint() {
  panelpaint->SetActive(false);
  panelmodifikasi->SetActive(true);
  index = Prefs().GetInt(keys::kPilihMobil);
  // Replaces the previewed colour with excolor, which a purchase sets to the paid colour.
  if (RenderMaterial* m = MaterialAt(material, index)) m->colour = excolor;
}

void GantiWarnaMobil::Tombol_BukaMenuBayar() {
  RefreshMoney();
  panelmenubayar->SetActive(true);
}

void GantiWarnaMobil::Tombol_TutupMenuBayar() { panelmenubayar->SetActive(false); }

// Both refusals, too little money and no such truck, come before the first write, so a refused
// purchase leaves balance, colour and livery as they were.
void GantiWarnaMobil::Tombol_OkByar() {
  RefreshMoney();
  // A balance of exactly kHarga is enough and leaves 0.
  if (uang < kHarga) {
    panelmenubayar->SetActive(false);
    warning_uang_kurang->SetActive(true);
    // Jeda is named by a string here and in Register, so renaming it means changing both.
    Invoke("Jeda", 5);
    return;
  }
  index = Prefs().GetInt(keys::kPilihMobil);
  if (!IsTruckIndex(index)) return;  // no such truck: nothing to paint, nothing paid
  uang = uang - kHarga;
  Prefs().SetInt(keys::kUang, uang);
  textuang->text = MoneyText(uang);
  excolor = fcp->color;
  Prefs().SetString(SaveColorKey(index), StoredColourText(excolor));
  if (auto livery = SkinLiveryManager::instance(GetEngine())) livery->RemoveLivery();
  // Only the first purchase gets in: the counter goes from 0 to 1 and is stored, OnStart reads it
  // back, and later purchases leave the claim flag alone.
  if (indexhadiah <= 0) {
    indexhadiah = indexhadiah + 1;
    Prefs().SetInt(keys::kHadiahGantiWarna, indexhadiah);
    Prefs().SetInt(keys::kSaveKlaimGantiWarna, 1);
  }
  panelmenubayar->SetActive(false);
}

void GantiWarnaMobil::Jeda() { warning_uang_kurang->SetActive(false); }

void InitializeGantiWarna::Register(ClassBuilder<InitializeGantiWarna>& c) {
  c.Field("material", &InitializeGantiWarna::material)
      .Field("excolor", &InitializeGantiWarna::excolor)
      .State("index", &InitializeGantiWarna::index);
}

void InitializeGantiWarna::OnCreate() {
  index = Prefs().GetInt(keys::kPilihMobil);
  RestoreStoredColour(Prefs(), index, excolor, material);
  // Must follow the restore, which would otherwise tint over the white. A truck with stored red
  // paint and a selected skin ends up white, while its stored colour stays untouched.
  if (index >= 0 && Prefs().GetInt(SelectedCarSkinKey(index)) != 0) {
    if (RenderMaterial* m = MaterialAt(material, index)) m->colour = Colour::White();
  }
}

}  // namespace muatan
