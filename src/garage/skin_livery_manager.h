#pragma once
// The livery panel: the player picks a picture from the gallery for the active truck, sees it on
// the truck at once and pays 20000 to wear it. Each truck's picture is a PNG file of the data
// directory, "SkinImg/" + its name in `carTextureNames` + ".png", written whole or not at all when
// a picture is picked; "SelectedCarSkin" + truck index says whether the truck wears it. Truck
// selection and paint call this script through its registered instance.
//
// Ordering hazard: PickImageLivery returns at once; the picture arrives in a later frame (see
// gallery_picker.h). The pick belongs to the truck that was active when it arrived.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "media/image.h"
#include "scene/class_registry.h"
#include "scene/render_assets.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class SkinLiveryManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "SkinLiveryManager";
  static void Register(ClassBuilder<SkinLiveryManager>& c);

  static constexpr int kHarga = 20000;
  static constexpr int kMaxSize = 2048;
  static constexpr std::string_view kFolder = "SkinImg/";

  // The live manager of `engine`'s main menu (the last one created), or none.
  static ScriptRef<SkinLiveryManager> instance(const Engine& engine);

  int uang = 0;
  Ref<TextLabel> textuang;
  std::vector<MaterialRef> mat_pickup;
  std::vector<std::string> carTextureNames;
  NodeRef panel_livery;
  NodeRef panel_menumodif;
  NodeRef warning_uang_kurang;
  bool is_livery_ready = false;
  // The truck the waiting picture was picked for (-1: none waits).
  int pickedFor = -1;

  void OnCreate() override;

  void LoadLivery();
  void Tombol_BukaPanelLivery();
  void Tombol_TutupPanelLivery();
  void PickImageLivery();
  void ReviewSkin(int index);
  void ApplyLivery();
  void LoadLiveryCarSelect(int index);
  void RemoveLivery();
  void Jeda();

  // The data-directory path of truck `index`'s picture; none when the list has no usable name.
  std::optional<std::string> LiveryFile(int index) const;

 private:
  void ShowOrClear(int index);
  void OnPicked(const std::optional<std::filesystem::path>& path, Result<ImageTexture> picture);
  void RefreshMoney();
};

}  // namespace muatan
