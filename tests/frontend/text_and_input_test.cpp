// Text and keys as the player meets them: UTF-8 read safely, the default font found and its
// glyphs packed, and the keyboard turned into the keys and axes the scripts read.

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_keycode.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "frontend/input_feed.h"
#include "frontend/text.h"

namespace muatan {
namespace {

// A broken sequence does not always cost one U+FFFD. The two overlong bytes and the three
// surrogate bytes each collapse into a single one, while FF and the stray 80 after it give one
// apiece. A byte that cannot continue a sequence is read afresh, so the z after E2 82 survives.
TEST(DecodeUtf8, CharactersAndBrokenSequences) {
  struct Case {
    std::string bytes;
    std::u32string expected;
    const char* why;
  } cases[] = {
      {"Rp.40.000", U"Rp.40.000", "ASCII"},
      {"Kecepatan \xC2\xB1 \xE2\x82\xAC", U"Kecepatan \u00B1 \u20AC", "two and three bytes"},
      {"\xF0\x9F\x9A\x9A", U"\U0001F69A", "four bytes"},
      {"a\xE2\x82", U"a\uFFFD", "cut short at the end"},
      {"\xE2\x82z", U"\uFFFDz", "cut short before an ASCII byte, which is kept"},
      {"\xC0\xAF", U"\uFFFD", "overlong"},
      {"\xED\xA0\x80", U"\uFFFD", "a surrogate"},
      {"\xFF\x80!", U"\uFFFD\uFFFD!", "bytes that start nothing"},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeUtf8(c.bytes), c.expected) << c.why;
}

TEST(GlyphAtlas, DefaultFontRendersGlyphsOnceIntoSeparateCells) {
  const auto file = FindFontFile();
  // ASSERT rather than EXPECT, because the rest opens this path and dereferences the font.
  ASSERT_FALSE(file.empty()) << "fontconfig finds DejaVu Sans (fonts-dejavu-core)";
  std::string error;
  auto font = FontFace::Open(file, error);
  ASSERT_TRUE(font) << error;
  GlyphAtlas& atlas = font->AtlasFor(32);
  const Glyph a = atlas.Get(U'A');
  const Glyph w = atlas.Get(U'W');
  EXPECT_GT(a.w, 0);
  EXPECT_GT(a.advance, 0);
  // Two rectangles are apart when one ends at or before the start of the other on either axis, so
  // cells that merely touch pass.
  EXPECT_TRUE(a.x + a.w <= w.x || w.x + w.w <= a.x || a.y + a.h <= w.y || w.y + w.h <= a.y) << "cells overlap";
  // Clears the dirty state left by A and W, so that what Dirty reports below comes from the later
  // calls alone.
  atlas.MarkUploaded();
  atlas.Get(U'A');
  EXPECT_FALSE(atlas.Dirty()) << "a cached glyph is not rendered again";
  // This character has not been asked for yet, so it must be rendered and make the atlas dirty
  // again.
  const Glyph e = atlas.Get(U'\u00E9');
  ASSERT_TRUE(atlas.Dirty());
  // Only the changed rows go to the texture again, with the margin filtering reads at the edges.
  const GlyphAtlas::Rows rows = atlas.DirtyRows();
  // One margin row is added on each side and clamped to the atlas. A glyph with y 10 and h 20
  // covers rows 10 to 29 and gives 9 and 31, so last is one past the lower margin row.
  EXPECT_EQ(rows.first, std::max(0, e.y - 1));
  EXPECT_EQ(rows.last, std::min(GlyphAtlas::kSize, e.y + e.h + 1));
  EXPECT_GT(atlas.Width(U"AW"), atlas.Width(U"A"));
  EXPECT_FALSE(FontFace::Open("/no/such/font.ttf", error));
}

TEST(GlyphAtlas, PairsAreKernedAsTheFontSays) {
  std::string error;
  auto font = FontFace::Open(FindFontFile(), error);
  ASSERT_TRUE(font) << error;
  GlyphAtlas& atlas = font->AtlasFor(44);
  EXPECT_LT(atlas.Kerning(U'A', U'V'), 0) << "A and V tuck together";
  EXPECT_FLOAT_EQ(atlas.Width(U"AV"), atlas.Width(U"A") + atlas.Width(U"V") + atlas.Kerning(U'A', U'V'));
  EXPECT_FLOAT_EQ(atlas.Kerning(U'H', U'H'), 0) << "straight stems keep their spacing";
}

TEST(SetInBox, TextThatFitsKeepsItsSizeAndLongerTextShrinksOrWraps) {
  std::string error;
  auto font = FontFace::Open(FindFontFile(), error);
  ASSERT_TRUE(font) << error;
  struct Case {
    const char* text;
    Rect box;
    bool wrap;
    int pixelsAtMost, pixelsAtLeast;  // the size it is drawn at
    bool fits;
    const char* why;
  } cases[] = {
      {"PLAY", {0, 0, 400, 100}, false, 44, 44, true, "fits: the size asked for"},
      {"PENGATURAN", {0, 0, 250, 60}, false, 43, 22, true, "too wide: smaller until it fits"},
      {"Rp.20.000", {0, 0, 400, 30}, false, 43, 22, true, "too tall: smaller until it fits"},
      {"Front bumper and rear bumper", {0, 0, 300, 130}, true, 44, 22, true, "wraps onto lines that fit"},
      {"Front bumper and rear bumper and wheels", {0, 0, 120, 40}, false, 22, 22, false,
       "too long at the smallest size: drawn at it, and it overruns"},
  };
  for (const Case& c : cases) {
    const SetText set = SetInBox(*font, c.text, c.box, 44, 22, c.wrap);
    EXPECT_LE(set.pixelSize, c.pixelsAtMost) << c.why;
    EXPECT_GE(set.pixelSize, c.pixelsAtLeast) << c.why;
    EXPECT_EQ(set.fits, c.fits) << c.why;
    if (c.fits) {
      EXPECT_GE(set.ink.x, c.box.x - 1) << c.why;
      EXPECT_LE(set.ink.x + set.ink.width, c.box.x + c.box.width + 1) << c.why;
    }
  }
  // Wrapped, the lines stack: the ink is taller than one line's.
  const SetText wrapped = SetInBox(*font, "Front bumper and rear bumper", {0, 0, 300, 130}, 44, 22, true);
  EXPECT_GT(wrapped.ink.height, font->AtlasFor(wrapped.pixelSize).LineHeight());
  EXPECT_EQ(SetInBox(*font, "", {0, 0, 10, 10}, 44, 22, false).glyphs.size(), 0u);
}

TEST(SetInterfaceText, EachStyleOfTheTypeScaleHasItsSizeAndFace) {
  std::string error;
  auto fonts = InterfaceFonts::Open(error);
  ASSERT_TRUE(fonts) << error;
  ASSERT_NE(&fonts->Face(true), &fonts->Face(false)) << "fontconfig finds DejaVu Sans Bold (fonts-dejavu-core)";
  struct Case {
    TextStyle style;
    int pixels;  // at 1.5 drawable pixels a unit
    bool bold;
  } cases[] = {{TextStyle::Title, 96, true}, {TextStyle::Body, 66, false}, {TextStyle::Small, 48, false}};
  for (const Case& c : cases) {
    const SetText set = SetInterfaceText(*fonts, "Muatan", {0, 0, 1200, 200}, 1.5f, c.style);
    EXPECT_EQ(set.pixelSize, c.pixels);
    EXPECT_EQ(set.atlas, &fonts->Face(c.bold).AtlasFor(c.pixels));
  }
  // Kept off the sides: text that would reach them is drawn smaller.
  const SetText wide = SetInterfaceText(*fonts, "PENGATURAN", {0, 0, 300, 100}, 1.0f);
  EXPECT_GE(wide.ink.x, 10 - 1);
  EXPECT_LE(wide.ink.x + wide.ink.width, 290 + 1);
}

TEST(KeyboardFeed, KeysAndSteeringAndPedalAxes) {
  struct Step {
    int key;
    bool down;
    float axis, vertical;
    const char* why;
  } steps[] = {
      {SDLK_RIGHT, true, 1, 0, "right arrow"},
      {SDLK_a, true, 0, 0, "left and right together cancel"},
      {SDLK_RIGHT, false, -1, 0, "A alone steers left"},
      {SDLK_LEFT, true, -1, 0, "two left keys"},
      {SDLK_a, false, -1, 0, "one left key still held"},
      {SDLK_LEFT, false, 0, 0, "all released"},
      {SDLK_d, true, 1, 0, "D steers right"},
      {SDLK_UP, true, 1, 1, "Up is the throttle"},
      {SDLK_s, true, 1, 0, "the brake against it: nothing"},
      {SDLK_UP, false, 1, -1, "S alone brakes (and reverses once stopped)"},
      {SDLK_DOWN, true, 1, -1, "two brake keys"},
      {SDLK_s, false, 1, -1, "one still held"},
      {SDLK_DOWN, false, 1, 0, "all released"},
      {SDLK_w, true, 1, 1, "W is the throttle too"},
  };
  Input input;
  InputFeed feed;
  for (const Step& s : steps) {
    EXPECT_TRUE(feed.Key(s.key, s.down, input)) << s.why;
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), s.axis) << s.why;
    EXPECT_FLOAT_EQ(input.GetAxis("hor"), s.axis * InputFeed::kStageTurnDegreesPerSecond) << "the stage turns: " << s.why;
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), s.vertical) << s.why;
  }
  // The throttle key and the gamepad's triggers share the pedals' axis, within its range.
  feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, input);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1);
  feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, input);
  feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767, input);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0) << "W against the left trigger";
  feed.ReleaseAll(input);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0) << "focus lost";
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0) << "focus lost";
  EXPECT_FALSE(input.GetKey("D"));
  EXPECT_FALSE(input.GetKey("W"));

  feed.Key(SDLK_ESCAPE, true, input);
  EXPECT_TRUE(input.GetKeyDown("Escape")) << "Escape is the back key";
  for (auto [key, name] : {std::pair{SDLK_k, "K"}, {SDLK_h, "H"}, {SDLK_l, "L"}, {SDLK_SPACE, "Space"}, {SDLK_r, "R"}}) {
    feed.Key(key, true, input);
    EXPECT_TRUE(input.GetKey(name)) << name;
  }
  EXPECT_FALSE(feed.Key(SDLK_F5, true, input)) << "keys the game does not read";
}

// State carries over from row to row: the stick stays at -0.5 while the triggers move. Vertical is
// the right trigger minus the left, so 1 - 0.5 gives 0.5, and releasing the right one leaves -0.5.
// Stick travel is rescaled beyond the dead zone: -19660 is about -0.6 of full range yet must read
// -0.5, which fits a zone of about a fifth, (0.6 - 0.2) / 0.8.
TEST(GamepadFeed, StickTriggersAndBackButton) {
  struct Step {
    bool axis;  // an axis motion, else a button edge
    // For a button row, any value but 0 means pressed.
    int which, value;
    float horizontal, vertical;
    bool escape;
    const char* why;
  } steps[] = {
      {true, SDL_CONTROLLER_AXIS_LEFTX, 32767, 1, 0, false, "the stick full right steers right"},
      {true, SDL_CONTROLLER_AXIS_LEFTX, -32768, -1, 0, false, "full left"},
      {true, SDL_CONTROLLER_AXIS_LEFTX, 3000, 0, 0, false, "a stick at rest drifts a little: nothing"},
      {true, SDL_CONTROLLER_AXIS_LEFTX, -19660, -0.5f, 0, false, "between the dead zone and the end: in proportion"},
      {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, -0.5f, 1, false, "the right trigger drives forward"},
      {true, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16384, -0.5f, 0.5f, false, "the left trigger holds back"},
      {true, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0, -0.5f, -0.5f, false, "the left trigger alone reverses"},
      {false, SDL_CONTROLLER_BUTTON_BACK, 1, -0.5f, -0.5f, true, "the back button is the back key"},
      {false, SDL_CONTROLLER_BUTTON_BACK, 0, -0.5f, -0.5f, false, "let go"},
  };
  Input input;
  InputFeed feed;
  for (const Step& s : steps) {
    EXPECT_TRUE(s.axis ? feed.PadAxis(s.which, s.value, input) : feed.PadButton(s.which, s.value != 0, input)) << s.why;
    // A tolerance is needed because raw values do not divide evenly: 16384 / 32767 is slightly
    // over 0.5.
    EXPECT_NEAR(input.GetAxis("Horizontal"), s.horizontal, 1e-3) << s.why;
    EXPECT_NEAR(input.GetAxis("Vertical"), s.vertical, 1e-3) << s.why;
    EXPECT_EQ(input.GetKey("Escape"), s.escape) << s.why;
  }
  EXPECT_FALSE(feed.PadAxis(SDL_CONTROLLER_AXIS_RIGHTY, 32767, input)) << "axes the game does not read";
  EXPECT_TRUE(feed.PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, -32768, input));
  EXPECT_FLOAT_EQ(input.GetAxis("hor"), -InputFeed::kStageTurnDegreesPerSecond) << "the right stick turns the stage";
  // The -0.5 is the left stick's position, left over from the table.
  EXPECT_NEAR(input.GetAxis("Horizontal"), -0.5f, 1e-3) << "and steers nothing";
  // Centres the right stick, so the later checks of "hor" see the keys alone.
  feed.PadAxis(SDL_CONTROLLER_AXIS_RIGHTX, 3000, input);
  EXPECT_EQ(input.GetAxis("hor"), 0) << "at rest";
  EXPECT_FALSE(feed.PadButton(SDL_CONTROLLER_BUTTON_A, true, input));

  // The keys and the stick steer together, within the axis' range.
  feed.PadAxis(SDL_CONTROLLER_AXIS_LEFTX, 32767, input);
  // Key and stick both give 1, and the sum must be held to 1 rather than reach 2.
  feed.Key(SDLK_RIGHT, true, input);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 1);
  // Left goes down before Right comes up; afterwards the keys give -1 and the stick 1, which sum
  // to 0.
  feed.Key(SDLK_LEFT, true, input);
  feed.Key(SDLK_RIGHT, false, input);
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0) << "the left key against the stick right";
  EXPECT_FLOAT_EQ(input.GetAxis("hor"), -InputFeed::kStageTurnDegreesPerSecond)
      << "the stage's axis follows the keys, not the left stick";

  // A pad that goes away lets go of what it held; the keyboard keeps its own.
  feed.PadButton(SDL_CONTROLLER_BUTTON_BACK, true, input);
  // The pad still holds Back, the left stick full right and the left trigger at half. Dropping
  // them leaves the Left key's -1 on Horizontal and brings Vertical from -0.5 back to 0.
  feed.ReleasePad(input);
  EXPECT_FALSE(input.GetKey("Escape"));
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -1);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
}

TEST(RebindingFeed, TheBindingsDecideWhichKeyAndButtonPressWhatAndAResetGivesTheDefaultsBack) {
  Input input;
  InputFeed feed;
  PlayerOptions o;
  o.BindKey(PlayerAction::Horn, "J");
  o.BindKey(PlayerAction::Back, "Q");
  o.BindKey(PlayerAction::SteerLeft, "Left");
  o.BindPad(PlayerAction::Throttle, "a");
  o.BindPad(PlayerAction::Horn, "lefttrigger");
  EXPECT_TRUE(feed.UseBindings(o, &input).empty());

  EXPECT_TRUE(feed.Key(SDLK_j, true, input));
  EXPECT_TRUE(input.GetKey("K")) << "J sounds the horn the scripts know as K";
  feed.Key(SDLK_j, false, input);
  EXPECT_FALSE(feed.Key(SDLK_k, true, input)) << "K is nobody's key now";
  EXPECT_FALSE(input.GetKey("K"));
  EXPECT_FALSE(feed.Key(SDLK_a, true, input)) << "A left the steering";
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0);
  EXPECT_TRUE(feed.IsBackKey(SDLK_q) && !feed.IsBackKey(SDLK_ESCAPE));
  EXPECT_TRUE(feed.IsBackKey(SDLK_AC_BACK)) << "the phone-style back key stays the back key";

  EXPECT_TRUE(feed.PadButton(SDL_CONTROLLER_BUTTON_A, true, input));
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1) << "a button on a pedal presses it fully";
  feed.PadButton(SDL_CONTROLLER_BUTTON_A, false, input);
  EXPECT_FALSE(feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767, input)) << "the right trigger is nobody's";
  feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 8000, input);
  EXPECT_FALSE(input.GetKey("K")) << "a trigger pulled a little presses no button's action";
  feed.PadAxis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 30000, input);
  EXPECT_TRUE(input.GetKey("K")) << "pulled past half it does";
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0) << "and brakes no longer";
  EXPECT_TRUE(feed.PadButton(SDL_CONTROLLER_BUTTON_START, true, input));
  EXPECT_TRUE(input.GetKey("Escape")) << "start is the back key whatever the bindings";

  // New bindings let go of what the old ones held.
  o.ResetBinding(PlayerAction::Horn);
  feed.UseBindings(o, &input);
  EXPECT_FALSE(input.GetKey("K"));
  EXPECT_FALSE(input.GetKey("Escape"));
  feed.Key(SDLK_k, true, input);
  EXPECT_TRUE(input.GetKey("K")) << "K is the horn's again";

  // A key name no key has: the action keeps its default keys, and the name is reported.
  PlayerOptions typo;
  typo.KeysOf(PlayerAction::Lamp) = {"Lamp key"};
  EXPECT_EQ(feed.UseBindings(typo, &input), std::vector<std::string>{"Lamp key"});
  feed.Key(SDLK_l, true, input);
  EXPECT_TRUE(input.GetKey("L"));
}

}  // namespace
}  // namespace muatan
