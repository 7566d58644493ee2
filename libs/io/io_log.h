#pragma once
#include "libs/core/log_channel.h"

namespace orvan {

// The "orvan.io" channels of files, streams and registries.
extern constinit LogChannel io_information_channel;  // "' file opened." (value 5)
extern constinit LogChannel io_warning_channel;      // open failures when reading (value 1)
extern constinit LogChannel io_error_channel;

}  // namespace orvan
