#include "garage/skin_livery_manager.h"

#include "base/log.h"
#include "engine/script_services.h"
#include "engine/systems.h"
#include "garage/stored_colour.h"
#include "media/data_directory.h"
#include "platform/gallery_picker.h"
#include "scene/assets.h"
#include "store/keys.h"
#include "store/money.h"

namespace muatan {

ScriptRef<SkinLiveryManager> SkinLiveryManager::instance(const Engine& engine) { return Instance<SkinLiveryManager>(engine); }

void SkinLiveryManager::Register(ClassBuilder<SkinLiveryManager>& c) {
  c.State("uang", &SkinLiveryManager::uang)
      .Field("textuang", &SkinLiveryManager::textuang)
      .Field("mat_pickup", &SkinLiveryManager::mat_pickup)
      .Field("carTextureNames", &SkinLiveryManager::carTextureNames)
      .Field("panel_livery", &SkinLiveryManager::panel_livery)
      .Field("panel_menumodif", &SkinLiveryManager::panel_menumodif)
      .Field("warning_uang_kurang", &SkinLiveryManager::warning_uang_kurang)
      .State("is_livery_ready", &SkinLiveryManager::is_livery_ready)
      .State("pickedFor", &SkinLiveryManager::pickedFor)
      .Method("LoadLivery", &SkinLiveryManager::LoadLivery)
      .Method("Tombol_BukaPanelLivery", &SkinLiveryManager::Tombol_BukaPanelLivery)
      .Method("Tombol_TutupPanelLivery", &SkinLiveryManager::Tombol_TutupPanelLivery)
      .Method("PickImageLivery", &SkinLiveryManager::PickImageLivery)
      .Method("ReviewSkin", &SkinLiveryManager::ReviewSkin)
      .Method("ApplyLivery", &SkinLiveryManager::ApplyLivery)
      .Method("LoadLiveryCarSelect", &SkinLiveryManager::LoadLiveryCarSelect)
      .Method("RemoveLivery", &SkinLiveryManager::RemoveLivery)
      .Method("Jeda", &SkinLiveryManager::Jeda);
}

void SkinLiveryManager::OnCreate() {
  SetInstance(*this);
  // Two trucks sharing a file would wear each other's pictures.
  for (size_t i = 0; i < carTextureNames.size(); ++i)
    for (size_t j = i + 1; j < carTextureNames.size(); ++j)
      if (carTextureNames[i] == carTextureNames[j])
        LogOf(GetEngine()).Error("SkinLiveryManager on " + Node().Path() + ": trucks " + std::to_string(i) + " and " +
                                   std::to_string(j) + " share the livery file name \"" + carTextureNames[i] + "\"");
  panel_livery->SetActive(false);
  panel_menumodif->SetActive(false);
  warning_uang_kurang->SetActive(false);
  RefreshMoney();
  LoadLivery();
}

void SkinLiveryManager::RefreshMoney() {
  uang = Prefs().GetInt(keys::kUang);
  textuang->text = MoneyText(uang);
}

// A name "a" gives "SkinImg/a.png". The list may hold fewer names than there are trucks, so its
// length is checked as well as the truck range, and an empty name counts as none, or the path
// would be a bare "SkinImg/.png".
std::optional<std::string> SkinLiveryManager::LiveryFile(int index) const {
  if (!IsTruckIndex(index) || static_cast<size_t>(index) >= carTextureNames.size()) return std::nullopt;
  const std::string& name = carTextureNames[static_cast<size_t>(index)];
  if (name.empty()) return std::nullopt;
  return std::string(kFolder) + name + ".png";
}

// The worn flag decides: set, the truck's file is shown; 0, the texture is taken off. An index
// outside the garage is dropped before a key is built from it.
void SkinLiveryManager::ShowOrClear(int index) {
  if (!IsTruckIndex(index)) return;
  if (Prefs().GetInt(SelectedCarSkinKey(index)) != 0) {
    ReviewSkin(index);
  } else if (RenderMaterial* m = MaterialAt(mat_pickup, index)) {
    m->mainTexture = nullptr;  // the colour is left as it is
  }
}

void SkinLiveryManager::LoadLivery() { ShowOrClear(Prefs().GetInt(keys::kPilihMobil)); }

void SkinLiveryManager::LoadLiveryCarSelect(int index) { ShowOrClear(index); }

void SkinLiveryManager::ReviewSkin(int index) {
  RenderMaterial* m = MaterialAt(mat_pickup, index);
  std::optional<std::string> file = LiveryFile(index);
  if (!m || !file) return;
  Result<bool> there = DataFilesOf(GetEngine()).Exists(*file);
  if (!there || !*there) return;
  TextureSettings settings;
  settings.format = TextureFormat::RGB24;
  settings.filter = TextureFilter::Bilinear;
  settings.mipmaps = false;
  ImageLimits limits;
  limits.maxWidth = kMaxSize;
  limits.maxHeight = kMaxSize;
  // The same file is decoded once while it stays unchanged; a new pick replaces it and is read anew.
  Result<TextureRef> picture = AssetsOf(GetEngine()).DataTexture(*file, limits, settings);
  if (!picture) {
    // A broken picture is never put on the truck: the material keeps what it had.
    LogOf(GetEngine()).Warning("SkinLiveryManager: the livery " + *file + " of truck " + std::to_string(index) +
                                 " is not shown: " + picture.Error());
    return;
  }
  m->mainTexture = *picture;
  m->colour = Colour::White();
}

void SkinLiveryManager::Tombol_BukaPanelLivery() {
  LoadLivery();
  RefreshMoney();
  panel_menumodif->SetActive(false);
  panel_livery->SetActive(true);
}

void SkinLiveryManager::Tombol_TutupPanelLivery() {
  // Closing the panel redisplays by the worn flag but leaves is_livery_ready and pickedFor alone,
  // so a waiting pick can still be paid for later.
  LoadLivery();
  panel_menumodif->SetActive(true);
  panel_livery->SetActive(false);
}

void SkinLiveryManager::PickImageLivery() {
  GalleryPicker* gallery = Service<GalleryPicker>(GetEngine());
  if (!gallery) {
    LogOf(GetEngine()).Error("SkinLiveryManager: no gallery picker is installed; no picture can be picked");
    return;
  }
  GalleryLoadSettings load;
  load.maxSize = kMaxSize;
  // Decoded off the main thread: a large photo never holds up a frame.
  gallery->PickAndLoadImage(
      [self = SelfRef<SkinLiveryManager>()](std::optional<std::filesystem::path> path, Result<ImageTexture> picture) {
        if (SkinLiveryManager* manager = self.Get()) manager->OnPicked(path, std::move(picture));
      },
      "Select a PNG image", "image/png", load);
}

void SkinLiveryManager::OnPicked(const std::optional<std::filesystem::path>& path, Result<ImageTexture> picture) {
  Log& log = LogOf(GetEngine());
  if (!path) return;  // cancelled
  if (!picture) {
    // The truck's earlier picture, if any, stays as it was.
    log.Warning("SkinLiveryManager: the picked picture is not used: " + picture.Error());
    return;
  }
  const int truck = Prefs().GetInt(keys::kPilihMobil);
  std::optional<std::string> file = LiveryFile(truck);
  if (!file) {
    log.Error("SkinLiveryManager: the picked picture is not kept: truck " + std::to_string(truck) +
              " has no livery file (no such truck, or no name for it in carTextureNames)");
    return;
  }
  Result<std::vector<uint8_t>> png = EncodePng(*picture);
  if (!png) {
    log.Error("SkinLiveryManager: the picked picture cannot be encoded: " + png.Error());
    return;
  }
  // Whole or nothing: a failed or killed write leaves the truck's earlier picture in place.
  if (Status written = DataFilesOf(GetEngine()).Write(*file, *png); !written) {
    log.Error("SkinLiveryManager: the livery " + *file + " was not written: " + written.Error());
    return;
  }
  ReviewSkin(truck);
  is_livery_ready = true;
  pickedFor = truck;
}

void SkinLiveryManager::ApplyLivery() {
  RefreshMoney();
  const int truck = Prefs().GetInt(keys::kPilihMobil);
  // The waiting picture is the file of the truck it was picked for; another truck's purchase
  // would pay for whatever file that truck has, so it is refused like no picture at all.
  std::optional<std::string> file = LiveryFile(truck);
  Result<bool> there = file ? DataFilesOf(GetEngine()).Exists(*file) : Result<bool>(false);
  const bool waiting = is_livery_ready && pickedFor == truck && there && *there;
  if (uang >= kHarga && waiting) {
    uang = uang - kHarga;
    textuang->text = MoneyText(uang);
    Prefs().SetInt(keys::kUang, uang);
    Prefs().SetInt(SelectedCarSkinKey(truck), 1);
    is_livery_ready = false;
    pickedFor = -1;
    LoadLivery();  // the truck wears it now, even if the preview was cleared meanwhile
    return;
  }
  warning_uang_kurang->SetActive(true);
  Invoke("Jeda", 5);
}

void SkinLiveryManager::RemoveLivery() {
  const int truck = Prefs().GetInt(keys::kPilihMobil);
  if (!IsTruckIndex(truck)) return;  // no such truck
  // Only the flag is cleared: the picture file stays on disk and no money is returned.
  Prefs().SetInt(SelectedCarSkinKey(truck), 0);
  LoadLivery();
}

void SkinLiveryManager::Jeda() { warning_uang_kurang->SetActive(false); }

}  // namespace muatan
