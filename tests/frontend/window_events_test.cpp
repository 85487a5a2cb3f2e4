// The window's events reach the game: a click on PLAY opens the mission panel through the same
// press as the console's, a click that ends elsewhere presses nothing, and keys feed the Input.

#include "frontend/window_events.h"

#include <gtest/gtest.h>

#include "app/game.h"
#include "frontend/ad_overlay.h"
#include "platform/local_ad_network.h"

namespace muatan {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  // Static because the initializer of game calls it while the fixture is still being constructed.
  static GameOptions Options() {
    GameOptions o;
    o.echoLog = false;
    return o;
  }
  // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can rely on the
  // scene being loaded.
  void SetUp() override { ASSERT_TRUE(engine().LoadSceneNow("MenuAwal")); }
  Engine& engine() { return game.GetEngine(); }
  // Precondition: MenuAwal is loaded and holds the path, since both lookups are dereferenced
  // directly. Hidden nodes are found too, which the tests need to ask whether a closed panel is
  // still closed.
  SceneNode& Node(const char* path) { return *engine().FindNode(*engine().FindScene("MenuAwal"), path); }

  // Window coordinates (points, half as many as pixels) of the middle of a widget.
  SDL_Point PointOf(const char* path) {
    for (const InterfaceItem& i : LayoutInterface(engine(), drawable.width, drawable.height))
      if (i.node->Path() == path) {
        const Vec2 p = drawable.ToPoints(Centre(i.rect));
        return {static_cast<int>(p.x), static_cast<int>(p.y)};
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
    events.Handle(e, engine(), drawable, requests);
  }
  // A finger's event at the middle of a widget, as SDL gives it: a share of the window's size.
  void Finger(Uint32 type, const char* path, SDL_FingerID finger = 1) {
    const SDL_Point p = PointOf(path);
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = static_cast<float>(p.x) * drawable.pixelsPerPoint / static_cast<float>(drawable.width);
    e.tfinger.y = static_cast<float>(p.y) * drawable.pixelsPerPoint / static_cast<float>(drawable.height);
    events.Handle(e, engine(), drawable, requests);
  }
  void Key(Uint32 type, SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    events.Handle(e, engine(), drawable, requests);
  }

  // Declared before events so that it is destroyed after it: the pointer state in events refers to
  // buttons that belong to the game's scenes.
  Game game{Options()};
  // A window of 1280 by 800 points at two pixels per point. A scale other than 1 makes a mix-up of
  // points and pixels show up as a missed widget.
  const Drawable drawable{2560, 1600, 2};
  WindowEvents events;
  WindowRequests requests;
};

TEST_F(WindowEventsTest, ClickOnPlayOpensTheMissionPanel) {
  // Taken once and used for both halves of the click, so press and release fall on the same point.
  const SDL_Point play = PointOf("/Canvas/PanelMenuAwal/TombolPlay");
  Mouse(SDL_MOUSEBUTTONDOWN, play);
  EXPECT_EQ(events.Pointer().held, Node("/Canvas/PanelMenuAwal/TombolPlay").Get<UiButton>()) << "shown pressed";
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "nothing happens before the button is let go";
  Mouse(SDL_MOUSEBUTTONUP, play);
  EXPECT_TRUE(Node("/Canvas/PanelMisi").ActiveSelf());
  EXPECT_FALSE(Node("/Canvas/PanelMenuAwal").ActiveSelf());
  // The release must also clear the held button, or PLAY would still be shown pressed.
  EXPECT_EQ(events.Pointer().held, nullptr);
}

// A press needs both halves of the click on the same button. The two parts cover a wrong end and a
// wrong start, and the panel must stay closed after both.
TEST_F(WindowEventsTest, ClickThatEndsOffItsButtonPressesNothing) {
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/Title"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
  // A press begun on empty canvas and let go over the button does not press it either.
  Mouse(SDL_MOUSEBUTTONDOWN, {1, 1});
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
}

// Covers both destinations of a key: Escape and the arrow go to Input, while F12, Alt+Enter and F1
// become flags in requests.
TEST_F(WindowEventsTest, KeysGoToTheGameAndWindowKeysToTheWindow) {
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_TRUE(engine().GetInput().GetKeyDown("Escape"));
  Key(SDL_KEYDOWN, SDLK_RIGHT);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 1);
  // The right arrow is still down here and no key-up follows. Losing the focus has to release it,
  // because a key let go over another window sends no event to this one.
  SDL_Event lost{};
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  events.Handle(lost, engine(), drawable, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 0) << "keys are let go when the window loses focus";

  Key(SDL_KEYDOWN, SDLK_F12);
  Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  Key(SDL_KEYDOWN, SDLK_F1);
  // The three flags are read after all three keys, so a later event must not clear the request of
  // an earlier one.
  EXPECT_TRUE(requests.screenshot);
  EXPECT_TRUE(requests.toggleFullscreen);
  EXPECT_TRUE(requests.toggleInspector);
  // A key taken by the window must not reach the game as well.
  EXPECT_FALSE(engine().GetInput().GetKey("F12"));
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  events.Handle(quit, engine(), drawable, requests);
  EXPECT_TRUE(requests.close);
}

TEST_F(WindowEventsTest, ATapOnPlayOpensTheMissionPanelOnce) {
  // SDL sends the mouse events it makes of a touch as well; they press nothing of their own.
  auto touchMouse = [&](Uint32 type) {
    const SDL_Point p = PointOf("/Canvas/PanelMenuAwal/TombolPlay");
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    // SDL marks the mouse events it makes from a touch with this id. Without the mark, the down
    // and up below would count as a real click and open the panel.
    e.button.which = SDL_TOUCH_MOUSEID;
    e.button.x = p.x;
    e.button.y = p.y;
    events.Handle(e, engine(), drawable, requests);
  };
  touchMouse(SDL_MOUSEBUTTONDOWN);
  touchMouse(SDL_MOUSEBUTTONUP);
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "a touch's mouse events alone press nothing";

  Finger(SDL_FINGERDOWN, "/Canvas/PanelMenuAwal/TombolPlay");
  EXPECT_EQ(events.Pointer().held, Node("/Canvas/PanelMenuAwal/TombolPlay").Get<UiButton>()) << "shown pressed";
  // Finger 2 taps the title while finger 1 still holds PLAY. Its release must not end the first
  // finger's press, so the pointer has to remember which finger began it.
  Finger(SDL_FINGERDOWN, "/Canvas/Title", 2);
  Finger(SDL_FINGERUP, "/Canvas/Title", 2);
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "a second finger neither presses nor lets go";
  Finger(SDL_FINGERUP, "/Canvas/PanelMenuAwal/TombolPlay");
  EXPECT_TRUE(Node("/Canvas/PanelMisi").ActiveSelf());
  EXPECT_FALSE(Node("/Canvas/PanelMenuAwal").ActiveSelf());
}

// The finger counterpart of the mouse test above: the position of the release decides, not just
// the start of the press.
TEST_F(WindowEventsTest, ATapThatEndsOffItsButtonPressesNothing) {
  Finger(SDL_FINGERDOWN, "/Canvas/PanelMenuAwal/TombolPlay");
  Finger(SDL_FINGERUP, "/Canvas/Title");
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
}

TEST_F(WindowEventsTest, GamepadEventsSteerAndGoBack) {
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
  // The lowest value of SDL's signed 16-bit axis. The result must be exactly -1: dividing by 32767
  // without a clamp would give about -1.00003 and fail the comparison.
  axis.caxis.value = -32768;
  events.Handle(axis, engine(), drawable, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), -1);
  SDL_Event back{};
  back.type = SDL_CONTROLLERBUTTONDOWN;
  back.cbutton.button = SDL_CONTROLLER_BUTTON_BACK;
  events.Handle(back, engine(), drawable, requests);
  EXPECT_TRUE(engine().GetInput().GetKeyDown("Escape"));
  SDL_Event gone{};
  gone.type = SDL_CONTROLLERDEVICEREMOVED;
  // Neither earlier event was given the id 7, so the stick and the Back button must be released
  // without a matching pad id.
  gone.cdevice.which = 7;
  events.Handle(gone, engine(), drawable, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 0) << "a pad that goes away lets go";
  EXPECT_FALSE(engine().GetInput().GetKey("Escape"));
}

// An interstitial of the local network on screen, as the ad manager would show one.
class AdOnScreenTest : public WindowEventsTest {
 protected:
  // Loads an interstitial and shows it before the test body runs. Both steps finish
  // asynchronously, so each is followed by a wait; without the first, ad could still be empty when
  // Show is called.
  void SetUp() override {
    WindowEventsTest::SetUp();
    network = engine().Service<LocalAdNetwork>();
    ASSERT_TRUE(network);
    network->SetLoadDelay(std::chrono::milliseconds(0));
    InterstitialAdPtr ad;
    // The callback writes to the local ad through a reference, so the wait below has to come
    // before ad is read.
    network->LoadInterstitial(std::string(LocalAdNetwork::kTestInterstitialUnit), {},
                              [&ad](InterstitialAdPtr loaded, std::optional<AdError>) { ad = std::move(loaded); });
    ASSERT_TRUE(network->WaitUntilIdle(std::chrono::seconds(5)));
    ASSERT_TRUE(ad);
    network->Show(ad);
    ASSERT_TRUE(network->WaitUntilIdle(std::chrono::seconds(5)));
    ASSERT_TRUE(AdOnScreen(engine()));
  }
  // Takes drawable pixels, as AdCloseButton gives them, and converts to points for the mouse
  // events. Press and release fall on the same point.
  void ClickAt(Vec2 pixel) {
    const Vec2 p = drawable.ToPoints(pixel);
    Mouse(SDL_MOUSEBUTTONDOWN, {static_cast<int>(p.x), static_cast<int>(p.y)});
    Mouse(SDL_MOUSEBUTTONUP, {static_cast<int>(p.x), static_cast<int>(p.y)});
  }
  LocalAdNetwork* network = nullptr;
};

// The order matters: the clicks that must leave the ad up come first, and the one that dismisses
// it comes last.
TEST_F(AdOnScreenTest, TheGameBelowGetsNoClickAndTheCloseButtonDismissesIt) {
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "PLAY lies under the ad";
  EXPECT_TRUE(AdOnScreen(engine())) << "a click beside the close button leaves the ad";
  const Vec2 close = drawable.ToPoints(Centre(AdCloseButton(drawable.width, drawable.height)));
  Mouse(SDL_MOUSEBUTTONDOWN, {static_cast<int>(close.x), static_cast<int>(close.y)});
  // The release lands where PLAY is, so this checks that the close button, like the game's own
  // buttons, needs both halves of the click.
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_TRUE(AdOnScreen(engine())) << "a press on the close button let go elsewhere";
  ClickAt(Centre(AdCloseButton(drawable.width, drawable.height)));
  EXPECT_FALSE(AdOnScreen(engine()));
}

TEST_F(AdOnScreenTest, TheBackKeyDismissesItAndTheGameDoesNotSeeIt) {
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_FALSE(AdOnScreen(engine()));
  // The press that dismissed the ad is used up by it. If it also reached Input, one press would
  // both close the ad and go back in the game.
  EXPECT_FALSE(engine().GetInput().GetKey("Escape"));
  // Ends the press that closed the ad, so the next key-down is a new press with no ad in the way.
  Key(SDL_KEYUP, SDLK_ESCAPE);
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_TRUE(engine().GetInput().GetKeyDown("Escape")) << "with no ad on screen the back key is the game's again";
}

}  // namespace
}  // namespace muatan
