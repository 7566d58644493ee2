#pragma once
// Fuzzers are about their readers, not the log text: one sink that drops
// every entry, and the platform's warnings dropped too (a line on the
// terminal for each input costs more than reading it).
#include <string_view>

#include "libs/core/log_channel.h"
#include "platform/warning.h"

namespace fuzzing {

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

// Installs the quiet sinks once, on the first call.
inline void quiet_log() {
  static QuietSink sink;
  static const bool installed = (orvan::set_log_sink(&sink),
                                 platform::SetWarningSink([](std::string_view) {}), true);
  (void)installed;
}

}  // namespace fuzzing
