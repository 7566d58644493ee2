/*
 * Keeps a scroll value between 0 and maxValue - pageSize, draws it as a thumb on a track and
 * reports it to a listener. Track presses, thumb drags and arrow steps all end in SetValue, which
 * clamps and then notifies. Changing the maximum or page size clamps as well and may notify in
 * turn. ClampValue also decides whether the bar and its arrows are enabled. Holding the track
 * repeats through Update, holding an arrow through OnButtonHeld.
 */
#include "framework/widgets/scrollbar_widget.h"

#include "framework/graphics/graphics.h"
#include "framework/widgets/scrollbutton_widget.h"

namespace Quib {

namespace {

Color Grey(int level) { return Color(level, level, level); }

}  // namespace

ScrollbarWidget::ScrollbarWidget(int scrollbarId, ScrollListener* scrollListener)
    : id(scrollbarId), listener(scrollListener) {
  // Maximum and page size both start at 0, so there is nothing to scroll yet.
  SetDisabled(true);
  upArrow = new ScrollbuttonWidget(0, this, ScrollbuttonWidget::ARROW_BY_ID);
  downArrow = new ScrollbuttonWidget(1, this, ScrollbuttonWidget::ARROW_BY_ID);
  upArrow->SetDisabled(true);
  downArrow->SetDisabled(true);
  AddWidget(upArrow);
  AddWidget(downArrow);
}

// The arrows are taken out of the child list before they are deleted, so the base class is not
// left with pointers to them.
ScrollbarWidget::~ScrollbarWidget() {
  RemoveWidget(upArrow);
  RemoveWidget(downArrow);
  delete upArrow;
  delete downArrow;
}

int ScrollbarWidget::ArrowSize() const { return upArrow->width; }

// Hides everything at once; the next ClampValue shows it again if there is something to scroll.
// Passing false leaves the visibility as it is.
void ScrollbarWidget::SetHideWhenNoScroll(bool hide) {
  hideWhenNoScroll = hide;
  if (hide) {
    SetVisible(false);
    upArrow->SetVisible(false);
    downArrow->SetVisible(false);
  }
}

void ScrollbarWidget::SetMaxValue(double newMax) {
  maxValue = newMax;
  ClampValue();
  MarkDirty();
}

void ScrollbarWidget::SetPageSize(double newPageSize) {
  pageSize = newPageSize;
  ClampValue();
  MarkDirty();
}

// Notifies even when the value has not changed. An out of range value is reported by ClampValue
// too, so the listener can hear the same clamped value twice.
void ScrollbarWidget::SetValue(double newValue) {
  value = newValue;
  ClampValue();
  if (listener != nullptr) listener->OnScrollPosition(id, value);
  MarkDirty();
}

// Only sets the direction; ResizeScrollbar must follow to place the arrows for it.
void ScrollbarWidget::SetHorizontal(bool isHorizontal) {
  horizontal = isHorizontal;
  upArrow->horizontal = isHorizontal;
  downArrow->horizontal = isHorizontal;
}

// The arrows are squares as wide as the bar is thick. A vertical bar of 16 by 200 puts them at y 0
// and 184, leaving a track of 168.
void ScrollbarWidget::ResizeScrollbar(int newX, int newY, int newWidth, int newHeight) {
  Resize(newX, newY, newWidth, newHeight);
  if (horizontal) {
    upArrow->Resize(0, 0, newHeight, newHeight);
    downArrow->Resize(newWidth - newHeight, 0, newHeight, newHeight);
  } else {
    upArrow->Resize(0, 0, newWidth, newWidth);
    downArrow->Resize(0, newHeight - newWidth, newWidth, newWidth);
  }
}

// Being within one unit of the end counts: with maximum 30 and page 10 this holds from 19 on.
bool ScrollbarWidget::AtBottom() { return maxValue - pageSize - value <= 1; }

void ScrollbarWidget::ScrollToEnd() {
  value = maxValue - pageSize;
  ClampValue();
  SetValue(value);
}

void ScrollbarWidget::DrawBevelBox(Graphics* g, int bx, int by, int bw, int bh) {
  g->SetColor(Grey(212));
  g->FillRect(bx, by, bw, bh);
  g->SetColor(Grey(255));
  g->FillRect(bx + 1, by + 1, bw - 2, 1);
  g->FillRect(bx + 1, by + 1, 1, bh - 2);
  g->SetColor(Color(0, 0, 0));
  g->FillRect(bx, by + bh - 1, bw, 1);
  g->FillRect(bx + bw - 1, by, 1, bh);
  g->SetColor(Grey(132));
  g->FillRect(bx + 1, by + bh - 2, bw - 2, 1);
  g->FillRect(bx + bw - 2, by + 1, 1, bh - 2);
}

int ScrollbarWidget::GetTrackSize() { return (horizontal ? width : height) - 2 * ArrowSize(); }

// Returns 0 for no thumb. Otherwise its share of the track matches the page's share of the
// maximum: 168 * 10 / 30 + 0.5 truncates to 56. The minimum of 8 keeps it large enough to grab.
int ScrollbarWidget::GetThumbSize() {
  if (maxValue <= pageSize) return 0;
  const int size = static_cast<int>(GetTrackSize() * pageSize / maxValue + 0.5);
  return size < 8 ? 8 : size;
}

// Maps the value onto the room left beside the thumb. With the same numbers, value 5 gives 112 * 5
// / 20 = 28, plus 16 for the arrow, so 44.
int ScrollbarWidget::GetThumbPosition() {
  if (maxValue <= pageSize) return ArrowSize();
  return static_cast<int>((GetTrackSize() - GetThumbSize()) * value / (maxValue - pageSize) + 0.5) +
         ArrowSize();
}

void ScrollbarWidget::ClampValue() {
  const double before = value;
  // The upper limit must come first: with 5 rows and a page of 10 it is -5, which the next check
  // raises to 0.
  if (maxValue - pageSize < value) value = maxValue - pageSize;
  if (value < 0) value = 0;
  const bool canScroll = maxValue > pageSize;
  SetDisabled(!canScroll);
  upArrow->SetDisabled(!canScroll);
  downArrow->SetDisabled(!canScroll);
  if (hideWhenNoScroll) {
    SetVisible(canScroll);
    downArrow->SetVisible(canScroll);
    upArrow->SetVisible(canScroll);
  }
  if (value != before && listener != nullptr) listener->OnScrollPosition(id, value);
}

// The inverse of GetThumbPosition: 44 gives (44 - 16) * 20 / 112 = 5. A thumb that fills the track
// has no travel, and returning early avoids dividing by zero.
void ScrollbarWidget::SetThumbPosition(int position) {
  const int travel = GetTrackSize() - GetThumbSize();
  if (travel == 0) return;
  SetValue((position - ArrowSize()) * (maxValue - pageSize) / travel);
}

int ScrollbarWidget::ThumbCompare(int px, int py) {
  const int along = horizontal ? px : py;
  const int position = GetThumbPosition();
  if (along < position) return -1;
  if (along >= position + GetThumbSize()) return 1;
  return 0;
}

void ScrollbarWidget::MouseDown(int mx, int my, int, int) {
  if (!disabled) {
    switch (ThumbCompare(mx, my)) {
      case -1:
        SetValue(value - pageSize);
        trackPressState = 1;
        trackRepeatCounter = 0;
        break;
      case 0:
        thumbDragging = true;
        dragStartThumbPosition = GetThumbPosition();
        dragStartX = mx;
        dragStartY = my;
        break;
      default:
        SetValue(value + pageSize);
        trackPressState = 2;
        trackRepeatCounter = 0;
        break;
    }
  }
  // Update compares this point with the thumb while the track is held.
  lastMouseX = mx;
  lastMouseY = my;
}

void ScrollbarWidget::MouseUp(int, int, int, int) {
  trackPressState = 0;
  thumbDragging = false;
  MarkDirty();
}

// Measures from where the drag began, not from the last event, so rounding does not add up.
void ScrollbarWidget::MouseDrag(int mx, int my) {
  if (thumbDragging)
    SetThumbPosition(dragStartThumbPosition + (horizontal ? mx - dragStartX : my - dragStartY));
  lastMouseX = mx;
  lastMouseY = my;
}

void ScrollbarWidget::Update() {
  Widget::Update();
  if (trackPressState == 0) return;
  const int pressedSide = trackPressState == 1 ? -1 : 1;
  // Paging stops once the thumb has reached the pointer or passed it.
  if (ThumbCompare(lastMouseX, lastMouseY) != pressedSide) {
    trackPressState = 0;
    MarkDirty();
    return;
  }
  // The first repeat comes after 25 updates, later ones every 5, because the counter restarts at
  // 20.
  if (++trackRepeatCounter >= 25) {
    SetValue(value + pressedSide * pageSize);
    trackRepeatCounter = 20;
  }
}

void ScrollbarWidget::Draw(Graphics* g) {
  const int thumbSize = GetThumbSize();
  const int thumbPos = GetThumbPosition();
  // The side of the track being pressed is drawn dark.
  const Color before = trackPressState == 1 ? Grey(48) : Grey(232);
  const Color after = trackPressState == 2 ? Grey(48) : Grey(232);
  if (horizontal) {
    g->SetColor(before);
    g->FillRect(0, 0, thumbPos, height);
    if (thumbSize > 0) DrawBevelBox(g, thumbPos, 0, thumbSize, height);
    g->SetColor(after);
    g->FillRect(thumbPos + thumbSize, 0, width - thumbPos - thumbSize, height);
  } else {
    g->SetColor(before);
    g->FillRect(0, 0, width, thumbPos);
    if (thumbSize > 0) DrawBevelBox(g, 0, thumbPos, width, thumbSize);
    g->SetColor(after);
    g->FillRect(0, thumbPos + thumbSize, width, height - thumbPos - thumbSize);
  }
}

void ScrollbarWidget::Step(int buttonId) { SetValue(buttonId == 0 ? value - 1 : value + 1); }

void ScrollbarWidget::OnButtonPressed(int buttonId) {
  arrowRepeatCounter = 0;
  Step(buttonId);
}

// Waits for 25 calls, then steps on each further call, since 24 is one short of the limit.
void ScrollbarWidget::OnButtonHeld(int buttonId) {
  if (++arrowRepeatCounter >= 25) {
    Step(buttonId);
    arrowRepeatCounter = 24;
  }
}

}  // namespace Quib
