#pragma once
// Fuzzers are about their readers, not the log text: one sink that drops every entry.
#include "libs/core/log_channel.h"

namespace fuzzing {

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

// Installs the quiet sink once, on the first call.
inline void quiet_log() {
  static QuietSink sink;
  static const bool installed = (orvan::set_log_sink(&sink), true);
  (void)installed;
}

}  // namespace fuzzing
