/*
 * Turns a message-box request into an SDL box and the user's choice into an answer id. Answers and
 * labels are parallel lists, and each answer's id travels as its SDL button id, so a pressed
 * button needs no translation back. A result of 0 reports that no display was found or that SDL
 * failed.
 */
#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform::sdl {
namespace {

// VELMORA_HEADLESS counts as set unless it is empty or exactly "0"; otherwise one non-empty
// display variable is enough.
bool HasDisplay() {
  const char* headless = std::getenv("VELMORA_HEADLESS");
  if (headless && *headless && std::strcmp(headless, "0") != 0) return false;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 && *x11) || (wayland && *wayland);
}

}  // namespace

int ShowSdlMessageBox(const MessageBoxRequest& request) {
  if (!HasDisplay()) return 0;
  const std::vector<int> answers = MessageBoxAnswers(request.buttons);
  // The SDL buttons point into these strings, so the list must stay alive and unchanged until the
  // box closes.
  const std::vector<std::string> labels = MessageBoxLabels(request);
  const int default_answer = DefaultMessageBoxAnswer(request);
  std::vector<SDL_MessageBoxButtonData> buttons;
  for (size_t i = 0; i < answers.size(); ++i) {
    const int answer = answers[i];
    SDL_MessageBoxButtonData button{};
    if (answer == default_answer) button.flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    // Escape goes to Cancel, or to OK when that is the only button.
    if (answer == IdCancel || (answers.size() == 1 && answer == IdOk))
      button.flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    button.buttonid = answer;
    button.text = labels[i].c_str();
    buttons.push_back(button);
  }
  SDL_MessageBoxData data{};
  switch (request.icon) {
    case MessageBoxIcon::Error:
      data.flags = SDL_MESSAGEBOX_ERROR;
      break;
    case MessageBoxIcon::Warning:
      data.flags = SDL_MESSAGEBOX_WARNING;
      break;
    default:
      data.flags = SDL_MESSAGEBOX_INFORMATION;
      break;
  }
#if SDL_VERSION_ATLEAST(2, 0, 12)
  data.flags |= SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
#endif
  // The owner's handle belongs to the window service, not to SDL.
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

void InstallSdlMessageBox() { SetMessageBoxPresenter(ShowSdlMessageBox); }

}  // namespace platform::sdl
