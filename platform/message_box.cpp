/*
 * Turns a button set into answer ids and labels, and gets a message box answered by whichever
 * callback is installed. ShowMessageBox logs the request, copies both callbacks under the mutex
 * that the two setters also take, and tries the responder, then the presenter, then the default
 * button. MessageBoxAnswers fixes the button order, so a position in its list ties together an
 * answer, a replacement label and the default index.
 */
#include "platform/message_box.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

// Guards the presenter slot as well as the responder slot. The static is built on first use, so
// static initialisers elsewhere can already call the setters.
std::mutex& responder_lock() {
  static std::mutex lock;
  return lock;
}

MessageBoxResponder& responder_slot() {
  static MessageBoxResponder responder;
  return responder;
}

MessageBoxPresenter& presenter_slot() {
  static MessageBoxPresenter presenter;
  return presenter;
}

void log_box(const MessageBoxRequest& request) {
  std::string buttons;
  for (const std::string& label : MessageBoxLabels(request)) {
    if (!buttons.empty()) buttons += '|';
    buttons += label;
  }
  std::fprintf(stderr, "message box \"%s\" [%s]:\n%s\n", request.caption.c_str(), buttons.c_str(),
               request.text.c_str());
}

}  // namespace

std::vector<int> MessageBoxAnswers(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok:
      return {IdOk};
    case MessageBoxButtons::OkCancel:
      return {IdOk, IdCancel};
    case MessageBoxButtons::AbortRetryIgnore:
      return {IdAbort, IdRetry, IdIgnore};
    case MessageBoxButtons::YesNoCancel:
      return {IdYes, IdNo, IdCancel};
    case MessageBoxButtons::YesNo:
      return {IdYes, IdNo};
    case MessageBoxButtons::RetryCancel:
      return {IdRetry, IdCancel};
    case MessageBoxButtons::CancelTryContinue:
      return {IdCancel, IdTryAgain, IdContinue};
  }
  // Reached for a value outside the enum. The list therefore always has an entry, which
  // DefaultMessageBoxAnswer needs for answers[0].
  return {IdOk};
}

const char* MessageBoxAnswerLabel(int answer) {
  switch (answer) {
    case IdOk:
      return "OK";
    case IdCancel:
      return "Cancel";
    case IdAbort:
      return "Abort";
    case IdRetry:
      return "Retry";
    case IdIgnore:
      return "Ignore";
    case IdYes:
      return "Yes";
    case IdNo:
      return "No";
    case IdTryAgain:
      return "Try Again";
    case IdContinue:
      return "Continue";
  }
  return "?";
}

std::vector<std::string> MessageBoxLabels(const MessageBoxRequest& request) {
  std::vector<std::string> labels;
  for (int answer : MessageBoxAnswers(request.buttons)) {
    // Position of the button about to be added: with two labels for YesNoCancel, the third has at
    // = 2 and falls back to "Cancel".
    const size_t at = labels.size();
    labels.push_back(at < request.labels.size() ? request.labels[at]
                                                : MessageBoxAnswerLabel(answer));
  }
  return labels;
}

int DefaultMessageBoxAnswer(const MessageBoxRequest& request) {
  const std::vector<int> answers = MessageBoxAnswers(request.buttons);
  const int index = request.defaultButton;
  return index >= 0 && index < static_cast<int>(answers.size()) ? answers[index] : answers[0];
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard<std::mutex> guard(responder_lock());
  MessageBoxResponder previous = std::move(responder_slot());
  responder_slot() = std::move(responder);
  return previous;
}

MessageBoxPresenter SetMessageBoxPresenter(MessageBoxPresenter presenter) {
  std::lock_guard<std::mutex> guard(responder_lock());
  MessageBoxPresenter previous = std::move(presenter_slot());
  presenter_slot() = std::move(presenter);
  return previous;
}

int ShowMessageBox(const MessageBoxRequest& request) {
  log_box(request);
  MessageBoxResponder responder;
  MessageBoxPresenter presenter;
  {
    // The mutex is not recursive, so callbacks run on copies after it is released; one that opens
    // another box would otherwise deadlock.
    std::lock_guard<std::mutex> guard(responder_lock());
    responder = responder_slot();
    presenter = presenter_slot();
  }
  if (responder) return responder(request);
  if (presenter) {
    // Only a presenter's 0 falls through to the default; a responder's 0 is returned as it is.
    if (int answer = presenter(request)) return answer;
  }
  return DefaultMessageBoxAnswer(request);
}

}  // namespace platform
