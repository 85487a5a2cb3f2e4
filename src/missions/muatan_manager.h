#pragma once
// The truck's cargo script: shows the cargo picked up at a mission point, draws the pay for a
// delivery and offers it on a claim button, moves the truck between the timber map and the city
// map behind a loading bar, and carries the driving scene's back-to-menu button. It rides on the
// truck template, so it lives exactly as long as the player's truck.

#include <string>
#include <string_view>
#include <vector>

#include "scene/class_registry.h"
#include "scene/fill_image.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

class MuatanManager : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "MuatanManager";
  static void Register(ClassBuilder<MuatanManager>& c);

  // Cargo visuals on the truck: 0 timber, 1 beams, 2 apples.
  static constexpr size_t kKayu = 0, kBalok = 1, kApel = 2;
  // Frames a map transfer lasts.
  static constexpr int kTransferFrames = 100;

  std::vector<NodeRef> jenis_muatan;
  NodeRef klaim_uang;
  int uang = 0;  // the money as last read from "Uang" and shown
  Ref<TextLabel> text_uang;
  std::vector<int> upah{40000, 50000, 30000};
  int indexrandom = 0;
  Ref<TextLabel> textupah;
  int time = 0;
  Ref<FillImage> fillloading;
  bool kekota = false;
  NodeRef loading_image;
  std::string namascene;
  std::string namescenelawas;
  int indexhadiah = 0;   // copy of "HadiahAngkutKayu2"
  int indexhadiah2 = 0;  // copy of "HadiahAngkutKayu4"

  void OnStart() override;
  // Runs the transfer bar: one step a frame while a transfer runs, the map swap at the last.
  void OnFrame() override;
  // `other` is the zone entered; its tag says what happens.
  void OnZoneEnter(SceneNode& other) override;

  // Adds the waiting pay to "Uang" (read afresh, so no change made elsewhere is lost), advances
  // the delivery milestones and asks for an advert. Does nothing while no pay waits.
  void Tombol_KlaimUang();
  void Tombol_KeMenuAwal();

 private:
  void ShowCargo(size_t which, bool shown);
  void PayOut();
  void StartTransfer(std::string_view target, std::string_view left);

  bool payWaiting_ = false;
};

}  // namespace muatan
