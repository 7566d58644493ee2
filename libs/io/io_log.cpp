/*
 * Defines one log name at three levels, constant-initialized so that static constructors elsewhere
 * can already use the channels.
 */
#include "libs/io/io_log.h"

namespace orvan {

constinit LogChannel io_information_channel("orvan.io", 4);
constinit LogChannel io_warning_channel("orvan.io", 2);
constinit LogChannel io_error_channel("orvan.io", 1);

}  // namespace orvan
