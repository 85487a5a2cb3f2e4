// The in-game inspector: its prompt runs console commands and keeps what they print, its property
// and field boxes set values through the console's `set prop` and `set field` (with their
// checks), its paths name one node each, and the pointer over its windows is its own, never the
// game's.

#include "frontend/inspector.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/game_world.h"
#include "console/console_values.h"
#include "frontend/gl_surface.h"

namespace muatan {
namespace {

class InspectorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    surface = GlSurface::OpenOffscreen(960, 540, error);
    ASSERT_TRUE(surface) << "off-screen drawing with EGL: " << error;
    surface->Bind();
    ASSERT_TRUE(engine().LoadSceneNow("MenuAwal"));
    engine().RunFrame();
    inspector = Inspector::Create(engine(), game.ConsoleCommands(), nullptr, error);
    ASSERT_TRUE(inspector) << error;
  }
  Engine& engine() { return game.GetEngine(); }
  SceneNode& Node(const char* path) { return *engine().FindNode(*engine().FindScene("MenuAwal"), path); }
  bool InHistory(const std::string& fragment) const {
    const auto& h = inspector->History();
    return std::any_of(h.begin(), h.end(), [&](const std::string& l) { return l.find(fragment) != std::string::npos; });
  }
  bool Takes(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) e.motion.x = x, e.motion.y = y;
    else e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
    return inspector->TakesEvent(e);
  }

  Game game{testing::QuietGame()};
  std::unique_ptr<GlSurface> surface;
  std::unique_ptr<Inspector> inspector;
};

TEST_F(InspectorTest, ThePromptRunsConsoleCommandsAndKeepsWhatTheyPrint) {
  struct Case {
    const char* line;
    const char* kept;  // a line of the history after it ran
  } cases[] = {
      {"pref set-int Uang 1234", "> pref set-int Uang 1234"},
      {"pref get Uang", "1234"},
      {"expect pref Uang 5", "failed: "},
      {"set prop /Canvas/Title TextLabel.text Halo", "> set prop"},
      {"no-such-command", "error: "},
  };
  for (const Case& c : cases) {
    inspector->RunCommand(c.line);
    EXPECT_TRUE(InHistory(c.kept)) << c.line;
  }
  EXPECT_EQ(game.Prefs().GetInt("Uang"), 1234);
  EXPECT_EQ(Node("/Canvas/Title").Get<TextLabel>()->text, "Halo");
  const size_t before = inspector->History().size();
  inspector->RunCommand("   ");
  EXPECT_EQ(inspector->History().size(), before) << "an empty line runs nothing";
  inspector->RunCommand("quit");
  EXPECT_TRUE(engine().QuitRequested()) << "quit from the prompt ends the game";
}

TEST_F(InspectorTest, PropertyBoxesSetValuesAsTheConsoleDoes) {
  NodeRef lamp = engine().CreateNode("Lampu Jalan", engine().FindScene("MenuAwal"));
  lamp->Add<LightSource>();
  SceneNode& title = Node("/Canvas/Title");
  auto property = [&](const char* type, const char* name) -> std::pair<const ComponentInfo*, const PropertyInfo*> {
    const ComponentInfo* t = engine().Components().Find(type);
    return {t, t ? t->FindProperty(name) : nullptr};
  };
  struct Case {
    SceneNode* node;
    const char* type;
    const char* property;
    const char* words;
    bool ok;
  } cases[] = {
      {&title, "TextLabel", "text", "\"Muatan Truk\"", true},
      {&title, "TextLabel", "colour", "FF8000FF", true},
      {&title, "TextLabel", "colour", "oranye", false},
      {lamp.Get(), "LightSource", "intensity", "2.5", true},
      {lamp.Get(), "LightSource", "type", "point", true},
      {lamp.Get(), "LightSource", "type", "spot", false},
  };
  for (const Case& c : cases) {
    const auto [type, p] = property(c.type, c.property);
    ASSERT_TRUE(type && p) << c.type << "." << c.property;
    const ConsoleResult r = inspector->SetProperty(*c.node, *type, *p, c.words);
    EXPECT_EQ(r.kind == ConsoleResult::Kind::Ok, c.ok) << c.type << "." << c.property << " " << c.words << ": " << r.message;
  }
  EXPECT_EQ(title.Get<TextLabel>()->text, "Muatan Truk");
  EXPECT_EQ(title.Get<TextLabel>()->colour, (Colour{1, 128 / 255.0f, 0, 1})) << "a refused value leaves the last good one";
  EXPECT_FLOAT_EQ(lamp->Get<LightSource>()->intensity, 2.5f) << "a node whose name has a space is reached";
  EXPECT_EQ(lamp->Get<LightSource>()->type, LightType::Point);
  EXPECT_TRUE(InHistory("error: ")) << "a refused value says why";
}

TEST_F(InspectorTest, FieldBoxesSetScriptFieldsAsTheConsoleDoes) {
  ASSERT_TRUE(engine().LoadSceneNow("MainScene"));
  engine().RunFrame();
  const Scene& scene = *engine().FindScene("MainScene");
  auto scriptOn = [&](const char* path) -> SceneScript& {
    SceneNode* n = engine().FindNode(scene, path);
    if (!n) n = engine().KeptScene().Find(path);
    EXPECT_TRUE(n && !n->Scripts().empty()) << path;
    return *n->Scripts().back();
  };
  struct Case {
    const char* path;
    const char* field;
    const char* words;
    bool ok;
    const char* shownAfter;  // how the console shows the field afterwards
  } cases[] = {
      {"/Hujan", "index_hujan", "2", true, "2"},
      {"/Hujan", "index_hujan", "dua", false, "2"},
      {"/Clock", "longtime", "0.25", true, "0.25"},
      {"/Clock", "color_malam", "336699", true, "336699FF"},
      {"/Clock", "m_textTimeCurr", "\"07:30 pagi\"", true, "\"07:30 pagi\""},
      {"/Clock", "kondisi_malam", "true", true, "true"},
      {"/Clock", "kondisi_malam", "maybe", false, "true"},
      {"/AdManager", "interstitialRealAdID", "iklan-2", true, "\"iklan-2\""},
      {"/GameManager", "rotasispawn", "0 90 0", true, "0 90 0"},
  };
  for (const Case& c : cases) {
    SceneScript& script = scriptOn(c.path);
    const FieldInfo* field = script.Class().FindField(c.field);
    ASSERT_TRUE(field) << c.field;
    EXPECT_TRUE(Inspector::Editable(field->get(script))) << c.field;
    const ConsoleResult r = inspector->SetField(script.Node(), script, *field, c.words);
    EXPECT_EQ(r.kind == ConsoleResult::Kind::Ok, c.ok) << c.field << " " << c.words << ": " << r.message;
    EXPECT_EQ(ShowView(field->get(script)), c.shownAfter) << c.field << " " << c.words;
  }
  EXPECT_TRUE(InHistory("> set field MainScene:/Clock TimeManager.longtime 0.25"));
  EXPECT_TRUE(InHistory("error: ")) << "a refused value says why";
  // References and lists are shown, not edited.
  SceneScript& clock = scriptOn("/Clock");
  for (const char* shownOnly : {"sunTransform", "sun_intensity", "skybox_mat", "index_sky_transition"})
    EXPECT_FALSE(Inspector::Editable(clock.Class().FindField(shownOnly)->get(clock))) << shownOnly;
}

TEST_F(InspectorTest, PathsNameOneNodeEach) {
  NodeRef spaced = engine().CreateNode("Lampu Jalan", engine().FindScene("MenuAwal"));
  std::string error;
  Console console(engine(), std::cout, game.ConsoleCommands());
  SceneNode* kept = engine().KeptScene().Find("/AdManager");
  ASSERT_TRUE(kept) << "the ad manager stays between scenes";
  for (SceneNode* n : {&Node("/Canvas/Title"), spaced.Get(), kept}) {
    const ConsoleArgs words = Console::Split(Inspector::PathOf(*n));
    ASSERT_EQ(words.size(), 1u) << Inspector::PathOf(*n);
    EXPECT_EQ(console.ResolvePath(words[0], error), n) << Inspector::PathOf(*n) << ": " << error;
  }
  EXPECT_EQ(Inspector::PathOf(Node("/Canvas/Title")), "MenuAwal:/Canvas/Title");
}

TEST_F(InspectorTest, ThePointerOverItsWindowsIsItsOwnOnlyWhileOpen) {
  EXPECT_FALSE(Takes(SDL_MOUSEMOTION, 40, 40)) << "closed, it takes nothing";
  inspector->SetOpen(true);
  inspector->Draw(960, 540);  // its windows appear
  struct Case {
    int x, y;
    bool taken;
    const char* why;
  } cases[] = {
      {40, 40, true, "over the node tree"},
      {700, 100, false, "over the game, beside the inspector"},
      {480, 500, true, "over the console"},
  };
  for (const Case& c : cases) {
    Takes(SDL_MOUSEMOTION, c.x, c.y);
    inspector->Draw(960, 540);  // ImGui learns what lies under the pointer as it draws
    EXPECT_EQ(Takes(SDL_MOUSEBUTTONDOWN, c.x, c.y), c.taken) << c.why;
    EXPECT_EQ(Takes(SDL_MOUSEBUTTONUP, c.x, c.y), c.taken) << c.why;
    inspector->Draw(960, 540);
  }
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.keysym.sym = SDLK_LEFT;
  EXPECT_FALSE(inspector->TakesEvent(key)) << "no box of its own has the keyboard";
  inspector->SetOpen(false);
  EXPECT_FALSE(Takes(SDL_MOUSEBUTTONDOWN, 40, 40));
}

}  // namespace
}  // namespace muatan
