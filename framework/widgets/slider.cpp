/*
 * Turns mouse input into a value from 0 to 1 and draws it as a thumb on a tiled track. The thumb's
 * pixel position is computed from the value and the free travel, in the same way for drawing and
 * for hit testing. A press on the thumb starts a drag that later moves follow, while a press
 * elsewhere sets the value at once. The listener hears changes during a drag and hears the value
 * at each release.
 */
#include "framework/widgets/slider.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/widget_host.h"

namespace Quib {

namespace {

constexpr int kSliderCursorArrow = 0;
constexpr int kSliderCursorDragging = 2;

}  // namespace

Slider::Slider(Image* track, Image* thumb, int sliderId, SliderListener* sliderListener)
    : listener(sliderListener), id(sliderId), trackImage(track), thumbImage(thumb) {}

// Clamps and repaints but does not tell the listener, so code may set the value without getting a
// call back.
void Slider::SetValue(double newValue) {
  value = newValue < 0 ? 0 : (newValue > 1 ? 1 : newValue);
  MarkDirtyFull();
}

bool Slider::AlwaysTrue() { return true; }

// Without a thumb image the length is 0: the travel is then the whole slider and OverThumb is
// false everywhere.
int Slider::ThumbLength() const {
  if (thumbImage == nullptr) return 0;
  return horizontal ? thumbImage->GetWidth() : thumbImage->GetHeight();
}

int Slider::Travel() const { return (horizontal ? width : height) - ThumbLength(); }

// Only the position along the slider counts; the other coordinate is ignored. The cut to whole
// pixels matches the one in Draw, so the area hit is the area drawn.
bool Slider::OverThumb(int mx, int my) const {
  const int thumbPos = static_cast<int>(Travel() * value);
  const int along = horizontal ? mx : my;
  return along >= thumbPos && along < thumbPos + ThumbLength();
}

void Slider::SetCursor(int cursorId) {
  if (WidgetHost* host = HostOf(this)) host->SetCursorId(cursorId);
}

void Slider::Draw(Graphics* g) {
  if (trackImage != nullptr) {
    if (horizontal) {
      const int cellWidth = trackImage->GetWidth() / 3;
      const int cellHeight = trackImage->GetHeight();
      const int rowY = (height - cellHeight) / 2;
      g->DrawImage(trackImage, 0, rowY, Rect(0, 0, cellWidth, cellHeight));
      // A strip narrower than three pixels gives cells of width 0, which would divide by zero
      // below.
      if (cellWidth > 0) {
        Graphics middle(*g);
        // The clip is set on a copy, so it cuts the last tile at the end cap without cutting the
        // cap itself.
        middle.IntersectClip(cellWidth, rowY, width - 2 * cellWidth, cellHeight);
        // Rounds up to cover the gap: a width of 30 with cells of 4 leaves 22 pixels, so 6 tiles,
        // the last one half hidden.
        const int tiles = (width - 2 * cellWidth + cellWidth - 1) / cellWidth;
        for (int i = 0; i < tiles; ++i)
          middle.DrawImage(trackImage, cellWidth * (i + 1), rowY,
                           Rect(cellWidth, 0, cellWidth, cellHeight));
      }
      g->DrawImage(trackImage, width - cellWidth, rowY,
                   Rect(2 * cellWidth, 0, cellWidth, cellHeight));
    } else {
      const int cellWidth = trackImage->GetWidth();
      const int cellHeight = trackImage->GetHeight() / 3;
      g->DrawImage(trackImage, 0, 0, Rect(0, 0, cellWidth, cellHeight));
      if (cellHeight > 0) {
        Graphics middle(*g);
        middle.IntersectClip(0, cellHeight, cellWidth, height - 2 * cellHeight);
        const int tiles = (height - 2 * cellHeight + cellHeight - 1) / cellHeight;
        for (int i = 0; i < tiles; ++i)
          middle.DrawImage(trackImage, 0, cellHeight * (i + 1),
                           Rect(0, cellHeight, cellWidth, cellHeight));
      }
      g->DrawImage(trackImage, 0, height - cellHeight,
                   Rect(0, 2 * cellHeight, cellWidth, cellHeight));
    }
  }
  if (thumbImage != nullptr) {
    const int thumbPos = static_cast<int>(Travel() * value);
    if (horizontal)
      g->DrawImage(thumbImage, thumbPos, (height - thumbImage->GetHeight()) / 2);
    else
      g->DrawImage(thumbImage, (width - thumbImage->GetWidth()) / 2, thumbPos);
  }
}

// Overrides the form that takes the raw click code and ignores the code, so any button works the
// slider.
void Slider::MouseDownCode(int mx, int my, ClickCode) {
  const int along = horizontal ? mx : my;
  if (OverThumb(mx, my)) {
    SetCursor(kSliderCursorDragging);
    dragging = true;
    const int thumbPos = static_cast<int>(Travel() * value);
    // Keeps the distance from the thumb's start to the mouse, so the thumb does not jump when the
    // drag begins.
    if (horizontal)
      grabOffsetX = along - thumbPos;
    else
      grabOffsetY = along - thumbPos;
    return;
  }
  const int length = horizontal ? width : height;
  // A slider without length has nowhere to jump to.
  if (length > 0) SetValue(static_cast<double>(along) / length);
}

void Slider::MouseDrag(int mx, int my) {
  if (!dragging) return;
  // A thumb as long as the slider has no travel: the value stays.
  const int travel = Travel();
  if (travel <= 0) return;
  const double before = value;
  const int along = horizontal ? mx - grabOffsetX : my - grabOffsetY;
  double newValue = static_cast<double>(along) / travel;
  value = newValue < 0 ? 0 : (newValue > 1 ? 1 : newValue);
  // Moves across the slider or further past an end leave the value as it was and are not reported.
  if (value != before) {
    if (listener != nullptr) listener->OnSliderValue(id, value);
    MarkDirtyFull();
  }
}

// Reports even when nothing changed, which is how a press beside the thumb reaches the listener at
// all.
void Slider::MouseUpAt(int, int) {
  dragging = false;
  SetCursor(kSliderCursorArrow);
  if (listener != nullptr) listener->OnSliderValue(id, value);
}

void Slider::MouseMove(int mx, int my) {
  SetCursor(OverThumb(mx, my) ? kSliderCursorDragging : kSliderCursorArrow);
}

void Slider::MouseLeave() {
  // During a drag the mouse may leave the slider, and the dragging cursor has to stay.
  if (!dragging) SetCursor(kSliderCursorArrow);
}

}  // namespace Quib
