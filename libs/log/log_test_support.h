#pragma once
// Helpers shared by the tests of this folder.
#include "libs/io/io_test_support.h"
#include "libs/log/log_settings.h"
#include "libs/log/main_log.h"

namespace orvan::log_testing {

using testing_support::read_bytes;
using testing_support::TempFolder;
using testing_support::write_bytes;

// Settings back at their start state, after the settings file of the run
// (if any) was read, so that in-process tests see INT_MAX everywhere.
inline void fresh_settings() {
  ensure_log_settings_read();
  LogSettingsRegistry::instance().reset();
}

}  // namespace orvan::log_testing
