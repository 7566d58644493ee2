#pragma once
// Driver options with the redraw check on: every difference between the
// frame drawn by areas and a draw from scratch fails the running test.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/testing/game_driver.h"

namespace orvan::velmora::testing {

inline DriverOptions redraw_checked(DriverOptions options, uint64_t every = 1) {
  options.check_redraws_every = every;
  options.redraw_difference = [](const std::string& difference) { ADD_FAILURE() << difference; };
  return options;
}

}  // namespace orvan::velmora::testing
