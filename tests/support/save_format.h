#pragma once
// The check that every key a test made the game write belongs to the save format: fixtures run it
// when they end, so a script that writes a misspelt or unlisted key fails the test that ran it.

#include <gtest/gtest.h>

#include "store/keys.h"

namespace muatan::testing {

inline void ExpectOnlySaveFormatKeys(const PrefStore& prefs) {
  for (const std::string& fault : SchemaFaults(prefs)) ADD_FAILURE() << "the save store holds " << fault;
}

}  // namespace muatan::testing
