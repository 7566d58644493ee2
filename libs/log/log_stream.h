#pragma once
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>

#include "libs/core/log_channel.h"
#include "libs/io/file.h"
#include "platform/recursive_lock.h"

namespace orvan {

// The buffer of a log stream. It puts "[name] error: " (or "warning: ", or
// only "[name] ") in front of each entry, indents the entry's further lines
// by the prefix's length, and writes each flush to the log file (opened by
// the first flush that has text) and, when a developer asked for it
// (platform::DebugOutputOnStderr), error and warning text to stderr. A file
// that cannot be opened where it was named leaves the whole log on stderr.
class LogFileBuf : public std::streambuf {
 public:
  LogFileBuf();
  ~LogFileBuf() override;
  LogFileBuf(const LogFileBuf&) = delete;
  LogFileBuf& operator=(const LogFileBuf&) = delete;

  // Stores the name and open mode (open_mode bits) of the file; an absent or
  // empty name clears both. The file opens at the first flush with text.
  void set_file(const char* name, int mode);
  const std::string& file_name() const { return file_name_; }
  int open_mode() const { return open_mode_; }
  // The full path of the file that was actually opened; empty before.
  const std::string& opened_path() const { return opened_path_; }
  bool is_open() const { return file_.is_open(); }

  // Starts an entry: text still pending from another channel or level is
  // flushed first, then the prefix is composed for the new entry.
  void begin_entry(const char* name, int level, int value);
  const std::string& prefix() const { return prefix_; }
  int entry_level() const { return entry_level_; }
  int entry_value() const { return entry_value_; }

  bool copies_to_stderr() const { return copies_to_stderr_; }
  // The file could not be opened: the log goes on on stderr.
  bool on_stderr() const { return on_stderr_; }

  // Held: what is flushed is kept in memory and no file is opened or
  // written (a start not yet accepted writes nothing of the player's).
  void hold();
  bool held() const { return held_; }
  // The file is opened (when not yet) and what was kept is written to it.
  void release();
  // What was kept goes to stderr after `why`, and so does the rest of the
  // log: the file is never opened.
  void release_to_stderr(const char* why);
  // What was kept is forgotten; the hold ends.
  void drop_held();
  // What is kept, for the error box's recent entries.
  std::string held_text();
  platform::RecursiveLock& lock() { return lock_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  int_type flush_(int_type c);
  bool open_file_();
  void tell_backup_left_alone_();

  platform::RecursiveLock lock_;
  bool copies_to_stderr_;
  bool on_stderr_ = false;  // the file could not be opened
  bool held_ = false;
  std::string held_text_;
  File file_;
  std::string file_name_;
  int open_mode_ = 0;
  std::string opened_path_;
  std::unique_ptr<char[]> buffer_;
  int buffer_size_ = 0;
  std::string output_;

  const char* entry_name_ = nullptr;
  int entry_level_ = log_information;
  int entry_value_ = 0;
  std::string prefix_;
  bool prefix_pending_ = true;
  bool at_line_start_ = false;
  // The text written last did not end its line.
  bool line_open_ = false;
};

// An output stream on a LogFileBuf, with or without a file.
class LogStream : public std::ostream {
 public:
  LogStream();
  // The file opens lazily with `mode` plus out.
  LogStream(const char* name, std::ios_base::openmode mode);

  LogFileBuf* rdbuf() const { return const_cast<LogFileBuf*>(&buf_); }

  // Keeps an entry open: the stream's sentry plus the buffer's lock, held
  // until the last copy of the entry lets go.
  class Sentry : public LogEntryGuard {
   public:
    explicit Sentry(std::ostream& stream);
    // `buf` is the stream's LogFileBuf (log_buf_of), or null.
    Sentry(std::ostream& stream, LogFileBuf* buf);
    ~Sentry() override;

   private:
    std::unique_lock<platform::RecursiveLock> lock_;
    std::ostream::sentry sentry_;
  };

 private:
  LogFileBuf buf_;
};

// The LogFileBuf under a stream, or null when it has another buffer.
LogFileBuf* log_buf_of(std::ostream* stream);

}  // namespace orvan
