/*
 * Each open entry owns a guard with a text stream, and the guard's destructor adds the finished
 * text to the sink's list. Entries therefore appear in the order they close, and the sink must
 * outlive them.
 */
#pragma once
// A log sink for tests: keeps every entry, whole, while it is installed.
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "libs/core/log_channel.h"

namespace orvan::testing_support {

struct CapturedEntry {
  std::string channel;
  int level;
  int value;
  std::string text;
};

class CaptureSink : public LogSink {
 public:
  CaptureSink() { previous_ = set_log_sink(this); }
  ~CaptureSink() override { set_log_sink(previous_); }
  LogEntry open_entry(const LogChannel& channel, int value) override {
    auto* guard =
        new Guard(this, {channel.name() ? channel.name() : "", channel.level(), value, {}});
    // The stream lies inside the guard, so the handle passed along keeps it alive while the entry
    // is written.
    return LogEntry(&guard->text, RefHandle<LogEntryGuard>(guard));
  }
  std::vector<CapturedEntry> entries;

 private:
  struct Guard : LogEntryGuard {
    Guard(CaptureSink* s, CapturedEntry e) : sink(s), entry(std::move(e)) {}
    ~Guard() override {
      entry.text = text.str();
      sink->entries.push_back(entry);
    }
    CaptureSink* sink;
    CapturedEntry entry;
    std::ostringstream text;
  };
  LogSink* previous_;
};

}  // namespace orvan::testing_support
