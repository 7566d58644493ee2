#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The button sets a message box can offer.
enum class MessageBoxButtons {
  Ok,
  OkCancel,
  AbortRetryIgnore,
  YesNoCancel,
  YesNo,
  RetryCancel,
  CancelTryContinue
};

enum class MessageBoxIcon { None, Error, Warning, Information, Question };

// The answers, numbered as the system's dialog results.
enum MessageBoxAnswer : int {
  IdOk = 1,
  IdCancel = 2,
  IdAbort = 3,
  IdRetry = 4,
  IdIgnore = 5,
  IdYes = 6,
  IdNo = 7,
  IdTryAgain = 10,
  IdContinue = 11,
};

struct MessageBoxRequest {
  std::string text;
  std::string caption;
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  int defaultButton = 0;  // index into the set's buttons
  MessageBoxIcon icon = MessageBoxIcon::None;
  // Labels that replace the set's own, left to right; a button without one
  // keeps its own. The answers stay those of the set.
  std::vector<std::string> labels;
  void* owner = nullptr;  // the owning window, or none
  bool foreground = false;
  bool topmost = false;
};

// The answers of a set's buttons, left to right.
std::vector<int> MessageBoxAnswers(MessageBoxButtons buttons);
// The label of an answer's button ("OK", "Retry" ...).
const char* MessageBoxAnswerLabel(int answer);
// The labels the request's buttons show, left to right.
std::vector<std::string> MessageBoxLabels(const MessageBoxRequest& request);
// The answer of the request's default button (the first when out of range).
int DefaultMessageBoxAnswer(const MessageBoxRequest& request);

// Answers boxes instead of a person. Tests install one; an empty responder
// restores the normal behaviour. Answers the previous responder.
using MessageBoxResponder = std::function<int(const MessageBoxRequest&)>;
MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder);

// Shows a box for real: a back end's service, answering 0 when it could not
// show the box. The program installs one at start-up; none means headless.
using MessageBoxPresenter = std::function<int(const MessageBoxRequest&)>;
MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter);

// Shows a modal box and answers the pressed button. Every box is written to
// stderr; a responder answers when one is installed, else the installed
// presenter, else (headless, or the box could not be shown) the default button.
int ShowMessageBox(const MessageBoxRequest& request);

}  // namespace platform
