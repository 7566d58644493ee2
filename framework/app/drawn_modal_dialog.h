#pragma once
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/rect.h"
#include "platform/modal_dialog.h"
#include "platform/window_messages.h"

namespace platform {
class SystemFont;
}

namespace Quib {

class MemoryImage;

// A modal dialog the program draws itself: a panel with a caption, a list of
// lines or a one-line text box, and OK and Cancel buttons, centred on a
// screen of the given size. It lives on the window's input messages in
// client coordinates and ends with an answer.
//
// List: Up, Down, Home, End, Page Up and Page Down move the selection, the
// wheel scrolls, a click selects, a double click or Enter picks the line.
// Text: characters (Latin-1) replace the selection or go in at the caret;
// Left, Right, Home, End, Backspace and Delete edit; Enter is OK. Escape,
// Cancel and a close end without an answer.
class DrawnModalDialog {
 public:
  // `font` (not owned) writes the texts; without one the panel has no text.
  DrawnModalDialog(const platform::ModalDialogRequest& request, int screenWidth, int screenHeight,
                   platform::SystemFont* font);
  ~DrawnModalDialog();

  // The messages the dialog takes from its window (keys, characters, mouse).
  static bool IsInputMessage(uint32_t message);
  // Acts on one input message; true when the panel looks different after it.
  bool HandleMessage(const platform::WindowMessage& message);
  // Ends the dialog as closed (Escape, Cancel or the window's close).
  void Close();

  bool Done() const { return done_; }
  // Closed until a line is picked or OK pressed.
  const platform::ModalDialogAnswer& Answer() const { return answer_; }

  // The panel on the screen, and its picture (made again after a change).
  const Rect& PanelRect() const { return panel_; }
  MemoryImage* Picture();

  // What the tests and the loop read of the state.
  int Selection() const { return selection_; }
  int FirstVisibleLine() const { return top_; }
  int VisibleLineCount() const { return visibleRows_; }
  const std::string& Text() const { return text_; }
  bool TextSelected() const { return allSelected_; }
  // Panel coordinates of line `line` (visible or not), the OK and the Cancel button.
  Rect LineRect(int line) const;
  const Rect& OkButton() const { return okButton_; }
  const Rect& CancelButton() const { return cancelButton_; }

  // The longest text the box takes.
  static constexpr size_t kMaxText = 500;

 private:
  bool IsList() const { return request_.kind == platform::ModalDialogKind::List; }
  int LineCount() const { return static_cast<int>(request_.lines.size()); }
  void Layout(int screenWidth, int screenHeight);
  bool HandleKey(int key);
  bool HandleChar(wchar_t ch);
  bool HandleButtonDown(int x, int y, bool doubleClick);
  bool HandleButtonUp(int x, int y);
  bool Select(int line);
  bool Scroll(int firstLine);
  void Accept();
  void DrawPicture();
  void DrawText(const std::string& text, int x, int y, uint32_t color, const Rect& clip);
  void Fill(const Rect& rect, uint32_t color);
  void Frame(const Rect& rect, uint32_t color);
  void DrawButton(const Rect& rect, const std::string& label, bool pressed);

  platform::ModalDialogRequest request_;
  platform::SystemFont* font_;
  platform::ModalDialogAnswer answer_;
  bool done_ = false;
  int selection_ = -1;
  int top_ = 0;
  int visibleRows_ = 1;
  std::string text_;
  size_t caret_ = 0;
  bool allSelected_ = false;
  // 0 none, 1 OK, 2 Cancel: the button under a press not yet released.
  int pressedButton_ = 0;

  int lineHeight_ = 16;
  Rect panel_;
  Rect titleBar_;
  Rect box_;  // the list or the text box, in panel coordinates
  Rect okButton_;
  Rect cancelButton_;
  std::unique_ptr<MemoryImage> picture_;
  bool pictureStale_ = true;
};

}  // namespace Quib
