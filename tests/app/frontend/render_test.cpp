// Fixed views drawn off screen and compared with reference pictures of our own kept beside this
// file: the main menu, the mission panel, the loading bar at half and the advert over it, the
// timber map at noon and at night, the city map, the HUD while driving, each map seen along its
// road, and the inspector open. A failed comparison leaves the actual and the difference pictures
// in the build folder and prints where. MUATAN_WRITE_REFERENCES=1 rewrites the references from
// what is drawn (look at them before committing). Beside them, pixel checks of what the world
// renderer must keep apart and together (cameras and their textures, alike nodes drawn in one call,
// a model's parts each in its own material) and the steering wheel's picture turning with it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string_view>
#include <vector>

#include "app/game.h"
#include "scene/gltf_model.h"
#include "frontend/frontend.h"
#include "frontend/gl_util.h"
#include "frontend/gl_surface.h"
#include "frontend/inspector.h"
#include "media/picture_difference.h"
#include "frontend/world_renderer.h"
#include "offscreen_menu.h"
#include "reference_picture.h"
#include "support/glb_fixture.h"
#include "vehicle/hud_arah.h"

namespace muatan {
namespace {

constexpr int kWidth = 960, kHeight = 540;

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenOnMainMenu(game.GetEngine(), kWidth, kHeight, surface, renderer));
  }
  void Play(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    ASSERT_EQ(console.RunScript(in, err), 0) << err.str();
  }
  // The timber map at a time of a dry first drive, with its forests grown.
  // The loading screen shows its advert only if the network has one ready by then, which a busy
  // machine decides: waiting for the advert and closing it leaves every run the same view.
  static std::string ToTheMap(const std::string& mission) {
    return "frames 1\n"
           "until ad ready within 600\n"
           "seed 1\n"
           "pref set-string Loading game\n"
           "pref set-string PilihMisi " + mission + "\n"
           "load LoadingScene\n"
           "until active-scene MainScene within 200\n"
           "ad close\n";
  }
  void DriveTo(const std::string& time) {
    Play(ToTheMap("kayu") +
         "expect scene Map1 loaded\n"
         "until clock " + time + " within 400000\n"
         "frames 1\n");
  }
  void DriveToNoon() { DriveTo("12:00"); }
  // The node tagged Player in the loaded scenes (the driven truck), or none.
  SceneNode* Player() {
    SceneNode* found = nullptr;
    std::function<void(const std::vector<std::unique_ptr<SceneNode>>&)> find = [&](const auto& nodes) {
      for (const auto& n : nodes) {
        if (!found && n->CompareTag("Player")) found = n.get();
        find(n->Children());
      }
    };
    for (const auto& scene : game.GetEngine().LoadedScenes()) find(scene->Roots());
    return found;
  }

  // The main menu with only what a test makes in view: the stage's own camera off and the
  // menu's buttons hidden.
  void ClearTheStage() {
    Engine& engine = game.GetEngine();
    Play("frames 1\n");
    SceneNode* stage = engine.FindNode(*engine.FindScene("MenuAwal"), "/KameraPanggung");
    SceneNode* buttons = engine.FindNode(*engine.FindScene("MenuAwal"), "/Canvas/PanelMenuAwal");
    ASSERT_TRUE(stage && stage->Get<Camera>() && buttons);
    stage->Get<Camera>()->enabled = false;
    buttons->SetActive(false);
  }
  // A camera at `at` turned by `eulerDeg`, made here and destroyed with the test's nodes.
  Camera& AddCamera(const char* name, Vec3 at, Vec3 eulerDeg, int depth, Colour clear, std::string target = "") {
    NodeRef n = game.GetEngine().CreateNode(name);
    n->SetPosition(at);
    n->SetEulerAngles(eulerDeg);
    Camera& c = n->Add<Camera>();
    c.depth = depth;
    c.clearColour = clear;
    c.targetTexture = std::move(target);
    made.push_back(n);
    return c;
  }
  MeshRenderer& AddMesh(const char* name, Vec3 at, MeshRef mesh, std::vector<MaterialRef> materials) {
    NodeRef n = game.GetEngine().CreateNode(name);
    n->SetPosition(at);
    MeshRenderer& r = n->Add<MeshRenderer>();
    r.mesh = std::move(mesh);
    r.materials = std::move(materials);
    made.push_back(n);
    return r;
  }
  // Every interface, the scenes' and the truck's controls, hidden.
  void HideInterfaces() {
    Engine& engine = game.GetEngine();
    std::function<void(const std::vector<std::unique_ptr<SceneNode>>&)> hide = [&](const auto& nodes) {
      for (const auto& n : nodes) {
        if (n->Name() == "Canvas") n->SetActive(false);
        hide(n->Children());
      }
    };
    for (const auto& scene : engine.LoadedScenes()) hide(scene->Roots());
    hide(engine.KeptScene().Roots());
  }
  void DestroyMade() {
    for (NodeRef& n : made) n->Destroy();
    made.clear();
    game.GetEngine().RunFrame();
  }
  // A wall 10 m wide and 5 m high standing on its bottom edge, facing -z.
  static MeshRef Wall() {
    auto quad = std::make_shared<Mesh>();
    quad->name = "TestQuad";
    quad->positions = {{-5, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}};
    quad->normals.assign(4, Vec3{0, 0, -1});
    quad->indices = {0, 1, 2, 0, 2, 3};
    quad->RecalculateBounds();
    return quad;
  }
  // A material that shows its colour whatever the light.
  static MaterialRef Glowing(Colour c) {
    auto m = std::make_shared<RenderMaterial>();
    m->name = "Glow";
    m->shader = "Standard";
    m->colour = c;
    m->SetFloat("_Emission", 1);
    return m;
  }
  using Rgb = std::array<int, 3>;
  static Rgb At(const ImageTexture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  }
  // The mean of each channel over the rows [top, bottom) and columns [left, right).
  static std::array<double, 3> Mean(const ImageTexture& p, int left, int top, int right, int bottom) {
    std::array<double, 3> sum{};
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const Rgb c = At(p, x, y);
        for (size_t k = 0; k < 3; ++k) sum[k] += c[k];
      }
    const double n = static_cast<double>((right - left) * (bottom - top));
    for (double& v : sum) v /= n;
    return sum;
  }
  static double Brightness(const std::array<double, 3>& c) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }
  static bool Is(Rgb c, Rgb want) {
    for (size_t k = 0; k < 3; ++k)
      if (std::abs(c[k] - want[k]) > 40) return false;
    return true;
  }

  Game game{QuietGame()};
  std::ostringstream out;
  Console console{game.GetEngine(), out, game.ConsoleCommands()};
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
  std::vector<NodeRef> made;
};

TEST_F(RenderTest, MainMenuLooksLikeItsReference) {
  Play("frames 2\n");
  const Verdict v = CompareWithReference(renderer->Capture(), "menu_awal");
  EXPECT_TRUE(v.matches) << v.message;
}

TEST_F(RenderTest, MissionPanelLooksLikeItsReference) {
  Play("frames 1\npress /Canvas/PanelMenuAwal/TombolPlay\nframes 1\nexpect active /Canvas/PanelMisi true\n");
  const Verdict v = CompareWithReference(renderer->Capture(), "mission_panel");
  EXPECT_TRUE(v.matches) << v.message;
}

TEST_F(RenderTest, CityMapLooksLikeItsReference) {
  Play(
      "seed 1\n"
      "clock hour 12\n"
      "press /Canvas/PanelMenuAwal/TombolPlay\n"
      "press /Canvas/PanelMisi/TombolKota\n"
      "until active-scene MainScene within 200\n"
      "expect scene Map3 loaded\n"
      "frames 30\n");
  const Verdict v = CompareWithReference(renderer->Capture(), "map_city");
  EXPECT_TRUE(v.matches) << v.message;
}

TEST_F(RenderTest, TimberMapAtNoonLooksLikeItsReference) {
  DriveToNoon();
  const Verdict v = CompareWithReference(renderer->Capture(), "map1_noon");
  EXPECT_TRUE(v.matches) << v.message;
  // The forests, the yards' alike pieces and the truck's parts in few calls, the shadow map's
  // among them.
  EXPECT_LE(renderer->Stats().drawCalls, 100);
  EXPECT_GT(renderer->Stats().partsDrawn, renderer->Stats().drawCalls) << "alike nodes share their calls";
}

TEST_F(RenderTest, TimberMapAtNightShowsItsLampsLikeItsReference) {
  DriveTo("19:00");
  Play("expect active @LampuMalamManager.lampu_malam true\n");
  const ImageTexture night = renderer->Capture();
  const Verdict v = CompareWithReference(night, "map1_night");
  EXPECT_TRUE(v.matches) << v.message;

  // The clock leaves the morning's ambient colour on at night; the world darkens with the sky all
  // the same, and the truck's headlamps light the road ahead of it (the middle of the view, above
  // the truck's cab from the chase camera).
  const auto world = Mean(night, 0, kHeight / 2, kWidth, kHeight);
  EXPECT_LT(Brightness(world), 70) << "the ground at night";
  SceneNode* lamps = Player() ? Player()->Find("Model/Lampu") : nullptr;
  ASSERT_TRUE(lamps) << "the player's truck's lamps";
  const double lit = Brightness(Mean(night, kWidth / 2 - 120, kHeight / 2 - 60, kWidth / 2 + 120, kHeight / 2 - 10));
  lamps->SetActive(false);
  const double unlit = Brightness(Mean(renderer->Capture(), kWidth / 2 - 120, kHeight / 2 - 60, kWidth / 2 + 120, kHeight / 2 - 10));
  EXPECT_GT(lit, unlit + 8) << "the headlamps' light on the road ahead";
  lamps->SetActive(true);
}

// A light below another node is a lamp where it stands: the neon kit's underglow (a directional
// light in the model) colours the stage's floor and never takes the stage light's place, so the
// truck stays as bright as without it.
TEST_F(RenderTest, TheUnderglowLightsTheFloorAndNeverReplacesTheSun) {
  Engine& engine = game.GetEngine();
  Play("frames 1\n");
  engine.FindNode(*engine.FindScene("MenuAwal"), "/Canvas/PanelMenuAwal")->SetActive(false);
  SceneNode* neon = engine.FindNode(*engine.FindScene("MenuAwal"), "/Showroom/Panggung/Putaran/ModelAPF/Bodykit/Neon/Lampu");
  ASSERT_TRUE(neon && neon->Get<LightSource>());
  LightSource& light = *neon->Get<LightSource>();
  ASSERT_EQ(light.type, LightType::Directional);
  const ImageTexture off = renderer->Capture();
  light.enabled = true;
  light.colour = {0, 1, 0, 1};
  const ImageTexture on = renderer->Capture();
  // The whole stage, and the floor beside and below the truck.
  EXPECT_GT(Brightness(Mean(on, 0, 0, kWidth, kHeight)), Brightness(Mean(off, 0, 0, kWidth, kHeight)) - 3);
  const auto floorOff = Mean(off, kWidth / 4, kHeight * 2 / 3, kWidth * 3 / 4, kHeight * 5 / 6);
  const auto floorOn = Mean(on, kWidth / 4, kHeight * 2 / 3, kWidth * 3 / 4, kHeight * 5 / 6);
  EXPECT_GT(floorOn[1] - floorOn[0], floorOff[1] - floorOff[0] + 4) << "green on the floor";
  light.enabled = false;
}

// Rain falls as streaks in the world, under the interface, and greys the sky.
TEST_F(RenderTest, RainFallsAroundTheEyeAndGreysTheSky) {
  DriveToNoon();
  Engine& engine = game.GetEngine();
  SceneNode* rain = engine.FindNode(*engine.FindScene("MainScene"), "/Hujan/Efek");
  ASSERT_TRUE(rain);
  rain->SetActive(false);
  const ImageTexture dry = renderer->Capture();
  rain->SetActive(true);
  const ImageTexture wet = renderer->Capture();
  rain->SetActive(false);
  auto saturation = [](const std::array<double, 3>& c) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); };
  // A strip of sky above the hills, right of the arrow and left of the clock.
  const auto skyDry = Mean(dry, 420, 80, 620, 100), skyWet = Mean(wet, 420, 80, 620, 100);
  EXPECT_LT(saturation(skyWet), saturation(skyDry) * 0.6) << "a grey sky";
  EXPECT_GT(ComparePictures(dry, wet).differing, 5000) << "streaks all over the view";
}

// What each quality draws, and that the costly pictures are drawn again only when they change:
// the sun's shadow map when the sun or a caster moves, the minimap's camera at its quality's rate.
TEST_F(RenderTest, QualityLevelsAndPicturesRedrawnOnlyAsTheyChange) {
  DriveToNoon();
  WorldRenderer& world = renderer->World();
  ASSERT_EQ(world.Quality(), RenderQuality::Medium);
  renderer->Draw();
  renderer->Draw();
  EXPECT_FALSE(renderer->Stats().shadowMapDrawn) << "nothing moved";
  SceneNode* sun = game.GetEngine().FindNode(*game.GetEngine().FindScene("MainScene"), "/Sun");
  ASSERT_TRUE(sun);
  sun->SetEulerAngles(sun->EulerAngles() + Vec3{0.5f, 0, 0});
  renderer->Draw();
  EXPECT_TRUE(renderer->Stats().shadowMapDrawn) << "the sun moved";
  EXPECT_TRUE(renderer->Stats().stillShadowDrawn);
  renderer->Draw();
  EXPECT_FALSE(renderer->Stats().shadowMapDrawn);
  // The player's truck moving a little: its shadow is drawn again over the still world's, which keeps.
  SceneNode* truck = Player();
  ASSERT_TRUE(truck);
  truck->SetPosition(truck->Position() + Vec3{0, 0, 0.3f});
  renderer->Draw();
  EXPECT_TRUE(renderer->Stats().shadowMapDrawn) << "the truck moved";
  EXPECT_FALSE(renderer->Stats().stillShadowDrawn) << "the world stood still";

  struct Case {
    RenderQuality quality;
    bool shadows;
    int cameraPicturesInTwelve;  // the minimap's redraws over twelve frames
  } const cases[] = {{RenderQuality::Low, false, 3}, {RenderQuality::Medium, true, 4}, {RenderQuality::High, true, 12}};
  for (const Case& c : cases) {
    SCOPED_TRACE(RenderQualityName(c.quality));
    world.SetQuality(c.quality);
    int pictures = 0;
    bool shadowMap = false;
    for (int i = 0; i < 12; ++i) {
      renderer->Draw();
      pictures += renderer->Stats().cameraPicturesDrawn;
      shadowMap = shadowMap || renderer->Stats().shadowMapDrawn;
    }
    EXPECT_EQ(pictures, c.cameraPicturesInTwelve);
    EXPECT_EQ(shadowMap, c.shadows);
    EXPECT_EQ(world.TargetTextures().size(), 1u) << "the minimap's picture is there every frame";
  }
  world.SetQuality(RenderQuality::Medium);
}

// Beside the timber map's north-east forest at noon, the interface hidden: the trees within reach
// stand as meshes of their kinds (pines, leafy trees, palms and slim trees), the rest as the cards
// drawn from them, and the view keeps the draw-call goal.
TEST_F(RenderTest, TheForestsEdgeLooksLikeItsReference) {
  DriveToNoon();
  AddCamera("Pengemudi", {400, 2.4f, 670}, {-4, 8, 0}, 100, {0, 0, 0, 1}).farClipM = 3000;
  HideInterfaces();
  const Verdict v = CompareWithReference(renderer->Capture(), "forest_edge");
  EXPECT_TRUE(v.matches) << v.message;
  EXPECT_GT(renderer->Stats().nearTrees, 20);
  EXPECT_LE(renderer->Stats().drawCalls, 100);
  DestroyMade();
}

// A forest chunk of two trees, one 20 m ahead and one 200 m: the near one is drawn as its kind's
// mesh, where its card would stand, and the far one stays a card until the eye comes close. A
// chunk without its atlas cells offers no trees to read, and keeps every card.
MeshRef TwoTrees(bool withCells) {
  auto chunk = std::make_shared<Mesh>();
  chunk->name = "GenerateTrees";
  constexpr float kHalf = 4.5f;
  for (float z : {20.0f, 200.0f})
    for (Vec2 q : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
      chunk->positions.push_back({300, kHalf, z});
      chunk->normals.push_back({q.x * kHalf, q.y * kHalf, 1});
      chunk->uv0.push_back({(q.x + 1) * 0.125f, (q.y + 1) * 0.125f});
      if (withCells) chunk->uv1.push_back({0, 0.25f});  // the leafy trees' row
    }
  chunk->indices = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4};
  chunk->RecalculateBounds();
  return chunk;
}

TEST_F(RenderTest, ForestTreesNearTheEyeAreDrawnAsMeshes) {
  ASSERT_NO_FATAL_FAILURE(ClearTheStage());
  Camera& camera = AddCamera("Front", {300, 2, 0}, {}, 1, {0, 0, 1, 1});
  AddMesh("Trees", {}, TwoTrees(true), {game.GetEngine().GetAssets().Material("ForestTrees")});
  ImageTexture frame = renderer->Capture();
  EXPECT_EQ(renderer->Stats().nearTrees, 1);
  // Its crown, lit: neither the clear colour nor the card's cut-out.
  const Rgb crown = At(frame, 480, 200);
  EXPECT_GT(crown[1], crown[2]) << "green over blue";
  camera.node->SetPosition({300, 2, 170});
  frame = renderer->Capture();
  EXPECT_EQ(renderer->Stats().nearTrees, 1) << "the far tree, now near; the first behind the eye";
  camera.node->SetPosition({300, 2, -200});
  frame = renderer->Capture();
  EXPECT_EQ(renderer->Stats().nearTrees, 0);
  DestroyMade();

  AddCamera("Front", {300, 2, 0}, {}, 1, {0, 0, 1, 1});
  AddMesh("Trees", {}, TwoTrees(false), {game.GetEngine().GetAssets().Material("ForestTrees")});
  frame = renderer->Capture();
  EXPECT_EQ(renderer->Stats().nearTrees, 0);
  const Rgb card = At(frame, 480, 223);
  EXPECT_GT(card[1], card[2]) << "the near tree's card still stands";
  DestroyMade();
}

// Seen from the chase camera while driving: the arrow turned toward the timber pick-up point
// with its distance, the speedometer reading the speed, and the minimap with the point's marker
// on its edge.
TEST_F(RenderTest, DrivingHudLooksLikeItsReference) {
  DriveToNoon();
  Play(
      "axis Vertical 1\n"
      "axis Horizontal -0.4\n"
      "seconds 3\n"
      "axis Horizontal 0\n"
      "frames 1\n"
      "expect active @HudArah.penanda[0] true\n"
      "expect active @HudArah.arah true\n"
      "expect field HudArah.kecepatanKmh > 15\n");
  const Verdict v = CompareWithReference(renderer->Capture(), "driving_hud");
  EXPECT_TRUE(v.matches) << v.message;
}

TEST_F(RenderTest, ButtonsShowHoverPressAndBeingOff) {
  // Buttons with blue pictures of their own: a labelled one of the menu and an icon of the wheel shop.
  struct Case {
    const char* scene;
    const char* path;
    bool picture;
  } cases[] = {
      {"MenuAwal", "/Canvas/PanelMenuAwal/TombolShop", true},
      {"SceneWheel", "/Canvas/TombolSebelum", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_TRUE(game.GetEngine().LoadSceneNow(c.scene));
    Play("frames 1\n");
    SceneNode* node = game.GetEngine().FindNode(*game.GetEngine().FindScene(c.scene), c.path);
    ASSERT_TRUE(node);
    UiButton& button = *node->Get<UiButton>();
    Rect box;
    for (const InterfaceItem& i : LayoutInterface(game.GetEngine(), kWidth, kHeight))
      if (i.node == node) box = i.rect;
    // Pixels of the button's face, clear of its text and its picture's rounded corners.
    auto faceAt = [&](const ImageTexture& p, float down) {
      const Vec2 at{box.x + box.width * 0.12f, box.y + box.height * down};
      const size_t i = (static_cast<size_t>(at.y) * static_cast<size_t>(p.width) + static_cast<size_t>(at.x)) * 4;
      return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
    };
    auto faceOf = [&](const ImageTexture& p) { return faceAt(p, 0.5f); };
    const PointerState over{true, Centre(box), nullptr};
    const PointerState held{true, over.pixel, &button};
    const ImageTexture shown = renderer->Capture();
    const auto plain = faceOf(shown);
    const auto hovered = faceOf(renderer->Capture(over));
    const auto pressed = faceOf(renderer->Capture(held));
    button.interactable = false;
    const auto off = faceOf(renderer->Capture(over));
    EXPECT_GT(plain[2], plain[0] + 40) << "blue";
    EXPECT_GT(hovered[2], plain[2]) << "hover lightens";
    EXPECT_LT(pressed[2], plain[2]) << "a press darkens";
    EXPECT_LT(off[2], plain[2]) << "not interactable: greyed";
    EXPECT_NEAR(off[0], off[2], 24) << "not interactable: grey, not blue";
    EXPECT_EQ(faceOf(renderer->Capture({true, {1, 1}, nullptr})), off) << "hover elsewhere changes nothing";
    // The picture's darker lip is at the bottom: it stands the right way up.
    if (c.picture) {
      EXPECT_GT(faceAt(shown, 0.3f)[2], faceAt(shown, 0.96f)[2]);
    }
  }
}

TEST_F(RenderTest, TheFocusedButtonHasARingAtItsEdge) {
  Play("frames 1\n");
  Engine& engine = game.GetEngine();
  SceneNode* play = engine.FindNode(*engine.FindScene("MenuAwal"), "/Canvas/PanelMenuAwal/TombolPlay");
  ASSERT_TRUE(play);
  Rect box;
  for (const InterfaceItem& i : LayoutInterface(engine, kWidth, kHeight))
    if (i.node == play) box = i.rect;
  const int middleX = static_cast<int>(Centre(box).x), middleY = static_cast<int>(Centre(box).y);
  const int left = static_cast<int>(box.x), top = static_cast<int>(box.y);
  PointerState focused;
  focused.focused = play->Get<UiButton>();
  const ImageTexture plain = renderer->Capture(), ringed = renderer->Capture(focused);
  struct Case {
    int x, y;
    const char* where;
  } edges[] = {
      {left, middleY, "on the left edge"},
      {left - 1, middleY, "just outside the left edge"},
      {middleX, top, "on the top edge"},
      {static_cast<int>(box.x + box.width) - 1, middleY, "on the right edge"},
  };
  const Rgb amber{255, 214, 41};
  for (const Case& c : edges) {
    EXPECT_FALSE(Is(At(plain, c.x, c.y), amber)) << c.where << ": no ring without the focus";
    EXPECT_TRUE(Is(At(ringed, c.x, c.y), amber)) << c.where;
  }
  EXPECT_EQ(At(ringed, left + static_cast<int>(box.width * 0.12f), middleY),
            At(plain, left + static_cast<int>(box.width * 0.12f), middleY))
      << "the button's face stays as it was";
}

TEST_F(RenderTest, TheSteeringWheelsPictureTurnsWithIt) {
  Play("pref set-string SettingSteer steer\nload MainScene\nframes 2\n");
  const std::string path = "/TrukAPF(Clone)/Kontrol/Canvas/Kemudi/Setir";
  SceneNode* setir = game.GetEngine().FindNode(*game.GetEngine().FindScene("MainScene"), path);
  ASSERT_TRUE(setir);
  Rect box;
  for (const InterfaceItem& i : LayoutInterface(game.GetEngine(), kWidth, kHeight))
    if (i.node == setir) box = i.rect;
  auto pixelOf = [](const ImageTexture& p, Vec2 at) {
    const size_t i = (static_cast<size_t>(at.y) * static_cast<size_t>(p.width) + static_cast<size_t>(at.x)) * 4;
    return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  };
  // Turned by 45 degrees, what was drawn at a point within the wheel's round shows 45 degrees on,
  // clockwise about the middle; and the picture has changed (a square's corners have moved).
  const ImageTexture straight = renderer->Capture();
  Play("turn \"" + path + "\" 45\nframes 1\n");
  const ImageTexture turned = renderer->Capture();
  const Vec2 mid = Centre(box);
  auto near = [](std::array<int, 3> x, std::array<int, 3> y) {
    for (size_t c = 0; c < 3; ++c)
      if (std::abs(x[c] - y[c]) > 24) return false;
    return true;
  };
  int differing = 0, compared = 0;
  for (float share : {0.2f, 0.35f, 0.45f})
    for (int d = 0; d < 360; d += 30) {
      const float radius = share * box.width, a = static_cast<float>(d) * kDegToRad, b = a + 45 * kDegToRad;
      const Vec2 from{mid.x + radius * std::cos(a), mid.y + radius * std::sin(a)};
      const Vec2 to{mid.x + radius * std::cos(b), mid.y + radius * std::sin(b)};
      ++compared;
      // Within a pixel: a narrow mark's edge falls between pixels differently once turned.
      bool found = false;
      for (float dy = -1; dy <= 1 && !found; ++dy)
        for (float dx = -1; dx <= 1 && !found; ++dx) found = near(pixelOf(straight, from), pixelOf(turned, {to.x + dx, to.y + dy}));
      if (!found) {
        ++differing;
        ADD_FAILURE() << "at " << share << " of its width, " << d << " degrees";
      }
    }
  bool changed = false;
  for (float y = box.y; y < box.y + box.height && !changed; y += 2)
    for (float x = box.x; x < box.x + box.width && !changed; x += 2)
      changed = !near(pixelOf(straight, {x, y}), pixelOf(turned, {x, y}));
  EXPECT_TRUE(changed) << "the picture turned";
  EXPECT_EQ(differing, 0) << "of " << compared;
  Play("release \"" + path + "\"\nframes 60\n");
  const ImageTexture back = renderer->Capture();
  EXPECT_EQ(pixelOf(back, {box.x + 3, box.y + 3}), pixelOf(straight, {box.x + 3, box.y + 3})) << "sprung back straight";
}

TEST_F(RenderTest, HeldControlsWithoutAButtonFaceLookPressed) {
  Play("load MainScene\nframes 2\n");
  Engine& engine = game.GetEngine();
  // The mean brightness of a control's rect.
  auto brightness = [&](const ImageTexture& p, const Rect& r) {
    double sum = 0;
    int n = 0;
    for (int y = static_cast<int>(r.y) + 1; y < static_cast<int>(r.y + r.height) - 1; ++y)
      for (int x = static_cast<int>(r.x) + 1; x < static_cast<int>(r.x + r.width) - 1; ++x, ++n) {
        const Rgb c = At(p, x, y);
        sum += c[0] + c[1] + c[2];
      }
    return n ? sum / n : 0.0;
  };
  for (const char* path : {"/TrukAPF(Clone)/Kontrol/Canvas/Tombol/Klakson", "/TrukAPF(Clone)/Kontrol/Canvas/Kemudi/PedalGas",
                           "/TrukAPF(Clone)/Kontrol/Canvas/Kemudi/PedalRem"}) {
    SCOPED_TRACE(path);
    SceneNode* node = engine.FindNode(*engine.FindScene("MainScene"), path);
    ASSERT_TRUE(node);
    Rect box;
    for (const InterfaceItem& i : LayoutInterface(engine, kWidth, kHeight))
      if (i.node == node) box = i.rect;
    ASSERT_GT(box.width, 4);
    const double up = brightness(renderer->Capture(), box);
    Play(std::string("hold \"") + path + "\"\n");
    const double held = brightness(renderer->Capture(), box);
    Play("release all\n");
    const double again = brightness(renderer->Capture(), box);
    EXPECT_LT(held, up * 0.9) << "held down, it darkens";
    EXPECT_NEAR(again, up, 1.0) << "let go, it looks as before";
  }
}

TEST_F(RenderTest, AlteredViewsFailAndKeepTheirPictures) {
  // The mission panel open instead of the main menu.
  Play("frames 1\npress /Canvas/PanelMenuAwal/TombolPlay\nframes 1\n");
  Verdict v = CompareWithReference(renderer->Capture(), "menu_awal");
  EXPECT_FALSE(v.matches) << v.message;
  EXPECT_TRUE(std::filesystem::exists(v.actual)) << v.message;
  EXPECT_TRUE(std::filesystem::exists(v.difference)) << v.message;

  // The noon view under an evening sky.
  DriveToNoon();
  game.GetEngine().GetAssets().Material("Sky")->SetColour("_Tint", Colour{0.95f, 0.6f, 0.36f, 1});
  v = CompareWithReference(renderer->Capture(), "map1_noon");
  EXPECT_FALSE(v.matches) << v.message;
}

TEST_F(RenderTest, MeshesAndPicturesGoToTheGpuOnce) {
  DriveToNoon();
  renderer->Draw();
  EXPECT_GT(renderer->Stats().meshesUploaded, 0);
  EXPECT_GT(renderer->Stats().texturesUploaded, 0) << "the tree atlas and the models' pictures";
  renderer->Draw();
  EXPECT_EQ(renderer->Stats().meshesUploaded, 0) << "the next frame reuses them";
  EXPECT_EQ(renderer->Stats().texturesUploaded, 0);

  // A picture that cannot be read leaves its material untextured, with a warning, and the view
  // still draws.
  auto trees = game.GetEngine().GetAssets().Material("ForestTrees");
  auto missing = std::make_shared<ImageTexture>();
  missing->name = "textures/no_such_atlas.png";
  trees->mainTexture = missing;
  renderer->Draw();
  EXPECT_EQ(renderer->Stats().texturesUploaded, 0);
  EXPECT_TRUE(game.GetLog().Contains("the picture textures/no_such_atlas.png cannot be shown"));
  EXPECT_GT(renderer->Stats().drawCalls, 0);
}

TEST_F(RenderTest, MalformedMeshIsSkippedWithAWarning) {
  struct Case {
    std::vector<uint32_t> indices;
    std::vector<SubMesh> parts;
    const char* why;
  } cases[] = {
      {{0, 1, 3}, {}, "a vertex past the end"},
      {{0, 1, 2, 0}, {}, "a triangle cut short"},
      {{0, 1, 2}, {{0, 3, nullptr}, {3, 3, nullptr}}, "a part past the triangles"},
  };
  Engine& engine = game.GetEngine();
  for (const Case& c : cases) {
    renderer->Draw();
    const int drawnWithout = renderer->Stats().drawCalls;  // whatever the loaded scene shows
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::string("Broken: ") + c.why;
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = c.indices;
    mesh->subMeshes = c.parts;
    NodeRef node = engine.CreateNode("Broken");
    MeshRenderer& r = node->Add<MeshRenderer>();
    r.mesh = mesh;
    r.materials = {engine.GetAssets().Material("Road")};
    renderer->Draw();
    EXPECT_EQ(renderer->Stats().drawCalls, drawnWithout) << c.why;
    EXPECT_TRUE(game.GetLog().Contains("the mesh " + mesh->name + " is not drawn")) << c.why;
    node->Destroy();
    engine.RunFrame();
  }
}

TEST_F(RenderTest, SoftShadowModeCastsTheSunsShadows) {
  DriveToNoon();
  SceneNode* sun = game.GetEngine().FindNode(*game.GetEngine().FindScene("MainScene"), "/Sun");
  ASSERT_TRUE(sun && sun->Get<LightSource>());
  ASSERT_EQ(sun->Get<LightSource>()->shadows, ShadowMode::Soft);
  const ImageTexture withShadows = renderer->Capture();
  sun->Get<LightSource>()->shadows = ShadowMode::None;
  const ImageTexture without = renderer->Capture();
  // The truck's shadow on the ground under the noon sun: a patch of some hundreds of pixels beside
  // and under the truck standing on its wheels (none at all when shadows are not drawn).
  EXPECT_GT(ComparePictures(withShadows, without).differing, 400);
}

// What the window and an image show when scenes carry cameras: the enabled camera of highest
// depth that draws into no texture fills the window; a camera with a target texture fills the
// image whose sprite names it, the right way up; with no camera the window falls back to its own
// view.
TEST_F(RenderTest, CamerasChooseTheWindowsViewAndFillTheirTextures) {
  ClearTheStage();
  // A red wall ahead of the window's camera, covering the upper half of its view; a green one far
  // off to the side ahead of the map camera.
  const MeshRef wall = Wall();
  AddMesh("Wall", {0, 0, 6}, wall, {Glowing({1, 0, 0, 1})});
  AddMesh("Wall", {200, 0, 6}, wall, {Glowing({0, 1, 0, 1})});
  Camera& front = AddCamera("Front", {0, 0, 0}, {}, 1, {0, 0, 1, 1});
  AddCamera("Behind", {0, 0, 0}, {0, 180, 0}, 0, {1, 1, 0, 1});
  AddCamera("Off", {0, 0, 0}, {0, 180, 0}, 9, {1, 0, 1, 1}).enabled = false;
  AddCamera("Map", {200, 0, 0}, {}, 0, {0, 0, 0, 1}, "PetaUji");
  NodeRef image = game.GetEngine().CreateNode("Peta");
  image->Add<FillImage>().sprite.name = "PetaUji";
  RectTransform& rect = image->Add<RectTransform>();
  rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
  rect.sizeDelta = {400, 400};  // the bottom-left 200 x 200 pixels of the 960 x 540 view
  made.push_back(image);

  const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, black{0, 0, 0};
  ImageTexture frame = renderer->Capture();
  EXPECT_TRUE(Is(At(frame, 480, 200), red)) << "the front camera sees the wall above the middle";
  EXPECT_TRUE(Is(At(frame, 480, 420), blue)) << "and its own clear colour below it";
  EXPECT_TRUE(Is(At(frame, 100, 360), green)) << "the map camera's picture, top half: its wall";
  EXPECT_TRUE(Is(At(frame, 100, 500), black)) << "the map camera's picture, bottom half: its clear colour";

  front.enabled = false;
  frame = renderer->Capture();
  EXPECT_TRUE(Is(At(frame, 480, 200), yellow)) << "the next camera by depth looks away from the wall";

  DestroyMade();
  frame = renderer->Capture();
  EXPECT_FALSE(Is(At(frame, 480, 200), yellow)) << "without cameras the window shows its own view";
}

// A camera looking straight down turns its picture with its heading (the minimap turns with the
// truck), and the HUD's marker lands where the renderer draws the point.
TEST_F(RenderTest, ATopDownCameraTurnsWithItsHeadingWhereTheMarkerExpects) {
  ClearTheStage();
  // A glowing red tile 2 m wide on the ground, far from the menu's stage.
  const Vec3 centre{5000, 0, 5000}, tile = centre + Vec3{20, 0, 10};
  auto flat = std::make_shared<Mesh>();
  flat->name = "TestTile";
  flat->positions = {{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
  flat->normals.assign(4, Vec3{0, 1, 0});
  flat->indices = {0, 1, 2, 0, 2, 3};
  flat->RecalculateBounds();
  AddMesh("Tile", tile, flat, {Glowing({1, 0, 0, 1})});
  Camera& camera = AddCamera("TopDown", centre + Vec3{0, 80, 0}, {90, 0, 0}, 5, {0, 0, 0, 1});
  SceneNode* eye = camera.node;

  // Where the red pixels lie, as a share of the view's half height from its middle (y up).
  auto redCentre = [&]() -> std::optional<Vec2> {
    const ImageTexture p = renderer->Capture();
    double sx = 0, sy = 0, n = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
        if (p.rgba[i] > 200 && p.rgba[i + 1] < 60 && p.rgba[i + 2] < 60) sx += x, sy += y, n += 1;
      }
    if (n == 0) return std::nullopt;
    const float half = static_cast<float>(p.height) / 2;
    return Vec2{static_cast<float>(sx / n + 0.5 - p.width / 2.0) / half, static_cast<float>(p.height / 2.0 - sy / n - 0.5) / half};
  };
  struct Case {
    const char* why;
    float headingDeg;
    Vec2 roughly;  // x right, y up
  } const cases[] = {
      {"heading north: the tile north-east shows up and to the right", 0, {0.43f, 0.22f}},
      {"heading east: the tile shows up and a little to the left", 90, {-0.22f, 0.43f}},
      {"heading south: down and to the left", 180, {-0.43f, -0.22f}},
  };
  for (const Case& c : cases) {
    eye->SetEulerAngles({90, c.headingDeg, 0});
    const std::optional<Vec2> seen = redCentre();
    ASSERT_TRUE(seen) << c.why;
    const Vec2 marker = PointOnPicture(eye->Position(), eye->Rotation(), camera.fieldOfViewDeg, tile);
    EXPECT_NEAR(seen->x, c.roughly.x, 0.05f) << c.why;
    EXPECT_NEAR(seen->y, c.roughly.y, 0.05f) << c.why;
    EXPECT_NEAR(marker.x, seen->x, 0.02f) << c.why << ": the marker sits on the drawn tile";
    EXPECT_NEAR(marker.y, seen->y, 0.02f) << c.why << ": the marker sits on the drawn tile";
  }
}

// Nodes that share a mesh and a material are drawn together, each where it stands; a node with
// a material of its own, or one that takes no shadows where its neighbours do, is drawn apart.
TEST_F(RenderTest, AlikeNodesAreDrawnTogetherEachInItsPlace) {
  ASSERT_NO_FATAL_FAILURE(ClearTheStage());
  // Away from the menu's stage and its truck.
  AddCamera("Front", {300, 0, 0}, {}, 1, {0, 0, 1, 1});
  renderer->Draw();
  const WorldStats bare = renderer->Stats();

  // Five posts 2 m wide and 1 m high in a row 20 m ahead, 4 m apart: in the 960 x 540 view the
  // eye sees 20.5 m either side at that distance, so their middles lie 94 pixels apart.
  const MeshRef wall = Wall();
  const MaterialRef red = Glowing({1, 0, 0, 1});
  for (int i = 0; i < 5; ++i)
    AddMesh("Post", {292.0f + 4.0f * static_cast<float>(i), 0, 20}, wall, {red}).node->SetLocalScale({0.2f, 0.2f, 1});
  ImageTexture frame = renderer->Capture();
  EXPECT_EQ(renderer->Stats().drawCalls - bare.drawCalls, 1);
  EXPECT_EQ(renderer->Stats().partsDrawn - bare.partsDrawn, 5);
  const Rgb redRgb{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0};
  for (int i = 0; i < 5; ++i) {
    const int x = 480 + (i - 2) * 94;
    EXPECT_TRUE(Is(At(frame, x, 258), redRgb)) << "post " << i;
    EXPECT_TRUE(Is(At(frame, x + 47, 258), blue)) << "the gap after post " << i;
  }

  struct Case {
    const char* why;
    std::function<void(MeshRenderer&)> change;  // done to the middle post
    Rgb middle;
  } cases[] = {
      {"a material of its own", [](MeshRenderer& r) { r.materials = {Glowing({0, 1, 0, 1})}; }, green},
      {"no shadows taken", [](MeshRenderer& r) { r.receiveShadows = false; }, redRgb},
  };
  for (const Case& c : cases) {
    MeshRenderer& middle = *made[made.size() - 3]->Get<MeshRenderer>();
    const MeshRenderer before = middle;
    c.change(middle);
    frame = renderer->Capture();
    EXPECT_EQ(renderer->Stats().drawCalls - bare.drawCalls, 2) << c.why;
    EXPECT_EQ(renderer->Stats().partsDrawn - bare.partsDrawn, 5) << c.why;
    EXPECT_TRUE(Is(At(frame, 480, 258), c.middle)) << c.why;
    EXPECT_TRUE(Is(At(frame, 480 - 94, 258), redRgb)) << c.why;
    middle.materials = before.materials;
    middle.receiveShadows = before.receiveShadows;
  }
  DestroyMade();
}

// A model's mesh of two parts, one glowing red, one with a picture on its second texture set, seen
// from above: each part shows in its own material unless the renderer names another for its place.
TEST_F(RenderTest, EachPartOfAModelShowsInItsOwnMaterial) {
  ASSERT_NO_FATAL_FAILURE(ClearTheStage());
  testing::GlbFixture file;
  // Blue above, green below: the second set reaches only the blue half.
  ImageTexture picture = ImageTexture::Filled(4, 4, 0x0000FFFF);
  for (size_t i = picture.rgba.size() / 2; i < picture.rgba.size(); i += 4) picture.rgba[i + 1] = 255, picture.rgba[i + 2] = 0;
  Result<std::vector<uint8_t>> png = EncodePng(picture);
  ASSERT_TRUE(png);
  file.doc["images"] = nlohmann::json::array({{{"bufferView", file.View(png->data(), png->size())}, {"mimeType", "image/png"}}});
  file.doc["textures"] = nlohmann::json::array({{{"source", 0}}});
  file.doc["materials"] = nlohmann::json::array(
      {{{"name", "Glow"}, {"pbrMetallicRoughness", {{"baseColorFactor", {0, 0, 0, 1}}}}, {"emissiveFactor", {1, 0, 0}}},
       {{"name", "Picture"}, {"pbrMetallicRoughness", {{"baseColorTexture", {{"index", 0}, {"texCoord", 1}}}}}}});
  // Two triangles of 1 m on the ground, 1.4 m apart along x.
  const int glowing = file.Triangle(0), pictured = file.Triangle(1);
  file.doc["nodes"] = nlohmann::json::array({{{"name", "Pair"}, {"children", {1, 2}}},
                                             {{"name", "Left"}, {"mesh", glowing}, {"translation", {-1.2, 0, 0}}},
                                             {{"name", "Right"}, {"mesh", pictured}, {"translation", {0.2, 0, 0}}}});
  file.doc["scenes"] = nlohmann::json::array({{{"nodes", {0}}}});
  const std::vector<uint8_t> bytes = file.Bytes();
  const GlbModel model = ParseGlbModel(bytes, "models/pair.glb");
  const MeshRef mesh = model.BuildMesh(model.FindNode("Pair"), "models/pair.glb#Pair");
  ASSERT_EQ(mesh->subMeshes.size(), 2u);

  // The pair 10 times its size, in the menu stage's light, seen from 20 m straight above.
  AddCamera("Above", {300, 20, 5}, {90, 0, 0}, 1, {0, 0, 0, 1});
  MeshRenderer& pair = AddMesh("Pair", {300, 0, 0}, mesh, {});
  pair.node->SetLocalScale({10, 10, 10});

  const Rgb red{255, 0, 0}, blue{0, 0, 255}, green{0, 255, 0}, yellow{255, 255, 0}, cyan{0, 255, 255};
  // Of that colour in whatever light: bright where it is full, dark where it is none.
  auto looks = [](Rgb p, Rgb want) {
    for (size_t k = 0; k < 3; ++k)
      if (want[k] ? p[k] < 110 : p[k] > 50) return false;
    return true;
  };
  struct Case {
    const char* why;
    std::vector<MaterialRef> materials;
    Rgb left, right;
  } cases[] = {
      {"the file's own materials", {}, red, blue},
      {"the first place named, the second the file's", {Glowing({1, 1, 0, 1})}, yellow, blue},
      {"both places named", {Glowing({1, 1, 0, 1}), Glowing({0, 1, 1, 1})}, yellow, cyan},
      {"a place left empty keeps the file's", {nullptr, Glowing({0, 1, 1, 1})}, red, cyan},
  };
  for (const Case& c : cases) {
    pair.materials = c.materials;
    const ImageTexture frame = renderer->Capture();
    int left = 0, right = 0, greenOnTheRight = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        const Rgb p = At(frame, x, y);
        left += x < frame.width / 2 && looks(p, c.left);
        right += x >= frame.width / 2 && looks(p, c.right);
        greenOnTheRight += x >= frame.width / 2 && looks(p, green);
      }
    // Each triangle covers some thousands of pixels.
    EXPECT_GT(left, 2000) << c.why;
    EXPECT_GT(right, 2000) << c.why;
    EXPECT_EQ(greenOnTheRight, 0) << c.why << ": the picture's first texture set would reach its green half";
  }
  DestroyMade();
}

// Each map as a driver sees it from its road at noon, the interface hidden: the road ahead with
// what stands along it. The eye stands 2.2 m over the road's own surface (read from its mesh, as
// the timber and orchard roads follow their hills), looking along it.
struct RoadView {
  const char* reference;
  const char* mission;  // what the mission panel would choose
  const char* then;     // console lines once the map has loaded
  const char* road;     // the map's road mesh
  Vec2 eye, ahead;      // on the road, x and z
};

void PrintTo(const RoadView& view, std::ostream* out) { *out << view.reference; }

class RoadViewTest : public RenderTest, public ::testing::WithParamInterface<RoadView> {};

TEST_P(RoadViewTest, LooksLikeItsReference) {
  const RoadView& c = GetParam();
  Play(ToTheMap(c.mission) + c.then + "until clock 12:00 within 400000\nframes 1\n");
  Engine& engine = game.GetEngine();
  const MeshRef road = engine.GetAssets().Mesh(c.road);
  ASSERT_TRUE(road && !road->positions.empty());
  // The road's height where a point of it lies nearest.
  auto onRoad = [&](Vec2 at) {
    Vec3 best = road->positions.front();
    for (const Vec3& p : road->positions)
      if (std::hypot(p.x - at.x, p.z - at.y) < std::hypot(best.x - at.x, best.z - at.y)) best = p;
    return Vec3{at.x, best.y, at.y};
  };
  const Vec3 eye = onRoad(c.eye) + Vec3{0, 2.2f, 0}, ahead = onRoad(c.ahead) + Vec3{0, 1.5f, 0};
  const Vec3 d = ahead - eye;
  const float yawDeg = std::atan2(d.x, d.z) / kDegToRad, pitchDeg = -std::atan2(d.y, std::hypot(d.x, d.z)) / kDegToRad;
  AddCamera("Pengemudi", eye, {pitchDeg, yawDeg, 0}, 100, {0, 0, 0, 1}).farClipM = 3000;
  HideInterfaces();
  const Verdict v = CompareWithReference(renderer->Capture(), c.reference);
  EXPECT_TRUE(v.matches) << v.message;
  DestroyMade();
}

INSTANTIATE_TEST_SUITE_P(
    EveryMap, RoadViewTest,
    ::testing::Values(
        // On the ring through the timber yards, coming up to yard 1 with its log piles.
        RoadView{"road_map1", "kayu", "", "models/jalan_map1.glb#Jalan", {187.3f, 463.6f}, {279.6f, 414.5f}},
        // Off the ring at yard 2: its shed's braced doors, window and lean-to of firewood.
        RoadView{"shed_map1", "kayu", "", "models/jalan_map1.glb#Jalan", {419.3f, 272.3f}, {449.3f, 269.8f}},
        // Up to the gate of the road to the city: its pillars, lamps and the truss with the city's name.
        RoadView{"gate_map1", "kayu", "", "models/jalan_map1.glb#Jalan", {528.0f, -528.0f}, {550.0f, -550.0f}},
        // On the ring past the orchards.
        RoadView{"road_map2", "apel", "", "models/jalan_map2.glb#Jalan", {78.2f, 443.4f}, {180.0f, 412.7f}},
        // The city across the timber map's transfer zone: on the street in from its gate, the town ahead.
        RoadView{"road_map_kota", "kayu", "unload Map1\nload-additive \"Map Kota\"\n", "models/jalan_kota.glb#Jalan", {-200, 200}, {-60, 60}},
        // Down the middle street of the town, buildings on both sides.
        RoadView{"road_map3", "kota", "", "models/jalan_map3.glb#Jalan", {-88, 0}, {90, 0}}),
    [](const ::testing::TestParamInfo<RoadView>& view) { return std::string(view.param.reference); });

TEST_F(RenderTest, InspectorOpenOverTheMainMenuLooksLikeItsReference) {
  Play("frames 2\n");
  std::string error;
  auto inspector = Inspector::Create(game.GetEngine(), game.ConsoleCommands(), nullptr, error);
  ASSERT_TRUE(inspector) << error;
  // What it shows is fixed: the log's lines, the frame times, one command and the chosen node.
  game.GetLog().Clear();
  game.GetLog().Info("the inspector is open");
  game.GetLog().Warning("a warning stands out");
  for (int i = 0; i < 240; ++i) inspector->RecordFrame(i % 30 == 0 ? 0.030f : 0.016f);
  inspector->RunCommand("pref get Uang");
  inspector->Select(game.GetEngine().FindNode(*game.GetEngine().FindScene("MenuAwal"), "/Canvas/Title"));
  inspector->SetOpen(true);
  auto draw = [&] {
    renderer->Draw();
    inspector->Draw(kWidth, kHeight);
    return surface->ReadPixels();
  };
  draw();  // its windows settle in the first frame
  const Verdict v = CompareWithReference(draw(), "inspector_open");
  EXPECT_TRUE(v.matches) << v.message;
  inspector->SetOpen(false);
  EXPECT_TRUE(WithinTolerance(ComparePictures(draw(), renderer->Capture()), 0)) << "closed, it draws nothing";
}

// The loading screen on its way to the main menu: the bar at half, then the advert it shows
// full screen over it, gone again when closed.
TEST_F(RenderTest, LoadingBarAtHalfAndTheAdOverItLookLikeTheirReferences) {
  Play(
      "frames 1\n"
      "until ad ready within 600\n"
      "pref set-string Loading menuawal\n"
      "load LoadingScene\n"
      "frames 50\n"
      "expect fill /Canvas/LoadingBar 0.49\n");
  const ImageTexture half = renderer->Capture();
  Verdict v = CompareWithReference(half, "loading_half");
  EXPECT_TRUE(v.matches) << v.message;
  Play("frames 1\nexpect ad shown\n");
  const ImageTexture ad = renderer->Capture();
  v = CompareWithReference(ad, "ad_interstitial");
  EXPECT_TRUE(v.matches) << v.message;
  Play("ad close\nframes 1\n");
  const ImageTexture closed = renderer->Capture();
  EXPECT_TRUE(WithinTolerance(ComparePictures(closed, half))) << "closed, the loading screen shows again";
  EXPECT_FALSE(WithinTolerance(ComparePictures(closed, ad)));
}

TEST_F(RenderTest, ScreenshotCommandWritesWhatIsShown) {
  ConsoleFamilies families = game.ConsoleCommands();
  RegisterFrontEndConsole(families, *renderer);
  Console withScreenshots(game.GetEngine(), out, families);
  const auto path = std::filesystem::path(MUATAN_PICTURE_OUT_DIR) / "screenshot_command.png";
  std::filesystem::create_directories(path.parent_path());
  std::filesystem::remove(path);
  EXPECT_EQ(withScreenshots.Execute("screenshot " + path.string()).kind, ConsoleResult::Kind::Ok);
  Result<ImageTexture> written = LoadPngFile(path);
  ASSERT_TRUE(written) << written.Error();
  EXPECT_TRUE(WithinTolerance(ComparePictures(*written, renderer->Capture()), 0));
  EXPECT_EQ(withScreenshots.Execute("screenshot").kind, ConsoleResult::Kind::Error);
  EXPECT_EQ(withScreenshots.Execute("screenshot /no/such/folder/x.png").kind, ConsoleResult::Kind::Error);
  EXPECT_EQ(console.Execute("screenshot " + path.string()).kind, ConsoleResult::Kind::Error)
      << "a console without a renderer has no screenshot command";
}

TEST_F(RenderTest, RenderQualityCommandSetsTheLevel) {
  ConsoleFamilies families = game.ConsoleCommands();
  RegisterFrontEndConsole(families, *renderer);
  Console withRenderer(game.GetEngine(), out, families);
  struct Case {
    const char* line;
    bool ok;
    RenderQuality after;
  } const cases[] = {
      {"render quality low", true, RenderQuality::Low},
      {"render quality high", true, RenderQuality::High},
      {"render quality ultra", false, RenderQuality::High},  // a refused word leaves the level as it was
      {"render quality", false, RenderQuality::High},
      {"render detail low", false, RenderQuality::High},
      {"render quality medium", true, RenderQuality::Medium},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(withRenderer.Execute(c.line).kind == ConsoleResult::Kind::Ok, c.ok) << c.line;
    EXPECT_EQ(renderer->World().Quality(), c.after) << c.line;
  }
}

// A program the driver refuses: without the world's own the renderer cannot start and says why;
// without the trees' or the shadows' one the rest of the view is drawn, and the log says what is
// missing, once the frame first needs it.
// The levels made on the CPU are the driver's own (this one's exactly; a step of rounding is let
// pass for others), for even and odd sizes, a strip and one channel or four.
TEST(MipmapLevels, MatchWhatTheDriverMakes) {
  struct Case {
    GLenum internalFormat, format;
    int channels, width, height;
  } cases[] = {
      {GL_RGBA8, GL_RGBA, 4, 256, 64}, {GL_RGBA8, GL_RGBA, 4, 256, 75}, {GL_RGBA8, GL_RGBA, 4, 7, 1},
      {GL_R8, GL_RED, 1, 64, 64},      {GL_R8, GL_RED, 1, 33, 17},      {GL_RGBA8, GL_RGBA, 4, 1, 1},
  };
  std::string error;
  auto surface = GlSurface::OpenOffscreen(64, 64, error);
  ASSERT_TRUE(surface) << error;
  surface->Bind();
  uint32_t state = 7;
  for (const Case& c : cases) {
    std::vector<uint8_t> texels(static_cast<size_t>(c.width * c.height * c.channels));
    for (uint8_t& t : texels) t = static_cast<uint8_t>((state = state * 1664525u + 1013904223u) >> 24);
    GLuint ours = 0, theirs = 0;
    glGenTextures(1, &ours);
    glGenTextures(1, &theirs);
    glBindTexture(GL_TEXTURE_2D, theirs);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(c.internalFormat), c.width, c.height, 0, c.format, GL_UNSIGNED_BYTE, texels.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, ours);
    UploadMipmapped(c.internalFormat, c.format, c.channels, c.width, c.height, texels);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    int w = c.width, h = c.height;
    for (int level = 0;; ++level) {
      std::vector<uint8_t> a(static_cast<size_t>(w * h * c.channels)), b(a.size());
      glBindTexture(GL_TEXTURE_2D, ours);
      glGetTexImage(GL_TEXTURE_2D, level, c.format, GL_UNSIGNED_BYTE, a.data());
      glBindTexture(GL_TEXTURE_2D, theirs);
      glGetTexImage(GL_TEXTURE_2D, level, c.format, GL_UNSIGNED_BYTE, b.data());
      int largest = 0;
      for (size_t i = 0; i < a.size(); ++i) largest = std::max(largest, std::abs(a[i] - b[i]));
      EXPECT_LE(largest, 1) << c.width << "x" << c.height << " with " << c.channels << " channels, level " << level;
      if (w == 1 && h == 1) break;
      w = std::max(1, w / 2);
      h = std::max(1, h / 2);
    }
    glDeleteTextures(1, &ours);
    glDeleteTextures(1, &theirs);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A game on a copy of the assets that `spoil` changes first, its renderer off screen (none when
// it refuses to start, `error` saying why); the copy goes with it.
struct SpoiledAssets {
  std::filesystem::path root;
  std::unique_ptr<Game> game;
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
  std::string error;

  SpoiledAssets(const std::string& name, const std::function<void(const std::filesystem::path&)>& spoil)
      : root(std::filesystem::temp_directory_path() / ("muatan-" + name + "-" + std::to_string(::getpid()))) {
    std::filesystem::remove_all(root);
    std::filesystem::copy(MUATAN_ASSET_DIR, root, std::filesystem::copy_options::recursive);
    spoil(root);
    GameOptions options;
    options.echoLog = false;
    options.assetDir = root;
    game = std::make_unique<Game>(options);
    surface = GlSurface::OpenOffscreen(kWidth, kHeight, error);
    if (surface) renderer = FrameRenderer::Create(game->GetEngine(), *surface, error);
  }
  ~SpoiledAssets() {
    renderer.reset();
    surface.reset();
    game.reset();
    std::filesystem::remove_all(root);
  }
};

TEST(RendererPrograms, ABrokenShaderLeavesOnlyWhatNeedsItUndrawn) {
  struct Case {
    const char* file;
    bool starts;
    const char* message;
    const char* broken = "#version 330 core\nthis is not a shader\n";
  } cases[] = {
      {"standard.frag", false, "standard.frag"},
      {"forest_scatter.frag", true, "the forests are not drawn"},
      {"forest_scatter_mesh.frag", true, "the near trees are drawn as cards"},
      {"shadow.frag", true, "the sun casts no shadows"},
      // Every lighter variant refused: the whole lit shader, linked only now, draws instead.
      {"standard.frag", true, "a lighter lit shader did not build",
       "#version 330 core\n#ifndef TEXTURE\n#error only the whole one builds\n#endif\n"},
  };
  for (const Case& c : cases) {
    SpoiledAssets a("programs", [&](const std::filesystem::path& root) {
      std::string rest;
      if (c.starts && std::string_view(c.file) == "standard.frag") {
        // The case's lines go in after the original's first, before the rest of it.
        std::ifstream in(std::filesystem::path(MUATAN_ASSET_DIR) / "shaders" / c.file);
        std::string first;
        std::getline(in, first);
        std::stringstream after;
        after << in.rdbuf();
        rest = after.str();
      }
      std::ofstream(root / "shaders" / c.file) << c.broken << rest;
    });
    ASSERT_TRUE(a.surface) << a.error;
    EXPECT_EQ(a.renderer != nullptr, c.starts) << c.file;
    if (!a.renderer) {
      EXPECT_NE(a.error.find(c.message), std::string::npos) << c.file << ": " << a.error;
      continue;
    }
    Engine& engine = a.game->GetEngine();
    ASSERT_TRUE(engine.LoadSceneNow("MenuAwal"));
    SceneNode* sun = engine.FindNode(*engine.FindScene("MenuAwal"), "/LampuPanggung");
    ASSERT_TRUE(sun && sun->Get<LightSource>());
    sun->Get<LightSource>()->shadows = ShadowMode::Soft;
    NodeRef trees = engine.CreateNode("Trees");
    MeshRenderer& r = trees->Add<MeshRenderer>();
    r.mesh = engine.GetAssets().Mesh("Cube");
    r.materials = {engine.GetAssets().Material("ForestTrees")};
    engine.RunFrame();
    a.renderer->Draw();
    EXPECT_TRUE(a.game->GetLog().Contains(c.message)) << c.file;
    EXPECT_FALSE(a.game->GetLog().Contains("the lit shader draws nothing")) << c.file;
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << c.file;  // every program drawn with is linked
    EXPECT_GT(a.renderer->Stats().drawCalls, 0) << c.file;
  }
}

// The interface's pictures are read ahead on another thread: what goes wrong there is still said
// once, on the frame's own thread, and a picture with no file is drawn plain without a word.
TEST(InterfacePictures, ABrokenOneIsSaidOnceAndAMissingOneDrawsPlain) {
  SpoiledAssets a("sprites", [](const std::filesystem::path& root) {
    std::ofstream(root / "textures" / "tombol_main.png") << "not a picture";
    std::filesystem::remove(root / "textures" / "tombol_toko.png");
  });
  ASSERT_TRUE(a.renderer) << a.error;
  Engine& engine = a.game->GetEngine();
  ASSERT_TRUE(engine.LoadSceneNow("MenuAwal"));
  for (int frame = 0; frame < 2; ++frame) {
    engine.RunFrame();
    a.renderer->Draw();
  }
  EXPECT_EQ(a.game->GetLog().CountContaining("the sprite tombol_main cannot be shown"), 1u);
  EXPECT_EQ(a.game->GetLog().CountContaining("tombol_toko"), 0u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace muatan
