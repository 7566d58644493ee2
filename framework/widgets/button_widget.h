#pragma once
#include <string>

#include "framework/graphics/rect.h"
#include "framework/widgets/widget.h"

namespace Quib {

class ButtonListener;
class Font;
class Graphics;
class Image;

// The framework's push button: an id, a label, up to four state images (or
// cells of the button image), six colours and a font of its own. It reports
// presses, releases, holding, entering, leaving and moving to its listener;
// without images it draws a bevelled grey button.
class ButtonWidget : public Widget {
 public:
  enum ColorIndex {
    COLOR_LABEL = 0,
    COLOR_LABEL_HILITE = 1,
    COLOR_DARK_OUTLINE = 2,
    COLOR_LIGHT_OUTLINE = 3,
    COLOR_MEDIUM_OUTLINE = 4,
    COLOR_BKG = 5,
  };

  int id;
  std::wstring label;
  int labelJustify = 0;          // 0 centred, 1 right, other values left
  Font* font = nullptr;          // owned; made at the first draw with a label
  Image* buttonImage = nullptr;  // not owned; also the sheet of the cells
  Image* overImage = nullptr;
  Image* downImage = nullptr;
  Image* disabledImage = nullptr;
  Rect normalRect;  // cells of the button image; width 0: none
  Rect overRect;
  Rect downRect;
  Rect disabledRect;
  bool inverted = false;
  bool btnNoDraw = false;
  bool frameNoDraw = false;
  ButtonListener* buttonListener;  // not owned; null: nobody is told
  double overAlpha = 0;
  double overAlphaSpeed = 0;        // fade-out per update after leaving
  double overAlphaFadeInSpeed = 0;  // fade-in per update while over

  ButtonWidget(int buttonId, ButtonListener* listener);
  ~ButtonWidget() override;

  void Update() override;
  void Draw(Graphics* g) override;
  void SetDisabled(bool isDisabled) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;

  virtual void DrawButtonImage(Graphics* g, Image* image, const Rect& cell, int px, int py);
  // Keeps a copy of the font (null for none).
  virtual void SetFont(Font* newFont);
  virtual bool IsButtonDown();

  bool HaveButtonImage(Image* image, const Rect& cell) const {
    return image != nullptr || cell.width != 0;
  }

 protected:
  // The default label font when a label has none yet.
  void EnsureFont(int pointSize, int characterSet);
  // Entering or leaving changes the look only in some cases.
  void MarkDirtyOnHover();
};

}  // namespace Quib
