/*
 * Edits, measures, scrolls and paints one line of text. Typed characters and non-letter keys both
 * end in ProcessKey, which changes the text, trims it to the limits, clamps the cursor, scrolls,
 * and then lets the listener refuse the result. The mouse handlers set cursor and anchor directly
 * from pixel positions. These two and firstVisible are character indices that hold for the text
 * and for its password mask alike, since both have the same length. Measuring needs a font; if
 * none was set, Draw asks the host for one.
 */
#include "framework/widgets/edit_widget.h"

#include <algorithm>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget_host.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

constexpr int kEditWidgetCursorArrow = 0;
constexpr int kCursorText = 3;

constexpr int kKeyEnter = 13;
constexpr int kKeyBackspace = 8;
constexpr int kKeyShiftCode = 16;
constexpr int kKeyControlCode = 17;
constexpr int kKeyEnd = 35;
constexpr int kKeyHome = 36;
constexpr int kKeyLeft = 37;
constexpr int kKeyRight = 39;
constexpr int kKeyDelete = 46;

// Ctrl with a letter arrives as a character whose code is the letter's place in the alphabet, C
// being 3 and Z 26. These therefore come through KeyChar, not KeyDown.
constexpr wchar_t kCharCopy = 3;
constexpr wchar_t kCharCut = 24;
constexpr wchar_t kCharPaste = 22;
constexpr wchar_t kCharUndo = 26;

// One row per ColorIndex value, in that order.
const int kEditWidgetDefaultColors[5][3] = {
    {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}};

}  // namespace

EditWidget::EditWidget(int editId, EditListener* editListener)
    : id(editId), listener(editListener) {
  SetColorsRGB(kEditWidgetDefaultColors, 5);
}

EditWidget::~EditWidget() {
  delete font;
  ClearWidthCheckFonts();
}

// Changes the mouse pointer through the host, not the text cursor; without a host nothing happens.
void EditWidget::SetCursor(int cursorId) {
  if (WidgetHost* host = HostOf(this)) host->SetCursorId(cursorId);
}

bool EditWidget::KeyHeld(int key) const {
  return widgetManager != nullptr && widgetManager->keyDown[key];
}

// Width of the first `count` characters of s in the font (0 without one).
int EditWidget::Width(const std::wstring& s, int count) {
  // A count past the end is cut to the string's size below.
  if (font == nullptr || count <= 0) return 0;
  return font->StringWidth(s.substr(0, std::min(static_cast<size_t>(count), s.size())));
}

// The returned reference points at a member, so it follows later edits of the text and is not a
// snapshot.
const std::wstring& EditWidget::GetDisplayString() {
  if (passwordChar == 0) return text;
  // The mask repeats one character, so comparing its length and first character is enough to know
  // whether it is current.
  if (passwordDisplay.size() != text.size()) passwordDisplay.assign(text.size(), passwordChar);
  // A new mask character shows at once as well.
  if (!passwordDisplay.empty() && passwordDisplay[0] != passwordChar)
    passwordDisplay.assign(text.size(), passwordChar);
  return passwordDisplay;
}

// Takes clones, so the caller keeps its own fonts. The old font is deleted before the new one is
// cloned, so newFont must not be the field's own font. Existing width check fonts are dropped, and
// the optional new one gets -1, which makes maxPixels its limit.
void EditWidget::SetFont(Font* newFont, Font* widthCheckFont) {
  delete font;
  font = newFont != nullptr ? newFont->Clone() : nullptr;
  ClearWidthCheckFonts();
  if (widthCheckFont != nullptr) AddWidthCheckFont(widthCheckFont, -1);
}

void EditWidget::AddWidthCheckFont(Font* checkFont, int pixelLimit) {
  widthCheckFonts.emplace_back(checkFont->Clone(), pixelLimit);
}

void EditWidget::ClearWidthCheckFonts() {
  for (auto& [checkFont, limit] : widthCheckFonts) delete checkFont;
  widthCheckFonts.clear();
}

// Leaves the whole text selected, as anchor 0 and the cursor at the end show: "abc" gives 0 and 3.
// The next typed character thus replaces it. Limits and listener are not consulted here.
void EditWidget::SetText(const std::wstring& newText, bool scrollToStart) {
  text = newText;
  cursor = static_cast<int>(text.size());
  anchor = 0;
  if (scrollToStart)
    firstVisible = 0;
  else
    ScrollToCursor(true);
  MarkDirty();
}

bool EditWidget::IsPartOfWord(wchar_t ch) {
  return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || (ch >= L'0' && ch <= L'9') ||
         ch == L'_' || (ch >= 1040 && ch <= 1103);
}

// Finds the cursor position for a pixel by passing the middle of each visible character, moved
// right by 5 because the text is inset. With characters 10 wide and firstVisible 3, x 10 reaches 0
// to 10's middle, 5 + 5, and gives 4; x 20 gives 5.
int EditWidget::GetCharIndexAt(int px, int) {
  const std::wstring& display = GetDisplayString();
  int result = 0;
  if (font == nullptr) return result;
  const std::wstring visible =
      display.substr(std::min(static_cast<size_t>(firstVisible), display.size()));
  const int count = static_cast<int>(visible.size());
  for (int i = 0; i < count; ++i) {
    const int a = Width(visible, i);
    const int b = Width(visible, i + 1);
    if (px >= (a + b) / 2 + 5) result = firstVisible + i + 1;
  }
  return result;
}

// Moves firstVisible until the cursor is in view, by 10 characters or by 1. Going left, cursor 12
// with firstVisible 25 takes big steps to 15 and 5. Going right, with 100 pixels of room,
// characters 10 wide and cursor 15, big steps stop at 10 and small ones at 6.
void EditWidget::ScrollToCursor(bool bigJump) {
  const int step = bigJump ? 10 : 1;
  while (cursor < firstVisible) {
    firstVisible = std::max(0, firstVisible - step);
    MarkDirty();
  }
  // The 8 is the margin of 4 on each side that Draw leaves. Without a font or room there is
  // nothing to measure, so only the leftward move applies.
  if (font == nullptr || width - 8 <= 0) return;
  const std::wstring& display = GetDisplayString();
  const int length = static_cast<int>(display.size());
  while (Width(display, cursor) - Width(display, firstVisible) >= width - 8) {
    const int advanced = std::min(firstVisible + step, length - 1);
    // Ends the loop when firstVisible can't advance, as with one character wider than the field.
    if (advanced <= firstVisible) break;
    firstVisible = advanced;
    MarkDirty();
  }
}

// Selects the word around the cursor: in "one two" with cursor 5, anchor goes to 4 and cursor to
// 7, one past the last letter. It reads the display string, so a mask of stars yields one
// character. At the end of the text it does nothing.
void EditWidget::SelectWord() {
  const std::wstring& display = GetDisplayString();
  const int length = static_cast<int>(display.size());
  if (cursor < 0 || cursor >= length) return;
  anchor = cursor;
  while (anchor > 0 && IsPartOfWord(display[static_cast<size_t>(anchor - 1)])) --anchor;
  while (cursor < length - 1 && IsPartOfWord(display[static_cast<size_t>(cursor + 1)])) ++cursor;
  ++cursor;
}

// Works with anchor and cursor in either order: "abcdef" with anchor 4 and cursor 1 becomes "aef"
// with cursor 1. An anchor of -1 would count as 0, so callers check for a selection first.
void EditWidget::DeleteSelection() {
  const size_t length = text.size();
  const size_t lo = std::min(static_cast<size_t>(std::max(std::min(anchor, cursor), 0)), length);
  const size_t hi = std::min(static_cast<size_t>(std::max(std::max(anchor, cursor), 0)), length);
  text = text.substr(0, lo) + text.substr(hi);
  cursor = static_cast<int>(lo);
  anchor = -1;
}

// Cuts characters off the end until the text fits. If check fonts exist, the text must fit in each
// of them and the field's own font is not measured; a font without its own limit uses maxPixels.
void EditWidget::EnforceMaxPixels() {
  if (widthCheckFonts.empty()) {
    if (maxPixels > 0 && font != nullptr)
      while (!text.empty() && font->StringWidth(text) > maxPixels) text.pop_back();
    return;
  }
  for (auto& [checkFont, ownLimit] : widthCheckFonts) {
    const int limit = ownLimit > 0 ? ownLimit : maxPixels;
    if (limit <= 0) continue;
    while (!text.empty() && checkFont->StringWidth(text) > limit) text.pop_back();
  }
}

// Each branch only changes text, cursor and anchor and sets two flags; the common tail then
// applies limits, selection, listener and undo. A branch may leave the cursor one step out of
// range, because the tail clamps it.
void EditWidget::ProcessKey(int key, wchar_t ch) {
  // Pressing a modifier alone must not clear the selection.
  if (key == kKeyShiftCode || key == kKeyControlCode) return;
  const bool shift = KeyHeld(kKeyShiftCode);
  const bool ctrl = KeyHeld(kKeyControlCode);
  bool clearSelection = !shift;
  bool undoPoint = false;
  // With Shift the selection starts where the cursor stands before it moves.
  if (shift && anchor == -1) anchor = cursor;
  // Taken before any change; it serves both as the state to return to on refusal and as the undo
  // state.
  const std::wstring oldText = text;
  const int oldCursor = cursor;
  const int oldAnchor = anchor;
  const bool hasSelection = anchor != -1 && anchor != cursor;
  const int length = static_cast<int>(text.size());

  if (ch == kCharCopy || ch == kCharCut) {
    if (hasSelection) {
      const std::wstring& display = GetDisplayString();
      const size_t lo =
          std::min(static_cast<size_t>(std::max(std::min(anchor, cursor), 0)), display.size());
      const size_t hi = std::min(static_cast<size_t>(std::max(anchor, cursor)), display.size());
      // Copies the display string, so a password field gives its mask characters to the clipboard.
      if (WidgetHost* host = HostOf(this))
        host->CopyToClipboard(DisplayStringToString(display.substr(lo, hi - lo)));
      if (ch == kCharCopy) {
        clearSelection = false;
      } else {
        DeleteSelection();
        undoPoint = true;
      }
    }
  } else if (ch == kCharPaste) {
    WidgetHost* host = HostOf(this);
    const std::wstring clip =
        host != nullptr ? StringToDisplayString(host->GetClipboardText()) : std::wstring();
    std::wstring kept;
    for (wchar_t c : clip) {
      // Only the first line is taken. Characters that have no width in the font or that the
      // listener refuses are skipped one by one.
      if (c == L'\r' || c == L'\n') break;
      if (font == nullptr || font->CharWidth(c) == 0) continue;
      if (listener != nullptr && !listener->AllowChar(id, c)) continue;
      kept.push_back(c);
    }
    if (!clip.empty()) {
      if (anchor == -1) {
        const size_t at = std::min(static_cast<size_t>(std::max(cursor, 0)), text.size());
        text.insert(at, kept);
        cursor = static_cast<int>(at);
      } else {
        DeleteSelection();
        text.insert(static_cast<size_t>(cursor), kept);
      }
      cursor += static_cast<int>(kept.size());
      undoPoint = true;
    }
  } else if (ch == kCharUndo) {
    lastEditPosition = -1;
    // Swapping keeps the current state as the next undo state, so a second undo restores it.
    // undoPoint stays false so that the tail doesn't overwrite it.
    std::swap(text, undoText);
    std::swap(cursor, undoCursor);
    std::swap(anchor, undoAnchor);
    clearSelection = false;
  } else if (key == kKeyLeft) {
    if (ctrl) {
      auto before = [&] { return text[static_cast<size_t>(cursor - 1)]; };
      // Skips separators, then the word before them: in "one two" the cursor goes from 7 to 4.
      cursor = std::min(cursor, length);
      while (cursor > 0 && !IsPartOfWord(before())) --cursor;
      while (cursor > 0 && IsPartOfWord(before())) --cursor;
    } else if (shift || anchor == -1) {
      --cursor;
    } else {
      // Without Shift an existing selection collapses to its left end instead of moving one step.
      cursor = std::min(cursor, anchor);
    }
  } else if (key == kKeyRight) {
    if (ctrl) {
      // Looks one character ahead and leaves the last step to the increment below: in "one two"
      // the loops take 0 to 3, and the increment lands on 4, the start of the next word.
      auto after = [&] { return text[static_cast<size_t>(cursor + 1)]; };
      while (cursor < length - 1 && IsPartOfWord(after())) ++cursor;
      while (cursor < length - 1 && !IsPartOfWord(after())) ++cursor;
    }
    if (shift || anchor == -1)
      ++cursor;
    else
      cursor = std::max(cursor, anchor);
  } else if (key == kKeyBackspace) {
    if (!text.empty()) {
      if (hasSelection) {
        DeleteSelection();
        undoPoint = true;
      } else {
        if (cursor > 0 && cursor <= length) text.erase(static_cast<size_t>(cursor - 1), 1);
        --cursor;
        anchor = -1;
        if (cursor != lastEditPosition) undoPoint = true;
        // A run of backspaces shares one undo point: from cursor 5 the first leaves 4 and stores
        // 3, which is just where the second arrives.
        lastEditPosition = cursor - 1;
      }
    }
  } else if (key == kKeyDelete) {
    if (!text.empty()) {
      if (hasSelection) {
        DeleteSelection();
        undoPoint = true;
      } else {
        if (cursor >= 0 && cursor < length) text.erase(static_cast<size_t>(cursor), 1);
        if (cursor != lastEditPosition) undoPoint = true;
        // Deleting forward leaves the cursor in place, so the next delete here matches and adds no
        // undo point.
        lastEditPosition = cursor;
      }
    }
  } else if (key == kKeyHome) {
    cursor = 0;
  } else if (key == kKeyEnd) {
    cursor = length;
  } else if (key == kKeyEnter) {
    if (listener != nullptr) listener->OnEditText(id, text);
  } else if (ch == 0 || font == nullptr || font->StringWidth(std::wstring(1, ch)) < 1) {
    clearSelection = false;  // nothing that would show is inserted
  } else if (listener == nullptr || listener->AllowChar(id, ch)) {
    // insert throws if the position lies past the end of the string.
    cursor = std::clamp(cursor, 0, length);
    if (!hasSelection) {
      text.insert(static_cast<size_t>(cursor), 1, ch);
      // Typing on continues the same undo step: a character at 3 stores 3, and the next at 4
      // equals 3 + 1. A character typed elsewhere starts a new step.
      if (cursor != lastEditPosition + 1) undoPoint = true;
      lastEditPosition = cursor;
      anchor = -1;
    } else {
      DeleteSelection();
      text.insert(static_cast<size_t>(cursor), 1, ch);
      undoPoint = true;
    }
    ++cursor;
    ScrollToCursor(false);
  } else {
    clearSelection = false;
  }

  // Excess falls off the end, not at the cursor: with a limit of 3, typing x before "abc" leaves
  // "xab".
  if (maxChars != -1 && static_cast<int>(text.size()) > maxChars)
    text.resize(static_cast<size_t>(std::max(maxChars, 0)));
  EnforceMaxPixels();
  cursor = std::clamp(cursor, 0, static_cast<int>(text.size()));
  if (cursor != oldCursor) {
    // Restarts the blink so the caret stays visible while it moves.
    blinkCounter = 0;
    caretVisible = true;
  }
  ScrollToCursor(true);
  if (clearSelection || anchor == cursor) anchor = -1;
  // Asked after the limits, so the listener sees the text as it would stay, and also after plain
  // cursor moves. A refused change leaves no undo state.
  if (listener != nullptr && !listener->AllowText(id, text)) {
    text = oldText;
    cursor = oldCursor;
    anchor = oldAnchor;
  } else if (undoPoint) {
    undoText = oldText;
    undoCursor = oldCursor;
    undoAnchor = oldAnchor;
  }
  MarkDirty();
}

void EditWidget::MarkDirty() {
  // A background that is not fully opaque lets what lies beneath show through, so it takes the
  // full variant.
  if (GetColor(COLOR_BKG).alpha == 255)
    Widget::MarkDirty();
  else
    MarkDirtyFull();
}

void EditWidget::Update() {
  Widget::Update();
  if (!hasFocus) return;
  UpdateCaretPos();
  // With an interval of 40 the caret toggles on every 41st update that has focus.
  if (++blinkCounter > blinkInterval) {
    MarkDirty();
    blinkCounter = 0;
    caretVisible = !caretVisible;
  }
}

void EditWidget::Draw(Graphics* g) {
  if (font == nullptr) {
    // This font is kept without cloning and is freed like the others by the destructor.
    if (WidgetHost* host = HostOf(this))
      font = host->MakeSysFont("Arial Unicode MS", 10, 0, false, false, false);
  }
  g->SetColor(GetColor(COLOR_BKG));
  g->FillRect(0, 0, width, height);
  if (font != nullptr) {
    const std::wstring& display = GetDisplayString();
    const std::wstring visible =
        display.substr(std::min(static_cast<size_t>(firstVisible), display.size()));
    const int textY = font->GetAscent() + (height - font->GetHeight()) / 2;
    const int scrolled = Width(display, firstVisible);

    // Works on copies, so the clip and font set here don't affect the outline drawn through g at
    // the end.
    Graphics plain(*g);
    plain.SetFont(font);
    plain.IntersectClip(4, 0, width - 8, height);
    plain.SetColor(GetColor(COLOR_TEXT));
    plain.DrawString(visible, 4, textY);

    int c = Width(display, cursor) - scrolled;
    // Caret and selection are both drawn as one marked strip from c to o. Without a selection it
    // is 2 pixels wide, and in the hidden phase c moves by 2, which makes it empty. For c 30 the
    // caret covers x 34 and 35.
    int o = c + 2;
    if (anchor != -1) o = Width(display, anchor) - scrolled;
    if (!caretVisible) c += 2;
    // Cuts off the parts of a selection that are scrolled out of view.
    c = std::clamp(c, 0, std::max(width - 8, 0));
    o = std::clamp(o, 0, std::max(width - 8, 0));
    Graphics marked(*g);
    marked.SetFont(font);
    const Rect mark(std::min(c, o) + 4, (height - font->GetHeight()) / 2, std::abs(o - c),
                    font->GetHeight());
    marked.IntersectClip(mark.x, mark.y, mark.width, mark.height);
    if (hasFocus || showCursorWithoutFocus) {
      marked.SetColor(GetColor(COLOR_HILITE));
      marked.FillRect(mark);
      marked.SetColor(GetColor(COLOR_HILITE_TEXT));
    } else {
      marked.SetColor(GetColor(COLOR_TEXT));
    }
    // The same text at the same place, clipped to the strip, so only the marked part changes
    // colour.
    marked.DrawString(visible, 4, textY);
  }
  g->SetColor(GetColor(COLOR_OUTLINE));
  g->DrawRect(0, 0, width - 1, height - 1);
}

void EditWidget::Resize(int newX, int newY, int newWidth, int newHeight) {
  Widget::Resize(newX, newY, newWidth, newHeight);
  // The room for text has changed, so the cursor may now be out of view.
  ScrollToCursor(false);
}

bool EditWidget::WantsFocus() { return true; }

void EditWidget::GotFocus() {
  Widget::GotFocus();
  caretVisible = true;
  blinkCounter = 0;
  MarkDirty();
}

void EditWidget::LostFocus() {
  Widget::LostFocus();
  caretVisible = false;
  MarkDirty();
}

void EditWidget::KeyChar(wchar_t ch) {
  // Key 0 matches no key branch, so the character alone decides; KeyDown does the reverse with
  // character 0.
  ProcessKey(0, ch);
  Widget::KeyChar(ch);
}

void EditWidget::KeyDown(int key) {
  // Letter keys come again as characters.
  const bool letter = key >= 'A' && key <= 'Z';
  if (!letter && (listener == nullptr || listener->AllowKey(id, key))) ProcessKey(key, 0);
  Widget::KeyDown(key);
}

void EditWidget::MouseEnter() { SetCursor(kCursorText); }

void EditWidget::MouseLeave() { SetCursor(kEditWidgetCursorArrow); }

void EditWidget::MouseDown(int mx, int my, int, int clickCount) {
  anchor = -1;
  cursor = GetCharIndexAt(mx, my);
  if (clickCount > 1) {
    // MouseUp will select the word again, at the point of release.
    wordSelectPending = true;
    SelectWord();
  }
  MarkDirty();
  ScrollToCursor(false);
}

void EditWidget::MouseUp(int mx, int my, int, int) {
  // A drag that came back to its start selects nothing.
  if (anchor == cursor) anchor = -1;
  if (wordSelectPending) {
    anchor = -1;
    cursor = GetCharIndexAt(mx, my);
    wordSelectPending = false;
    SelectWord();
  }
  MarkDirty();
}

void EditWidget::MouseDrag(int mx, int my) {
  // The first drag step fixes the anchor at the place of the press; later steps move only the
  // cursor.
  if (anchor == -1) anchor = cursor;
  cursor = GetCharIndexAt(mx, my);
  MarkDirty();
  ScrollToCursor(false);
}

}  // namespace Quib
