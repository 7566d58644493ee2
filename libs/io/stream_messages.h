#pragma once
// Writing one message of the stream layer: one log entry, ended with a line
// break and flushed. A channel that is off costs nothing.
#include <ostream>

#include "libs/core/log_channel.h"

namespace orvan::io {

template <class... Parts>
void log_message(const LogChannel& channel, const Parts&... parts) {
  LogEntry entry = channel.open_entry();
  if (entry.is_null()) return;
  ((entry << parts), ...);
  entry << '\n' << std::flush;
}

}  // namespace orvan::io
