/*
 * Turns the mouse state in isDown and isOver into the look of a push button and into reports to
 * its listener. The mouse handlers report and mark the button dirty, Update reports holding and
 * moves a fade on by one step, and Draw picks the bevel, an image or a blend. They share
 * overAlpha: MouseEnter and MouseLeave set where a fade begins, Update carries it towards 1 or 0,
 * and Draw uses it as the opacity of the over image. The handlers do not set isOver, so their
 * caller has to keep it current.
 */
#include "framework/widgets/button_widget.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/button_listener.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

const int kDefaultColors[6][3] = {{0, 0, 0},       {0, 0, 0},       {0, 0, 0},
                                  {255, 255, 255}, {132, 132, 132}, {212, 212, 212}};

}  // namespace

ButtonWidget::ButtonWidget(int buttonId, ButtonListener* listener)
    : id(buttonId), buttonListener(listener) {
  hasAlpha = true;
  SetColorsRGB(kDefaultColors, 6);
}

ButtonWidget::~ButtonWidget() { delete font; }

void ButtonWidget::SetFont(Font* newFont) {
  delete font;
  font = newFont != nullptr ? newFont->Clone() : nullptr;
}

bool ButtonWidget::IsButtonDown() { return isDown && isOver && !disabled; }

void ButtonWidget::EnsureFont(int pointSize, int characterSet) {
  // An existing font is kept, so the size and character set matter just for the call that makes
  // it.
  if (font != nullptr || label.empty()) return;
  if (widgetManager == nullptr || widgetManager->app == nullptr) return;
  font = widgetManager->app->MakeSysFont("Arial Unicode MS", pointSize, characterSet, false, false,
                                         false);
}

void ButtonWidget::DrawButtonImage(Graphics* g, Image* image, const Rect& cell, int px, int py) {
  // A cell with a width wins over a separate image: the part is cut from buttonImage and the image
  // argument is ignored.
  if (cell.width != 0) {
    if (buttonImage != nullptr) g->DrawImage(buttonImage, px, py, cell);
  } else if (image != nullptr) {
    g->DrawImage(image, px, py);
  }
}

void ButtonWidget::Draw(Graphics* g) {
  if (btnNoDraw) return;
  EnsureFont(10, 0);
  bool pressed = IsButtonDown();
  // Flipped after the hit test, so an inverted button looks pressed at rest and raised while held.
  if (inverted) pressed = !pressed;

  int labelX = 0, labelY = 0;
  if (font != nullptr) {
    const int labelWidth = font->StringWidth(label);
    if (labelJustify == 0)
      labelX = (width - labelWidth) / 2;
    else if (labelJustify == 1)
      labelX = width - labelWidth;
    const int ascent = font->GetAscent();
    // Integer steps: an ascent of 12 in a height of 20 gives (12 + 20 - 2 - 1) / 2 = 14.
    labelY = (ascent + height - ascent / 6 - 1) / 2;
  }
  g->SetFont(font);
  const Color& labelColor = GetColor(isOver ? COLOR_LABEL_HILITE : COLOR_LABEL);

  if (buttonImage == nullptr && downImage == nullptr) {
    if (!frameNoDraw) {
      g->SetColor(GetColor(COLOR_BKG));
      g->FillRect(0, 0, width, height);
    }
    const int shift = pressed ? 1 : 0;
    if (!frameNoDraw) {
      const Color& topLeft = GetColor(pressed ? COLOR_DARK_OUTLINE : COLOR_LIGHT_OUTLINE);
      const Color& bottomRight = GetColor(pressed ? COLOR_LIGHT_OUTLINE : COLOR_DARK_OUTLINE);
      g->SetColor(topLeft);
      g->FillRect(0, 0, width - 1, 1);
      g->FillRect(0, 0, 1, height - 1);
      // The second colour runs the full width and height and so takes the top right and bottom
      // left corners, which the first two strips left out.
      g->SetColor(bottomRight);
      g->FillRect(0, height - 1, width, 1);
      g->FillRect(width - 1, 0, 1, height);
      g->SetColor(GetColor(COLOR_MEDIUM_OUTLINE));
      if (pressed) {
        g->FillRect(1, 1, width - 3, 1);
        g->FillRect(1, 1, 1, height - 3);
      } else {
        g->FillRect(1, height - 2, width - 2, 1);
        g->FillRect(width - 2, 1, 1, height - 2);
      }
    }
    g->SetColor(labelColor);
    g->DrawString(label, labelX + shift, labelY + shift);
    return;
  }

  // A down image stays in place; an over or normal image standing in for it moves by one pixel to
  // show the press.
  if (pressed) {
    if (HaveButtonImage(downImage, downRect))
      DrawButtonImage(g, downImage, downRect, 0, 0);
    else if (HaveButtonImage(overImage, overRect))
      DrawButtonImage(g, overImage, overRect, 1, 1);
    else if (HaveButtonImage(buttonImage, normalRect))
      DrawButtonImage(g, buttonImage, normalRect, 1, 1);
    g->SetColor(GetColor(COLOR_LABEL_HILITE));
    g->DrawString(label, labelX + 1, labelY + 1);
    return;
  }

  if (disabled && HaveButtonImage(disabledImage, disabledRect)) {
    DrawButtonImage(g, disabledImage, disabledRect, 0, 0);
  } else if (overAlpha > 0 && HaveButtonImage(overImage, overRect)) {
    // The normal image goes underneath while the over image is still partly see-through; at 0.5
    // the latter gets alpha 127.
    if (HaveButtonImage(buttonImage, normalRect) && overAlpha < 1)
      DrawButtonImage(g, buttonImage, normalRect, 0, 0);
    g->SetTintImages(true);
    g->SetColor(Color(255, 255, 255, static_cast<int>(overAlpha * 255)));
    DrawButtonImage(g, overImage, overRect, 0, 0);
    g->SetTintImages(false);
  } else if ((isOver || isDown) && HaveButtonImage(overImage, overRect)) {
    DrawButtonImage(g, overImage, overRect, 0, 0);
  } else if (HaveButtonImage(buttonImage, normalRect)) {
    DrawButtonImage(g, buttonImage, normalRect, 0, 0);
  }
  g->SetColor(labelColor);
  g->DrawString(label, labelX, labelY);
}

void ButtonWidget::SetDisabled(bool isDisabled) {
  Widget::SetDisabled(isDisabled);
  if (HaveButtonImage(disabledImage, disabledRect)) MarkDirty();
}

void ButtonWidget::MarkDirtyOnHover() {
  // A held button changes between pressed and raised as the mouse crosses its edge, since
  // IsButtonDown needs isOver.
  if (isDown || HaveButtonImage(overImage, overRect) ||
      GetColor(COLOR_LABEL_HILITE) != GetColor(COLOR_LABEL))
    MarkDirty();
}

void ButtonWidget::MouseEnter() {
  // Without a fade-in, the rest of an unfinished fade-out is dropped, so Draw shows the over image
  // unblended.
  if (overAlphaFadeInSpeed == 0 && overAlpha > 0) overAlpha = 0;
  MarkDirtyOnHover();
  if (buttonListener != nullptr) buttonListener->OnButtonMouseEnter(id);
}

void ButtonWidget::MouseLeave() {
  if (overAlphaSpeed == 0 && overAlpha > 0)
    overAlpha = 0;
  else if (overAlphaSpeed > 0 && overAlpha == 0)
    overAlpha = 1;  // the fade-out starts from full
  MarkDirtyOnHover();
  if (buttonListener != nullptr) buttonListener->OnButtonMouseLeave(id);
}

void ButtonWidget::MouseMove(int mx, int my) {
  if (buttonListener != nullptr) buttonListener->OnButtonMouseMove(id, mx, my);
}

void ButtonWidget::MouseDown(int, int, int, int clickCount) {
  if (buttonListener != nullptr) buttonListener->OnButtonPress(id, clickCount);
  MarkDirty();
}

void ButtonWidget::MouseUp(int, int, int, int) {
  const bool appActive = widgetManager == nullptr || widgetManager->hasFocus;
  // Letting go outside the button or while the application lacks the focus is not reported;
  // without a manager the focus counts as given.
  if (isOver && appActive && buttonListener != nullptr) buttonListener->OnButtonReleased(id);
  MarkDirty();
}

void ButtonWidget::Update() {
  Widget::Update();
  if (isDown && isOver && buttonListener != nullptr) buttonListener->OnButtonHeld(id);
  // A button held with the mouse outside keeps its overAlpha; the fade-out waits for the release.
  if (!isDown && !isOver && overAlpha > 0) {
    if (overAlphaSpeed > 0) {
      overAlpha -= overAlphaSpeed;
      if (overAlpha < 0) overAlpha = 0;
    } else {
      overAlpha = 0;
    }
    MarkDirty();
  } else if (isOver && overAlphaFadeInSpeed > 0 && overAlpha < 1) {
    overAlpha += overAlphaFadeInSpeed;
    // With a speed of 0.4 the values are 0.4, 0.8 and then 1, not 1.2.
    if (overAlpha > 1) overAlpha = 1;
    MarkDirty();
  }
}

}  // namespace Quib
