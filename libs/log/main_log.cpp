#include "libs/log/main_log.h"

#include <atomic>
#include <cstdlib>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "libs/io/file_buf.h"
#include "libs/io/file_system.h"
#include "libs/log/log_settings.h"
#include "platform/debugger.h"
#include "platform/user_folders.h"
#include "platform/warning.h"
#include "platform/whole_file.h"

namespace orvan {
namespace {

std::atomic<bool> information_stream_known{false};
std::atomic<bool> log_held{false};
// Held for good: the start gave way to a copy already running.
std::atomic<bool> log_given_up{false};

// The platform's warnings and debug text (see install_main_log).
constinit LogChannel platform_warning_channel("platform", 2);
constinit LogChannel debug_text_channel("debug", 4);

// Debug text may end its lines in "\r\n" and stand between blank lines.
std::string debug_text_lines(std::string_view text) {
  std::string lines;
  for (char c : text)
    if (c != '\r') lines += c;
  const std::size_t first = lines.find_first_not_of('\n');
  if (first == std::string::npos) return {};
  lines.erase(0, first);
  lines.erase(lines.find_last_not_of('\n') + 1);
  return lines;
}

std::string& log_folder() {
  static auto* folder = new std::string;
  return *folder;
}

// 0 not read, 1 being read (by the thread holding settings_lock), 2 read.
std::atomic<int> settings_state{0};

platform::RecursiveLock& settings_lock() {
  static auto* lock = new platform::RecursiveLock;
  return *lock;
}

// Log settings are a few lines: a file far larger is never read.
constexpr std::uint64_t largest_settings_file = std::uint64_t{1} << 20;

// Why the settings beside the program were not read (told once they are
// in force); empty when they were, or when there are none.
std::string read_settings_file() {
  LogSuspension quiet;
  PathBuffer module;
  if (module_path(module) <= 0) return {};
  std::string path(module.c_str());
  path.erase(path.find_last_of("\\/") + 1);
  path += log_file_name(".log.ini");
  std::string bytes;
  switch (platform::ReadWholeFile(path, bytes, largest_settings_file)) {
    case platform::WholeFileRead::Ok:
      break;
    case platform::WholeFileRead::Missing:
      return {};
    case platform::WholeFileRead::NotAFile:
      return "log settings \"" + path + "\" are not a file; they were not read";
    case platform::WholeFileRead::TooLarge:
      return "log settings \"" + path + "\" are far larger than such a file; they were not read";
    case platform::WholeFileRead::Unreadable:
      return "log settings \"" + path + "\" cannot be read";
  }
  std::stringbuf buf(bytes, std::ios_base::in);
  read_log_settings(buf, LogSettingsRegistry::instance());
  return {};
}

class MainLogSink : public LogSink {
 public:
  LogEntry open_entry(const LogChannel& channel, int value) override {
    ensure_log_settings_read();
    if (!LogSettingsRegistry::instance().enabled(channel, value)) return {};
    platform::LockGuard guard(global_log_lock());
    std::ostream* stream = channel.stream();
    if (!stream) {
      stream = main_log_stream();
      if (!stream) return {};
      if (&channel == &default_information_channel) information_stream_known.store(true);
    }
    LogFileBuf* buf = log_buf_of(stream);
    RefHandle<LogEntryGuard> handle(new LogStream::Sentry(*stream, buf));
    if (buf) buf->begin_entry(channel.name(), channel.level(), value);
    return LogEntry(stream, std::move(handle));
  }
};

}  // namespace

std::string program_base_name(std::string_view module_path) {
  const std::size_t slash = module_path.find_last_of("\\/");
  std::string_view name =
      slash == std::string_view::npos ? module_path : module_path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return std::string(name);
}

std::string log_base_name(std::string_view module_path) {
  const std::string name = program_base_name(module_path);
  return name.empty() ? std::string("_orvan") : name;
}

std::string log_file_name(const char* extension) {
  return log_base_name(platform::ProgramPath()) + extension;
}

void set_main_log_folder(const std::string& folder) {
  platform::LockGuard guard(global_log_lock());
  log_folder() = folder;
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') log_folder() += '/';
}

const std::string& main_log_folder() { return log_folder(); }

platform::RecursiveLock& global_log_lock() {
  static auto* lock = new platform::RecursiveLock;
  return *lock;
}

LogStream* main_log_stream() {
  // Once built, the stream is handed out without the lock: the crash path
  // asks for it while another thread may hold the lock and wait for the
  // crashed thread's entry.
  static std::atomic<LogStream*> built{nullptr};
  if (LogStream* stream = built.load(std::memory_order_acquire)) return stream;
  platform::LockGuard guard(global_log_lock());
  // Never destroyed, so that entries from late static destructors still work.
  static LogStream* stream = [] {
    const std::string path = log_folder() + log_file_name(".log");
    // A held log makes its folder once released.
    if (!log_folder().empty() && !log_held) (void)create_directories_for(path.c_str());
    return new LogStream(path.c_str(), std::ios_base::out | std::ios_base::trunc);
  }();
  built.store(stream, std::memory_order_release);
  return stream;
}

void ensure_log_settings_read() {
  if (settings_state.load(std::memory_order_acquire) == 2) return;
  platform::LockGuard guard(settings_lock());
  // Entries opened by the reading itself find the state at 1 and go on
  // (they are suspended); other threads wait for the lock.
  if (settings_state.load() != 0) return;
  settings_state.store(1);
  std::string fault;
  try {
    fault = read_settings_file();
  } catch (...) {
  }
  settings_state.store(2, std::memory_order_release);
  if (!fault.empty()) default_warning_channel.open_entry() << fault << std::endl;
}

void hold_main_log() {
  static const bool told_at_exit = [] {
    std::atexit([] {
      if (!log_held || log_given_up) return;
      if (LogStream* stream = main_log_stream())
        stream->rdbuf()->release_to_stderr("the start was refused");
    });
    return true;
  }();
  (void)told_at_exit;
  platform::LockGuard guard(global_log_lock());
  log_held = true;
  if (LogStream* stream = main_log_stream()) stream->rdbuf()->hold();
}

void release_main_log() {
  platform::LockGuard guard(global_log_lock());
  if (log_given_up) return;
  if (!log_held.exchange(false)) return;
  LogStream* stream = main_log_stream();
  if (stream == nullptr) return;
  const std::string& path = stream->rdbuf()->file_name();
  if (!log_folder().empty() && !path.empty()) (void)create_directories_for(path.c_str());
  stream->rdbuf()->release();
}

void drop_main_log() {
  platform::LockGuard guard(global_log_lock());
  if (log_given_up) return;
  if (!log_held.exchange(false)) return;
  if (LogStream* stream = main_log_stream()) stream->rdbuf()->drop_held();
}

void give_up_main_log() {
  platform::LockGuard guard(global_log_lock());
  if (!log_held || log_given_up.exchange(true)) return;
  LogStream* stream = main_log_stream();
  if (stream == nullptr) return;
  // Emptied and held again in one step: no entry between opens the file.
  LogFileBuf* buf = stream->rdbuf();
  platform::LockGuard entries(buf->lock());
  buf->drop_held();
  buf->hold();
}

bool main_log_reaches_only_its_file() {
  platform::LockGuard guard(global_log_lock());
  if (log_held) return false;
  const LogStream* stream = main_log_stream();
  const LogFileBuf* buf = stream ? stream->rdbuf() : nullptr;
  return buf && !buf->held() && !buf->on_stderr() && !buf->copies_to_stderr() &&
         !buf->file_name().empty();
}

bool information_channel_knows_stream() { return information_stream_known.load(); }

void install_main_log() {
  static MainLogSink* sink = new MainLogSink;
  static const bool installed = (set_log_sink(sink), true);
  (void)installed;
}

void send_platform_output_to_main_log() {
  platform::SetWarningLog(
      [](std::string_view text) { platform_warning_channel.open_entry() << text << std::endl; });
  platform::SetDebugTextLog([](std::string_view text) {
    const std::string lines = debug_text_lines(text);
    if (!lines.empty()) debug_text_channel.open_entry() << lines << std::endl;
  });
}

}  // namespace orvan
