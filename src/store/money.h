#pragma once
// Money: whole rupiah in a 32-bit signed balance, and the one way every label shows it.

#include <cstdint>
#include <string>

namespace muatan {

// "Rp." + the amount with its digits grouped in threes by "." and a leading "-" when negative:
// 0 -> Rp.0, 40000 -> Rp.40.000, -50000 -> Rp.-50.000. Valid for every 32-bit amount.
std::string MoneyText(int32_t amount);

// balance + change, held at the 32-bit limits instead of overflowing.
int32_t AddMoney(int32_t balance, int64_t change);

}  // namespace muatan
