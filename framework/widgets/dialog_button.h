#pragma once
#include "framework/widgets/button_widget.h"

namespace Quib {

// A dialog's button: drawn as a 3 x 3 box of its component image (or of one
// cell of it), shifted while pressed; without an image it looks like a
// plain button.
class DialogButton : public ButtonWidget {
 public:
  Image* componentImage;  // not owned
  int translateX = 1;     // pressed offset
  int translateY = 1;
  int textOffsetX = 0;
  int textOffsetY = 0;

  DialogButton(Image* image, int buttonId, ButtonListener* listener);

  void Draw(Graphics* g) override;
};

}  // namespace Quib
