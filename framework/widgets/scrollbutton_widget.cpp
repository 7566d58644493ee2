/*
 * Draws a scroll bar's arrow button from filled rectangles, without any image. The face comes
 * first, then a pressed or raised border, then the arrow on top, whose direction comes from the
 * type, the id and the owning bar's orientation.
 */
#include "framework/widgets/scrollbutton_widget.h"

#include "framework/graphics/graphics.h"

namespace Quib {

ScrollbuttonWidget::ScrollbuttonWidget(int buttonId, ButtonListener* listener, int arrowType)
    : ButtonWidget(buttonId, listener), type(arrowType) {}

ScrollbuttonWidget::~ScrollbuttonWidget() = default;

void ScrollbuttonWidget::Draw(Graphics* g) {
  const Color grey212(212, 212, 212);
  const Color grey132(132, 132, 132);
  g->SetColor(grey212);
  g->FillRect(0, 0, width, height);
  int d = 0;
  // A button held down with the mouse moved off it looks raised again. The shift d moves the arrow
  // one pixel right and down while pressed.
  if (isDown && isOver && !disabled) {
    d = 1;
    g->SetColor(grey132);
    g->DrawRect(0, 0, width - 1, height - 1);
  } else {
    g->SetColor(Color(255, 255, 255));
    g->FillRect(1, 1, width - 2, 1);
    g->FillRect(1, 1, 1, height - 2);
    g->SetColor(Color(0, 0, 0));
    g->FillRect(0, height - 1, width, 1);
    g->FillRect(width - 1, 0, 1, height);
    g->SetColor(grey132);
    g->FillRect(1, height - 2, width - 2, 1);
    g->FillRect(width - 2, 1, 1, height - 2);
  }
  g->SetColor(disabled ? grey132 : Color(0, 0, 0));
  const bool isHorizontal = horizontal || type == ARROW_LEFT || type == ARROW_RIGHT;
  // Four lines of 1, 3, 5 and 7 pixels form the triangle. For left and up the shortest comes
  // first; 3 - i reverses the order for right and down.
  for (int i = 0; i < 4; ++i) {
    const int length = 2 * i + 1;
    if (isHorizontal) {
      const bool left = id == 0 || type == ARROW_LEFT;
      const int lineX = (width - 4) / 2 + (left ? i : 3 - i) + d;
      g->FillRect(lineX, height / 2 - i + d - 1, 1, length);
    } else {
      const bool up = id == 0 || type == ARROW_UP;
      const int lineY = (height - 4) / 2 + (up ? i : 3 - i) + d;
      g->FillRect(width / 2 - i + d - 1, lineY, length, 1);
    }
  }
}

}  // namespace Quib
