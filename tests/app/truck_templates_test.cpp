// The game's truck prefabs: each driving truck is its model prefab placed in the one shared base,
// and each model stands on its own, with no driving scripts (only those that dress it), for the
// scenes that only show it.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/game_world.h"
#include "scene/scene_file.h"
#include "core/scene_flow.h"
#include "missions/muatan_manager.h"
#include "wheels/wheel_loader.h"

namespace muatan {
namespace {

class TruckTemplatesTest : public ::testing::Test, protected testing::GameWorld {
 protected:
  TruckTemplatesTest() {
    Start();
    prefs.SetInt("PilihMobil", -1);  // the driving scene spawns no truck of its own
    EXPECT_TRUE(engine->LoadSceneNow("MainScene"));
  }
  SceneNode& Spawn(const std::string& prefab) {
    NodeRef node = engine->Instantiate({prefab, engine->GetAssets().Prefab(prefab)}, {}, {});
    if (node.IsNone()) throw std::runtime_error(prefab + " did not build: " + log.Lines().back().text);
    return *node;
  }
  // The material the prefab file itself writes on the node at `path`.
  std::string WrittenMaterial(const std::string& prefab, const std::string& path) {
    for (const NodeData& n : engine->GetAssets().Prefab(prefab)->nodes)
      if (n.path == path) {
        const Value* renderer = n.components.Find("MeshRenderer");
        const Value* material = renderer ? renderer->Find("material") : nullptr;
        return material && material->IsText() ? material->AsText() : "(none)";
      }
    return "";
  }
};

const char* const kModels[] = {"APF", "Graga", "NewMax", "T300", "Y120"};

TEST_F(TruckTemplatesTest, EachDrivingTruckIsItsModelInTheSharedBase) {
  std::set<std::string> bodies;
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    const std::string name = std::string("Truk") + model;
    SceneNode& truck = Spawn(name);
    EXPECT_TRUE(truck.CompareTag("Player"));
    EXPECT_NE(truck.Get<BoxCollider>(), nullptr);

    SceneNode* body = truck.Find("Model/Body");
    ASSERT_NE(body, nullptr);
    const std::string written = WrittenMaterial(std::string("Model") + model, std::string("/Model") + model + "/Body");
    ASSERT_FALSE(written.empty()) << "the body is written in the model prefab";
    ASSERT_NE(body->Get<MeshRenderer>(), nullptr);
    ASSERT_EQ(body->Get<MeshRenderer>()->materials.size(), 1u);
    EXPECT_EQ(body->Get<MeshRenderer>()->materials[0]->name, written);
    bodies.insert(written);

    // The base's cargo script, pointing into this truck's own HUD and cargo.
    auto* cargo = truck.GetScript<MuatanManager>();
    ASSERT_NE(cargo, nullptr);
    ASSERT_EQ(cargo->jenis_muatan.size(), 3u);
    const char* loads[] = {"Model/Muatan/Kayu", "Model/Muatan/Balok", "Model/Muatan/Apel"};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(cargo->jenis_muatan[i].Get(), truck.Find(loads[i])) << loads[i];
    ASSERT_NE(truck.Find("Canvas/TextUang"), nullptr);
    EXPECT_EQ(cargo->text_uang.Get(), truck.Find("Canvas/TextUang")->Get<TextLabel>());
    EXPECT_EQ(cargo->klaim_uang.Get(), truck.Find("Canvas/KlaimUang"));
    const UiButton* back = truck.Find("Canvas/KeMenuAwal")->Get<UiButton>();
    ASSERT_EQ(back->bindings.size(), 1u);
    EXPECT_EQ(back->bindings[0].target.Get(), &truck);

    // The base's wheel loader, on this truck's own wheels, under the truck index of its place in
    // the driving scene's template list.
    ASSERT_NE(truck.Find("PemasangRoda"), nullptr);
    auto* wheels = truck.Find("PemasangRoda")->GetScript<LoaderWheel>();
    ASSERT_NE(wheels, nullptr);
    const GameManagercs* spawner = engine->FindScript<GameManagercs>();
    ASSERT_NE(spawner, nullptr);
    ASSERT_TRUE(wheels->index_mobil >= 0 && static_cast<size_t>(wheels->index_mobil) < spawner->mobil.size());
    EXPECT_EQ(spawner->mobil[static_cast<size_t>(wheels->index_mobil)].name, name);
    EXPECT_EQ(wheels->parent_wheel_FR_T300.Get(), truck.Find("Model/Roda/DepanKanan"));
    EXPECT_EQ(wheels->parent_wheel_FL_T300.Get(), truck.Find("Model/Roda/DepanKiri"));
    EXPECT_EQ(wheels->parent_wheel_RR_T300.Get(), truck.Find("Model/Roda/BelakangKanan"));
    EXPECT_EQ(wheels->parent_wheel_RL_T300.Get(), truck.Find("Model/Roda/BelakangKiri"));
  }
  EXPECT_EQ(bodies.size(), std::size(kModels)) << "every model has a body of its own";
}

TEST_F(TruckTemplatesTest, EachModelStandsAloneWithoutDrivingScripts) {
  for (const char* model : kModels) {
    SCOPED_TRACE(model);
    SceneNode& shown = Spawn(std::string("Model") + model);
    for (const char* part : {"Body", "Muatan/Kayu", "Muatan/Balok", "Muatan/Apel", "Lampu", "Bodykit/Depan",
                             "Bodykit/Neon", "Roda/DepanKiri", "Roda/BelakangKanan"})
      EXPECT_NE(shown.Find(part), nullptr) << part;
    // Only the scripts that dress it, on a node of their own: its own model's bodykit loader and
    // the strobes.
    const SceneNode* dresser = shown.Find("Pemasang");
    ASSERT_NE(dresser, nullptr);
    std::vector<std::string> dressing;
    for (const auto& s : dresser->Scripts()) dressing.push_back(s->Class().name);
    EXPECT_EQ(dressing, (std::vector<std::string>{std::string("LoaderBodykit_") + model, "TypeStroboManager"}));
    std::vector<const SceneNode*> stack{&shown};
    while (!stack.empty()) {
      const SceneNode* n = stack.back();
      stack.pop_back();
      EXPECT_TRUE(n == dresser || n->Scripts().empty()) << n->Path();
      EXPECT_FALSE(n->CompareTag("Player")) << n->Path();
      for (const auto& c : n->Children()) stack.push_back(c.get());
    }
  }
}

}  // namespace
}  // namespace muatan
