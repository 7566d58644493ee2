/*
 * Paints a dialog's button in two layers: first a box from the component image or one of its
 * cells, then the label. Draw picks the cell by state, disabled before pressed before hover, and
 * moves the graphics origin while the button is down, undoing that at the end. Without an image
 * the base class does the drawing.
 */
#include "framework/widgets/dialog_button.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"

namespace Quib {

namespace {

const int kDialogButtonColors[6][3] = {{255, 255, 255}, {255, 255, 255}, {0, 0, 0},
                                       {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};

}  // namespace

DialogButton::DialogButton(Image* image, int buttonId, ButtonListener* listener)
    : ButtonWidget(buttonId, listener), componentImage(image) {
  doFinger = true;
  SetColorsRGB(kDialogButtonColors, 6);
}

void DialogButton::Draw(Graphics* g) {
  if (btnNoDraw) return;
  if (componentImage == nullptr) {
    ButtonWidget::Draw(g);
    return;
  }
  EnsureFont(12, 1);
  const bool down = IsButtonDown();
  const Rect whole(0, 0, width, height);
  if (normalRect.width == 0) {
    // Shifting before the box is drawn moves box and label together; with separate cells the shift
    // follows the box, so only the label moves.
    if (down) g->Translate(translateX, translateY);
    g->DrawImageBox(whole, componentImage);
  } else {
    if (disabled && disabledRect.width > 0 && disabledRect.height > 0) {
      g->DrawImageBox(disabledRect, whole, componentImage);
    } else if (down) {
      g->DrawImageBox(downRect, whole, componentImage);
    } else if (overAlpha > 0) {
      // During a fade the hover cell is blended over the normal one: overAlpha 0.5 gives alpha
      // 127.
      if (overAlpha < 1) g->DrawImageBox(normalRect, whole, componentImage);
      g->SetTintImages(true);
      g->SetColor(Color(255, 255, 255, static_cast<int>(overAlpha * 255)));
      g->DrawImageBox(overRect, whole, componentImage);
      g->SetTintImages(false);
    } else if (isOver) {
      g->DrawImageBox(overRect, whole, componentImage);
    } else {
      g->DrawImageBox(normalRect, whole, componentImage);
    }
    if (down) g->Translate(translateX, translateY);
  }
  if (font != nullptr) {
    g->SetFont(font);
    g->SetColor(GetColor(isOver ? COLOR_LABEL_HILITE : COLOR_LABEL));
    const int ascent = font->GetAscent();
    const int labelX = (width - font->StringWidth(label)) / 2 + textOffsetX;
    // With ascent 10, no padding and height 20 the baseline is (10 + 20 - 0 - 1 - 1) / 2 = 14,
    // before textOffsetY.
    const int labelY =
        (ascent + height - font->GetAscentPadding() - ascent / 6 - 1) / 2 + textOffsetY;
    g->DrawString(label, labelX, labelY);
  }
  if (down) g->Translate(-translateX, -translateY);
}

}  // namespace Quib
