#pragma once
// The fixture of the first days' played roads: the real program's parts on
// the project's data from the main menu, in 3-D (true) or 2-D mode.

#include <gtest/gtest.h>

#include <string>

#include "game/screens/front_end_test_support.h"
#include "game/testing/game_driver.h"
#include "game/testing/program_entry.h"

namespace orvan::velmora::testing {

class FirstDaysFixture : public ::testing::TestWithParam<bool> {
 protected:
  FirstDaysFixture() { entry_parts() = program_entry_parts(); }
  ~FirstDaysFixture() override { entry_parts() = EntryParts(); }

  std::string frame_name(const std::string& step) const {
    return std::string("first_days_") + (GetParam() ? "3d_" : "2d_") + step;
  }

  DriverOptions road_options() const {
    DriverOptions options;
    options.data = project_data_menu_first();
    options.user_files = {acceleration_option(GetParam())};
    // The loading screens' work is waited for, so a loaded machine sees the same ticks.
    options.wait_for_loading = true;
    return options;
  }
};

}  // namespace orvan::velmora::testing
