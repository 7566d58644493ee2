/*
 * Runs modal dialogs through installable callbacks and logs each request to stderr first.
 * RunModalDialog copies the responder and the presenter under the lock that guards their setters,
 * then calls at most one of them. With neither installed it returns a default answer, which is not
 * accepted and has line -1.
 */
#include "platform/modal_dialog.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {

std::mutex& DialogLock() {
  static std::mutex lock;
  return lock;
}
ModalDialogResponder& Responder() {
  static ModalDialogResponder responder;
  return responder;
}
ModalDialogPresenter& Presenter() {
  static ModalDialogPresenter presenter;
  return presenter;
}

}  // namespace

ModalDialogResponder SetModalDialogResponder(ModalDialogResponder responder) {
  std::lock_guard<std::mutex> guard(DialogLock());
  // After the swap the parameter holds the previous responder, so returning it lets a caller put
  // it back later.
  std::swap(Responder(), responder);
  return responder;
}

ModalDialogPresenter SetModalDialogPresenter(ModalDialogPresenter presenter) {
  std::lock_guard<std::mutex> guard(DialogLock());
  std::swap(Presenter(), presenter);
  return presenter;
}

ModalDialogAnswer RunModalDialog(const ModalDialogRequest& request) {
  std::fprintf(stderr, "dialog \"%s\" (%s, %zu lines)\n", request.caption.c_str(),
               request.kind == ModalDialogKind::List ? "list" : "text entry", request.lines.size());
  ModalDialogResponder responder;
  ModalDialogPresenter presenter;
  {
    std::lock_guard<std::mutex> guard(DialogLock());
    responder = Responder();
    presenter = Presenter();
  }
  // Called outside the lock: an answer may itself open a dialog.
  if (responder) return responder(request);
  if (presenter) return presenter(request);
  return ModalDialogAnswer();
}

}  // namespace platform
