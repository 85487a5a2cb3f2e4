// Scenes that show the active truck outside the main menu: the stored colour, then the white tint
// of a worn livery; and the modification menu's way to the workshops.

#include <gtest/gtest.h>

#include "garage/ganti_warna.h"
#include "garage/modifikasi_manager.h"
#include "scene/assets.h"
#include "store/keys.h"
#include "support/test_world.h"

namespace muatan {
namespace {

// Both body materials start in a colour that no case stores or tints with, so a colour that was
// applied can't be mistaken for the material's own.
constexpr const char* kMaterials = R"({"materials": [{"name": "BodyA", "colour": "112233"},
                                                     {"name": "BodyB", "colour": "445566"}]})";

// Index 1 in the scene's lists is BodyB, and the paint and livery keys below are written for truck
// 1. With active 1, "FF0000" stored and livery 0, BodyB must end as FF0000; livery 1 turns it
// FFFFFF, the excolor entry.
TEST(InitializeGantiWarna, StoredColourFirstThenTheLiveryTint) {
  struct Case {
    int active;
    const char* stored;  // nullptr: never painted
    int livery;
    const char* bodyB;
    const char* why;
  };
  const Case cases[] = {
      {1, nullptr, 0, "445566", "never painted: the material keeps its own colour"},
      {1, "FF0000", 0, "FF0000", "the stored colour"},
      {1, "FF0000", 1, "FFFFFF", "a worn livery shows in its own colours"},
      {1, nullptr, 1, "FFFFFF", "a livery on a truck never painted"},
      {1, "#00FF00", 0, "445566", "a stored text that does not parse is not applied"},
      {0, "FF0000", 1, "445566", "only the active truck is restored"},
      {7, "FF0000", 1, "445566", "an active truck past the list changes nothing"},
  };
  // Each case builds its own world, so colours and stored keys from one case can't carry into the
  // next.
  for (const Case& c : cases) {
    testing::TestWorld world;
    world.registry.Add<InitializeGantiWarna>();
    world.assets.Write("materials.json", kMaterials);
    world.assets.Scene("Drive", R"({"nodes": [{"path": "/Warna", "scripts": [{"class": "InitializeGantiWarna",
        "fields": {"material": ["BodyA", "BodyB"], "excolor": ["FFFFFF", "FFFFFF"]}}]}]})");
    // The store is filled before the scene loads, because no frame is run before the checks: the
    // restore has to happen during the load itself.
    world.prefs.SetInt(keys::kPilihMobil, c.active);
    // The key is left out altogether for a truck never painted; an empty text would be a different
    // case.
    if (c.stored) world.prefs.SetString(SaveColorKey(1), c.stored);
    world.prefs.SetInt(SelectedCarSkinKey(1), c.livery);
    Engine& engine = world.Start();
    ASSERT_TRUE(engine.LoadSceneNow("Drive")) << c.why;
    // Both sides go through ToHexRGBA, so six-digit case texts compare with a material colour that
    // also carries alpha.
    Colour want;
    ASSERT_TRUE(ParseHexColour(c.bodyB, want));
    EXPECT_EQ(ToHexRGBA(engine.GetAssets().Material("BodyB")->colour), ToHexRGBA(want)) << c.why;
    // BodyA must keep its colour in every case, even with active 0, since nothing is stored for
    // truck 0.
    EXPECT_EQ(ToHexRGBA(engine.GetAssets().Material("BodyA")->colour), "112233FF") << c.why;
  }
}

TEST(ModifikasiManager, TheWorkshopButtonsReplaceTheMenu) {
  struct Case {
    // A pointer to the button's method lets both buttons run through the same steps.
    void (ModifikasiManager::*button)();
    const char* scene;
  };
  const Case cases[] = {
      {&ModifikasiManager::Tombol_Pindahke_Scene_Bodykit, "SceneBodykit"},
      {&ModifikasiManager::Tombol_Pindah_Scene_Wheel, "SceneWheel"},
  };
  for (const Case& c : cases) {
    testing::TestWorld world;
    world.registry.Add<ModifikasiManager>();
    world.assets.Scene("Menu", R"({"nodes": [{"path": "/Modif", "scripts": [{"class": "ModifikasiManager"}]}]})");
    world.assets.Scene("SceneBodykit", R"({"nodes": [{"path": "/Bengkel"}]})");
    world.assets.Scene("SceneWheel", R"({"nodes": [{"path": "/Roda"}]})");
    Engine& engine = world.Start();
    ASSERT_TRUE(engine.LoadSceneNow("Menu"));
    ((*engine.FindScript<ModifikasiManager>()).*c.button)();
    // The new scene is looked for only after a frame has run, not straight after the button.
    engine.RunFrame();
    EXPECT_EQ(engine.ActiveSceneName(), c.scene);
    EXPECT_EQ(engine.FindScene("Menu"), nullptr) << "the menu is replaced, not added to";
  }
}

}  // namespace
}  // namespace muatan
