#include "bodykit/bodykit_shop.h"

#include <string>

#include "base/log.h"
#include "engine/scene_changes.h"
#include "engine/script_services.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

namespace {

void SetActiveAt(const std::vector<NodeRef>& list, size_t i, bool active) {
  if (i < list.size()) list[i]->SetActive(active);
}

}  // namespace

// ---- the workshop ----

void BodykitManager::Register(ClassBuilder<BodykitManager>& c) {
  c.Field("panel_bodykit", &BodykitManager::panel_bodykit)
      .Field("mobil", &BodykitManager::mobil)
      .Field("bodykit", &BodykitManager::bodykit)
      .Method("Tombol_Kembali", &BodykitManager::Tombol_Kembali);
}

// The length of panel_bodykit sets how many entries are visited. With a saved truck index of 2,
// entry 2 is shown and the others hidden; an index that matches no panel hides them all.
void BodykitManager::OnStart() {
  for (size_t i = 0; i < panel_bodykit.size(); ++i) {
    const bool active = static_cast<int>(i) == Prefs().GetInt(keys::kPilihMobil);
    panel_bodykit[i]->SetActive(active);
    // The other lists are expected to be as long; a shorter one is a content fault, not a read
    // outside it.
    SetActiveAt(mobil, i, active);
    SetActiveAt(bodykit, i, active);
  }
}

void BodykitManager::Tombol_Kembali() { Scenes().LoadScene("MenuAwal", LoadMode::Single); }

// ---- a model's shop ----

void BodykitShop::Register(ClassBuilder<BodykitShop>& c, const BodykitModel& model) {
  c.State("uang", &BodykitShop::uang)
      .Field("textuang", &BodykitShop::textuang)
      .Field("warning_uang_kurang", &BodykitShop::warning_uang_kurang)
      .Field("bumper_depan", &BodykitShop::bumper_depan)
      .Field("bumper_belakang", &BodykitShop::bumper_belakang)
      .Field("skirt", &BodykitShop::skirt)
      .Field("spion", &BodykitShop::spion)
      .State("index", &BodykitShop::index)
      .State("name_haskey_terpakai", &BodykitShop::name_haskey_terpakai)
      .State("name_haskey_terbeli", &BodykitShop::name_haskey_terbeli)
      .State("name_haskey_index", &BodykitShop::name_haskey_index)
      .State("temp_nama_bodykit", &BodykitShop::temp_nama_bodykit)
      .State("nama_bodykit", &BodykitShop::nama_bodykit)
      .Field("tombol_beli", &BodykitShop::tombol_beli)
      .Field("tombol_pakai", &BodykitShop::tombol_pakai)
      .Field("type_bodykit_Depan", &BodykitShop::type_bodykit_Depan)
      .Field("type_bodykit_Belakang", &BodykitShop::type_bodykit_Belakang)
      .Field("type_bodykit_Skirt", &BodykitShop::type_bodykit_Skirt)
      .Field("type_bodykit_Spion", &BodykitShop::type_bodykit_Spion)
      .Field("type_bodykit_Depan_Ori", &BodykitShop::type_bodykit_Depan_Ori)
      .Field("type_bodykit_Spion_Ori", &BodykitShop::type_bodykit_Spion_Ori);
  if (model.stockSkirt) c.Field("type_bodykit_Skirt_Ori", &BodykitShop::type_bodykit_Skirt_Ori);
  c.Field("image_locked", &BodykitShop::image_locked)
      .Field("sprite_centang", &BodykitShop::sprite_centang)
      .Field("sprite_gembok", &BodykitShop::sprite_gembok)
      .Field("neon_light", &BodykitShop::neon_light)
      .State("color_neon", &BodykitShop::color_neon)
      .Field("neon", &BodykitShop::neon)
      .Field("tanda_kategori", &BodykitShop::tanda_kategori)
      .Field("tanda_slot", &BodykitShop::tanda_slot)
      .Method("Tombol_Pilih_Bumper_Depan", &BodykitShop::Tombol_Pilih_Bumper_Depan)
      .Method("Tombol_Pilh_Belakang", &BodykitShop::Tombol_Pilh_Belakang)
      .Method("Tombol_Pilih_Skirt", &BodykitShop::Tombol_Pilih_Skirt)
      .Method("Tombol_Pilih_Spion", &BodykitShop::Tombol_Pilih_Spion)
      .Method("Tombol_Pilih_Neon", &BodykitShop::Tombol_Pilih_Neon)
      .Method("Tombol_Pilih_Shop_Bodykit", &BodykitShop::Tombol_Pilih_Shop_Bodykit)
      .Method("Tombol_Beli_Bodykit", &BodykitShop::Tombol_Beli_Bodykit)
      .Method("Tombol_Pakai_Bodykit", &BodykitShop::Tombol_Pakai_Bodykit)
      .Method("Tombol_None", &BodykitShop::Tombol_None)
      .Method("Check_LockedorCentang", &BodykitShop::Check_LockedorCentang)
      .Method("Jeda", &BodykitShop::Jeda);
}

BodykitShop::BodykitShop(const BodykitModel& model)
    : name_haskey_terpakai("Terpakai" + std::string(model.word)),
      name_haskey_terbeli("Terbeli" + std::string(model.word)),
      name_haskey_index("Index" + std::string(model.word)),
      model_(model.word),
      stockSkirt_(model.stockSkirt) {}

void BodykitShop::OnStart() {
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
  // Gives temp_nama_bodykit its first value, which the marker check and the buttons need to build
  // their keys.
  Tombol_Pilih_Bumper_Depan();
  // The light of the shop's own node, when it carries one; otherwise the one the scene names.
  if (Node().Get<LightSource>()) neon_light = Node().GetRef<LightSource>();
}

void BodykitShop::ShowMoney() { textuang->text = MoneyText(uang); }

size_t BodykitShop::ShownCategory() const {
  for (size_t c = 0; c < nama_bodykit.size(); ++c)
    if (temp_nama_bodykit == nama_bodykit[c]) return c;
  // With five category words this is 5, for which PartsOf returns null, so callers stop before
  // touching a part.
  return kNeon + 1;
}

std::vector<NodeRef>* BodykitShop::PartsOf(size_t category) {
  switch (category) {
    case kDepan: return &type_bodykit_Depan;
    case kBelakang: return &type_bodykit_Belakang;
    case kSkirt: return &type_bodykit_Skirt;
    case kSpion: return &type_bodykit_Spion;
    default: return nullptr;
  }
}

NodeRef* BodykitShop::StockOf(size_t category) {
  switch (category) {
    case kDepan: return &type_bodykit_Depan_Ori;
    case kSkirt: return stockSkirt_ ? &type_bodykit_Skirt_Ori : nullptr;
    case kSpion: return &type_bodykit_Spion_Ori;
    default: return nullptr;  // no model has a stock rear bumper
  }
}

void BodykitShop::ChooseCategory(BodykitCategory category) {
  temp_nama_bodykit = keys::kCategories[category];
  bumper_depan->SetActive(category == kDepan);
  bumper_belakang->SetActive(category == kBelakang);
  skirt->SetActive(category == kSkirt);
  spion->SetActive(category == kSpion);
  Check_LockedorCentang();
  // The buy button keeps its state: it acts on the picked slot in the newly shown category.
  tombol_pakai->SetActive(false);
  neon->SetActive(category == kNeon);
  MarkChoice();
}

void BodykitShop::MarkChoice() {
  const size_t category = ShownCategory();
  for (size_t c = 0; c < tanda_kategori.size(); ++c) tanda_kategori[c]->SetActive(c == category);
  // The slot that buy and use act on, in whichever category is shown.
  for (size_t s = 0; s < tanda_slot.size(); ++s) tanda_slot[s]->SetActive(static_cast<int>(s) == index);
}

// A slot not bought shows sprite_gembok, a bought one hides its marker, and one bought and fitted
// shows sprite_centang. A bought value other than 0 or 1 leaves the marker as it was.
void BodykitShop::Check_LockedorCentang() {
  for (int s = 0; s < kBodykitSlots; ++s) {
    if (static_cast<size_t>(s) >= image_locked.size()) break;
    FillImage& marker = *image_locked[static_cast<size_t>(s)];
    const int bought = Prefs().GetInt(TerbeliKey(model_, temp_nama_bodykit, s));
    if (bought == 0) {
      marker.shown = true;
      marker.sprite = sprite_gembok;
    } else if (bought == 1) {
      marker.shown = false;
      const std::string fitted = TerpakaiKey(model_, temp_nama_bodykit, s);
      if (Prefs().HasKey(fitted) && Prefs().GetInt(fitted) == 1) {
        marker.shown = true;
        marker.sprite = sprite_centang;
      }
    }
  }
}

void BodykitShop::Tombol_Pilih_Shop_Bodykit(int type) {
  // The keys and the colour table hold slots 0-4 only.
  if (!IsBodykitSlot(type)) {
    LogOf(GetEngine()).Warning(std::string(Class().name) + ": no bodykit slot " + std::to_string(type));
    return;
  }
  index = type;
  MarkChoice();
  const int bought = Prefs().GetInt(TerbeliKey(model_, temp_nama_bodykit, index));
  if (bought == 0) {
    tombol_beli->SetActive(true);
    tombol_pakai->SetActive(false);
  } else if (bought == 1) {
    tombol_beli->SetActive(false);
    tombol_pakai->SetActive(true);
  }
  const size_t category = ShownCategory();
  if (category == kNeon) {
    neon_light->enabled = true;
    neon_light->colour = color_neon.at(static_cast<size_t>(index));
    return;
  }
  std::vector<NodeRef>* parts = PartsOf(category);
  if (!parts) return;
  NodeRef* stock = StockOf(category);
  for (size_t i = 0; i < parts->size(); ++i) {
    if (static_cast<int>(i) == index) {
      (*parts)[i]->SetActive(true);
    } else {
      if (stock) (*stock)->SetActive(false);
      (*parts)[i]->SetActive(false);
    }
  }
}

void BodykitShop::Tombol_Beli_Bodykit() {
  // Afresh: a purchase elsewhere since this shop opened is not undone.
  uang = Prefs().GetInt(keys::kUang);
  ShowMoney();
  // A part already owned is not sold again, as the truck shop does: after a category change the
  // buy button can still show for a slot number owned in the new category. Nothing is paid, and
  // the buttons become those of an owned slot.
  if (Prefs().GetInt(TerbeliKey(model_, temp_nama_bodykit, index)) == 1) {
    tombol_beli->SetActive(false);
    tombol_pakai->SetActive(true);
    return;
  }
  if (uang < kBodykitPrice) {
    warning_uang_kurang->SetActive(true);
    Invoke("Jeda", kWarningSeconds);
    return;
  }
  uang = uang - kBodykitPrice;
  ShowMoney();
  Prefs().SetInt(keys::kUang, uang);
  Prefs().SetInt(TerbeliKey(model_, temp_nama_bodykit, index), 1);
  Check_LockedorCentang();
  tombol_beli->SetActive(false);
  tombol_pakai->SetActive(true);
}

void BodykitShop::Tombol_Pakai_Bodykit() {
  // All five flags are written so that the slot fitted before loses its mark: index 3 saves 0, 0,
  // 0, 1, 0.
  for (int s = 0; s < kBodykitSlots; ++s) Prefs().SetInt(TerpakaiKey(model_, temp_nama_bodykit, s), s == index ? 1 : 0);
  Prefs().SetInt(IndexKey(model_, temp_nama_bodykit), index);
  Check_LockedorCentang();
}

void BodykitShop::Tombol_None() {
  const std::string indexKey = IndexKey(model_, temp_nama_bodykit);
  const int s = Prefs().GetInt(indexKey);
  if (IsBodykitSlot(s)) {
    Prefs().SetInt(TerpakaiKey(model_, temp_nama_bodykit, s), 0);
  } else {
    // A slot no shop writes: no key is made for it; the truck still goes back to stock.
    LogOf(GetEngine()).Warning(std::string(Class().name) + ": " + indexKey + " holds " + std::to_string(s) +
                                 ", which is no bodykit slot");
  }
  Check_LockedorCentang();
  const size_t category = ShownCategory();
  if (category == kNeon) {
    neon_light->enabled = false;
    return;
  }
  std::vector<NodeRef>* parts = PartsOf(category);
  if (!parts) return;
  for (const NodeRef& part : *parts) part->SetActive(false);
  if (NodeRef* stock = StockOf(category)) (*stock)->SetActive(true);
}

void BodykitShop::Jeda() { warning_uang_kurang->SetActive(false); }

}  // namespace muatan
