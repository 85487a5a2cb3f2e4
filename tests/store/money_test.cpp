/*
 * Checks how money is shown and how a balance changes. MoneyText() writes the currency, then the
 * sign, then digits grouped by dots; AddMoney() adds a 64-bit change to a 32-bit balance and holds
 * the result at the int32_t limits instead of wrapping. Both tables lean on the edges of the
 * types.
 */
#include "store/money.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace muatan {
namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

TEST(MoneyText, GroupsDigitsInThreesFromTheRight) {
  struct Case {
    int32_t amount;
    const char* text;
    const char* why;
  };
  // Lengths of three and six digits matter most: there the leading group is full, and a careless
  // loop would print a separator before it, as in "Rp.-.100.000".
  const Case cases[] = {
      {0, "Rp.0", "zero still shows one digit"},
      {7, "Rp.7", "a single digit"},
      {999, "Rp.999", "three digits need no separator"},
      {1000, "Rp.1.000", "the first separator"},
      {40000, "Rp.40.000", "a two-digit leading group"},
      {100000, "Rp.100.000", "a full leading group, inner zeros kept"},
      {1234567, "Rp.1.234.567", "two separators"},
      {1000000000, "Rp.1.000.000.000", "ten digits"},
      {kMax, "Rp.2.147.483.647", "the largest balance"},
      {-1, "Rp.-1", "the sign goes after the currency"},
      {-999, "Rp.-999", "no separator between the sign and a short group"},
      {-50000, "Rp.-50.000", "a negative amount with a separator"},
      {-100000, "Rp.-100.000", "no separator between the sign and a full group"},
      {kMin, "Rp.-2.147.483.648", "its magnitude does not fit in an int32_t"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(MoneyText(c.amount), c.text);
  }
}

TEST(AddMoney, SaturatesAtThe32BitLimits) {
  struct Case {
    int32_t balance;
    int64_t change;
    int32_t expected;
    const char* why;
  };
  // The int64_t{...} casts widen before subtracting, since kMax - kMin does not fit in 32 bits.
  // That row works out as -2147483648 + 4294967295 = 2147483647. In the kMax64 and kMin64 rows, a
  // balance of the same sign as the change would overflow even a 64-bit sum, so the limit must be
  // tested without forming it.
  const Case cases[] = {
      {40000, 2500, 42500, "an ordinary reward"},
      {1000, -5000, -4000, "a balance may go below zero"},
      {kMax - 10, 10, kMax, "reaching the limit exactly"},
      {kMax - 10, 11, kMax, "one past the limit is held"},
      {kMax, 1, kMax, "already at the top"},
      {kMin + 5, -5, kMin, "reaching the bottom exactly"},
      {kMin, -1, kMin, "one below the bottom is held"},
      {0, int64_t{1} << 32, kMax, "a change wider than 32 bits"},
      {kMin, int64_t{kMax} - kMin, kMax, "the whole range upwards, exactly"},
      {kMax, int64_t{kMin} - kMax, kMin, "the whole range downwards, exactly"},
      {kMax, kMax64, kMax, "the largest change must not overflow int64"},
      {kMin, kMin64, kMin, "the smallest change must not overflow int64"},
      {-5, kMax64, kMax, "a negative balance and the largest change"},
      {5, kMin64, kMin, "a positive balance and the smallest change"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(AddMoney(c.balance, c.change), c.expected);
  }
}

}  // namespace
}  // namespace muatan
