#pragma once
#include <string>
#include <utility>
#include <vector>

#include "framework/widgets/widget.h"

namespace Quib {

class Font;

// Asked before an edit field accepts keys, characters and new text; told
// when Enter is pressed. Every check answers true unless overridden.
class EditListener {
 public:
  virtual void OnEditText(int /*editId*/, const std::wstring& /*text*/) {}
  virtual bool AllowKey(int /*editId*/, int /*virtualKey*/) { return true; }
  virtual bool AllowChar(int /*editId*/, wchar_t /*ch*/) { return true; }
  // False puts the previous text, cursor and selection back.
  virtual bool AllowText(int /*editId*/, const std::wstring& /*newText*/) { return true; }

 protected:
  ~EditListener() = default;
};

// A one-line text field: cursor, selection, horizontal scrolling, a password
// character, limits in characters and pixels, word moves, clipboard cut,
// copy and paste of one line, and a one-step undo that toggles.
class EditWidget : public Widget {
 public:
  enum ColorIndex {
    COLOR_BKG = 0,
    COLOR_OUTLINE = 1,
    COLOR_TEXT = 2,
    COLOR_HILITE = 3,
    COLOR_HILITE_TEXT = 4,
  };

  int id;
  std::wstring text;
  std::wstring passwordDisplay;                        // mask characters as long as the text
  Font* font = nullptr;                                // owned clone
  std::vector<std::pair<Font*, int>> widthCheckFonts;  // owned clones, pixel limits
  EditListener* listener;                              // not owned
  bool caretVisible = false;
  bool showCursorWithoutFocus = false;
  bool wordSelectPending = false;
  int cursor = 0;
  int anchor = -1;  // -1: no selection
  int blinkCounter = 0;
  int blinkInterval = 40;
  int firstVisible = 0;
  int maxChars = -1;
  int maxPixels = -1;
  wchar_t passwordChar = 0;
  std::wstring undoText;
  int undoCursor = 0;
  int undoAnchor = 0;
  int lastEditPosition = 0;

  EditWidget(int editId, EditListener* editListener);
  ~EditWidget() override;

  virtual void ProcessKey(int key, wchar_t ch);
  virtual void SelectWord();
  virtual void SetFont(Font* newFont, Font* widthCheckFont = nullptr);
  virtual void SetText(const std::wstring& newText, bool scrollToStart);
  virtual bool IsPartOfWord(wchar_t ch);
  virtual int GetCharIndexAt(int px, int py);
  virtual void ScrollToCursor(bool bigJump);

  void MarkDirty() override;
  void Update() override;
  void Draw(Graphics* g) override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  bool WantsFocus() override;
  void GotFocus() override;
  void LostFocus() override;
  void KeyChar(wchar_t ch) override;
  void KeyDown(int key) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;

  // The text, or as many password characters.
  const std::wstring& GetDisplayString();
  void AddWidthCheckFont(Font* checkFont, int pixelLimit);
  void ClearWidthCheckFonts();
  void EnforceMaxPixels();
  // The system caret of pen input; there is none here.
  void UpdateCaretPos() {}

 private:
  bool KeyHeld(int key) const;
  int Width(const std::wstring& s, int count);
  void DeleteSelection();
  void SetCursor(int cursorId);
};

}  // namespace Quib
