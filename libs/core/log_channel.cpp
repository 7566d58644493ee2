#include "libs/core/log_channel.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>

namespace orvan {

constinit LogChannel default_error_channel("", 1);
constinit LogChannel default_warning_channel("", 2);
constinit LogChannel default_information_channel("", 4);
constinit LogChannel exception_channel("exception", 1);

namespace {

// Collects one entry and writes it to stderr when the entry ends, with the
// "[name] error: " prefix and the further lines indented by its length.
class StderrEntry : public LogEntryGuard {
 public:
  StderrEntry(const char* name, int level) { append_log_entry_prefix(prefix_, name, level); }
  ~StderrEntry() override {
    const std::string body = text.str();
    if (body.empty()) return;
    std::string out = prefix_;
    append_log_lines(out, body, prefix_.size());
    if (out.back() != '\n') out += '\n';
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    std::fwrite(out.data(), 1, out.size(), stderr);
  }
  std::ostringstream text;

 private:
  std::string prefix_;
};

// Stand-in until the logging library installs its sink: errors and warnings
// of the main log go to stderr, everything else is dropped.
class StderrSink : public LogSink {
 public:
  LogEntry open_entry(const LogChannel& channel, int) override {
    if (channel.stream() || channel.level() == log_information) return {};
    auto* entry = new StderrEntry(channel.name(), channel.level());
    return LogEntry(&entry->text, RefHandle<LogEntryGuard>(entry));
  }
};

constinit StderrSink default_sink;
std::atomic<LogSink*> installed_sink{nullptr};

}  // namespace

LogSink* set_log_sink(LogSink* sink) {
  LogSink* previous = installed_sink.exchange(sink);
  return previous ? previous : &default_sink;
}

LogSink& log_sink() {
  LogSink* sink = installed_sink.load();
  return sink ? *sink : default_sink;
}

void append_log_entry_prefix(std::string& out, const char* name, int level) {
  if (name) {
    out += '[';
    out += name;
    out += "] ";
  }
  if (level == log_error) out += "error: ";
  if (level == log_warning) out += "warning: ";
}

void append_log_lines(std::string& out, std::string_view text, std::size_t indent) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t line_end = text.find('\n', at);
    if (line_end == std::string_view::npos) {
      out.append(text, at);
      return;
    }
    out.append(text, at, line_end + 1 - at);
    at = line_end + 1;
    if (at < text.size()) out.append(indent, ' ');
  }
}

LogEntry log_entry(const LogChannel& channel, const char* text) {
  LogEntry entry = channel.open_entry();
  entry << text;
  return entry;
}

}  // namespace orvan
