#include "store/money.h"

#include <limits>

namespace muatan {

std::string MoneyText(int32_t amount) {
  // Negate in unsigned arithmetic: -INT32_MIN does not fit in an int32_t.
  uint32_t magnitude = static_cast<uint32_t>(amount);
  if (amount < 0) magnitude = 0u - magnitude;

  char digits[10];  // 4294967295 has ten digits
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);

  std::string text = "Rp.";
  text.reserve(3 + 1 + count + count / 3);
  if (amount < 0) text += '-';
  for (int i = count - 1; i >= 0; --i) {
    text += digits[i];
    if (i > 0 && i % 3 == 0) text += '.';
  }
  return text;
}

int32_t AddMoney(int32_t balance, int64_t change) {
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int32_t>::min();
  // Compare against the room left instead of adding first: change may be near the int64 limits.
  if (change >= kMax - balance) return static_cast<int32_t>(kMax);
  if (change <= kMin - balance) return static_cast<int32_t>(kMin);
  return static_cast<int32_t>(balance + change);
}

}  // namespace muatan
