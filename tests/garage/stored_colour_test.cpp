/*
 * Pins how a paint colour turns into stored text and comes back. ColourChannelByte makes a byte of
 * one float channel, StoredColourText gives red, green and blue as hex digits, and
 * RestoreStoredColour reads the text saved under a truck's key, parses it, and puts the result in
 * the parsed list and on that truck's material. The restore test takes one PrefStore and one
 * material through its steps in order, so each later check builds on the state the earlier ones
 * left.
 */
#include "garage/stored_colour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/log.h"
#include "store/keys.h"
#include "store/pref_store.h"

namespace muatan {
namespace {

TEST(StoredColour, ChannelsRoundHalfToEvenAndAreHeldToAByte) {
  struct Case {
    float channel;
    int byte;
    const char* why;
  };
  const Case cases[] = {
      {0.0f, 0, "black"},
      {1.0f, 255, "full"},
      {0.5f, 128, "127.5 goes to the even 128"},
      {126.5f / 255.0f, 126, "126.5 goes down to the even 126"},
      {125.5f / 255.0f, 126, "125.5 goes up to the even 126"},
      {0.2f, 51, "51 exactly"},
      {0.199f, 51, "50.745 to the nearest"},
      {-0.3f, 0, "below 0 is held at 0"},
      {1.7f, 255, "above 1 is held at 255"},
      {std::numeric_limits<float>::quiet_NaN(), 0, "not a number counts as 0"},
      {std::numeric_limits<float>::infinity(), 0, "infinity counts as 0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ColourChannelByte(c.channel), c.byte) << c.why;
  // The half cases only test something if the float product really lands on the half.
  ASSERT_EQ((126.5f / 255.0f) * 255.0f, 126.5f);
  ASSERT_EQ((125.5f / 255.0f) * 255.0f, 125.5f);
}

TEST(StoredColour, TextIsSixUpperCaseDigitsWithoutAlpha) {
  struct Case {
    Colour colour;
    const char* text;
  };
  // The fourth colour has a different byte in each channel, so swapped channels show: 0.0392157 *
  // 255 is 10 or 0A, 0.6705883 * 255 is 171 or AB, 0.9960785 * 255 is 254 or FE. The last one is
  // clamped and rounded: 2 gives FF, -1 gives 00, and 127.5 goes to 128 or 80.
  const Case cases[] = {
      {{1, 0, 0, 1}, "FF0000"},
      {{1, 0, 0, 0.5f}, "FF0000"},
      {{0, 0, 0, 0}, "000000"},
      {{0.0392157f, 0.6705883f, 0.9960785f, 1}, "0AABFE"},
      {{2, -1, 0.5f, 1}, "FF0080"},
  };
  for (const Case& c : cases) EXPECT_EQ(StoredColourText(c.colour), c.text);
}

TEST(StoredColour, RestoreAppliesOnlyAColourThatParses) {
  Log log;
  PrefStore prefs(log);
  auto material = std::make_shared<RenderMaterial>();
  material->colour = {0.25f, 0.5f, 0.75f, 1};
  const Colour own = material->colour;
  // The material sits at index 1 behind a null entry, so the truck number must be used as the
  // index unshifted. Both lists hold two entries, which puts 4 and -1 outside them.
  std::vector<MaterialRef> materials{nullptr, material};
  std::vector<Colour> parsed(2);

  // Never painted: "#" alone does not parse, and the material keeps its own colour.
  EXPECT_FALSE(RestoreStoredColour(prefs, 1, parsed, materials));
  EXPECT_EQ(material->colour, own);
  prefs.SetString(SaveColorKey(1), "not a colour");
  EXPECT_FALSE(RestoreStoredColour(prefs, 1, parsed, materials));
  EXPECT_EQ(material->colour, own);

  prefs.SetString(SaveColorKey(1), "FF0000");
  EXPECT_TRUE(RestoreStoredColour(prefs, 1, parsed, materials));
  EXPECT_EQ(material->colour, (Colour{1, 0, 0, 1}));
  EXPECT_EQ(parsed[1], (Colour{1, 0, 0, 1}));

  // A truck past the lists changes nothing and does not crash.
  prefs.SetString(SaveColorKey(4), "00FF00");
  // The text under this key is a valid colour, so the refusal has to come from the index and not
  // from the parsing.
  EXPECT_FALSE(RestoreStoredColour(prefs, 4, parsed, materials));
  EXPECT_FALSE(RestoreStoredColour(prefs, -1, parsed, materials));
  EXPECT_EQ(material->colour, (Colour{1, 0, 0, 1}));
}

}  // namespace
}  // namespace muatan
