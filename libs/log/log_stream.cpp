/*
 * Turns characters written to a log stream into prefixed, indented lines and sends them to a file,
 * to memory or to stderr. Characters gather in one buffer; a full buffer, a stream flush or a
 * change of channel or level leads to flush_, which adds the prefix, opens the file if needed and
 * picks the target. begin_entry and flush_ take no lock themselves, so an entry first takes it
 * through a Sentry. A hold keeps output away from the file until release, release_to_stderr or
 * drop_held ends it.
 */
#include "libs/log/log_stream.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "libs/io/file_system.h"
#include "libs/log/log_settings.h"
#include "platform/atomic_file.h"
#include "platform/debugger.h"

namespace orvan {
namespace {

constexpr auto log_stream_eof = std::char_traits<char>::eof();
// A held log keeps this much at most: a start says far less.
constexpr std::size_t largest_held_text = std::size_t{1} << 20;

bool same_name(const char* a, const char* b) {
  const bool a_empty = !a || !*a;
  const bool b_empty = !b || !*b;
  if (a_empty || b_empty) return a_empty && b_empty;
  return std::strcmp(a, b) == 0;
}

// Asks the kernel which path the descriptor really has. readlink writes no terminator, so the
// count it returns sets the length; a failure gives an empty string.
std::string descriptor_path(int fd) {
  if (fd < 0) return {};
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[PATH_MAX];
  const ssize_t n = ::readlink(link, path, sizeof path - 1);
  if (n <= 0) return {};
  return std::string(path, static_cast<std::size_t>(n));
}

}  // namespace

LogFileBuf::LogFileBuf() : copies_to_stderr_(platform::DebugOutputOnStderr()) {}

LogFileBuf::~LogFileBuf() {
  if (buffer_ && pptr() > pbase()) flush_(log_stream_eof);
  file_.close();
}

void LogFileBuf::set_file(const char* name, int mode) {
  if (!name || !*name) {
    file_name_.clear();
    open_mode_ = 0;
    return;
  }
  file_name_ = name;
  open_mode_ = mode;
}

void LogFileBuf::begin_entry(const char* name, int level, int value) {
  // An entry written without a line end of its own still ends its line:
  // the next entry starts on a line of its own.
  const bool pending = buffer_ && pptr() > pbase();
  // Runs before the new prefix is set, so the old text still goes out under its own. With nothing
  // pending, line_open_ remembers whether the last flush ended its line.
  if (pending ? pptr()[-1] != '\n' : line_open_) {
    sputc('\n');
    flush_(log_stream_eof);
  }
  if (buffer_ && pptr() > pbase() && (!same_name(name, entry_name_) || level != entry_level_))
    flush_(log_stream_eof);
  // Only the pointer is kept, and the next begin_entry reads through it, so the name must stay
  // alive until then.
  entry_name_ = name;
  entry_level_ = level;
  entry_value_ = value;
  prefix_.clear();
  append_log_entry_prefix(prefix_, name, level);
  at_line_start_ = false;
  prefix_pending_ = true;
}

LogFileBuf::int_type LogFileBuf::overflow(int_type c) {
  if (!(open_mode_ & open_mode::out)) return log_stream_eof;
  if (!buffer_) {
    buffer_size_ = system_page_size();
    if (buffer_size_ < 64) buffer_size_ = 4096;
    buffer_.reset(new char[buffer_size_]);
    // Two spare bytes: one more character and a terminator.
    setp(buffer_.get(), buffer_.get() + buffer_size_ - 2);
    if (c == log_stream_eof) return 0;
    *pptr() = static_cast<char>(c);
    pbump(1);
    return c;
  }
  return flush_(c);
}

int LogFileBuf::sync() { return flush_(log_stream_eof) == log_stream_eof ? -1 : 0; }

bool LogFileBuf::open_file_() {
  LogSuspension quiet;
  if (open_in_standard_places(file_, file_name_.c_str(), open_mode_)) {
    opened_path_ = descriptor_path(file_.descriptor());
    if (open_mode_ & open_mode::trunc) tell_backup_left_alone_();
    return true;
  }
  // No later retry: the log goes on on stderr, saying once why.
  std::fprintf(stderr, "log: \"%s\" cannot be written; the log follows here\n",
               file_name_.c_str());
  file_name_.clear();
  on_stderr_ = true;
  return false;
}

void LogFileBuf::tell_backup_left_alone_() {
  // The previous run's log goes beside this one as "<name>.prev<extension>";
  // where something of the player's stands there it is kept, and said so
  // at the head of the new log.
  const std::string why = platform::NotOwnFile(previous_file_path(opened_path_.c_str()));
  if (why.empty()) return;
  const std::string line = "log: the previous log is not kept: " + why + "\n";
  (void)file_.write(line.data(), static_cast<std::int32_t>(line.size()));
}

LogFileBuf::int_type LogFileBuf::flush_(int_type c) {
  if (!buffer_) return c == log_stream_eof ? 0 : log_stream_eof;
  char* end = pptr();
  // The two spare bytes are used here: with a 4096-byte buffer, 4094 characters fill it, c goes to
  // index 4094 and the terminator to 4095.
  if (c != log_stream_eof) *end++ = static_cast<char>(c);
  const int_type success = c == log_stream_eof ? 0 : c;
  const char* text = pbase();
  const std::size_t length = static_cast<std::size_t>(end - text);
  if (length == 0) return success;
  *end = 0;

  if (!file_.is_open() && !file_name_.empty() && !held_) open_file_();

  output_.clear();
  if (prefix_pending_) {
    output_ += prefix_;
    prefix_pending_ = false;
  } else if (at_line_start_) {
    // The previous flush ended with a line end, so this text owes the indent, for example 13
    // spaces under "[x] warning: ".
    output_.append(prefix_.size(), ' ');
    at_line_start_ = false;
  }
  append_log_lines(output_, std::string_view(text, length), prefix_.size());
  if (text[length - 1] == '\n') at_line_start_ = true;
  line_open_ = text[length - 1] != '\n';

  // A failing write of the log's own file must not be logged into it again.
  LogSuspension quiet;
  bool written = false;
  if (on_stderr_ || copies_to_stderr_) {
    if (on_stderr_ || entry_level_ == log_error || entry_level_ == log_warning) {
      std::fwrite(output_.data(), 1, output_.size(), stderr);
      std::fflush(stderr);
    }
    written = true;
  }
  if (held_) {
    // A flush that would pass the limit is dropped whole, yet reported as written so that the
    // stream does not go bad.
    if (held_text_.size() + output_.size() <= largest_held_text) held_text_ += output_;
    written = true;
  } else if (file_.is_open()) {
    if (file_.write(output_.data(), static_cast<std::int32_t>(output_.size())) > 0) written = true;
  }
  setp(buffer_.get(), buffer_.get() + buffer_size_ - 2);
  return written ? success : log_stream_eof;
}

void LogFileBuf::hold() {
  platform::LockGuard guard(lock_);
  // Must come before the flush, which would otherwise open the file or write to it.
  held_ = true;
  // Text still pending is kept with what follows.
  if (buffer_ && pptr() > pbase()) flush_(log_stream_eof);
}

void LogFileBuf::release() {
  platform::LockGuard guard(lock_);
  if (!held_) return;
  held_ = false;
  std::string text;
  text.swap(held_text_);
  if (text.empty()) return;
  // The kept text already has its prefixes, so it bypasses flush_. Characters still in the buffer
  // are newer and follow with the next flush.
  if (!file_.is_open() && !file_name_.empty()) open_file_();
  LogSuspension quiet;
  if (on_stderr_) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  } else if (file_.is_open()) {
    (void)file_.write(text.data(), static_cast<std::int32_t>(text.size()));
  }
}

void LogFileBuf::release_to_stderr(const char* why) {
  platform::LockGuard guard(lock_);
  // Flushing while held_ is still set moves pending text into held_text_, so it is printed after
  // the reason and no file gets opened for it.
  if (buffer_ && pptr() > pbase()) flush_(log_stream_eof);
  held_ = false;
  on_stderr_ = true;
  const std::string name = file_name_;
  file_name_.clear();
  std::fprintf(stderr, "log: %s; \"%s\" is left as it was and the log follows here\n", why,
               name.c_str());
  std::fwrite(held_text_.data(), 1, held_text_.size(), stderr);
  std::fflush(stderr);
  held_text_.clear();
}

std::string LogFileBuf::held_text() {
  platform::LockGuard guard(lock_);
  return held_text_;
}

void LogFileBuf::drop_held() {
  platform::LockGuard guard(lock_);
  // Pending text joins the held text first and is forgotten with it; left in the buffer, it would
  // reach the file later.
  if (buffer_ && pptr() > pbase()) flush_(log_stream_eof);
  held_ = false;
  held_text_.clear();
}

// buf_ is built after the base class, so the base starts with no buffer; init then attaches buf_
// and clears the error state that the null buffer caused.
LogStream::LogStream() : std::ostream(nullptr) { init(&buf_); }

LogStream::LogStream(const char* name, std::ios_base::openmode mode) : std::ostream(nullptr) {
  init(&buf_);
  buf_.set_file(name, to_open_mode(mode | std::ios_base::out));
}

LogStream::Sentry::Sentry(std::ostream& stream) : Sentry(stream, log_buf_of(&stream)) {}

// Members are destroyed in reverse order, so sentry_ finishes, with a flush if the stream asks for
// one, while the lock is still held.
LogStream::Sentry::Sentry(std::ostream& stream, LogFileBuf* buf)
    : lock_(buf ? std::unique_lock<platform::RecursiveLock>(buf->lock())
                : std::unique_lock<platform::RecursiveLock>()),
      sentry_(stream) {}

LogStream::Sentry::~Sentry() = default;

LogFileBuf* log_buf_of(std::ostream* stream) {
  return stream ? dynamic_cast<LogFileBuf*>(stream->rdbuf()) : nullptr;
}

}  // namespace orvan
