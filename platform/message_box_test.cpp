/*
 * Checks the button tables, the choice of default, label replacement and the order in which a box
 * gets its answer. Responders are process-wide state, so each test that installs one removes it
 * before it ends; the headless test depends on that. Boxes are shown with stderr captured, which
 * lets two of the tests compare the logged text exactly.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "platform/testing/scoped_env.h"

namespace {

using platform::MessageBoxButtons;

TEST(MessageBox, ButtonSetsAndLabels) {
  struct Case {
    MessageBoxButtons buttons;
    std::vector<int> answers;
    const char* labels;
  };
  using namespace platform;
  // One row per button set. The labels column is the expected button texts joined with spaces, so
  // "Try Again" adds a space of its own.
  const Case cases[] = {
      {MessageBoxButtons::Ok, {IdOk}, "OK"},
      {MessageBoxButtons::OkCancel, {IdOk, IdCancel}, "OK Cancel"},
      {MessageBoxButtons::AbortRetryIgnore, {IdAbort, IdRetry, IdIgnore}, "Abort Retry Ignore"},
      {MessageBoxButtons::YesNoCancel, {IdYes, IdNo, IdCancel}, "Yes No Cancel"},
      {MessageBoxButtons::YesNo, {IdYes, IdNo}, "Yes No"},
      {MessageBoxButtons::RetryCancel, {IdRetry, IdCancel}, "Retry Cancel"},
      {MessageBoxButtons::CancelTryContinue,
       {IdCancel, IdTryAgain, IdContinue},
       "Cancel Try Again Continue"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageBoxAnswers(c.buttons), c.answers);
    std::string labels;
    // Rebuilds the row's text from the expected answers, which checks the label of each id apart
    // from the order checked above.
    for (int answer : c.answers)
      labels += (labels.empty() ? "" : " ") + std::string(MessageBoxAnswerLabel(answer));
    EXPECT_EQ(labels, c.labels);
  }
}

TEST(MessageBox, DefaultButton) {
  platform::MessageBoxRequest request;
  request.buttons = MessageBoxButtons::AbortRetryIgnore;
  request.defaultButton = 1;
  EXPECT_EQ(platform::DefaultMessageBoxAnswer(request), platform::IdRetry);
  request.defaultButton = 3;  // out of range: the first
  EXPECT_EQ(platform::DefaultMessageBoxAnswer(request), platform::IdAbort);
  // A negative index must not reach the vector; it selects the first button, just as one past the
  // end does.
  request.defaultButton = -1;
  EXPECT_EQ(platform::DefaultMessageBoxAnswer(request), platform::IdAbort);
}

TEST(MessageBox, ResponderAnswersAndEveryBoxIsLogged) {
  platform::MessageBoxRequest request;
  request.text = "Something failed.";
  request.caption = "Failure";
  request.buttons = MessageBoxButtons::RetryCancel;
  std::string seen;
  // The lambda holds references to locals of this test, so it must be uninstalled before they go
  // out of scope.
  platform::SetMessageBoxResponder([&](const platform::MessageBoxRequest& r) {
    seen = r.caption + ": " + r.text;
    return platform::IdCancel;
  });
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox(request), platform::IdCancel);
  // The log joins labels with a bar and ends the text with a newline, and it is written even
  // though a responder answers.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "message box \"Failure\" [Retry|Cancel]:\nSomething failed.\n");
  EXPECT_EQ(seen, "Failure: Something failed.");
  // Removes the responder and also proves it was installed, since the setter hands back the
  // previous one and a non-empty function converts to true.
  EXPECT_TRUE(platform::SetMessageBoxResponder(nullptr));
}

TEST(MessageBox, LabelsReplaceTheSetsOwnButAnswersStay) {
  platform::MessageBoxRequest request;
  request.caption = "Crash";
  request.buttons = MessageBoxButtons::YesNoCancel;
  // Fewer labels than buttons: the rest keep their own; extra ones are unused.
  request.labels = {"Send Report", "Close Now"};
  EXPECT_EQ(platform::MessageBoxLabels(request),
            (std::vector<std::string>{"Send Report", "Close Now", "Cancel"}));
  request.labels = {"A", "B", "C", "D"};
  EXPECT_EQ(platform::MessageBoxLabels(request), (std::vector<std::string>{"A", "B", "C"}));
  request.labels = {"Send Report", "Close Now"};
  platform::SetMessageBoxResponder(
      [](const platform::MessageBoxRequest&) { return platform::IdNo; });
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox(request), platform::IdNo);
  // The request has no text, so the newline after the header is followed directly by the one that
  // ends the empty text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "message box \"Crash\" [Send Report|Close Now|Cancel]:\n\n");
  platform::SetMessageBoxResponder(nullptr);
}

TEST(MessageBox, HeadlessAnswersTheDefaultButton) {
  platform::test_support::ScopedEnv headless("VELMORA_HEADLESS", "1");
  platform::MessageBoxRequest request;
  request.buttons = MessageBoxButtons::YesNoCancel;
  // Index 2 of Yes, No, Cancel is IdCancel, which differs from the first button, so a fallback to
  // index 0 would fail the check.
  request.defaultButton = 2;
  testing::internal::CaptureStderr();
  EXPECT_EQ(platform::ShowMessageBox(request), platform::IdCancel);
  testing::internal::GetCapturedStderr();
}

}  // namespace
