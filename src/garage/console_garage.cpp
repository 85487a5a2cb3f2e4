// Commands of the garage: answers for the gallery picker's next pick, and the colour picker's colour.

#include <algorithm>

#include "console/console.h"
#include "platform/colour_picker_widget.h"
#include "platform/gallery_picker.h"

namespace muatan {

namespace {

using R = ConsoleResult;

ColourPickerWidget* FindPicker(const SceneNode& node) {
  if (node.PendingRemoval()) return nullptr;
  if (auto* picker = node.GetScript<ColourPickerWidget>()) return picker;
  for (const auto& child : node.Children())
    if (ColourPickerWidget* found = FindPicker(*child)) return found;
  return nullptr;
}

// The first colour picker of the loaded scenes, in scene and file order.
ColourPickerWidget* FirstPicker(Engine& engine) {
  for (const auto& scene : engine.LoadedScenes())
    for (const auto& root : scene->Roots())
      if (ColourPickerWidget* found = FindPicker(*root)) return found;
  return nullptr;
}

}  // namespace

void AddGarageCommands(Console& console) {
  constexpr const char* kGalleryUsage = "gallery pick FILE|cancel   (what the next pick of a picture answers)";
  console.AddCommand("gallery", kGalleryUsage, [kGalleryUsage](Console& c, const ConsoleArgs& a) {
    auto* gallery = c.GetEngine().Service<LocalGalleryPicker>();
    if (!gallery) return R::Error("no local gallery picker is installed");
    if (a.size() == 2 && a[0] == "pick") {
      if (Status chosen = gallery->ChooseNext(a[1]); !chosen) return R::Error(chosen.Error());
      return R::Ok();
    }
    if (a.size() == 1 && a[0] == "cancel") {
      gallery->CancelNext();
      return R::Ok();
    }
    return R::Error(std::string("usage: ") + kGalleryUsage);
  });
  // Four numbers are a recording's: the colour a drag on the picker gave, exactly.
  console.AddCommand("colour", "colour RRGGBB[AA] | colour R G B A   (the colour picker's current colour; R G B A from 0 to 1)",
                     [](Console& c, const ConsoleArgs& a) {
                       Colour colour;
                       double part[4];
                       const bool numbers = a.size() == 4 && std::all_of(a.begin(), a.end(), [&, i = 0](const std::string& w) mutable {
                         return Console::ParseFloatIn(w, 0, 1, part[i++]);
                       });
                       if (numbers)
                         colour = {static_cast<float>(part[0]), static_cast<float>(part[1]), static_cast<float>(part[2]),
                                   static_cast<float>(part[3])};
                       else if (a.size() != 1 || a[0].starts_with("#") || !ParseHexColour(a[0], colour))
                         return R::Error("usage: colour RRGGBB[AA] | colour R G B A (each from 0 to 1)");
                       ColourPickerWidget* picker = FirstPicker(c.GetEngine());
                       if (!picker) return R::Fail("no colour picker in the loaded scenes");
                       picker->color = colour;
                       return R::Ok();
                     });
}

}  // namespace muatan
