/*
 * Runs a self-drawn list or text dialog and paints it into a memory image. The constructor keeps
 * the request and lays out the rectangles once; after that HandleMessage passes each input to a
 * handler that changes the state and reports whether the panel looks different. A change only
 * marks the picture stale, and the next call of Picture repaints it whole. All rectangles but
 * panel_ are in panel coordinates, so mouse positions are shifted before any hit test. Once done_
 * is set, further messages are ignored and the answer stands ready.
 */
#include "framework/app/drawn_modal_dialog.h"

#include <algorithm>

#include "framework/graphics/memory_image.h"
#include "platform/system_font.h"
#include "platform/virtual_keys.h"

namespace Quib {
namespace {

namespace wm = platform::wm;
namespace vk = platform::vk;

constexpr int kPad = 8;
constexpr int kMinPanelWidth = 260;
constexpr int kMaxVisibleRows = 12;
constexpr int kWheelRows = 3;

constexpr uint32_t kPanelColor = 0xFFE4E4E4;
constexpr uint32_t kEdgeColor = 0xFF404040;
constexpr uint32_t kTitleColor = 0xFF2E4F8C;
constexpr uint32_t kBoxColor = 0xFFFFFFFF;
constexpr uint32_t kTextColor = 0xFF000000;
constexpr uint32_t kLightTextColor = 0xFFFFFFFF;
constexpr uint32_t kSelectionColor = 0xFF3366CC;
constexpr uint32_t kButtonColor = 0xFFC8C8C8;
constexpr uint32_t kPressedColor = 0xFF989898;
constexpr uint32_t kThumbColor = 0xFF909090;

// The right and bottom edges are outside: a rectangle at 0 with width 10 takes x from 0 to 9.
bool Inside(const Rect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.width && y < r.y + r.height;
}

int TextWidth(platform::SystemFont* font, const std::string& text) {
  return font != nullptr ? font->TextWidth(text) : 0;
}

}  // namespace

DrawnModalDialog::DrawnModalDialog(const platform::ModalDialogRequest& request, int screenWidth,
                                   int screenHeight, platform::SystemFont* font)
    : request_(request), font_(font) {
  if (IsList()) {
    // -1 stands for no selection; Accept tests for it.
    selection_ = request_.lines.empty() ? -1 : 0;
  } else {
    text_ = request_.text.substr(0, kMaxText);
    // Taken after the cut to kMaxText, so the caret cannot lie past the kept text.
    caret_ = text_.size();
    // A given text starts selected, so the first character typed replaces it.
    allSelected_ = !text_.empty();
  }
  Layout(screenWidth, screenHeight);
}

// Defined here because the header only declares MemoryImage, and unique_ptr needs the complete
// type to delete it.
DrawnModalDialog::~DrawnModalDialog() = default;

void DrawnModalDialog::Layout(int screenWidth, int screenHeight) {
  const int fontHeight = font_ != nullptr ? font_->Height() : 12;
  lineHeight_ = fontHeight + 4;
  const int titleHeight = fontHeight + 8;
  const int buttonHeight = fontHeight + 10;
  const int buttonWidth =
      std::max(80, std::max(TextWidth(font_, "OK"), TextWidth(font_, "Cancel")) + 24);

  int contentWidth = std::max(TextWidth(font_, request_.caption) + 2 * kPad, 200);
  if (IsList()) {
    for (const std::string& line : request_.lines)
      contentWidth = std::max(contentWidth, TextWidth(font_, line) + 2 * kPad + 6);
  }
  // The screen limits the width first, then the minimum applies. On a 640 wide screen a content of
  // 200 gives 216, raised to 260; on a 200 wide one it gives 184, raised to 200, the whole screen.
  const int panelWidth = std::max(std::min(contentWidth + 2 * kPad, screenWidth - 2 * kPad),
                                  std::min(kMinPanelWidth, screenWidth));

  int boxHeight = lineHeight_ + 4;
  if (IsList()) {
    const int chrome = titleHeight + buttonHeight + 4 * kPad + 2;
    const int roomRows = (screenHeight - 2 * kPad - chrome) / lineHeight_;
    // With a 12 pixel font, chrome is 20 + 22 + 32 + 2 = 76, and a 240 high screen has room for
    // (240 - 16 - 76) / 16 = 9 rows, so a list of 30 lines shows 9. The inner max keeps the upper
    // bound at 1 or more, as std::clamp requires, and an empty list still gets one row.
    visibleRows_ = std::clamp(std::min(LineCount(), kMaxVisibleRows), 1, std::max(roomRows, 1));
    boxHeight = visibleRows_ * lineHeight_ + 2;
  }
  titleBar_ = Rect(0, 0, panelWidth, titleHeight);
  box_ = Rect(kPad, titleHeight + kPad, panelWidth - 2 * kPad, boxHeight);
  const int buttonsY = box_.y + box_.height + kPad;
  cancelButton_ = Rect(panelWidth - kPad - buttonWidth, buttonsY, buttonWidth, buttonHeight);
  okButton_ = Rect(cancelButton_.x - kPad - buttonWidth, buttonsY, buttonWidth, buttonHeight);
  const int panelHeight = buttonsY + buttonHeight + kPad;
  panel_ = Rect((screenWidth - panelWidth) / 2, (screenHeight - panelHeight) / 2, panelWidth,
                panelHeight);
}

bool DrawnModalDialog::IsInputMessage(uint32_t message) {
  switch (message) {
    case wm::KeyDown:
    case wm::KeyUp:
    case wm::Char:
    case wm::SysKeyDown:
    case wm::SysKeyUp:
    case wm::SysChar:
    case wm::MouseWheel:
      return true;
    default:
      return message >= wm::MouseMove && message <= wm::MButtonDoubleClick;
  }
}

bool DrawnModalDialog::HandleMessage(const platform::WindowMessage& message) {
  if (done_) return false;
  // Signed words, because a position can be negative. Only the button messages use x and y.
  const int x = platform::SignedLowWord(message.lparam) - panel_.x;
  const int y = platform::SignedHighWord(message.lparam) - panel_.y;
  bool changed = false;
  switch (message.message) {
    case wm::KeyDown:
      changed = HandleKey(static_cast<int>(message.wparam & 0xFF));
      break;
    case wm::Char:
      changed = HandleChar(static_cast<wchar_t>(message.wparam & 0xFFFF));
      break;
    case wm::LButtonDown:
    case wm::LButtonDoubleClick:
      changed = HandleButtonDown(x, y, message.message == wm::LButtonDoubleClick);
      break;
    case wm::LButtonUp:
      changed = HandleButtonUp(x, y);
      break;
    case wm::MouseWheel:
      if (IsList()) {
        const int notches =
            platform::SignedHighWord(static_cast<platform::LParam>(message.wparam)) /
            platform::WheelDelta;
        changed = Scroll(top_ - notches * kWheelRows);
      }
      break;
    default:
      break;
  }
  if (changed) pictureStale_ = true;
  return changed;
}

bool DrawnModalDialog::HandleKey(int key) {
  if (key == vk::Escape) {
    Close();
    return true;
  }
  if (key == vk::Return) {
    Accept();
    return true;
  }
  if (IsList()) {
    if (LineCount() == 0) return false;
    switch (key) {
      case vk::Up:
        return Select(std::max(selection_ - 1, 0));
      case vk::Down:
        return Select(std::min(selection_ + 1, LineCount() - 1));
      case vk::Home:
        return Select(0);
      case vk::End:
        return Select(LineCount() - 1);
      case vk::Prior:
        return Select(std::max(selection_ - visibleRows_, 0));
      case vk::Next:
        return Select(std::min(selection_ + visibleRows_, LineCount() - 1));
      default:
        return false;
    }
  }
  const size_t before = caret_;
  const bool wasSelected = allSelected_;
  switch (key) {
    case vk::Left:
      // With the whole text selected, Left goes to its start and Right to its end, wherever the
      // caret was.
      caret_ = wasSelected ? 0 : (caret_ > 0 ? caret_ - 1 : 0);
      break;
    case vk::Right:
      caret_ = wasSelected ? text_.size() : std::min(caret_ + 1, text_.size());
      break;
    case vk::Home:
      caret_ = 0;
      break;
    case vk::End:
      caret_ = text_.size();
      break;
    case vk::Back:
    case vk::Delete:
      if (wasSelected) {
        text_.clear();
        caret_ = 0;
      } else if (key == vk::Back && caret_ > 0) {
        // The caret steps back first: in "abc" with the caret at 2, the "b" goes and the caret
        // ends at 1.
        text_.erase(--caret_, 1);
      } else if (key == vk::Delete && caret_ < text_.size()) {
        text_.erase(caret_, 1);
      } else {
        return false;
      }
      allSelected_ = false;
      return true;
    default:
      return false;
  }
  allSelected_ = false;
  // Dropping the selection changes the picture even when the caret stays where it was.
  return wasSelected || caret_ != before;
}

bool DrawnModalDialog::HandleChar(wchar_t ch) {
  // Control characters come as keys; the box holds Latin-1 text only.
  if (IsList() || ch < 0x20 || ch == 0x7F || ch > 0xFF) return false;
  // Done before the length check, so a selected text of full length can still be typed over.
  if (allSelected_) {
    text_.clear();
    caret_ = 0;
    allSelected_ = false;
  }
  if (text_.size() >= kMaxText) return false;
  text_.insert(caret_++, 1, static_cast<char>(ch));
  return true;
}

bool DrawnModalDialog::HandleButtonDown(int x, int y, bool doubleClick) {
  if (Inside(okButton_, x, y)) {
    // A press is only noted here; HandleButtonUp acts on it, so moving off the button before
    // letting go cancels it.
    pressedButton_ = 1;
    return true;
  }
  if (Inside(cancelButton_, x, y)) {
    pressedButton_ = 2;
    return true;
  }
  if (!IsList() || !Inside(box_, x, y)) return false;
  const int line = top_ + (y - box_.y - 1) / lineHeight_;
  // The frame line above the rows must be refused by its own test: -1 / lineHeight_ rounds to 0
  // and would hit the first row.
  if (y - box_.y - 1 < 0 || line >= LineCount() || line >= top_ + visibleRows_) return false;
  // Selects before Accept runs, so a double click answers with the line under it.
  const bool changed = Select(line);
  if (doubleClick) {
    Accept();
    return true;
  }
  return changed;
}

bool DrawnModalDialog::HandleButtonUp(int x, int y) {
  const int pressed = pressedButton_;
  pressedButton_ = 0;
  if (pressed == 1 && Inside(okButton_, x, y))
    Accept();
  else if (pressed == 2 && Inside(cancelButton_, x, y))
    Close();
  // True even when let go elsewhere, as the button must be drawn unpressed again.
  return pressed != 0;
}

bool DrawnModalDialog::Select(int line) {
  if (line == selection_) return false;
  selection_ = line;
  if (line < top_) top_ = line;
  if (line >= top_ + visibleRows_) top_ = line - visibleRows_ + 1;
  return true;
}

// Leaves the selection alone, so it may scroll out of view. With 20 lines and 12 rows, top_ stays
// within 0 to 8; a list that fits stays at 0.
bool DrawnModalDialog::Scroll(int firstLine) {
  const int clamped = std::clamp(firstLine, 0, std::max(LineCount() - visibleRows_, 0));
  if (clamped == top_) return false;
  top_ = clamped;
  return true;
}

void DrawnModalDialog::Accept() {
  if (IsList()) {
    // Nothing to pick: the list closes without an answer.
    if (selection_ < 0) {
      Close();
      return;
    }
    answer_.line = selection_;
  } else {
    answer_.text = text_;
  }
  answer_.accepted = true;
  done_ = true;
}

void DrawnModalDialog::Close() {
  // A fresh answer drops anything set before.
  answer_ = platform::ModalDialogAnswer();
  done_ = true;
  // Set here too, since Close can be called from outside HandleMessage.
  pictureStale_ = true;
}

// A line scrolled out of view gets a rectangle outside the box; the caller has to check or clip.
Rect DrawnModalDialog::LineRect(int line) const {
  return Rect(box_.x + 1, box_.y + 1 + (line - top_) * lineHeight_, box_.width - 2, lineHeight_);
}

MemoryImage* DrawnModalDialog::Picture() {
  // Created on first use and kept, as the panel never changes size. The dialog owns the image, so
  // the returned pointer must not outlive it.
  if (picture_ == nullptr) {
    picture_ = std::make_unique<MemoryImage>();
    picture_->Create(panel_.width, panel_.height);
  }
  if (pictureStale_) {
    DrawPicture();
    picture_->MarkBitsChanged();
    pictureStale_ = false;
  }
  return picture_.get();
}

void DrawnModalDialog::Fill(const Rect& rect, uint32_t color) {
  // Clipping keeps the writes inside the pixel array, whose rows are taken to be exactly
  // panel_.width long.
  const Rect r = rect.Intersect(Rect(0, 0, panel_.width, panel_.height));
  uint32_t* bits = picture_->GetBits();
  for (int y = r.y; y < r.y + r.height; ++y)
    std::fill_n(bits + static_cast<size_t>(y) * panel_.width + r.x, r.width, color);
}

void DrawnModalDialog::Frame(const Rect& rect, uint32_t color) {
  Fill(Rect(rect.x, rect.y, rect.width, 1), color);
  Fill(Rect(rect.x, rect.y + rect.height - 1, rect.width, 1), color);
  Fill(Rect(rect.x, rect.y, 1, rect.height), color);
  Fill(Rect(rect.x + rect.width - 1, rect.y, 1, rect.height), color);
}

void DrawnModalDialog::DrawText(const std::string& text, int x, int y, uint32_t color,
                                const Rect& clip) {
  if (font_ == nullptr || text.empty()) return;
  const platform::TextSurface surface{picture_->GetBits(), panel_.width, panel_.height,
                                      panel_.width};
  // Red, green and blue come from the color's lower three bytes, in that order from the top:
  // 0xFF3366CC gives 0x33, 0x66 and 0xCC. The top byte is not passed on.
  font_->DrawText(surface, x, y, text, static_cast<uint8_t>(color >> 16),
                  static_cast<uint8_t>(color >> 8), static_cast<uint8_t>(color),
                  platform::TextClip{clip.x, clip.y, clip.width, clip.height});
}

void DrawnModalDialog::DrawButton(const Rect& rect, const std::string& label, bool pressed) {
  Fill(rect, pressed ? kPressedColor : kButtonColor);
  Frame(rect, kEdgeColor);
  const int textX = rect.x + (rect.width - TextWidth(font_, label)) / 2;
  const int textY = rect.y + (rect.height - (font_ != nullptr ? font_->Height() : 0)) / 2;
  DrawText(label, textX, textY, kTextColor, rect);
}

// Paints from back to front: row fills come before their text, and the outer frame comes last
// because the title bar reaches the panel's edges.
void DrawnModalDialog::DrawPicture() {
  const Rect all(0, 0, panel_.width, panel_.height);
  Fill(all, kPanelColor);
  Fill(titleBar_, kTitleColor);
  DrawText(request_.caption, kPad, 4, kLightTextColor, titleBar_);
  Fill(box_, kBoxColor);
  Frame(box_, kEdgeColor);
  const Rect inner(box_.x + 1, box_.y + 1, box_.width - 2, box_.height - 2);
  if (IsList()) {
    for (int line = top_; line < std::min(LineCount(), top_ + visibleRows_); ++line) {
      const Rect row = LineRect(line);
      const bool selected = line == selection_;
      if (selected) Fill(row, kSelectionColor);
      DrawText(request_.lines[static_cast<size_t>(line)], row.x + 4, row.y + 2,
               selected ? kLightTextColor : kTextColor, inner);
    }
    if (LineCount() > visibleRows_) {
      // Where the visible lines stand in the whole list.
      const int track = inner.height;
      // With 40 lines, 12 rows and a track of 192, the thumb is 57 high. At the last position,
      // top_ 28, it starts at 135 and ends exactly at 192. The minimum of 6 keeps it visible in
      // very long lists.
      const int thumb = std::max(track * visibleRows_ / LineCount(), 6);
      const int at = (track - thumb) * top_ / std::max(LineCount() - visibleRows_, 1);
      Fill(Rect(inner.x + inner.width - 5, inner.y + at, 4, thumb), kThumbColor);
    }
  } else {
    // Long text keeps its caret in view.
    const int caretX = TextWidth(font_, text_.substr(0, caret_));
    // In a box 240 wide inside, a caret at 300 shifts the text left by 70, so the caret is drawn
    // at 234, still within the box.
    const int shift = std::max(caretX - (inner.width - 10), 0);
    const int textX = inner.x + 4 - shift;
    const int textY = inner.y + 2;
    if (allSelected_) {
      // Fill clips to the panel only, so the intersection is what keeps a long or shifted text's
      // highlight off the box's frame.
      Fill(Rect(textX, inner.y + 1, TextWidth(font_, text_), inner.height - 2).Intersect(inner),
           kSelectionColor);
    }
    DrawText(text_, textX, textY, allSelected_ ? kLightTextColor : kTextColor, inner);
    if (!allSelected_)
      Fill(Rect(textX + caretX, inner.y + 2, 1, inner.height - 4).Intersect(inner), kTextColor);
  }
  DrawButton(okButton_, "OK", pressedButton_ == 1);
  DrawButton(cancelButton_, "Cancel", pressedButton_ == 2);
  Frame(all, kEdgeColor);
}

}  // namespace Quib
