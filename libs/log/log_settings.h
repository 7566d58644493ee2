#pragma once
#include <atomic>
#include <climits>
#include <memory>
#include <mutex>
#include <streambuf>
#include <string>
#include <string_view>
#include <unordered_map>

#include "libs/core/log_channel.h"

namespace orvan {

// Thresholds of one channel name. An entry of value v at level l is allowed
// when the record is not suspended and threshold[l] >= v.
struct LogSettings {
  std::atomic<int> suspend_count{0};
  int threshold[3] = {INT_MAX, INT_MAX, INT_MAX};

  LogSettings() = default;
  LogSettings(const LogSettings& other) { *this = other; }
  LogSettings& operator=(const LogSettings& other) {
    suspend_count.store(other.suspend_count.load());
    for (int i = 0; i < 3; ++i) threshold[i] = other.threshold[i];
    return *this;
  }

  bool allows(int level, int value) const {
    return suspend_count.load(std::memory_order_relaxed) <= 0 && level >= 0 && level < 3 &&
           threshold[level] >= value;
  }
};

// While one lives, entries opened by its thread are null: the log's own work
// (reading its settings, opening its file) is never logged. It is the
// thread's own gate rather than the "!" record's count, so that entries of
// other threads are not lost meanwhile.
class LogSuspension {
 public:
  LogSuspension();
  ~LogSuspension();
  LogSuspension(const LogSuspension&) = delete;
  LogSuspension& operator=(const LogSuspension&) = delete;
  // Defined beside the counter: other translation units reach it only through these calls,
  // never through the thread-local wrapper, which the optimised sanitizer build misreads.
  static bool active();
};

// The records of every channel name, plus "!" (a gate applied to every
// channel) and "*" (the default and the template of new records). Records
// live until the program ends, so channels may keep pointers to them.
class LogSettingsRegistry {
 public:
  static LogSettingsRegistry& instance();

  LogSettings& global() { return global_; }
  LogSettings& defaults() { return defaults_; }
  // Finds the record of `name`; a new one starts as a copy of "*".
  LogSettings& find_or_create(std::string_view name);
  LogSettings* find(std::string_view name);
  // Every named record becomes a copy of "*".
  void overwrite_named_with_defaults();
  // Back to the state before any settings were read: every threshold INT_MAX,
  // nothing suspended. The records stay where they are.
  void reset();

  // The record a channel uses: "*" for unnamed channels and channels on an
  // explicit stream, else the record of its name (found on first use).
  LogSettings& for_channel(const LogChannel& channel);
  // "!" and the channel's own record both allow the entry.
  bool enabled(const LogChannel& channel, int value) {
    return !LogSuspension::active() && global_.allows(channel.level(), value) &&
           for_channel(channel).allows(channel.level(), value);
  }

 private:
  std::mutex lock_;
  LogSettings global_;
  LogSettings defaults_;
  std::unordered_map<std::string, std::unique_ptr<LogSettings>> named_;
};

// Tokens of the log settings file.
enum class LogSettingsToken {
  none,         // before the first token
  end,          // end of the text: reading stops
  section,      // "[name]"
  level_error,  // a word starting with "e"
  level_warning,
  level_information,
  number,
  comment,
  directive,
  ignored,
};

// Reads the tokens of a settings text. Malformed input (binary noise, an
// unterminated section, "+=" or "-=") never throws: an unterminated section
// ends the text and "+=" / "-=" are skipped as ignored characters.
class LogSettingsTokenizer {
 public:
  explicit LogSettingsTokenizer(std::streambuf& in) : in_(in) {}

  LogSettingsToken next();
  // The section's name or the number's text ("+*", "-*", "*" or digits with
  // an optional sign) of the last token.
  const std::string& text() const { return text_; }

 private:
  int peek();
  int get();
  void skip_space();
  void skip_line();
  LogSettingsToken read_section();
  LogSettingsToken read_number(int sign);

  std::streambuf& in_;
  std::string text_;
};

// The value of a number text: "+*" INT_MAX, "-*" -INT_MAX, "*" 0, else the
// decimal value clamped to the range of int.
long long log_settings_number_value(const std::string& text);

// Applies a number text to a threshold.
void apply_log_threshold(int& threshold, const std::string& number);

// Reads a settings text into the registry; never throws.
void read_log_settings(std::streambuf& in, LogSettingsRegistry& registry);

}  // namespace orvan
