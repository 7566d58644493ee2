#pragma once
#include <exception>
#include <ostream>

#include "libs/log/log_library.h"

namespace orvan {

// Button bits of report_error: 1 Abort (or Cancel), 2 Retry, 4 Ignore.
// 3 offers Retry and Cancel; 7 Abort, Retry and Ignore (Retry the default);
// every other set a single OK.
enum ReportButtons : int { report_abort = 1, report_retry = 2, report_ignore = 4 };

// Answers of report_error.
enum ReportAnswer : int {
  report_answer_ok = 0,
  report_answer_abort = 1,
  report_answer_retry = 2,
  report_answer_ignore = 4
};

// Shows a failure in a modal error box: `text`, then the most recent lines of
// the log file, then `extra_text`; answers the pressed button (ReportAnswer).
// Any text may be absent. When showing fails, logs why and answers 1.
int report_error(const char* text, const char* caption, int buttons, void* owner_window = nullptr,
                 const char* extra_text = nullptr);

// report_error with the exception's text under a caption of its type name.
int report_exception(const std::exception& exception, int buttons = 0, void* owner_window = nullptr,
                     const char* extra_text = nullptr);

// Writes the last 9 non-empty lines of the file at `path` (lines longer than
// 258 characters end the reading with their first 258), each followed by a
// newline. Nothing when the file cannot be read.
void write_recent_log_lines(std::ostream& out, const char* path);

// Installs the filter that writes the call stack of a crash into the log.
// Only the first call installs it.
void install_unhandled_exception_filter();

}  // namespace orvan
