// The trucks as a player sees them in the showroom, each of the five from its front corner, and
// one truck wearing a part of every kind with its underglow on, compared with reference pictures
// kept beside this file (MUATAN_WRITE_REFERENCES=1 rewrites them; look at them before committing).

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/game.h"
#include "scene/light_source.h"
#include "frontend/frontend.h"
#include "frontend/world_renderer.h"
#include "offscreen_menu.h"
#include "reference_picture.h"

namespace muatan {
namespace {

constexpr int kWidth = 960, kHeight = 540;
const char* const kModels[] = {"ModelAPF", "ModelGraga", "ModelNewMax", "ModelT300", "ModelY120"};

class TruckPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenOnMainMenu(Engine(), kWidth, kHeight, surface, renderer));
    scene = Engine().FindScene("MenuAwal");
    // The menu's panels would cover the stage.
    if (SceneNode* canvas = scene->Find("/Canvas")) canvas->SetActive(false);
    // A sun over the viewer's shoulder, so the trucks' faces show their paint.
    sun = Engine().CreateNode("Matahari", scene).Get();
    sun->Add<LightSource>().intensity = 1.1f;
  }
  muatan::Engine& Engine() { return game.GetEngine(); }
  SceneNode* Model(const std::string& name) { return scene->Find("/Showroom/Panggung/Putaran/" + name); }

  // Shows one model alone on the stage and looks at it from ahead and to its left, where the
  // front, the side and the wheels all show.
  SceneNode* Show(const std::string& name) {
    for (const char* m : kModels) Model(m)->SetActive(m == name);
    SceneNode* truck = Model(name);
    Engine().RunFrame(1.0f / 60);
    // The view follows the node tagged Player from behind: put one where that view frames the truck.
    if (!viewer) {
      viewer = Engine().CreateNode("Penonton", scene).Get();
      viewer->SetTag("Player");
    }
    const Vec3 front = truck->Forward(), left = Cross(front, Vec3{0, 1, 0}) * -1.0f;
    Vec3 look = (front * 1.0f + left * 0.9f) * -1.0f;
    look = look / look.Length();
    const float yawDeg = std::atan2(look.x, look.z) * 57.29578f;
    viewer->SetRotation(Quat::Euler(0, yawDeg, 0));
    sun->SetRotation(Quat::Euler(40, yawDeg + 25, 0));
    viewer->SetPosition(truck->Position() + Vec3{0, 0.2f, 0} - look * 6.0f);
    return truck;
  }

  Game game{QuietGame()};
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
  Scene* scene = nullptr;
  SceneNode* viewer = nullptr;
  SceneNode* sun = nullptr;
};

TEST_F(TruckPictures, EachOfTheFiveInTheShowroomLooksLikeItsReference) {
  for (const char* name : kModels) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(Model(name));
    Show(name);
    EXPECT_TRUE(LooksLike(renderer->Capture(), std::string("truk_") + name));
  }
}

TEST_F(TruckPictures, ATruckWithAPartOfEveryKindAndItsNeonOn) {
  SceneNode* truck = Show("ModelAPF");
  ASSERT_TRUE(truck);
  // Stock pieces give way to a fitted one of each kind; one wheel design on every position.
  const char* const off[] = {"Bodykit/Depan/Ori", "Bodykit/Skirt/Ori", "Bodykit/Spion/Ori"};
  const char* const on[] = {"Bodykit/Depan/Depan4", "Bodykit/Belakang/Belakang2", "Bodykit/Skirt/Skirt4", "Bodykit/Spion/Spion3"};
  auto part = [&](const std::string& path) {
    SceneNode* n = truck->Find(path);
    EXPECT_TRUE(n) << path;
    return n;
  };
  for (const char* p : off)
    if (SceneNode* n = part(p)) n->SetActive(false);
  for (const char* p : on)
    if (SceneNode* n = part(p)) n->SetActive(true);
  for (const char* w : {"DepanKiri", "DepanKanan", "BelakangKiri", "BelakangKanan"}) {
    if (SceneNode* n = part(std::string("Roda/") + w + "/Velg0")) n->SetActive(false);
    if (SceneNode* n = part(std::string("Roda/") + w + "/Velg10")) n->SetActive(true);
  }
  SceneNode* neonNode = part("Bodykit/Neon/Lampu");
  ASSERT_TRUE(neonNode);
  LightSource* neon = neonNode->Get<LightSource>();
  ASSERT_TRUE(neon);
  neon->enabled = true;
  renderer->Draw();
  EXPECT_TRUE(LooksLike(renderer->Capture(), "truk_lengkap"));
}

}  // namespace
}  // namespace muatan
