#pragma once
// The editing listener an object hands to the in-game editor for one of its
// holders: while the holder's group is selected in the property window, the
// editor passes it the keys and characters and starts and stops its editing.

namespace orvan::tandel {

class TandelVisualHoldersEventListener {
 public:
  virtual ~TandelVisualHoldersEventListener() = default;
  virtual void on_key_down(int /*key*/) {}
  virtual void on_char(wchar_t /*ch*/) {}
  virtual void on_begin_edit() {}
  virtual void on_end_edit() {}

  // Kept up to date by the editor.
  bool ctrl_down() const { return ctrl_down_; }
  bool shift_down() const { return shift_down_; }
  void set_ctrl_down(bool down) { ctrl_down_ = down; }
  void set_shift_down(bool down) { shift_down_ = down; }

 private:
  bool ctrl_down_ = false;
  bool shift_down_ = false;
};

}  // namespace orvan::tandel
