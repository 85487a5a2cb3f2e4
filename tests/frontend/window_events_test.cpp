// The window's events reach the game: a click on PLAY opens the mission panel through the same
// press as the console's, a click that ends elsewhere presses nothing, and keys feed the Input.

#include "frontend/window_events.h"

#include <gtest/gtest.h>

#include "app/game.h"

namespace muatan {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  static GameOptions Options() {
    GameOptions o;
    o.echoLog = false;
    return o;
  }
  void SetUp() override { ASSERT_TRUE(engine().LoadSceneNow("MenuAwal")); }
  Engine& engine() { return game.GetEngine(); }
  SceneNode& Node(const char* path) { return *engine().FindNode(*engine().FindScene("MenuAwal"), path); }

  // Window coordinates (points, half as many as pixels) of the middle of a widget.
  SDL_Point PointOf(const char* path) {
    for (const InterfaceItem& i : LayoutInterface(engine()))
      if (i.node->Path() == path) {
        const Vec2 p = fit.ToWindow({i.rect.x + i.rect.w / 2, i.rect.y + i.rect.h / 2});
        return {static_cast<int>(p.x / kPixelsPerPoint), static_cast<int>(p.y / kPixelsPerPoint)};
      }
    ADD_FAILURE() << "no widget at " << path;
    return {};
  }
  void Mouse(Uint32 type, SDL_Point at) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = at.x;
    e.button.y = at.y;
    events.Handle(e, engine(), fit, kPixelsPerPoint, requests);
  }
  void Key(Uint32 type, SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    events.Handle(e, engine(), fit, kPixelsPerPoint, requests);
  }

  static constexpr float kPixelsPerPoint = 2;
  Game game{Options()};
  CanvasFit fit = FitCanvas(1280, 800);
  WindowEvents events;
  WindowRequests requests;
};

TEST_F(WindowEventsTest, ClickOnPlayOpensTheMissionPanel) {
  const SDL_Point play = PointOf("/Canvas/PanelMenuAwal/TombolPlay");
  Mouse(SDL_MOUSEBUTTONDOWN, play);
  EXPECT_EQ(events.Pointer().held, Node("/Canvas/PanelMenuAwal/TombolPlay").Get<UiButton>()) << "shown pressed";
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "nothing happens before the button is let go";
  Mouse(SDL_MOUSEBUTTONUP, play);
  EXPECT_TRUE(Node("/Canvas/PanelMisi").ActiveSelf());
  EXPECT_FALSE(Node("/Canvas/PanelMenuAwal").ActiveSelf());
  EXPECT_EQ(events.Pointer().held, nullptr);
}

TEST_F(WindowEventsTest, ClickThatEndsOffItsButtonPressesNothing) {
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/Title"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
  // A press begun on empty canvas and let go over the button does not press it either.
  Mouse(SDL_MOUSEBUTTONDOWN, {1, 1});
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
}

TEST_F(WindowEventsTest, KeysGoToTheGameAndWindowKeysToTheWindow) {
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_TRUE(engine().GetInput().GetKeyDown("Escape"));
  Key(SDL_KEYDOWN, SDLK_RIGHT);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 1);
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  events.Handle(lost, engine(), fit, kPixelsPerPoint, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 0) << "keys are let go when the window loses focus";

  Key(SDL_KEYDOWN, SDLK_F12);
  Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(requests.screenshot);
  EXPECT_TRUE(requests.toggleFullscreen);
  EXPECT_FALSE(engine().GetInput().GetKey("F12"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  events.Handle(quit, engine(), fit, kPixelsPerPoint, requests);
  EXPECT_TRUE(requests.close);
}

}  // namespace
}  // namespace muatan
