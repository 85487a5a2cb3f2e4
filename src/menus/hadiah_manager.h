#pragma once
// The rewards panel of the main menu: shows each milestone's progress, pays a reached reward once,
// badges the main menu while something waits to be claimed, and clears the milestone counters in
// the afternoon. Other scripts advance the counters and raise the claim flags; this one only
// reads them, pays and clears flags. The two distance rewards (metres driven, counted on the
// truck) pay 10000 and 20000, badge nothing and are never reset, so each is earned once.

#include <string>
#include <string_view>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class HadiahManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "HadiahManager";
  static void Register(ClassBuilder<HadiahManager>& c);

  // The first hour of the afternoon reset; hours 1 up to it clear the reset's latch.
  static constexpr int kResetHour = 15;

  int uang = 0;  // the money as last read from "Uang" and shown
  Ref<TextLabel> textuang;
  NodeRef panelmenuawal;
  NodeRef panelhadiah;
  NodeRef tombol_klaim_angkutkayu2;
  NodeRef tombol_klaim_angkutkayu4;
  NodeRef tombol_klaim_jarak2000;
  NodeRef tombol_klaim_jarak4000;
  NodeRef tombol_klaim_gantiwarna;
  NodeRef tombol_klaim_belimobil;
  Ref<TextLabel> text_angkut_kayu_2;
  Ref<TextLabel> text_angkut_kayu_4;
  Ref<TextLabel> text_jarak_2000;
  Ref<TextLabel> text_jarak_4000;
  Ref<TextLabel> text_ganti_warna;
  Ref<TextLabel> text_beli_mobil;
  int sysHour = 0;
  NodeRef tanda_dapat_hadiah;

  void OnStart() override;

  void Check_Dapat_Hadiah();
  void InitializeStart();
  void OnClick_BukaPanelHadiah();
  void OnClick_TutupPanelHadiah();
  void OnClick_Klaim_Angkut_Kayu_2();
  void OnClick_Klaim_Angkut_Kayu_4();
  void OnClick_Klaim_Jarak_2000();
  void OnClick_Klaim_Jarak_4000();
  void OnClick_Klaim_Ganti_Warna();
  void OnClick_Klaim_Beli_Mobil();

  struct Reward {
    std::string_view counter;
    int target;
    std::string_view flag;
    int pays;
    NodeRef HadiahManager::*button;
  };

 private:
  bool Claimable(const Reward& reward) const;
  void Claim(const Reward& reward);
  void ShowProgress(Ref<TextLabel>& label, std::string_view counter, int target);
};

}  // namespace muatan
