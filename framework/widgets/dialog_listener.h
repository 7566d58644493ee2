#pragma once

namespace Quib {

// What a dialog reports to its owner: which of its buttons went down or up.
class DialogListener {
 public:
  // Ids of a dialog's buttons: the first (yes, OK) and the second (no, cancel).
  static constexpr int kYesButtonId = 1000;
  static constexpr int kNoButtonId = 1001;

  virtual void OnDialogButtonPressed(int /*dialogId*/, int /*buttonId*/) {}
  virtual void OnDialogButtonReleased(int /*dialogId*/, int /*buttonId*/) {}

 protected:
  ~DialogListener() = default;
};

}  // namespace Quib
