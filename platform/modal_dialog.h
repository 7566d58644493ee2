#pragma once
#include <functional>
#include <string>
#include <vector>

namespace platform {

// The two shapes of modal dialog the program builds: a list to pick a line
// from (by a double click), and a one-line text box with OK and Cancel.
enum class ModalDialogKind { List, TextEntry };

struct ModalDialogRequest {
  ModalDialogKind kind = ModalDialogKind::List;
  std::string caption;
  std::vector<std::string> lines;  // List: the lines shown
  std::string text;                // TextEntry: the text the box starts with (all selected)
  void* owner = nullptr;           // the owning window, or none
};

struct ModalDialogAnswer {
  bool accepted = false;  // a line picked, or OK pressed; false when closed or cancelled
  int line = -1;          // List: the picked line
  std::string text;       // TextEntry: the box's text at OK
};

// Answers dialogs instead of a person (tests, scripted sessions). An empty
// responder restores the normal behaviour. Answers the previous responder.
using ModalDialogResponder = std::function<ModalDialogAnswer(const ModalDialogRequest&)>;
ModalDialogResponder SetModalDialogResponder(ModalDialogResponder responder);

// Shows the dialog for real (a windowed back end draws it). None means headless.
using ModalDialogPresenter = std::function<ModalDialogAnswer(const ModalDialogRequest&)>;
ModalDialogPresenter SetModalDialogPresenter(ModalDialogPresenter presenter);

// Runs a modal dialog: every request is written to stderr; a responder answers
// when one is installed, else the presenter, else the dialog counts as closed.
ModalDialogAnswer RunModalDialog(const ModalDialogRequest& request);

}  // namespace platform
