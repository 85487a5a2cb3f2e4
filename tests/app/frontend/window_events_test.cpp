// The window's events reach the game: a click on PLAY opens the mission panel through the same
// press as the console's, a click that ends elsewhere presses nothing, keys feed the Input, and
// the driving scene's controls and the showroom stage follow the mouse and each finger; without a
// pointer, Tab and the D-pad move a focus through the buttons and Enter or A presses it.

#include "frontend/window_events.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/game_world.h"
#include "core/sound_manager.h"
#include "scene/steering_wheel.h"
#include "frontend/ad_overlay.h"
#include "garage/modifikasi_manager.h"
#include "platform/local_ad_network.h"

namespace muatan {
namespace {

class WindowEventsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(engine().LoadSceneNow("MenuAwal")); }
  Engine& engine() { return game.GetEngine(); }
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
  void MouseMove(SDL_Point at) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = at.x;
    e.motion.y = at.y;
    events.Handle(e, engine(), drawable, requests);
  }
  void Key(Uint32 type, SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    events.Handle(e, engine(), drawable, requests);
  }
  void Stroke(SDL_Keycode key, Uint16 mod = 0) {
    Key(SDL_KEYDOWN, key, mod);
    Key(SDL_KEYUP, key, mod);
  }
  void Pad(Uint8 button) {
    for (Uint32 type : {SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.cbutton.button = button;
      events.Handle(e, engine(), drawable, requests);
    }
  }
  // Tabs on until the focus rests on `path`, once round the buttons at most.
  void TabTo(const std::string& path) {
    for (int i = 0; i < 32 && Focused() != path; ++i) Stroke(SDLK_TAB);
    ASSERT_EQ(Focused(), path);
  }
  std::string Focused() const {
    const UiButton* b = events.Pointer().focused;
    return b ? b->node->Path() : "none";
  }

  Game game{testing::QuietGame()};
  const Drawable drawable{2560, 1600, 2};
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
  events.Handle(lost, engine(), drawable, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 0) << "keys are let go when the window loses focus";

  Key(SDL_KEYDOWN, SDLK_F12);
  Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  Key(SDL_KEYDOWN, SDLK_F1);
  EXPECT_TRUE(requests.screenshot);
  EXPECT_TRUE(requests.toggleFullscreen);
  EXPECT_TRUE(requests.toggleInspector);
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
  Finger(SDL_FINGERDOWN, "/Canvas/Title", 2);
  Finger(SDL_FINGERUP, "/Canvas/Title", 2);
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "a second finger neither presses nor lets go";
  Finger(SDL_FINGERUP, "/Canvas/PanelMenuAwal/TombolPlay");
  EXPECT_TRUE(Node("/Canvas/PanelMisi").ActiveSelf());
  EXPECT_FALSE(Node("/Canvas/PanelMenuAwal").ActiveSelf());
}

TEST_F(WindowEventsTest, ATapThatEndsOffItsButtonPressesNothing) {
  Finger(SDL_FINGERDOWN, "/Canvas/PanelMenuAwal/TombolPlay");
  Finger(SDL_FINGERUP, "/Canvas/Title");
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf());
}

TEST_F(WindowEventsTest, GamepadEventsSteerAndGoBack) {
  SDL_Event axis{};
  axis.type = SDL_CONTROLLERAXISMOTION;
  axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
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
  gone.cdevice.which = 7;
  events.Handle(gone, engine(), drawable, requests);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 0) << "a pad that goes away lets go";
  EXPECT_FALSE(engine().GetInput().GetKey("Escape"));
}

TEST_F(WindowEventsTest, TabWalksTheMainMenuInReadingOrderAndWrapsRound) {
  const std::vector<std::string> order{
      "/Canvas/PanelMenuAwal/TombolHadiah",     "/Canvas/PanelMenuAwal/TombolSettings",
      "/Canvas/PanelMenuAwal/TombolCredit",     "/Canvas/PanelMenuAwal/TombolPlay",
      "/Canvas/PanelMenuAwal/TombolPilihMobil", "/Canvas/PanelMenuAwal/TombolShop",
      "/Canvas/PanelMenuAwal/TombolModifikasi", "/Canvas/PanelMenuAwal/TombolVersi",
  };
  EXPECT_EQ(Focused(), "none") << "no focus shows before the first Tab";
  for (const std::string& path : order) {
    Stroke(SDLK_TAB);
    EXPECT_EQ(Focused(), path);
  }
  Stroke(SDLK_TAB);
  EXPECT_EQ(Focused(), order.front()) << "past the last, round to the first";
  Stroke(SDLK_TAB, KMOD_LSHIFT);
  EXPECT_EQ(Focused(), order.back()) << "Shift+Tab from the first, round to the last";
  Stroke(SDLK_TAB, KMOD_RSHIFT);
  EXPECT_EQ(Focused(), order[order.size() - 2]);

  // The arrows and A/D stay the game's; the focus stays where it is.
  Key(SDL_KEYDOWN, SDLK_RIGHT);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), 1);
  Key(SDL_KEYUP, SDLK_RIGHT);
  Key(SDL_KEYDOWN, SDLK_a);
  EXPECT_FLOAT_EQ(engine().GetInput().GetAxis("Horizontal"), -1);
  Key(SDL_KEYUP, SDLK_a);
  EXPECT_EQ(Focused(), order[order.size() - 2]);

  MouseMove({1, 1});
  EXPECT_EQ(Focused(), "none") << "the mouse moving hides the focus";
  Stroke(SDLK_TAB);
  EXPECT_EQ(Focused(), order[order.size() - 2]) << "the next Tab shows it again where it was";
  Finger(SDL_FINGERDOWN, "/Canvas/Title");
  Finger(SDL_FINGERUP, "/Canvas/Title");
  EXPECT_EQ(Focused(), "none") << "so does a finger";
}

TEST_F(WindowEventsTest, EnterKeypadEnterAndTheButtonAPressTheFocusedButton) {
  struct Case {
    const char* how;
    std::function<void()> press;
  } cases[] = {
      {"Enter", [&] { Stroke(SDLK_RETURN); }},
      {"keypad Enter", [&] { Stroke(SDLK_KP_ENTER); }},
      {"the pad's A", [&] { Pad(SDL_CONTROLLER_BUTTON_A); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    c.press();
    EXPECT_EQ(Focused(), "/Canvas/PanelMenuAwal/TombolHadiah") << "the first press only shows the focus";
    EXPECT_FALSE(Node("/Canvas/Hadiah/PanelHadiah").ActiveSelf());
    TabTo("/Canvas/PanelMenuAwal/TombolPlay");
    c.press();
    EXPECT_TRUE(Node("/Canvas/PanelMisi").ActiveSelf());
    EXPECT_FALSE(Node("/Canvas/PanelMenuAwal").ActiveSelf());
    EXPECT_EQ(Focused(), "/Canvas/PanelMisi/TombolKayu") << "the focus leaves the hidden panel for the one shown";
    TabTo("/Canvas/PanelMisi/TombolKembali");
    c.press();
    EXPECT_TRUE(Node("/Canvas/PanelMenuAwal").ActiveSelf()) << "back to the main menu";
    EXPECT_EQ(Focused(), "/Canvas/PanelMenuAwal/TombolHadiah");
    MouseMove({1, 1});
  }
  // Alt+Enter stays the window's full-screen key.
  Stroke(SDLK_TAB);
  Key(SDL_KEYDOWN, SDLK_RETURN, KMOD_LALT);
  EXPECT_TRUE(requests.toggleFullscreen);
  EXPECT_FALSE(Node("/Canvas/Hadiah/PanelHadiah").ActiveSelf());
}

TEST_F(WindowEventsTest, TheDpadMovesTheFocusAndAHiddenPanelLetsItGo) {
  Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Focused(), "/Canvas/PanelMenuAwal/TombolHadiah") << "the first press shows the focus";
  struct Step {
    Uint8 button;
    const char* to;
  } steps[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "/Canvas/PanelMenuAwal/TombolSettings"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "/Canvas/PanelMenuAwal/TombolCredit"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "/Canvas/PanelMenuAwal/TombolModifikasi"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "/Canvas/PanelMenuAwal/TombolShop"},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, "/Canvas/PanelMenuAwal/TombolPlay"},
      {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "/Canvas/PanelMenuAwal/TombolShop"},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "/Canvas/PanelMenuAwal/TombolPilihMobil"},
  };
  for (const Step& s : steps) {
    Pad(s.button);
    EXPECT_EQ(Focused(), s.to);
  }
  // A panel closed under the focus, by a script rather than the focus's own press.
  Node("/Canvas/PanelMenuAwal").SetActive(false);
  Node("/Canvas/PanelMisi").SetActive(true);
  events.KeepFocus(engine(), drawable);
  EXPECT_EQ(Focused(), "/Canvas/PanelMisi/TombolKayu");
}

// An interstitial of the local network on screen, as the ad manager would show one.
class AdOnScreenTest : public WindowEventsTest {
 protected:
  void SetUp() override {
    WindowEventsTest::SetUp();
    network = engine().Service<LocalAdNetwork>();
    ASSERT_TRUE(network);
    network->SetLoadDelay(std::chrono::milliseconds(0));
    InterstitialAdPtr ad;
    network->LoadInterstitial(std::string(LocalAdNetwork::kTestInterstitialUnit), {},
                              [&ad](InterstitialAdPtr loaded, std::optional<AdError>) { ad = std::move(loaded); });
    ASSERT_TRUE(network->WaitUntilIdle(std::chrono::seconds(5)));
    ASSERT_TRUE(ad);
    network->Show(ad);
    ASSERT_TRUE(network->WaitUntilIdle(std::chrono::seconds(5)));
    ASSERT_TRUE(AdOnScreen(engine()));
  }
  void ClickAt(Vec2 pixel) {
    const Vec2 p = drawable.ToPoints(pixel);
    Mouse(SDL_MOUSEBUTTONDOWN, {static_cast<int>(p.x), static_cast<int>(p.y)});
    Mouse(SDL_MOUSEBUTTONUP, {static_cast<int>(p.x), static_cast<int>(p.y)});
  }
  LocalAdNetwork* network = nullptr;
};

TEST_F(AdOnScreenTest, TheGameBelowGetsNoClickAndTheCloseButtonDismissesIt) {
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_FALSE(Node("/Canvas/PanelMisi").ActiveSelf()) << "PLAY lies under the ad";
  EXPECT_TRUE(AdOnScreen(engine())) << "a click beside the close button leaves the ad";
  const Vec2 close = drawable.ToPoints(Centre(AdCloseButton(drawable.width, drawable.height)));
  Mouse(SDL_MOUSEBUTTONDOWN, {static_cast<int>(close.x), static_cast<int>(close.y)});
  Mouse(SDL_MOUSEBUTTONUP, PointOf("/Canvas/PanelMenuAwal/TombolPlay"));
  EXPECT_TRUE(AdOnScreen(engine())) << "a press on the close button let go elsewhere";
  ClickAt(Centre(AdCloseButton(drawable.width, drawable.height)));
  EXPECT_FALSE(AdOnScreen(engine()));
}

TEST_F(AdOnScreenTest, TheFocusNeitherMovesNorPressesUnderIt) {
  Stroke(SDLK_TAB);
  Pad(SDL_CONTROLLER_BUTTON_DPAD_DOWN);
  EXPECT_EQ(Focused(), "none");
  Stroke(SDLK_RETURN);
  Pad(SDL_CONTROLLER_BUTTON_A);
  EXPECT_FALSE(Node("/Canvas/Hadiah/PanelHadiah").ActiveSelf());
  EXPECT_TRUE(AdOnScreen(engine()));
}

TEST_F(AdOnScreenTest, TheBackKeyDismissesItAndTheGameDoesNotSeeIt) {
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_FALSE(AdOnScreen(engine()));
  EXPECT_FALSE(engine().GetInput().GetKey("Escape"));
  Key(SDL_KEYUP, SDLK_ESCAPE);
  Key(SDL_KEYDOWN, SDLK_ESCAPE);
  EXPECT_TRUE(engine().GetInput().GetKeyDown("Escape")) << "with no ad on screen the back key is the game's again";
}

// The driving scene's controls under the mouse and the fingers.
class DrivingControlsTest : public WindowEventsTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(engine().LoadSceneNow("MainScene"));
    engine().RunFrames(2);
  }
  static constexpr const char* kKontrol = "/TrukAPF(Clone)/Kontrol/Canvas";
  Rect RectOf(const std::string& path) {
    for (const InterfaceItem& i : LayoutInterface(engine(), drawable.width, drawable.height))
      if (i.node->Path() == path) return i.rect;
    ADD_FAILURE() << "no widget at " << path;
    return {};
  }
  // A finger's event at a drawable pixel.
  void FingerAt(Uint32 type, Vec2 pixel, SDL_FingerID finger) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = finger;
    e.tfinger.x = pixel.x / static_cast<float>(drawable.width);
    e.tfinger.y = pixel.y / static_cast<float>(drawable.height);
    events.Handle(e, engine(), drawable, requests);
  }
  const Input& input() { return engine().GetInput(); }
};

TEST_F(DrivingControlsTest, TheMouseHoldsTheHornAndLampButtonsAsTheirKeys) {
  const std::string horn = std::string(kKontrol) + "/Tombol/Klakson";
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf(horn.c_str()));
  engine().RunFrames(2);
  EXPECT_TRUE(input().GetKey("K")) << "held over frames";
  Mouse(SDL_MOUSEBUTTONUP, PointOf(horn.c_str()));
  engine().RunFrame();
  EXPECT_FALSE(input().GetKey("K"));

  // The lamps switch once for a press however long it is held: L goes down once.
  const SceneNode& lamps = *engine().FindScript<SoundManager>()->obj_lampu;
  const bool before = lamps.ActiveSelf();
  const std::string lampu = std::string(kKontrol) + "/Tombol/Lampu";
  Mouse(SDL_MOUSEBUTTONDOWN, PointOf(lampu.c_str()));
  engine().RunFrames(5);
  Mouse(SDL_MOUSEBUTTONUP, PointOf(lampu.c_str()));
  engine().RunFrame();
  EXPECT_NE(lamps.ActiveSelf(), before);
}

TEST_F(DrivingControlsTest, OneFingerOnThePedalAnotherTurningTheWheel) {
  const Rect gas = RectOf(std::string(kKontrol) + "/Kemudi/PedalGas");
  const Rect setir = RectOf(std::string(kKontrol) + "/Kemudi/Setir");
  const SteeringWheel& wheel = *engine().FindNode(*engine().FindScene("MainScene"), std::string(kKontrol) + "/Kemudi/Setir")
                                    ->Get<SteeringWheel>();
  const Vec2 mid = Centre(setir);
  const float r = setir.width * 0.4f;
  FingerAt(SDL_FINGERDOWN, Centre(gas), 1);
  FingerAt(SDL_FINGERDOWN, {mid.x + r, mid.y}, 2);  // the wheel's right side
  engine().RunFrame();
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 1) << "the throttle pedal";
  EXPECT_FLOAT_EQ(input().GetAxis("Horizontal"), 0) << "a wheel only taken hold of is not turned";

  // Round clockwise (y down) a quarter at a time: past the seam at the left, the turn adds up.
  struct Step {
    Vec2 at;
    float degrees;
  } steps[] = {{{mid.x, mid.y + r}, 90}, {{mid.x - r, mid.y}, 180}, {{mid.x, mid.y - r}, 270}, {{mid.x - r, mid.y}, 180}};
  for (const Step& s : steps) {
    FingerAt(SDL_FINGERMOTION, s.at, 2);
    engine().RunFrame();
    EXPECT_NEAR(wheel.angleDegrees, s.degrees, 0.01) << s.degrees;
    EXPECT_NEAR(input().GetAxis("Horizontal"), s.degrees / wheel.lockDegrees, 1e-4) << s.degrees;
  }
  FingerAt(SDL_FINGERUP, {mid.x - r, mid.y}, 2);
  engine().RunFrames(60);
  EXPECT_EQ(wheel.angleDegrees, 0) << "let go, it sprang back";
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 1) << "the other finger still on the pedal";
  FingerAt(SDL_FINGERUP, Centre(gas), 1);
  engine().RunFrame();
  EXPECT_FLOAT_EQ(input().GetAxis("Vertical"), 0);
}

TEST_F(DrivingControlsTest, TheWheelStopsAtItsLockAndTurnsBackAtOnce) {
  const Rect setir = RectOf(std::string(kKontrol) + "/Kemudi/Setir");
  const SteeringWheel& wheel = *engine().FindNode(*engine().FindScene("MainScene"), std::string(kKontrol) + "/Kemudi/Setir")
                                    ->Get<SteeringWheel>();
  const Vec2 mid = drawable.ToPoints(Centre(setir));
  const float r = drawable.ToPoints({setir.width * 0.4f, 0}).x;
  auto at = [&](float degrees) {
    return SDL_Point{static_cast<int>(std::lround(mid.x + r * std::cos(degrees * kDegToRad))),
                     static_cast<int>(std::lround(mid.y + r * std::sin(degrees * kDegToRad)))};
  };
  Mouse(SDL_MOUSEBUTTONDOWN, at(0));
  for (int d = 30; d <= 720; d += 30) MouseMove(at(static_cast<float>(d)));
  EXPECT_FLOAT_EQ(wheel.angleDegrees, wheel.lockDegrees) << "two turns round: held at the lock";
  MouseMove(at(690));
  EXPECT_NEAR(wheel.angleDegrees, wheel.lockDegrees - 30, 1) << "turning back moves it at once";
  Mouse(SDL_MOUSEBUTTONUP, at(690));
  engine().RunFrames(60);
  EXPECT_EQ(wheel.angleDegrees, 0);
}

TEST_F(WindowEventsTest, ADragAcrossTheStageTurnsTheTruckAndAButtonIsNoStage) {
  ASSERT_TRUE(engine().LoadSceneNow("SceneWheel"));
  engine().RunFrames(2);
  const RotateTruckManager* turntable = engine().FindScript<RotateTruckManager>();
  ASSERT_TRUE(turntable);
  const float start = turntable->m_orbitX;
  // Across the middle of the screen, a tenth of its width to the right, in two moves.
  const SDL_Point from{drawable.width / 4, drawable.height / 4};
  Mouse(SDL_MOUSEBUTTONDOWN, from);
  MouseMove({from.x + 50, from.y + 5});
  MouseMove({from.x + 128, from.y});
  engine().RunFrame();
  const float turned = turntable->m_orbitX - start;
  const float canvasPixels = 128 * drawable.pixelsPerPoint / CanvasScale(drawable.width, drawable.height);
  EXPECT_NEAR(turned, canvasPixels * OnScreenControls::kStageDegreesPerPixel, 0.05) << "toward larger angles";
  engine().RunFrame();
  EXPECT_NEAR(turntable->m_orbitX - start, turned, 1e-4) << "the pointer still: the stage stays";
  Mouse(SDL_MOUSEBUTTONUP, {from.x + 128, from.y});
  MouseMove({from.x + 300, from.y});
  engine().RunFrame();
  EXPECT_NEAR(turntable->m_orbitX - start, turned, 1e-4) << "let go, moving the pointer turns nothing";

  // A press on a button and a drag from it: no stage turn.
  const UiButton* button = nullptr;
  Rect rect;
  for (const InterfaceItem& i : LayoutInterface(engine(), drawable.width, drawable.height))
    if (ButtonAt({i}, Centre(i.rect)) && !button) {
      button = i.node->Get<UiButton>();
      rect = i.rect;
    }
  ASSERT_TRUE(button) << "the workshop has buttons";
  const Vec2 on = drawable.ToPoints(Centre(rect));
  const SDL_Point p{static_cast<int>(on.x), static_cast<int>(on.y)};
  ASSERT_EQ(ButtonAt(LayoutInterface(engine(), drawable.width, drawable.height), drawable.FromPoints(on.x, on.y)), button);
  Mouse(SDL_MOUSEBUTTONDOWN, p);
  MouseMove({p.x + 128, p.y});
  engine().RunFrame();
  Mouse(SDL_MOUSEBUTTONUP, {p.x + 128, p.y});
  EXPECT_NEAR(turntable->m_orbitX - start, turned, 1e-4) << "a drag begun on a button";
}

}  // namespace
}  // namespace muatan
