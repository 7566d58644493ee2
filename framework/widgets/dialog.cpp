/*
 * Lays out and paints a message dialog, lets it be dragged, and turns a button release into a
 * result. The constructor makes the buttons with the dialog as their listener; AddedToManager puts
 * them into the manager beside it, so Resize, OrderChanged and SetColor carry position, stacking
 * and label colours over to them. GetPreferredHeight adds up the blocks that Draw paints, so a
 * change to one usually needs the same change in the other. OnButtonReleased stores the result,
 * and WaitForResult steps the host until it sees it.
 */
#include "framework/widgets/dialog.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "framework/widgets/dialog_button.h"
#include "framework/widgets/dialog_listener.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

namespace {

constexpr int kCursorArrow = 0;
constexpr int kCursorDragging = 2;

}  // namespace

int Dialog::defaultColors[7][3] = {{255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255},
                                   {255, 255, 255}, {80, 80, 80},  {255, 255, 255}};

Dialog::Dialog(Image* image, Image* buttonImage, int dialogId, bool modal,
               const std::wstring& header, const std::wstring& lines, const std::wstring& footer,
               int mode)
    : dialogListener(gWidgetHost != nullptr ? gWidgetHost->GetDialogListener() : nullptr),
      componentImage(image),
      dialogHeader(header),
      dialogFooter(footer),
      dialogLines(lines),
      buttonMode(mode),
      buttonHeight(buttonImage != nullptr ? buttonImage->GetHeight() : 24),
      id(dialogId),
      isModal(modal) {
  hasTransparencies = true;
  hasAlpha = true;
  priority = 1;
  if (buttonImage == nullptr) {
    for (int index : {COLOR_BUTTON_TEXT, COLOR_BUTTON_TEXT_HILITE})
      for (int& channel : defaultColors[index]) channel = 0;
  }
  // In footer mode the footer text becomes the label of a single button with the yes id. Other
  // values leave both pointers null, which is why later code checks them.
  switch (mode) {
    case BUTTONS_YES_NO:
    case BUTTONS_OK_CANCEL:
      yesButton = new DialogButton(buttonImage, DialogListener::kYesButtonId, this);
      noButton = new DialogButton(buttonImage, DialogListener::kNoButtonId, this);
      yesButton->label = mode == BUTTONS_YES_NO ? L"YES" : L"OK";
      noButton->label = mode == BUTTONS_YES_NO ? L"NO" : L"CANCEL";
      break;
    case BUTTONS_FOOTER:
      yesButton = new DialogButton(buttonImage, DialogListener::kYesButtonId, this);
      yesButton->label = dialogFooter;
      break;
    default:
      break;
  }
  // After the buttons, so that the label colours reach them.
  SetColorsRGB(defaultColors, 7);
}

Dialog::~Dialog() {
  delete yesButton;
  delete noButton;
  delete headerFont;
  delete linesFont;
}

// The global host serves a dialog that is not in a manager yet, so its height can be measured
// before it is added.
WidgetHost* Dialog::Host() {
  if (widgetManager != nullptr && widgetManager->app != nullptr) return widgetManager->app;
  return gWidgetHost;
}

// Fills in just the fonts that are still null, so those set by the caller stay. Without a host
// they remain null, and measuring and drawing then skip the texts.
void Dialog::EnsureFonts() {
  WidgetHost* host = Host();
  if (host == nullptr) return;
  if (headerFont == nullptr)
    headerFont = host->MakeSysFont("Arial Unicode MS", 14, 0, false, false, false);
  if (linesFont == nullptr)
    linesFont = host->MakeSysFont("Arial Unicode MS", 12, 0, false, false, false);
}

void Dialog::SetButtonFont(Font* font) {
  if (yesButton != nullptr) yesButton->SetFont(font);
  if (noButton != nullptr) noButton->SetFont(font);
}

void Dialog::SetHeaderFont(Font* font) {
  delete headerFont;
  headerFont = font != nullptr ? font->Clone() : nullptr;
}

void Dialog::SetLinesFont(Font* font) {
  delete linesFont;
  linesFont = font != nullptr ? font->Clone() : nullptr;
}

bool Dialog::IsModal() { return isModal; }

void Dialog::AddedToManager(WidgetManager* manager) {
  Widget::AddedToManager(manager);
  if (yesButton != nullptr) manager->AddWidget(yesButton);
  if (noButton != nullptr) manager->AddWidget(noButton);
}

void Dialog::RemovedFromManager(WidgetManager* manager) {
  Widget::RemovedFromManager(manager);
  if (yesButton != nullptr) manager->RemoveWidget(yesButton);
  if (noButton != nullptr) manager->RemoveWidget(noButton);
}

// The buttons are the dialog's neighbours in the manager, not its children; left behind when the
// dialog is raised, they would be covered by it.
void Dialog::OrderChanged() {
  if (widgetManager == nullptr) return;
  if (yesButton != nullptr) widgetManager->PutInFront(yesButton, this);
  if (noButton != nullptr) widgetManager->PutInFront(noButton, this);
}

void Dialog::SetColor(int index, const Color& color) {
  Widget::SetColor(index, color);
  const int buttonIndex = index == COLOR_BUTTON_TEXT          ? ButtonWidget::COLOR_LABEL
                          : index == COLOR_BUTTON_TEXT_HILITE ? ButtonWidget::COLOR_LABEL_HILITE
                                                              : -1;
  if (buttonIndex < 0) return;
  if (yesButton != nullptr) yesButton->SetColor(buttonIndex, color);
  if (noButton != nullptr) noButton->SetColor(buttonIndex, color);
}

// Gaps are added between blocks that are present. A header 20 high without ascent padding, no
// lines or footer, buttons 24 high, default content insets and background insets of 0 give 48 + 20
// + 8 + 24 + 8 = 108.
int Dialog::GetPreferredHeight(int forWidth) {
  EnsureFonts();
  int h = contentInsets.top + contentInsets.bottom + backgroundInsets.top + backgroundInsets.bottom;
  bool somethingAbove = false;
  if (!dialogHeader.empty() && headerFont != nullptr) {
    h += headerFont->GetHeight() - headerFont->GetAscentPadding();
    somethingAbove = true;
  }
  if (!dialogLines.empty() && linesFont != nullptr) {
    if (somethingAbove) h += spaceAfterHeader;
    // Used just for measuring. The wrap width passed below must equal the one in Draw, or the text
    // would break into a different number of lines.
    Graphics scratch;
    scratch.SetFont(linesFont);
    h += GetWordWrappedHeight(&scratch,
                              forWidth - contentInsets.left - contentInsets.right -
                                  backgroundInsets.left - backgroundInsets.right - 4,
                              dialogLines, linesFont->GetLineSpacing() + lineSpacingOffset);
    somethingAbove = true;
  }
  if (!dialogFooter.empty() && buttonMode != BUTTONS_FOOTER && headerFont != nullptr) {
    if (somethingAbove) h += 8;
    h += headerFont->GetLineSpacing();
    somethingAbove = true;
  }
  if (yesButton != nullptr) {
    if (somethingAbove) h += 8;
    h += buttonHeight + 8;
  }
  return h;
}

void Dialog::Resize(int newX, int newY, int newWidth, int newHeight) {
  Widget::Resize(newX, newY, newWidth, newHeight);
  const int innerWidth = width - contentInsets.left - contentInsets.right - backgroundInsets.left -
                         backgroundInsets.right;
  // The buttons are placed in the manager's coordinates, so the dialog's own x and y are added.
  const int left = x + contentInsets.left + backgroundInsets.left;
  const int rowY = y + height - contentInsets.bottom - backgroundInsets.bottom - buttonHeight;
  if (yesButton != nullptr && noButton != nullptr) {
    // For a width of 300 with default content insets and background insets of 0, innerWidth is 252
    // and a button (252 - 8) / 2 = 122 wide; they start 24 and 154 from the dialog's left edge,
    // and the second ends at 276.
    const int buttonWidth = (innerWidth - 2 * buttonSidePadding - buttonHorzSpacing) / 2;
    const int firstX = left + buttonSidePadding;
    yesButton->Resize(firstX, rowY, buttonWidth, buttonHeight);
    noButton->Resize(firstX + buttonWidth + buttonHorzSpacing, rowY, buttonWidth, buttonHeight);
  } else if (yesButton != nullptr) {
    yesButton->Resize(left, rowY, innerWidth, buttonHeight);
  }
}

void Dialog::Draw(Graphics* g) {
  EnsureFonts();
  const Rect background(backgroundInsets.left, backgroundInsets.top,
                        width - backgroundInsets.left - backgroundInsets.right,
                        height - backgroundInsets.top - backgroundInsets.bottom);
  if (componentImage != nullptr) {
    g->DrawImageBox(background, componentImage);
  } else {
    g->SetColor(GetColorOr(COLOR_OUTLINE,
                           Color(defaultColors[COLOR_OUTLINE][0], defaultColors[COLOR_OUTLINE][1],
                                 defaultColors[COLOR_OUTLINE][2])));
    g->DrawRect(12, 12, width - 25, height - 25);
    g->SetColor(
        GetColorOr(COLOR_BKG, Color(defaultColors[COLOR_BKG][0], defaultColors[COLOR_BKG][1],
                                    defaultColors[COLOR_BKG][2])));
    g->FillRect(13, 13, width - 26, height - 26);
    g->SetColor(Color(0, 0, 0, 128));
    // The two shadow strips meet without overlapping, since half-transparent black painted twice
    // would be darker: at height 200 this one covers rows 24 to 187 and the lower one 188 to 199.
    g->FillRect(width - 12, 24, 12, height - 36);
    g->FillRect(24, height - 12, width - 24, 12);
  }

  int lineY = contentInsets.top + backgroundInsets.top;
  if (!dialogHeader.empty() && headerFont != nullptr) {
    lineY += headerFont->GetAscent() - headerFont->GetAscentPadding();
    g->SetFont(headerFont);
    g->SetColor(GetColor(COLOR_HEADER));
    WriteCenteredLine(g, lineY, dialogHeader);
    lineY += headerFont->GetHeight() - headerFont->GetAscent();
    lineY += spaceAfterHeader;
  }
  if (linesFont != nullptr) {
    g->SetFont(linesFont);
    g->SetColor(GetColor(COLOR_LINES));
    lineY +=
        WriteWordWrapped(g,
                         Rect(backgroundInsets.left + contentInsets.left + 2, lineY,
                              width - contentInsets.left - contentInsets.right -
                                  backgroundInsets.left - backgroundInsets.right - 4,
                              0),
                         dialogLines, linesFont->GetLineSpacing() + lineSpacingOffset, textAlign);
  }
  if (!dialogFooter.empty() && buttonMode != BUTTONS_FOOTER && headerFont != nullptr) {
    lineY += 8 + headerFont->GetLineSpacing();
    g->SetFont(headerFont);
    g->SetColor(GetColor(COLOR_FOOTER));
    WriteCenteredLine(g, lineY, dialogFooter);
  }
}

void Dialog::MouseDown(int mx, int my, int, int clickCount) {
  // Other counts, such as the 2 of a double click, start no drag.
  if (clickCount != 1) return;
  if (WidgetHost* host = Host()) host->SetCursorId(kCursorDragging);
  dragging = true;
  dragMouseX = mx;
  dragMouseY = my;
}

void Dialog::MouseUp(int, int, int, int) {
  if (!dragging) return;
  if (WidgetHost* host = Host()) host->SetCursorId(kCursorArrow);
  dragging = false;
}

void Dialog::MouseDrag(int mx, int my) {
  if (!dragging) return;
  // The mouse position is relative to the dialog, so x + mx is its place in the manager: at x 100,
  // gripped at 30, an mx of 50 moves the dialog to 120.
  int newX = x + mx - dragMouseX;
  int newY = y + my - dragMouseY;
  if (widgetManager != nullptr) {
    // Up to 8 pixels may hang over an edge: a dialog 300 wide in a manager 800 wide stays between
    // -8 and 508.
    if (newX < -8)
      newX = -8;
    else if (newX + width > widgetManager->width + 8)
      newX = widgetManager->width - width + 8;
    if (newY < -8)
      newY = -8;
    else if (newY + height > widgetManager->height + 8)
      newY = widgetManager->height - height + 8;
  }
  // After a stop at the edge the grip becomes the point now under the mouse: x 0, grip 30 and mx
  // 10 ask for -20, get -8, and leave a grip of 18. The limits below keep the grip inside the
  // dialog, so after the mouse ran far out the dialog waits until it is back. Move comes last
  // because this needs the old x and y.
  dragMouseX = x + mx - newX;
  dragMouseY = y + my - newY;
  if (dragMouseX < 8)
    dragMouseX = 8;
  else if (dragMouseX > width - 9)
    dragMouseX = width - 9;
  if (dragMouseY < 8)
    dragMouseY = 8;
  else if (dragMouseY > height - 9)
    dragMouseY = height - 9;
  Move(newX, newY);
}

int Dialog::WaitForResult(bool killIt) {
  WidgetHost* host = Host();
  if (host != nullptr) {
    // RunOneStep comes first in the condition, so one step runs even when result is already set. A
    // release handled during a step ends the loop through result; a false return from the host
    // ends it without one.
    while (host->RunOneStep() && widgetManager != nullptr && result == kNoResult) {
    }
    if (killIt) host->KillDialogById(id);
  }
  return result;
}

// A press is just passed on; the answer is not fixed until the release, so sliding off the button
// before letting go gives none.
void Dialog::OnButtonPressed(int buttonId) {
  if (buttonId != DialogListener::kYesButtonId && buttonId != DialogListener::kNoButtonId) return;
  if (dialogListener != nullptr) dialogListener->OnDialogButtonPressed(id, buttonId);
}

void Dialog::OnButtonReleased(int buttonId) {
  if (buttonId != DialogListener::kYesButtonId && buttonId != DialogListener::kNoButtonId) return;
  // Stored before the listener is told, so the listener can already read it.
  result = buttonId;
  if (dialogListener != nullptr) dialogListener->OnDialogButtonReleased(id, buttonId);
}

}  // namespace Quib
