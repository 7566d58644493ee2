#pragma once
// A tooltip is a control shown as the widget manager's popup while the cursor
// rests over the control that names it.

#include "tandel/gui/control.h"

namespace orvan::tandel {

class Tooltip : public Control {
 public:
  using Control::Control;
  // Where the tooltip's drawn box starts inside its widget.
  virtual math::Point2<int> offset() const { return {0, 0}; }
};

}  // namespace orvan::tandel
