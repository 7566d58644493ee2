#pragma once
#include <ios>
#include <iosfwd>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "libs/core/ref_handle.h"

namespace orvan {

// Levels of log channels and entries.
enum LogLevel : int { log_error = 0, log_warning = 1, log_information = 2 };

// A channel's level from its declaration flag: bit 0 error, else bit 1
// warning, else information.
constexpr int log_level_from_flag(int flag) {
  return (flag & 1) ? log_error : (flag & 2) ? log_warning : log_information;
}

// Per-channel settings record; defined by the logging library. A channel keeps
// a pointer to it that the sink fills on first use.
struct LogSettings;

// Whatever keeps an entry open (stream sentry, buffer lock). The entry ends
// when the last copy of its LogEntry lets go of the guard.
class LogEntryGuard {
 public:
  virtual ~LogEntryGuard() = default;
};

// An open entry on a log channel; a null entry (no stream) ignores everything
// inserted into it. Copies share the guard.
class LogEntry {
 public:
  LogEntry() = default;
  LogEntry(std::ostream* stream, RefHandle<LogEntryGuard> guard)
      : stream_(stream), guard_(std::move(guard)) {}

  bool is_null() const { return stream_ == nullptr; }
  std::ostream* stream() const { return stream_; }

  template <class T>
  LogEntry& operator<<(const T& value) {
    if (stream_) *stream_ << value;
    return *this;
  }
  LogEntry& operator<<(std::ostream& (*manipulator)(std::ostream&)) {
    if (stream_) *stream_ << manipulator;
    return *this;
  }
  LogEntry& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    if (stream_) *stream_ << manipulator;
    return *this;
  }

 private:
  std::ostream* stream_ = nullptr;
  RefHandle<LogEntryGuard> guard_;
};

class LogChannel;

// Where entries go. The logging library installs its own sink; until then a
// small default writes error and warning entries to stderr.
class LogSink {
 public:
  virtual ~LogSink() = default;
  // Opens an entry on the channel, or answers a null entry when the channel
  // is off for the entry's value.
  virtual LogEntry open_entry(const LogChannel& channel, int value) = 0;
};

// Installs `sink` (null restores the default); answers the previous sink.
LogSink* set_log_sink(LogSink* sink);
LogSink& log_sink();

// A named channel of the main log, or an unnamed channel on an explicit
// stream. Channels are usually constant-initialised globals.
class LogChannel {
 public:
  constexpr LogChannel(const char* name, int level_flag, int default_value = 0)
      : name_(name), level_(log_level_from_flag(level_flag)), default_value_(default_value) {}
  constexpr LogChannel(std::ostream* stream, int level_flag, int default_value = 0)
      : stream_(stream), level_(log_level_from_flag(level_flag)), default_value_(default_value) {}
  LogChannel(const LogChannel&) = delete;
  LogChannel& operator=(const LogChannel&) = delete;

  LogEntry open_entry() const { return open_entry(default_value_); }
  // A channel whose stream has no buffer writes nowhere: its entries are
  // null without asking the sink (no lock, no allocation).
  LogEntry open_entry(int value) const {
    if (writes_nowhere()) return {};
    return log_sink().open_entry(*this, value);
  }
  bool writes_nowhere() const { return stream_ && !stream_->rdbuf(); }

  // Null for the unnamed channels.
  const char* name() const { return name_; }
  int level() const { return level_; }
  int default_value() const { return default_value_; }
  // The explicit stream, or null when the channel writes to the main log.
  std::ostream* stream() const { return stream_; }
  LogSettings* settings() const { return settings_; }
  void set_settings(LogSettings* settings) const { settings_ = settings; }

 private:
  const char* name_ = nullptr;
  std::ostream* stream_ = nullptr;
  int level_;
  int default_value_;
  mutable LogSettings* settings_ = nullptr;
};

// Appends what stands in front of an entry: "[name] " when the channel has a
// name (even an empty one), then "error: " or "warning: " by level.
void append_log_entry_prefix(std::string& out, const char* name, int level);
// Appends `text`, indenting every line after a line break by `indent` spaces;
// a break at the very end gets no indent (the next text may not follow).
void append_log_lines(std::string& out, std::string_view text, std::size_t indent);

// Opens an entry with the channel's default value and inserts `text`.
LogEntry log_entry(const LogChannel& channel, const char* text);

// Channels of the main log shared by the libraries.
extern constinit LogChannel default_error_channel;        // unnamed, error
extern constinit LogChannel default_warning_channel;      // unnamed, warning
extern constinit LogChannel default_information_channel;  // unnamed, information
extern constinit LogChannel exception_channel;            // "exception", error

}  // namespace orvan
