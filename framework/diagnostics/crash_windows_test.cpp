/*
 * Runs the crash windows with no crash-window responder installed, so that requests take the
 * message-box path. The fixture tests stay in this process: a box responder records each box and
 * presses a button by its label, and the answer is compared with that label. The death tests crash
 * a child with SIGSEGV while a scripted responder answers its boxes. The child leaves its boxes in
 * "boxes.txt" and its report in "crash.txt", and the parent compares these, and what the loopback
 * server received, once the child has ended.
 */
#include "framework/diagnostics/crash_windows.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/diagnostics/crash_report_test_support.h"
#include "framework/diagnostics/http_upload_transport.h"
#include "framework/http/loopback_http_server.h"
#include "platform/message_box.h"
#include "platform/testing/thread_sanitizer.h"

namespace Quib {
namespace {

using namespace test;

// The answer of the box's button that shows `label`; 0 when none does.
int Press(const platform::MessageBoxRequest& box, const std::string& label) {
  // Labels and answers are parallel lists: entry i of both belongs to the same button. On an
  // OkCancel box labelled "Send Report|Close Now", pressing "Close Now" gives the second answer,
  // the one that set has for Cancel.
  const std::vector<std::string> labels = platform::MessageBoxLabels(box);
  const std::vector<int> answers = platform::MessageBoxAnswers(box.buttons);
  for (size_t i = 0; i < labels.size(); ++i) {
    if (labels[i] == label) return answers[i];
  }
  return 0;
}

// The separator goes in front of a label once there is text before it, so one label stands alone
// and two give "Retry|Cancel".
std::string Joined(const std::vector<std::string>& labels) {
  std::string text;
  for (const std::string& label : labels) text += (text.empty() ? "" : "|") + label;
  return text;
}

// The report uses CR LF line ends so that the tests see them converted. "Close Now" has to stay
// last, because the box takes its default from the last enabled button.
CrashWindowRequest ReportWindow(bool sendEnabled) {
  CrashWindowRequest request;
  request.kind = CrashWindowKind::Report;
  request.title = L"Fatal Error!";
  request.message = L"An unexpected error has occured!";
  request.text = "Exception: Access Violation\r\nModule: farm\r\n\r\n";
  request.buttons = {{"Send Report", 8, 268, 188, 24, sendEnabled},
                     {"Close Now", 204, 268, 188, 24, true}};
  return request;
}

// These labels are the RetryCancel set's own, so that set is found by its labels and not by the
// number of buttons. The positions can be zero, as a message box does not use them.
CrashWindowRequest FailureWindow() {
  CrashWindowRequest request;
  request.kind = CrashWindowKind::ConnectionFailed;
  request.title = L"Connection Failed";
  request.message = L"Failed to connect to server.";
  request.buttons = {{"Retry", 0, 0, 0, 0, true}, {"Cancel", 0, 0, 0, 0, true}};
  return request;
}

// No crash-window responder and no presenter for the test, both put back after.
class CrashWindowBoxTest : public testing::Test {
 protected:
  void SetUp() override {
    windows_ = SetCrashWindowResponder(nullptr);
    presenter_ = platform::SetMessageBoxPresenter(nullptr);
    testing::internal::CaptureStderr();  // every box is logged
  }
  void TearDown() override {
    // Ends the capture begun in SetUp. Exactly one capture must be running here, so a test that
    // takes the log itself has to start another.
    testing::internal::GetCapturedStderr();
    platform::SetMessageBoxResponder(nullptr);
    platform::SetMessageBoxPresenter(presenter_);
    SetCrashWindowResponder(windows_);
  }
  // Shows the window with a box responder pressing `label`; keeps the box.
  CrashWindowAnswer ShowPressing(const CrashWindowRequest& request, const std::string& label) {
    // The lambda holds `this`, so it must not outlive the fixture; TearDown removes it.
    platform::SetMessageBoxResponder([this, label](const platform::MessageBoxRequest& box) {
      boxes_.push_back(box);
      // IdYes is not an answer of the Ok, OkCancel or RetryCancel sets used here, so an empty
      // label stands for an answer that matches no button.
      return label.empty() ? platform::IdYes : Press(box, label);
    });
    return ShowCrashWindow(request);
  }

  // Grows with every box shown, over several ShowPressing calls; a test that loops clears it
  // before each case.
  std::vector<platform::MessageBoxRequest> boxes_;

 private:
  CrashWindowResponder windows_;
  platform::MessageBoxPresenter presenter_;
};

// No set has "Send Report|Close Now" as its own labels, so two buttons fall back to OkCancel; with
// "Send Report" disabled one label is left and the set is Ok. An answer outside the set matches no
// label and comes back as an empty button.
TEST_F(CrashWindowBoxTest, ABoxShowsTheWindowsButtonsAndAnswersWithTheirLabels) {
  struct Case {
    CrashWindowRequest request;
    const char* pressed;  // empty: an answer that is none of the box's buttons
    const char* labels;
    platform::MessageBoxButtons set;
    const char* answer;
  };
  using Set = platform::MessageBoxButtons;
  const Case cases[] = {
      {ReportWindow(true), "Send Report", "Send Report|Close Now", Set::OkCancel, "Send Report"},
      {ReportWindow(true), "Close Now", "Send Report|Close Now", Set::OkCancel, "Close Now"},
      {ReportWindow(true), "", "Send Report|Close Now", Set::OkCancel, ""},
      // A disabled button is left out of the box.
      {ReportWindow(false), "Close Now", "Close Now", Set::Ok, "Close Now"},
      {FailureWindow(), "Retry", "Retry|Cancel", Set::RetryCancel, "Retry"},
      {FailureWindow(), "Cancel", "Retry|Cancel", Set::RetryCancel, "Cancel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.labels) + " pressing " + c.pressed);
    boxes_.clear();
    const CrashWindowAnswer answer = ShowPressing(c.request, c.pressed);
    EXPECT_EQ(answer.button, c.answer);
    EXPECT_EQ(answer.userText, "");
    // Stops the test here on a wrong count, since the box is indexed next.
    ASSERT_EQ(boxes_.size(), 1u);
    const platform::MessageBoxRequest& box = boxes_[0];
    EXPECT_EQ(Joined(platform::MessageBoxLabels(box)), c.labels);
    EXPECT_EQ(box.buttons, c.set);
    // The default is the button that closes the window.
    EXPECT_EQ(platform::MessageBoxLabels(box)[static_cast<size_t>(box.defaultButton)],
              c.request.buttons.back().label);
  }
}

// A blank line separates message and report, and each CR LF becomes one line feed. The failure
// window has no report, so its text is the message alone, without the blank line.
TEST_F(CrashWindowBoxTest, TheReportBoxHoldsTheMessageAndTheReport) {
  ShowPressing(ReportWindow(true), "Close Now");
  ShowPressing(FailureWindow(), "Cancel");
  ASSERT_EQ(boxes_.size(), 2u);
  EXPECT_EQ(boxes_[0].caption, "Fatal Error!");
  EXPECT_EQ(boxes_[0].text,
            "An unexpected error has occured!\n\nException: Access Violation\nModule: farm\n\n");
  EXPECT_EQ(boxes_[0].icon, platform::MessageBoxIcon::Error);
  EXPECT_EQ(boxes_[1].caption, "Connection Failed");
  EXPECT_EQ(boxes_[1].text, "Failed to connect to server.");
}

// The box shows UTF-8: wide texts are encoded, a report line from the disk that
// is UTF-8 already stays, one in Latin-1 is converted.
TEST_F(CrashWindowBoxTest, TheBoxShowsItsTextsInUtf8) {
  // Each report line is decoded by itself. The lone E9 in the "User" line is not valid UTF-8, so
  // that line is read as Latin-1 and E9 becomes C3 A9. The "Module" line is valid already and
  // keeps its bytes; converting the report as a whole would have encoded its C3 A9 a second time.
  CrashWindowRequest request = ReportWindow(true);
  request.title = L"Erreur fatale \u00e9";
  request.message = L"Caf\u00e9";
  request.text = "Module: jos\xC3\xA9/farm\r\nUser: Ren\xE9\r\n";
  ShowPressing(request, "Close Now");
  ASSERT_EQ(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0].caption, "Erreur fatale \xC3\xA9");
  EXPECT_EQ(boxes_[0].text, "Caf\xC3\xA9\n\nModule: jos\xC3\xA9/farm\nUser: Ren\xC3\xA9\n");
}

TEST_F(CrashWindowBoxTest, ALongReportIsCutInTheBoxOnly) {
  CrashWindowRequest request = ReportWindow(true);
  std::string lines;
  // The 36 repeats kBoxReportLines, which is private to crash_windows.cpp, so the two must change
  // together.
  for (int i = 1; i <= 36; ++i) lines += Format("line %d\n", i);
  request.text.clear();
  for (int i = 1; i <= 36; ++i) request.text += Format("line %d\r\n", i);
  ShowPressing(request, "Close Now");  // exactly as many lines as fit
  request.text += "line 37\r\n";
  ShowPressing(request, "Close Now");
  ASSERT_EQ(boxes_.size(), 2u);
  const std::string message = "An unexpected error has occured!\n\n";
  EXPECT_EQ(boxes_[0].text, message + lines);
  EXPECT_EQ(boxes_[1].text, message + lines + "...");
}

TEST_F(CrashWindowBoxTest, ABoxNobodyAnswersClosesTheWindow) {
  // Headless: no responder, no presenter, the default button answers.
  EXPECT_EQ(ShowCrashWindow(ReportWindow(true)).button, "Close Now");
  EXPECT_EQ(ShowCrashWindow(FailureWindow()).button, "Cancel");
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("message box \"Fatal Error!\" [Send Report|Close Now]:\n"
                     "An unexpected error has occured!\n\nException: Access Violation\n"),
            std::string::npos)
      << log;
  // TearDown ends a capture, so one has to be running again after the log was taken above.
  testing::internal::CaptureStderr();
}

// The presses passed in differ from the expected answers where they can, to show that the box
// responder is not asked.
TEST_F(CrashWindowBoxTest, SubmitAndProgressShowNoBox) {
  CrashWindowRequest submit;
  submit.kind = CrashWindowKind::Submit;
  submit.buttons = {{"Continue", 8, 268, 188, 24, true}, {"Abort", 204, 268, 188, 24, true}};
  CrashWindowRequest progress;
  progress.kind = CrashWindowKind::Progress;
  progress.buttons = {{"Abort", 72, 36, 96, 22, true}};

  const CrashWindowAnswer sent = ShowPressing(submit, "Abort");
  EXPECT_EQ(sent.button, "Continue");
  EXPECT_EQ(sent.userText, "");       // nothing could be typed
  submit.buttons[0].enabled = false;  // no application to send with
  // The submit window still answers "Continue" by itself; ShowCrashWindow then clears it because
  // that button is disabled.
  EXPECT_EQ(ShowPressing(submit, "Continue").button, "");

  // The limit is 120000 ms and counts as reached when equal: 119980 still waits, 120000 gives up.
  progress.elapsedMs = kUnattendedUploadMs - 20;
  EXPECT_EQ(ShowPressing(progress, "Abort").button, "");
  progress.elapsedMs = kUnattendedUploadMs;  // nobody could press "Abort": given up
  EXPECT_EQ(ShowPressing(progress, "").button, "Abort");
  EXPECT_TRUE(boxes_.empty());
}

// A live run in a child: no crash-window responder, the player answers the
// platform's boxes, which are logged to "boxes.txt".
void CrashAnsweringBoxes(const std::string& server, std::vector<std::string> presses) {
  // Static, so that they still exist when the crash handler uses them during raise().
  static FileHost host;
  static HTTPTransfer transfer;
  static HTTPUploadTransport transport(transfer);
  InstallReporter(host, &transport, server);
  // Comes after InstallReporter, so that no crash-window responder is in place at the crash
  // whatever the installation did.
  SetCrashWindowResponder(nullptr);
  platform::SetMessageBoxResponder([presses](const platform::MessageBoxRequest& box) {
    // Counts the boxes over the whole run. Once the script is used up the answer is "Cancel",
    // which ends a series of failure boxes instead of retrying forever.
    static size_t shown = 0;
    const std::string label = shown < presses.size() ? presses[shown] : "Cancel";
    ++shown;
    // The temporary stream is closed at the end of the statement, so each box is on disk before
    // the signal kills the child, which would lose buffered output.
    std::ofstream("boxes.txt", std::ios::app)
        << box.caption << " [" << Joined(platform::MessageBoxLabels(box)) << "] " << label << "\n"
        << box.text << "\n--\n";
    return Press(box, label);
  });
  raise(SIGSEGV);
}

// The report box as the player sees it: the report's line ends as line feeds.
std::string ReportBox(const std::string& labels, const std::string& pressed) {
  // Reads the report the child wrote, so it can only be called after the child has ended.
  std::string report;
  for (char c : ReportOf(ReadFile("crash.txt")))
    if (c != '\r') report += c;
  // Short enough to be shown whole.
  EXPECT_LT(std::count(report.begin(), report.end(), '\n'), 36);
  return "Fatal Error! [" + labels + "] " + pressed + "\nAn unexpected error has occured!\n\n" +
         report + "\n--\n";
}

// The server fails the first upload, and "Retry" must send the same bytes again. The expected user
// text is empty because the submit window is answered without a box.
TEST_F(CrashReportDeathTest, SendReportFromTheBoxReachesTheServerWithoutUserText) {
  if (platform::test_support::kThreadSanitizer) GTEST_SKIP() << platform::test_support::kForkBesideThreads;
  LoopbackHttpServer server(DownOnceThenOk());
  ASSERT_NE(server.port(), 0);
  const std::string host = HostOf(server);
  EXPECT_EXIT(CrashAnsweringBoxes(host, {"Send Report", "Retry"}), testing::KilledBySignal(SIGSEGV),
              "");

  ASSERT_TRUE(server.WaitForRequests(2));
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0], ExpectedRequest(host, ""));
  EXPECT_EQ(requests[1], requests[0]);
  EXPECT_EQ(ReadFile("boxes.txt"),
            ReportBox("Send Report|Close Now", "Send Report") +
                "Connection Failed [Retry|Cancel] Retry\nFailed to connect to server.\n--\n");
}

TEST_F(CrashReportDeathTest, CloseNowInTheBoxSendsNothing) {
  // This server would accept an upload, so an empty request list means that none was sent, not
  // that one failed.
  LoopbackHttpServer server([](int connection, const std::string&) {
    LoopbackHttpServer::SendAll(connection, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  ASSERT_NE(server.port(), 0);
  const std::string host = HostOf(server);
  EXPECT_EXIT(CrashAnsweringBoxes(host, {"Close Now"}), testing::KilledBySignal(SIGSEGV), "");
  EXPECT_EQ(ReadFile("boxes.txt"), ReportBox("Send Report|Close Now", "Close Now"));
  // There is no request to wait for here, so the server is stopped before its list is checked.
  server.Stop();
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace Quib
