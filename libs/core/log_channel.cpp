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
  StderrEntry(const char* name, int level) {
    if (name) prefix_ = std::string("[") + name + "] ";
    if (level == log_error) prefix_ += "error: ";
    if (level == log_warning) prefix_ += "warning: ";
  }
  ~StderrEntry() override {
    std::string body = text.str();
    if (body.empty()) return;
    std::string out = prefix_;
    const std::string indent(prefix_.size(), ' ');
    for (std::size_t i = 0; i < body.size(); ++i) {
      out += body[i];
      if (body[i] == '\n' && i + 1 < body.size()) out += indent;
    }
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

LogEntry log_entry(const LogChannel& channel, const char* text) {
  LogEntry entry = channel.open_entry();
  entry << text;
  return entry;
}

}  // namespace orvan
