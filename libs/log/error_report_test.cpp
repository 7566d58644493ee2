/*
 * Drives report_error through a scripted responder that stands in for the message box, then
 * compares the recorded requests and the mapped answers. The log-tail tests write their content to
 * a file in a temporary folder and compare what write_recent_log_lines gives back. The responder
 * and the log sink are process-wide settings, so each test puts them back before the objects
 * behind them are gone.
 */
#include "libs/log/error_report.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "libs/core/exception.h"
#include "libs/log/log_test_support.h"
#include "platform/message_box.h"

namespace orvan {
namespace {

using log_testing::TempFolder;
using log_testing::write_bytes;
using platform::MessageBoxButtons;

// Answers boxes with a script and keeps what they showed.
class ScriptedBoxes {
 public:
  // The responder captures this, so the object has to stay in place until its destructor removes
  // it. A request is recorded before the script is consulted, so it is kept even when the answers
  // have run out and the responder throws.
  explicit ScriptedBoxes(std::vector<int> answers) : answers_(std::move(answers)) {
    platform::SetMessageBoxResponder([this](const platform::MessageBoxRequest& request) {
      shown.push_back(request);
      if (next_ >= answers_.size()) throw std::runtime_error("no answer scripted");
      return answers_[next_++];
    });
  }
  ~ScriptedBoxes() { platform::SetMessageBoxResponder(nullptr); }
  std::vector<platform::MessageBoxRequest> shown;

 private:
  std::vector<int> answers_;
  std::size_t next_ = 0;
};

// Each row gives the button bits, the expected button set and default, the pressed button and the
// expected answer. Bits outside the three known ones matter too: 8 | 3 no longer equals 3 and
// falls back to OK.
TEST(ReportError, ButtonSetsDefaultsAndAnswers) {
  struct Case {
    int buttons;
    MessageBoxButtons shown;
    int default_answer;
    int pressed;
    int result;
  };
  using namespace platform;
  const Case cases[] = {
      {0, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      {1, MessageBoxButtons::Ok, IdOk, IdOk, 0},  // Abort alone is dropped
      {2, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      {4, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      {5, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      {6, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      {3, MessageBoxButtons::RetryCancel, IdRetry, IdRetry, 2},
      {3, MessageBoxButtons::RetryCancel, IdRetry, IdCancel, 1},
      {7, MessageBoxButtons::AbortRetryIgnore, IdRetry, IdAbort, 1},
      {7, MessageBoxButtons::AbortRetryIgnore, IdRetry, IdRetry, 2},
      {7, MessageBoxButtons::AbortRetryIgnore, IdRetry, IdIgnore, 4},
      {8 | 3, MessageBoxButtons::Ok, IdOk, IdOk, 0},
      // Answers of other boxes map the same way.
      {0, MessageBoxButtons::Ok, IdOk, IdTryAgain, 2},
      {0, MessageBoxButtons::Ok, IdOk, IdContinue, 4},
      {0, MessageBoxButtons::Ok, IdOk, IdYes, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "buttons " << c.buttons << " pressed " << c.pressed);
    // One answer for each row: a second box would throw inside the responder and turn the result
    // into abort.
    ScriptedBoxes boxes({c.pressed});
    EXPECT_EQ(report_error("text", "caption", c.buttons), c.result);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0].buttons, c.shown);
    // The default answer is worked out from the request, which checks the button index that
    // fill_request sets for the three-button box.
    EXPECT_EQ(DefaultMessageBoxAnswer(boxes.shown[0]), c.default_answer);
    EXPECT_EQ(boxes.shown[0].icon, MessageBoxIcon::Error);
    EXPECT_TRUE(boxes.shown[0].topmost);
  }
}

// The texts are compared whole, so they hold only while report_error adds no section of recent log
// lines. Absent main text also leaves out its two line breaks, while main text keeps them even
// with nothing after it.
TEST(ReportError, TextCaptionAndOwner) {
  ScriptedBoxes boxes({platform::IdOk, platform::IdOk, platform::IdOk});
  int owner = 0;
  report_error(nullptr, nullptr, 0, &owner, "only extra");
  report_error("main", "cap", 0);
  report_exception(Exception("typed failure"), 0, nullptr, "more");
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, "only extra");
  EXPECT_EQ(boxes.shown[0].caption, "");
  EXPECT_EQ(boxes.shown[0].owner, &owner);
  EXPECT_EQ(boxes.shown[1].text, "main\n\n");
  EXPECT_EQ(boxes.shown[2].caption, "orvan::Exception");
  EXPECT_EQ(boxes.shown[2].text, "typed failure\n\nmore");
}

TEST(ReportError, FailureIsLoggedAndAnswersAbort) {
  // A sink that gathers entries in a string and checks that they arrive through the default error
  // channel.
  struct Capture : LogSink {
    LogEntry open_entry(const LogChannel& channel, int) override {
      EXPECT_EQ(&channel, &default_error_channel);
      return LogEntry(&text, RefHandle<LogEntryGuard>(new LogEntryGuard));
    }
    std::ostringstream text;
  } capture;
  LogSink* previous = set_log_sink(&capture);
  {
    // The inner scope removes the responder before the sink is put back. The empty script makes
    // showing the box fail, which report_error must catch, log and answer with abort.
    ScriptedBoxes boxes({});  // the responder throws
    EXPECT_EQ(report_error("t", "c", 7), 1);
  }
  set_log_sink(previous);
  EXPECT_EQ(capture.text.str(),
            "o::report_error() failed with std::exception: no answer scripted\n");
}

std::string recent_lines(const std::string& content) {
  TempFolder folder;
  write_bytes(folder / "x.log", content);
  std::ostringstream out;
  write_recent_log_lines(out, (folder / "x.log").c_str());
  return out.str();
}

std::string numbered(int from, int to, const char* ending = "\n") {
  std::string text;
  for (int i = from; i <= to; ++i) text += "line " + std::to_string(i) + ending;
  return text;
}

TEST(RecentLogLines, LastNineNonEmptyLines) {
  EXPECT_EQ(recent_lines(numbered(1, 3)), numbered(1, 3));
  EXPECT_EQ(recent_lines(numbered(1, 20)), numbered(12, 20));
  EXPECT_EQ(recent_lines(numbered(1, 9)), numbered(1, 9));
  // The tenth line already pushes out the first, although the ring has ten slots, because the slot
  // after the last line is blanked.
  EXPECT_EQ(recent_lines(numbered(1, 10)), numbered(2, 10));
  // The last line without a line break still counts.
  EXPECT_EQ(recent_lines(numbered(1, 12) + "tail"), numbered(5, 12) + "tail\n");
  // Empty lines take a slot but are not shown.
  EXPECT_EQ(recent_lines("a\n\n\nb\n"), "a\nb\n");
  EXPECT_EQ(recent_lines(""), "");
  std::ostringstream out;
  write_recent_log_lines(out, "/nonexistent/folder/x.log");
  write_recent_log_lines(out, nullptr);
  EXPECT_EQ(out.str(), "");
}

TEST(RecentLogLines, OverLongLineEndsTheReading) {
  const std::string long_line(300, 'x');
  EXPECT_EQ(recent_lines(numbered(1, 12) + long_line + "\nafter\n"),
            numbered(4, 12) + std::string(258, 'x') + "\n");
  // A line of exactly 258 characters is still whole.
  EXPECT_EQ(recent_lines(std::string(258, 'y') + "\nz\n"), std::string(258, 'y') + "\nz\n");
}

}  // namespace
}  // namespace orvan
