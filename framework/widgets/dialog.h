#pragma once
#include <climits>
#include <string>

#include "framework/widgets/button_listener.h"
#include "framework/widgets/widget.h"

namespace Quib {

class DialogButton;
class DialogListener;
class Font;
class Image;
class WidgetHost;

// The framework's message dialog: a header line, word-wrapped text and a
// footer line on an image box or a drawn panel, with none, one or two
// buttons (kept as top-level widgets just above it). It can be dragged, tells
// its listener about its buttons, and can run the main loop until a button
// was released.
class Dialog : public Widget, public ButtonListener {
 public:
  enum ButtonMode {
    BUTTONS_NONE = 0,
    BUTTONS_YES_NO = 1,
    BUTTONS_OK_CANCEL = 2,
    BUTTONS_FOOTER = 3
  };
  enum ColorIndex {
    COLOR_HEADER = 0,
    COLOR_LINES = 1,
    COLOR_FOOTER = 2,
    COLOR_BUTTON_TEXT = 3,
    COLOR_BUTTON_TEXT_HILITE = 4,
    COLOR_BKG = 5,
    COLOR_OUTLINE = 6,
  };
  static constexpr int kNoResult = INT_MAX;

  DialogListener* dialogListener;     // the application; null when none
  Image* componentImage;              // not owned; null: the drawn panel
  DialogButton* yesButton = nullptr;  // owned; id 1000
  DialogButton* noButton = nullptr;   // owned; id 1001
  std::wstring dialogHeader;
  std::wstring dialogFooter;
  std::wstring dialogLines;
  int buttonMode;
  Font* headerFont = nullptr;  // owned; also the footer's
  Font* linesFont = nullptr;   // owned
  int textAlign = 0;
  int lineSpacingOffset = 0;
  int buttonHeight;
  Insets backgroundInsets;
  Insets contentInsets{24, 24, 24, 24};
  int spaceAfterHeader = 10;
  bool dragging = false;
  int dragMouseX = 0;
  int dragMouseY = 0;
  int id;
  bool isModal;
  int result = kNoResult;
  int buttonHorzSpacing = 8;
  int buttonSidePadding = 0;

  Dialog(Image* image, Image* buttonImage, int dialogId, bool modal, const std::wstring& header,
         const std::wstring& lines, const std::wstring& footer, int mode);
  ~Dialog() override;

  void AddedToManager(WidgetManager* manager) override;
  void RemovedFromManager(WidgetManager* manager) override;
  void Draw(Graphics* g) override;
  void OrderChanged() override;
  void SetColor(int index, const Color& color) override;
  void Resize(int newX, int newY, int newWidth, int newHeight) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;

  virtual void SetButtonFont(Font* font);
  virtual void SetHeaderFont(Font* font);
  virtual void SetLinesFont(Font* font);
  virtual int GetPreferredHeight(int forWidth);
  virtual bool IsModal();
  // Runs the main loop until a button was released, the dialog left the tree
  // or the program is shutting down; returns the button's id (kNoResult
  // otherwise) and kills the dialog when asked.
  virtual int WaitForResult(bool killIt);

  void OnButtonPressed(int buttonId) override;
  void OnButtonReleased(int buttonId) override;

  // The colours every new dialog starts with; a dialog made without a button
  // image turns entries 3 and 4 (button labels) black for all that follow.
  static int defaultColors[7][3];

 protected:
  void EnsureFonts();
  WidgetHost* Host();
};

}  // namespace Quib
