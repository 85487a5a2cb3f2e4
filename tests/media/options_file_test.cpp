// The settings file: what each good, broken or partial file gives every option, the file the game
// writes reading back as it was, and the keys bound one action at a time.

#include "media/options_file.h"

#include <gtest/gtest.h>

#include <functional>

namespace muatan {
namespace {

TEST(OptionsFile, EachLineCountsOrFallsBackToItsDefaultAlone) {
  const PlayerOptions defaults;
  struct Case {
    const char* why;
    const char* text;
    std::function<void(PlayerOptions&)> expected;  // applied to the defaults
    size_t ignored;
  } cases[] = {
      {"an empty file", "", [](PlayerOptions&) {}, 0},
      {"comments and blank lines", "# a note\n\n   \n# volume.master = 5\n", [](PlayerOptions&) {}, 0},
      {"every kind of option",
       "volume.master = 80\nvolume.engine=0\n  volume.effects =100  \nwindow.fullscreen = yes\nwindow.size = 1600x900\n"
       "render.quality = high\ntext.size = large\nkey.horn = J\npad.horn = a\n",
       [](PlayerOptions& o) {
         o.masterVolumePercent = 80, o.engineVolumePercent = 0, o.effectsVolumePercent = 100;
         o.fullscreen = true, o.windowWidth = 1600, o.windowHeight = 900;
         o.quality = "high", o.textSize = "large";
         o.KeysOf(PlayerAction::Horn) = {"J"};
         o.PadOf(PlayerAction::Horn) = "a";
       },
       0},
      {"names and words in any case, a comment after the value, CRLF line ends",
       "VOLUME.Master = 40 # quieter\r\nWindow.Fullscreen = No\r\nrender.quality = LOW\r\n",
       [](PlayerOptions& o) { o.masterVolumePercent = 40, o.quality = "low"; }, 0},
      {"several keys, key names with spaces, none",
       "key.throttle = Up, Keypad 8 , W\nkey.lamp = none\npad.back = none\n",
       [](PlayerOptions& o) {
         o.KeysOf(PlayerAction::Throttle) = {"Up", "Keypad 8", "W"};
         o.KeysOf(PlayerAction::Lamp).clear();
         o.PadOf(PlayerAction::Back).clear();
       },
       0},
      {"a name given twice takes its last value", "volume.master = 10\nvolume.master = 20\n",
       [](PlayerOptions& o) { o.masterVolumePercent = 20; }, 0},
      {"out of range, not a number, a fraction: each keeps its default, the good line counts",
       "volume.master = 101\nvolume.engine = -1\nvolume.effects = loud\nvolume.master = 5.5\nvolume.engine = 30\n",
       [](PlayerOptions& o) { o.engineVolumePercent = 30; }, 4},
      {"sizes that are no size", "window.size = 1600\nwindow.size = 0x900\nwindow.size = 99999x10\nwindow.size = 16x9x4\n",
       [](PlayerOptions&) {}, 4},
      {"words the option does not know",
       "window.fullscreen = maybe\nrender.quality = ultra\ntext.size = huge\npad.horn = trigger\n", [](PlayerOptions&) {}, 4},
      {"an empty key list and an empty key name", "key.horn =\nkey.lamp = L,,K\n", [](PlayerOptions&) {}, 2},
      {"no '=', an unknown name, an empty name", "volume.master 50\nsound.volume = 50\n= 50\n", [](PlayerOptions&) {}, 3},
      {"a file cut off in the middle of its last line", "text.size = small\nvolume.mas",
       [](PlayerOptions& o) { o.textSize = "small"; }, 1},
      {"binary rubbish", "\x01\xff\xfe=\x80\n", [](PlayerOptions&) {}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const ReadOptions read = ParseOptions(c.text);
    PlayerOptions expected = defaults;
    c.expected(expected);
    EXPECT_EQ(read.options, expected);
    EXPECT_EQ(read.ignored.size(), c.ignored);
  }
  // What is ignored is named by its line, with the line and the reason.
  const ReadOptions read = ParseOptions("volume.master = 50\n\nvolume.engine = loud\n");
  ASSERT_EQ(read.ignored.size(), 1u);
  EXPECT_EQ(read.ignored[0], "line 3 (volume.engine = loud): not a whole percent from 0 to 100");
}

TEST(OptionsFile, TheWrittenFileReadsBackAsItWasAndSaysHowToEditIt) {
  PlayerOptions o;
  o.masterVolumePercent = 0, o.engineVolumePercent = 55, o.effectsVolumePercent = 7;
  o.fullscreen = true, o.windowWidth = 2560, o.windowHeight = 1080;
  o.quality = "low", o.textSize = "small";
  o.KeysOf(PlayerAction::Reset).clear();
  o.KeysOf(PlayerAction::Horn) = {"Left Shift", "Keypad 0"};
  o.PadOf(PlayerAction::Throttle) = "a";
  o.PadOf(PlayerAction::Interface).clear();
  const std::string text = FormatOptions(o);
  const ReadOptions read = ParseOptions(text);
  EXPECT_TRUE(read.ignored.empty()) << read.ignored.front();
  EXPECT_EQ(read.options, o);
  EXPECT_EQ(ParseOptions(FormatOptions(PlayerOptions{})).options, PlayerOptions{});
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "it opens with how to edit it";
  EXPECT_NE(text.find("\nkey.horn = Left Shift, Keypad 0\n"), std::string::npos);
  EXPECT_NE(text.find("\nkey.reset = none\n"), std::string::npos);
  EXPECT_EQ(OptionValue(o, "volume.engine"), "55");
  EXPECT_EQ(OptionValue(o, "window.size"), "2560x1080");
  EXPECT_EQ(OptionValue(o, "no.such"), "");
  EXPECT_EQ(SetOption(o, "text.size", "huge"), "not small, normal or large");
  EXPECT_EQ(o.textSize, "small") << "a refused value changes nothing";
}

TEST(OptionsFile, AKeyBelongsToOneActionAndAResetTakesItsDefaultsBack) {
  PlayerOptions o;
  o.BindKey(PlayerAction::Horn, "W");
  EXPECT_EQ(o.KeysOf(PlayerAction::Horn), std::vector<std::string>{"W"}) << "the new key is the action's only key";
  EXPECT_EQ(o.KeysOf(PlayerAction::Throttle), std::vector<std::string>{"Up"}) << "W leaves the throttle";
  o.BindPad(PlayerAction::Horn, "righttrigger");
  EXPECT_EQ(o.PadOf(PlayerAction::Horn), "righttrigger");
  EXPECT_EQ(o.PadOf(PlayerAction::Throttle), "") << "the trigger leaves the throttle";

  o.ResetBinding(PlayerAction::Throttle);
  EXPECT_EQ(o.KeysOf(PlayerAction::Throttle), (std::vector<std::string>{"Up", "W"}));
  EXPECT_EQ(o.PadOf(PlayerAction::Throttle), "righttrigger");
  EXPECT_TRUE(o.KeysOf(PlayerAction::Horn).empty()) << "the horn gives W back";
  EXPECT_EQ(o.PadOf(PlayerAction::Horn), "");
  o.ResetBinding(PlayerAction::Horn);
  EXPECT_EQ(o, PlayerOptions{}) << "every action reset: the defaults";
}

}  // namespace
}  // namespace muatan
