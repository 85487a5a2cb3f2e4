// Commands of the garage: answers for the gallery picker's next pick, and the colour picker's colour.

#include "console/console.h"
#include "platform/colour_picker_widget.h"
#include "platform/gallery_picker.h"

namespace muatan {

namespace {

using R = ConsoleResult;

// Searches depth first, a node before its children, so the first picker in hierarchy order wins. A
// node pending removal cuts off its whole branch, and null tells the caller to go on with the next
// sibling.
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
  console.AddCommand("colour", "colour RRGGBB[AA]   (the colour picker's current colour)",
                     [](Console& c, const ConsoleArgs& a) {
                       Colour colour;
                       if (a.size() != 1 || a[0].starts_with("#") || !ParseHexColour(a[0], colour))
                         return R::Error("usage: colour RRGGBB[AA]");
                       ColourPickerWidget* picker = FirstPicker(c.GetEngine());
                       if (!picker) return R::Fail("no colour picker in the loaded scenes");
                       picker->color = colour;
                       return R::Ok();
                     });
}

}  // namespace muatan
