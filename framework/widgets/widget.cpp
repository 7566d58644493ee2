/*
 * Supplies the default behaviour that concrete widgets override: state changes, input callbacks
 * and drawing helpers. Setters that change the look mark the widget dirty, and those that change
 * the tree's state or layout also inform the manager if there is one. A widget therefore works
 * without a manager, only with less effect. Raw click codes are split here into button and click
 * count before they reach the simpler callbacks. Leaving the tree clears the manager's references
 * before the widget lets go of the manager.
 */
#include "framework/widgets/widget.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

constexpr int kWidgetCursorArrow = 0;
constexpr int kWidgetCursorHand = 1;
constexpr int kKeyTab = 9;
constexpr int kKeyShift = 16;

// Turns the graphics' colour codes on for one call.
class ScopedColorCodes {
 public:
  // Saves the old setting and does not assume it was off, so a caller that already had the codes
  // on keeps them.
  explicit ScopedColorCodes(Graphics* g) : g_(g), saved_(g->colorCodes) { g->colorCodes = true; }
  ~ScopedColorCodes() { g_->colorCodes = saved_; }
  // A copy would restore the setting a second time, so copying is ruled out.
  ScopedColorCodes(const ScopedColorCodes&) = delete;
  ScopedColorCodes& operator=(const ScopedColorCodes&) = delete;

 private:
  Graphics* g_;
  bool saved_;
};

}  // namespace

Widget::~Widget() = default;

void Widget::OrderChanged() {}

// Setting the current state again returns early, with no repaint and no count in treeChanges.
void Widget::SetVisible(bool isVisible) {
  if (visible == isVisible) return;
  visible = isVisible;
  if (widgetManager != nullptr) ++widgetManager->treeChanges;
  if (visible) {
    // A flag left from before the hiding was never drawn away; without
    // clearing it the marking would stop at once and nothing would repaint.
    dirty = false;
    MarkDirty();
  } else {
    MarkDirtyFull();
  }
  // A resting mouse may now have a different widget under it.
  if (widgetManager != nullptr) widgetManager->RehupMouse();
}

// Replaces the whole list: entries beyond count from an earlier, longer list are gone and fall
// back to the defaults.
void Widget::SetColorsRGBA(const int (*rows)[4], int count) {
  colors.clear();
  for (int i = 0; i < count; ++i)
    SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], rows[i][3]));
  MarkDirty();
}

void Widget::SetColorsRGB(const int (*rows)[3], int count) {
  colors.clear();
  for (int i = 0; i < count; ++i) SetColor(i, Color(rows[i][0], rows[i][1], rows[i][2], 255));
  MarkDirty();
}

void Widget::SetColor(int index, const Color& color) {
  if (index < 0) return;
  // Grows the list as needed and fills gaps with opaque black: setting index 3 in an empty list
  // makes four entries, the first three black. A negative index is ignored.
  if (static_cast<size_t>(index) >= colors.size())
    colors.resize(static_cast<size_t>(index) + 1, Color(0, 0, 0, 255));
  colors[static_cast<size_t>(index)] = color;
  MarkDirty();
}

// Returns a copy, so the default passed in may be a temporary.
Color Widget::GetColorOr(int index, const Color& defaultColor) {
  if (index < 0 || static_cast<size_t>(index) >= colors.size()) return defaultColor;
  return colors[static_cast<size_t>(index)];
}

// The result may point into the colour list, so do not keep it across a SetColor that can grow the
// list. The black is static so that the reference stays valid after the call.
const Color& Widget::GetColor(int index) {
  static const Color kBlack(0, 0, 0, 255);
  if (index < 0 || static_cast<size_t>(index) >= colors.size()) return kBlack;
  return colors[static_cast<size_t>(index)];
}

void Widget::SetDisabled(bool isDisabled) {
  // Nothing below runs unless the state really changes, so the manager's DisableWidget is not
  // called again for a widget already disabled.
  if (disabled == isDisabled) return;
  disabled = isDisabled;
  if (widgetManager != nullptr) ++widgetManager->treeChanges;
  if (disabled && widgetManager != nullptr) widgetManager->DisableWidget(this);
  MarkDirty();
  if (!disabled && widgetManager != nullptr &&
      Contains(widgetManager->lastMouseX, widgetManager->lastMouseY))
    widgetManager->SetMousePos(widgetManager->lastMouseX, widgetManager->lastMouseY);
}

void Widget::ShowFinger(bool on) {
  if (widgetManager == nullptr || widgetManager->app == nullptr) return;
  widgetManager->app->SetCursorId(on ? kWidgetCursorHand : kWidgetCursorArrow);
}

void Widget::ResizeRect(const Rect& rect) { Resize(rect.x, rect.y, rect.width, rect.height); }

void Widget::Resize(int newX, int newY, int newWidth, int newHeight) {
  if (x == newX && y == newY && width == newWidth && height == newHeight) return;
  // Must come before the new numbers are stored, while the fields still describe the old area.
  MarkDirtyFull();
  x = newX;
  y = newY;
  width = newWidth;
  height = newHeight;
  // The old area's marking left the flag set, which would stop this one at
  // once: the widgets above the new area would not be repainted over it.
  dirty = false;
  MarkDirty();
  if (widgetManager != nullptr) widgetManager->RehupMouse();
}

// Goes through the virtual Resize, so a subclass that lays out its children there also sees moves.
void Widget::Move(int newX, int newY) { Resize(newX, newY, width, height); }

bool Widget::WantsFocus() { return wantsFocus; }

void Widget::DrawOverlayPriority(Graphics* g, int) { DrawOverlay(g); }

void Widget::DrawOverlay(Graphics*) {}

void Widget::GotFocus() { hasFocus = true; }

void Widget::LostFocus() { hasFocus = false; }

void Widget::KeyChar(wchar_t) {}

// Moves the focus on Tab, or backwards with Shift held. Without a neighbour the focus stays. An
// override that does not call this one loses Tab movement.
void Widget::KeyDown(int key) {
  if (key != kKeyTab || widgetManager == nullptr) return;
  Widget* next = widgetManager->keyDown[kKeyShift] ? tabPrev : tabNext;
  if (next != nullptr) widgetManager->SetFocus(next);
}

void Widget::KeyUp(int) {}

void Widget::MouseEnter() {}

void Widget::MouseLeave() {}

void Widget::MouseMove(int, int) {}

void Widget::MouseDown(int, int, int, int) {}

// Splits the click code: 3 is one middle click, a negative code is the right button with -code
// clicks, anything else is the left button with code clicks. So -2 is a right double click and 2 a
// left one.
void Widget::MouseDownCode(int mx, int my, ClickCode code) {
  if (code == 3)
    MouseDown(mx, my, 2, 1);
  else if (code < 0)
    MouseDown(mx, my, 1, -code);
  else
    MouseDown(mx, my, 0, code);
}

void Widget::MouseUp(int, int, int, int) {}

// Calls both forms, first the one without a button and then the full one, so a subclass can
// override whichever it needs.
void Widget::MouseUpCode(int mx, int my, ClickCode code) {
  MouseUpAt(mx, my);
  if (code == 3)
    MouseUp(mx, my, 2, 1);
  else if (code < 0)
    MouseUp(mx, my, 1, -code);
  else
    MouseUp(mx, my, 0, code);
}

void Widget::MouseUpAt(int, int) {}

void Widget::MouseDrag(int, int) {}

void Widget::MouseWheel(int) {}

bool Widget::IsPointVisible(int, int) { return true; }

// Draws the shadow first so that the text covers it. The returned rectangle holds both: an offset
// of (1, 2) adds 1 to the width and 2 to the height, and a negative offset also moves the left or
// top edge. Without a font nothing is drawn and the rectangle is empty.
Rect Widget::WriteCenteredLineShadowed(Graphics* g, int lineY, const std::wstring& text,
                                       const Color& color, const Color& shadowColor,
                                       const Point& shadowOffset) {
  Font* font = g->GetFont();
  if (font == nullptr) return Rect();
  const int w = font->StringWidth(text);
  const int lineX = (width - w) / 2;
  g->SetColor(shadowColor);
  g->DrawString(text, lineX + shadowOffset.x, lineY + shadowOffset.y);
  g->SetColor(color);
  g->DrawString(text, lineX, lineY);
  return Rect(lineX + std::min(shadowOffset.x, 0),
              lineY + std::min(shadowOffset.y, 0) - font->GetAscent(), w + std::abs(shadowOffset.x),
              font->GetHeight() + std::abs(shadowOffset.y));
}

Rect Widget::WriteCenteredLine(Graphics* g, int lineY, const std::wstring& text) {
  Font* font = g->GetFont();
  if (font == nullptr) return Rect();
  const int w = font->StringWidth(text);
  const int lineX = (width - w) / 2;
  g->DrawString(text, lineX, lineY);
  // The line is the baseline, so the top of the text lies one ascent above it.
  return Rect(lineX, lineY - font->GetAscent(), w, font->GetHeight());
}

int Widget::WriteColoredString(Graphics* g, const std::wstring& text, int px, int py, int lineWidth,
                               int justification, bool draw, int start, int count) {
  ScopedColorCodes codes(g);
  return g->DrawTextLine(text, px, py, lineWidth, justification, draw, start, count, -1);
}

int Widget::WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text,
                             int lineSpacing, int justification) {
  ScopedColorCodes codes(g);
  return g->DrawWordWrapped(rect, text, lineSpacing, justification, nullptr, -1, nullptr);
}

int Widget::GetWordWrappedHeight(Graphics* g, int wrapWidth, const std::wstring& text,
                                 int lineSpacing) {
  return g->GetWordWrappedHeight(wrapWidth, text, lineSpacing, nullptr);
}

// Counts the powers of ten that the number reaches: 999 gives 3 and 1000 gives 4. Zero and
// negative numbers give 1.
int Widget::GetNumDigits(int number) {
  // 64-bit powers: 10^10 does not fit an int.
  int digits = 1;
  for (int64_t power = 10; number >= power; power *= 10) ++digits;
  return digits;
}

// Without a strip nothing is drawn, but the digit count is still returned.
int Widget::WriteNumberFromStrip(Graphics* g, int number, int px, int py, Image* strip,
                                 int spacing) {
  const int digits = GetNumDigits(number);
  if (strip == nullptr) return digits;
  const int cellWidth = strip->GetWidth() / 10;
  const int stripHeight = strip->GetHeight();
  int64_t power = 1;
  // Starts one power above the first digit, as the loop divides before use: 305 starts at 1000,
  // then 100, 10 and 1 yield 3, 0 and 5.
  for (int i = 0; i < digits; ++i) power *= 10;
  for (int j = 0; j < digits; ++j) {
    power /= 10;
    const int digit = static_cast<int>((number / power) % 10);
    const int cellX = px + j * (spacing + cellWidth);
    // Each digit clips its own copy; clips on a shared graphics would intersect and leave nothing
    // for the second digit.
    std::unique_ptr<Graphics> copy(g->CreateCopy());
    copy->IntersectClip(cellX, py, cellWidth, stripHeight);
    // Shifts the strip left until the wanted cell lies in the clip: with cells of 8 pixels, digit
    // 3 draws the strip 24 pixels to the left.
    copy->DrawImage(strip, cellX - cellWidth * digit, py);
  }
  return digits;
}

// The 0LL makes the sums 64-bit, so large coordinates cannot overflow. The right and bottom edges
// are outside: x 10 with width 5 covers 10 to 14, and a width of 0 covers nothing.
bool Widget::Contains(int px, int py) {
  return 0LL + px >= x && 0LL + px < 0LL + x + width && 0LL + py >= y &&
         0LL + py < 0LL + y + height;
}

// Stays in parent coordinates, like x and y. Insets larger than the widget give a negative size.
Rect Widget::GetInsetRect() {
  return Rect(x + insets.left, y + insets.top, width - insets.left - insets.right,
              height - insets.top - insets.bottom);
}

void Widget::RemovedFromTree() {
  WidgetManager* manager = widgetManager;
  if (manager == nullptr) return;
  // Children go first, while this widget is still attached; each one clears its own manager
  // pointer.
  for (Widget* child : widgets) child->RemovedFromTree();
  manager->DisableWidget(this);
  // The modal records hold bare pointers for restoring an earlier state; they must not bring back
  // a widget that has left the tree.
  for (ModalLayerRecord& record : manager->modalLayers) {
    if (record.prevBaseModalWidget == this) record.prevBaseModalWidget = nullptr;
    if (record.prevFocusWidget == this) record.prevFocusWidget = nullptr;
  }
  RemovedFromManager(manager);
  MarkDirtyFullChild(this);
  // Cleared last, because the steps above still run with the widget attached.
  widgetManager = nullptr;
}

}  // namespace Quib
