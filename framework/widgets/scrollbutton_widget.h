#pragma once
#include "framework/widgets/button_widget.h"

namespace Quib {

// An arrow button of a scroll bar, drawn in flat grey with a small arrow.
class ScrollbuttonWidget : public ButtonWidget {
 public:
  enum ArrowType { ARROW_BY_ID = 0, ARROW_UP = 1, ARROW_DOWN = 2, ARROW_LEFT = 3, ARROW_RIGHT = 4 };

  bool horizontal = false;  // set by the owning bar
  int type;

  ScrollbuttonWidget(int buttonId, ButtonListener* listener, int arrowType);
  ~ScrollbuttonWidget() override;

  void Draw(Graphics* g) override;
};

}  // namespace Quib
