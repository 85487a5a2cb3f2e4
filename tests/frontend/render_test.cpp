// Fixed views drawn off screen and compared with reference pictures of our own kept beside this
// file: the main menu, the mission panel, the loading bar at half and the advert over it, the timber map at noon and
// at night, the city map, and the inspector open; and the steering wheel's picture turning with
// it. A failed comparison leaves the actual and the difference pictures in the build folder and
// prints where. MUATAN_WRITE_REFERENCES=1 rewrites
// the references from what is drawn (look at them before committing).

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "app/game.h"
#include "frontend/frontend.h"
#include "frontend/inspector.h"
#include "frontend/picture.h"
#include "frontend/world_renderer.h"

namespace muatan {
namespace {

constexpr int kWidth = 960, kHeight = 540;

struct Verdict {
  bool matches = false;
  std::string message;
  std::filesystem::path actual, difference;
};

Verdict CompareWithReference(const ImageTexture& picture, const std::string& name) {
  Verdict v;
  std::string error;
  const std::filesystem::path reference = std::filesystem::path(MUATAN_REFERENCE_DIR) / (name + ".png");
  if (const char* write = std::getenv("MUATAN_WRITE_REFERENCES"); write && std::string(write) == "1")
    if (!SaveScreenshot(reference, picture, error)) return {false, error, {}, {}};
  std::optional<ImageTexture> expected = ReadPicture(reference, error);
  PictureDifference d = ComparePictures(picture, expected ? *expected : ImageTexture{});
  v.matches = expected && WithinTolerance(d);
  std::ostringstream m;
  m << name << ": " << d.differing << " of " << d.pixels << " pixels differ" << (expected ? "" : " (" + error + ")");
  if (!v.matches) {
    const std::filesystem::path out = MUATAN_PICTURE_OUT_DIR;
    std::filesystem::create_directories(out);
    v.actual = out / (name + ".actual.png");
    v.difference = out / (name + ".difference.png");
    SaveScreenshot(v.actual, picture, error);
    SaveScreenshot(v.difference, d.picture, error);
    m << "; kept " << v.actual.string() << " and " << v.difference.string();
  }
  v.message = m.str();
  return v;
}

class RenderTest : public ::testing::Test {
 protected:
  static GameOptions Options() {
    GameOptions o;
    o.echoLog = false;
    return o;
  }
  void SetUp() override {
    std::string error;
    surface = GlSurface::OpenOffscreen(kWidth, kHeight, error);
    ASSERT_TRUE(surface) << "off-screen drawing with EGL: " << error;
    renderer = FrameRenderer::Create(game.GetEngine(), *surface, error);
    ASSERT_TRUE(renderer) << error;
    ASSERT_TRUE(game.GetEngine().LoadSceneNow("MenuAwal"));
  }
  void Play(const std::string& script) {
    std::istringstream in(script);
    std::ostringstream err;
    ASSERT_EQ(console.RunScript(in, err), 0) << err.str();
  }
  // The timber map at a time of a dry first drive, with its forests grown.
  void DriveTo(const std::string& time) {
    Play(
        "seed 1\n"
        "pref set-string Loading game\n"
        "pref set-string PilihMisi kayu\n"
        "load LoadingScene\n"
        "until active-scene MainScene within 200\n"
        "expect scene Map1 loaded\n"
        "until clock " + time + " within 400000\n"
        "frames 1\n");
  }
  void DriveToNoon() { DriveTo("12:00"); }

  Game game{Options()};
  std::ostringstream out;
  Console console{game.GetEngine(), out, game.ConsoleCommands()};
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<FrameRenderer> renderer;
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
  // How many draw calls the view takes is a figure of speed: bench/frontend_bench reports it.
}

TEST_F(RenderTest, TimberMapAtNightShowsItsLampsLikeItsReference) {
  DriveTo("19:00");
  Play("expect active @LampuMalamManager.lampu_malam true\n");
  const Verdict v = CompareWithReference(renderer->Capture(), "map1_night");
  EXPECT_TRUE(v.matches) << v.message;
}

TEST_F(RenderTest, ButtonsShowHoverPressAndBeingOff) {
  Play("frames 1\n");
  SceneNode* play = game.GetEngine().FindNode(*game.GetEngine().FindScene("MenuAwal"), "/Canvas/PanelMenuAwal/TombolPlay");
  ASSERT_TRUE(play);
  UiButton& button = *play->Get<UiButton>();
  Rect box;
  for (const InterfaceItem& i : LayoutInterface(game.GetEngine(), kWidth, kHeight))
    if (i.node == play) box = i.rect;
  // A pixel of the button's face, clear of its text.
  const Vec2 corner{box.x + 4, box.y + 4};
  auto faceOf = [&](const ImageTexture& p) {
    const size_t at = (static_cast<size_t>(corner.y) * static_cast<size_t>(p.width) + static_cast<size_t>(corner.x)) * 4;
    return std::array<int, 3>{p.rgba[at], p.rgba[at + 1], p.rgba[at + 2]};
  };
  const PointerState over{true, Centre(box), nullptr};
  const PointerState held{true, over.pixel, &button};
  const auto plain = faceOf(renderer->Capture());
  const auto hovered = faceOf(renderer->Capture(over));
  const auto pressed = faceOf(renderer->Capture(held));
  button.interactable = false;
  const auto off = faceOf(renderer->Capture(over));
  EXPECT_GT(hovered[2], plain[2]) << "hover lightens";
  EXPECT_LT(pressed[2], plain[2]) << "a press darkens";
  EXPECT_LT(off[2], plain[2]) << "not interactable: greyed";
  EXPECT_NEAR(off[0], off[2], 24) << "not interactable: grey, not blue";
  EXPECT_EQ(faceOf(renderer->Capture({true, {1, 1}, nullptr})), off) << "hover elsewhere changes nothing";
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
      if (!near(pixelOf(straight, from), pixelOf(turned, to))) {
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
    const char* why;
  } cases[] = {
      {{0, 1, 3}, "a vertex past the end"},
      {{0, 1, 2, 0}, "a triangle cut short"},
  };
  Engine& engine = game.GetEngine();
  for (const Case& c : cases) {
    renderer->Draw();
    const int drawnWithout = renderer->Stats().drawCalls;  // whatever the loaded scene shows
    auto mesh = std::make_shared<Mesh>();
    mesh->name = std::string("Broken: ") + c.why;
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->indices = c.indices;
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
  Engine& engine = game.GetEngine();
  Play("frames 1\n");
  // Only the cameras made here, with no menu over their view: the menu stage's own camera is
  // switched off and the menu's buttons hidden.
  SceneNode* stage = engine.FindNode(*engine.FindScene("MenuAwal"), "/KameraPanggung");
  SceneNode* buttons = engine.FindNode(*engine.FindScene("MenuAwal"), "/Canvas/PanelMenuAwal");
  ASSERT_TRUE(stage && stage->Get<Camera>() && buttons);
  stage->Get<Camera>()->enabled = false;
  buttons->SetActive(false);
  auto quad = std::make_shared<Mesh>();
  quad->name = "TestQuad";
  quad->positions = {{-5, 0, 0}, {5, 0, 0}, {5, 5, 0}, {-5, 5, 0}};
  quad->normals.assign(4, Vec3{0, 0, -1});
  quad->indices = {0, 1, 2, 0, 2, 3};
  quad->RecalculateBounds();
  auto glowing = [](Colour c) {
    auto m = std::make_shared<RenderMaterial>();
    m->name = "Glow";
    m->shader = "Standard";
    m->colour = c;
    m->SetFloat("_Emission", 1);
    return m;
  };
  // A red wall ahead of the window's camera, covering the upper half of its view; a green one far
  // off to the side ahead of the map camera.
  std::vector<NodeRef> nodes;
  auto wall = [&](Vec3 at, Colour c) {
    NodeRef n = engine.CreateNode("Wall");
    n->SetPosition(at);
    MeshRenderer& r = n->Add<MeshRenderer>();
    r.mesh = quad;
    r.materials = {glowing(c)};
    nodes.push_back(n);
  };
  wall({0, 0, 6}, {1, 0, 0, 1});
  wall({200, 0, 6}, {0, 1, 0, 1});
  auto camera = [&](const char* name, Vec3 at, float yawDeg, int depth, Colour clear, std::string target = "") -> Camera& {
    NodeRef n = engine.CreateNode(name);
    n->SetPosition(at);
    n->SetEulerAngles({0, yawDeg, 0});
    Camera& c = n->Add<Camera>();
    c.depth = depth;
    c.clearColour = clear;
    c.targetTexture = std::move(target);
    nodes.push_back(n);
    return c;
  };
  Camera& front = camera("Front", {0, 0, 0}, 0, 1, {0, 0, 1, 1});
  camera("Behind", {0, 0, 0}, 180, 0, {1, 1, 0, 1});
  camera("Off", {0, 0, 0}, 180, 9, {1, 0, 1, 1}).enabled = false;
  camera("Map", {200, 0, 0}, 0, 0, {0, 0, 0, 1}, "PetaUji");
  NodeRef image = engine.CreateNode("Peta");
  image->Add<FillImage>().sprite.name = "PetaUji";
  RectTransform& rect = image->Add<RectTransform>();
  rect.anchorMin = rect.anchorMax = rect.pivot = {0, 0};
  rect.sizeDelta = {400, 400};  // the bottom-left 200 x 200 pixels of the 960 x 540 view
  nodes.push_back(image);

  auto at = [](const ImageTexture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 4;
    return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
  };
  auto is = [](std::array<int, 3> c, std::array<int, 3> want) {
    for (int k = 0; k < 3; ++k)
      if (std::abs(c[k] - want[k]) > 40) return false;
    return true;
  };
  const std::array<int, 3> red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0}, black{0, 0, 0};
  ImageTexture frame = renderer->Capture();
  EXPECT_TRUE(is(at(frame, 480, 200), red)) << "the front camera sees the wall above the middle";
  EXPECT_TRUE(is(at(frame, 480, 420), blue)) << "and its own clear colour below it";
  EXPECT_TRUE(is(at(frame, 100, 360), green)) << "the map camera's picture, top half: its wall";
  EXPECT_TRUE(is(at(frame, 100, 500), black)) << "the map camera's picture, bottom half: its clear colour";

  front.enabled = false;
  frame = renderer->Capture();
  EXPECT_TRUE(is(at(frame, 480, 200), yellow)) << "the next camera by depth looks away from the wall";

  for (NodeRef& n : nodes) n->Destroy();
  engine.RunFrame();
  frame = renderer->Capture();
  EXPECT_FALSE(is(at(frame, 480, 200), yellow)) << "without cameras the window shows its own view";
}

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
  std::string error;
  auto written = ReadPicture(path, error);
  ASSERT_TRUE(written) << error;
  EXPECT_TRUE(WithinTolerance(ComparePictures(*written, renderer->Capture()), 0));
  EXPECT_EQ(withScreenshots.Execute("screenshot").kind, ConsoleResult::Kind::Error);
  EXPECT_EQ(withScreenshots.Execute("screenshot /no/such/folder/x.png").kind, ConsoleResult::Kind::Error);
  EXPECT_EQ(console.Execute("screenshot " + path.string()).kind, ConsoleResult::Kind::Error)
      << "a console without a renderer has no screenshot command";
}

}  // namespace
}  // namespace muatan
