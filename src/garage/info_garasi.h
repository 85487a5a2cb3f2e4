#pragma once
// The main menu's strip of the player's money and the active truck's name, kept current every
// frame: rewards, the developer panel, the shops and the truck selection all change them.

#include <string>
#include <string_view>

#include "scene/class_registry.h"
#include "scene/text_label.h"

namespace muatan {

class Engine;

// The name of truck `index` in the language loaded now (the key "NamaMobil" + index).
std::string TruckName(Engine& engine, int index);

class InfoGarasi : public SceneScript {
 public:
  static constexpr std::string_view kClassName = "InfoGarasi";
  static void Register(ClassBuilder<InfoGarasi>& c);

  Ref<TextLabel> textuang;
  Ref<TextLabel> textmobil;

  void OnStart() override;
  void OnFrame() override;
};

}  // namespace muatan
