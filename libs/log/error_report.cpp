/*
 * Builds the error box from the caller's text, the latest log lines and the extra text, and turns
 * the pressed button into a ReportAnswer. The log lines come from memory while the log's buffer is
 * held and otherwise from the file it opened; both ways end in the same ring of line slots. The
 * library's start-up is here as well: the first LogLibraryInit installs the main log and then the
 * crash filter.
 */
#include "libs/log/error_report.h"

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/log/call_stack.h"
#include "libs/log/main_log.h"
#include "platform/crash_handler.h"
#include "platform/file_names.h"
#include "platform/message_box.h"

namespace orvan {
namespace {

// One slot is given up when the text ends normally, so ten slots show at most nine whole lines.
constexpr int ring_slots = 10;
constexpr int max_line = 258;

// Constant initialisation sets this to zero before any LogLibraryInit constructor runs, whatever
// order the files are initialised in.
constinit int library_init_count = 0;

// ContinueSearch after the dump means that the filter records the crash without claiming to have
// handled it.
platform::CrashFilterResult unhandled_exception_filter(const platform::CrashReport& report) {
  minidump_for_crash(&report);
  return platform::CrashFilterResult::ContinueSearch;
}

// Abort counts only beside Retry or Ignore, so 1 becomes 0 and gets OK. The comparisons are exact:
// 5 or 11 matches neither set and gets OK too.
void fill_request(platform::MessageBoxRequest& request, int buttons) {
  if (!(buttons & (report_retry | report_ignore))) buttons &= ~report_abort;
  if (buttons == (report_abort | report_retry)) {
    request.buttons = platform::MessageBoxButtons::RetryCancel;
  } else if (buttons == (report_abort | report_retry | report_ignore)) {
    request.buttons = platform::MessageBoxButtons::AbortRetryIgnore;
    request.defaultButton = 1;  // Retry
  } else {
    request.buttons = platform::MessageBoxButtons::Ok;
  }
}

// Looks at the answer alone, not at the buttons that were offered; anything not listed, such as OK
// or Yes, becomes 0.
int map_answer(int answer) {
  switch (answer) {
    case platform::IdAbort:
    case platform::IdCancel:
      return report_answer_abort;
    case platform::IdRetry:
    case platform::IdTryAgain:
      return report_answer_retry;
    case platform::IdIgnore:
    case platform::IdContinue:
      return report_answer_ignore;
  }
  return report_answer_ok;
}

}  // namespace

LogLibraryInit::LogLibraryInit() {
  if (library_init_count++ == 0) {
    install_main_log();
    install_unhandled_exception_filter();
  }
}

void install_unhandled_exception_filter() {
  // The comma expression makes the call part of a local static's initialiser, which the language
  // runs once even when threads arrive together.
  static const bool installed = (platform::SetCrashFilter(unhandled_exception_filter), true);
  (void)installed;
}

namespace {

// The last lines of what `in` holds, oldest first.
void write_last_lines(std::ostream& out, std::FILE* in) {
  char slots[ring_slots][max_line + 1] = {};
  // Room for 258 characters, the newline and the terminator. A longer line fills the buffer with
  // 259 characters and no newline, which is how it is recognised.
  char line[max_line + 2];
  int slot = 0;
  bool cut = false;
  while (!cut && std::fgets(line, sizeof line, in) != nullptr) {
    std::size_t length = std::strlen(line);
    if (length > 0 && line[length - 1] == '\n') line[--length] = 0;
    // A line longer than a slot ends the reading, its start shown last.
    cut = length > max_line;
    if (cut) length = max_line;
    std::memcpy(slots[slot], line, length);
    slots[slot][length] = 0;
    // A cut line keeps its slot, so the loop below reaches it last, at i = 10.
    if (!cut) slot = (slot + 1) % ring_slots;
  }
  if (!cut) slots[slot][0] = 0;
  for (int i = 1; i <= ring_slots; ++i) {
    const char* line = slots[(slot + i) % ring_slots];
    if (*line) out << line << '\n';
  }
}

void write_last_lines(std::ostream& out, const std::string& text) {
  if (text.empty()) return;
  // The stream only reads, so the cast does not lead to a write, and the text has to outlive it.
  // Empty text returns earlier because fmemopen may refuse a size of zero.
  std::FILE* in = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (in == nullptr) return;
  write_last_lines(out, in);
  std::fclose(in);
}

}  // namespace

void write_recent_log_lines(std::ostream& out, const char* path) {
  // An empty path is normal here: report_error passes one while the log has not opened its file.
  if (!path || !*path) return;
  // Never waits on what stands at the log's name.
  std::FILE* in = platform::OpenFile(path, "r");
  if (in == nullptr) return;
  write_last_lines(out, in);
  std::fclose(in);
}

int report_error(const char* text, const char* caption, int buttons, void* owner_window,
                 const char* extra_text) {
  try {
    std::ostringstream box;
    if (text) box << text << "\n\n";
    if (information_channel_knows_stream()) {
      LogStream* log = main_log_stream();
      LogFileBuf* buf = log ? log->rdbuf() : nullptr;
      if (buf && buf->held()) {
        // A start not yet accepted has written no file of the player's.
        box << "Recent log entries (not written):\n";
        write_last_lines(box, buf->held_text());
        box << '\n';
      } else if (buf && !buf->file_name().empty()) {
        // The file the log actually opened, wherever that was; before the
        // first write there is no file of this run to show.
        const std::string& opened = buf->opened_path();
        box << "Recent log entries (\"" << (opened.empty() ? buf->file_name() : opened) << "\"):\n";
        write_recent_log_lines(box, opened.c_str());
        box << '\n';
      }
    }
    if (extra_text) box << extra_text;

    platform::MessageBoxRequest request;
    request.text = box.str();
    request.caption = caption ? caption : "";
    fill_request(request, buttons);
    request.icon = platform::MessageBoxIcon::Error;
    request.owner = owner_window;
    request.foreground = true;
    request.topmost = true;
    return map_answer(platform::ShowMessageBox(request));
  } catch (const std::exception& e) {
    default_error_channel.open_entry()
        << "o::report_error() failed with std::exception: " << e.what() << std::endl;
  } catch (...) {
    default_error_channel.open_entry() << "o::report_error() failed" << std::endl;
  }
  // Reached only after a failure; the answer is abort even when the box would have offered a
  // single OK.
  return report_answer_abort;
}

int report_exception(const std::exception& exception, int buttons, void* owner_window,
                     const char* extra_text) {
  const std::string caption = type_name_of(exception);
  return report_error(exception.what(), caption.c_str(), buttons, owner_window, extra_text);
}

}  // namespace orvan
