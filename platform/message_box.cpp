#include "platform/message_box.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace platform {
namespace {

std::mutex& responder_lock() {
  static std::mutex lock;
  return lock;
}

MessageBoxResponder& responder_slot() {
  static MessageBoxResponder responder;
  return responder;
}

bool has_display() {
  const char* headless = std::getenv("VELMORA_HEADLESS");
  if (headless && *headless && std::strcmp(headless, "0") != 0) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

void log_box(const MessageBoxRequest& request) {
  std::string buttons;
  for (int answer : MessageBoxAnswers(request.buttons)) {
    if (!buttons.empty()) buttons += '|';
    buttons += MessageBoxAnswerLabel(answer);
  }
  std::fprintf(stderr, "message box \"%s\" [%s]:\n%s\n", request.caption.c_str(), buttons.c_str(),
               request.text.c_str());
}

// Answers 0 when the box could not be shown.
int show_sdl_box(const MessageBoxRequest& request) {
  const std::vector<int> answers = MessageBoxAnswers(request.buttons);
  const int default_answer = DefaultMessageBoxAnswer(request);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (int answer : answers) {
    SDL_MessageBoxButtonData button{};
    if (answer == default_answer) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    if (answer == IdCancel || (answers.size() == 1 && answer == IdOk))
      button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = answer;
    button.text = MessageBoxAnswerLabel(answer);
    buttons.push_back(button);
  }
  SDL_MessageBoxData data{};
  switch (request.icon) {
    case MessageBoxIcon::Error: data.flags = SDL_MESSAGEBOX_ERROR; break;
    case MessageBoxIcon::Warning: data.flags = SDL_MESSAGEBOX_WARNING; break;
    default: data.flags = SDL_MESSAGEBOX_INFORMATION; break;
  }
#if SDL_VERSION_ATLEAST(2, 0, 12)
  data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
  // The owner's handle belongs to a window service that is not SDL's here.
  data.window = nullptr;
  data.title = request.caption.c_str();
  data.message = request.text.c_str();
  data.numbuttons = static_cast<int>(buttons.size());
  data.buttons = buttons.data();
  int pressed = -1;
  if (SDL_ShowMessageBox(&data, &pressed) != 0) return 0;
  // Closing the box without a button answers like its escape button.
  if (pressed < 0) return answers.size() == 1 ? answers[0] : IdCancel;
  return pressed;
}

}  // namespace

std::vector<int> MessageBoxAnswers(MessageBoxButtons buttons) {
  switch (buttons) {
    case MessageBoxButtons::Ok: return {IdOk};
    case MessageBoxButtons::OkCancel: return {IdOk, IdCancel};
    case MessageBoxButtons::AbortRetryIgnore: return {IdAbort, IdRetry, IdIgnore};
    case MessageBoxButtons::YesNoCancel: return {IdYes, IdNo, IdCancel};
    case MessageBoxButtons::YesNo: return {IdYes, IdNo};
    case MessageBoxButtons::RetryCancel: return {IdRetry, IdCancel};
    case MessageBoxButtons::CancelTryContinue: return {IdCancel, IdTryAgain, IdContinue};
  }
  return {IdOk};
}

const char* MessageBoxAnswerLabel(int answer) {
  switch (answer) {
    case IdOk: return "OK";
    case IdCancel: return "Cancel";
    case IdAbort: return "Abort";
    case IdRetry: return "Retry";
    case IdIgnore: return "Ignore";
    case IdYes: return "Yes";
    case IdNo: return "No";
    case IdTryAgain: return "Try Again";
    case IdContinue: return "Continue";
  }
  return "?";
}

int DefaultMessageBoxAnswer(const MessageBoxRequest& request) {
  const std::vector<int> answers = MessageBoxAnswers(request.buttons);
  const int index = request.default_button;
  return index >= 0 && index < static_cast<int>(answers.size()) ? answers[index] : answers[0];
}

MessageBoxResponder SetMessageBoxResponder(MessageBoxResponder responder) {
  std::lock_guard<std::mutex> guard(responder_lock());
  MessageBoxResponder previous = std::move(responder_slot());
  responder_slot() = std::move(responder);
  return previous;
}

int ShowMessageBox(const MessageBoxRequest& request) {
  log_box(request);
  MessageBoxResponder responder;
  {
    std::lock_guard<std::mutex> guard(responder_lock());
    responder = responder_slot();
  }
  if (responder) return responder(request);
  if (has_display()) {
    if (int answer = show_sdl_box(request)) return answer;
  }
  return DefaultMessageBoxAnswer(request);
}

}  // namespace platform
