#pragma once
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "framework/widgets/widget_container.h"

namespace Quib {

class Image;

// The base of every visible element: visibility, enabled state, focus,
// colours, insets, tab neighbours, the input callbacks the manager calls
// (mouse coordinates relative to the widget) and text and number drawing.
class Widget : public WidgetContainer {
 public:
  bool visible = true;
  bool mouseVisible = true;  // the widget itself can be hit; children either way
  bool disabled = false;
  bool hasFocus = false;
  bool isDown = false;  // kept by the manager
  bool isOver = false;  // kept by the manager
  bool hasTransparencies = false;
  std::vector<Color> colors;
  Insets insets;
  bool doFinger = false;
  bool wantsFocus = false;
  Widget* tabPrev = nullptr;
  Widget* tabNext = nullptr;

  Widget() = default;
  ~Widget() override;

  virtual void OrderChanged();
  virtual void SetVisible(bool isVisible);
  virtual void SetColorsRGBA(const int (*rows)[4], int count);
  virtual void SetColorsRGB(const int (*rows)[3], int count);
  virtual void SetColor(int index, const Color& color);
  virtual Color GetColorOr(int index, const Color& defaultColor);
  // A shared opaque black when the index is beyond the list.
  virtual const Color& GetColor(int index);
  virtual void SetDisabled(bool isDisabled);
  virtual void ShowFinger(bool on);
  virtual void ResizeRect(const Rect& rect);
  virtual void Resize(int newX, int newY, int newWidth, int newHeight);
  virtual void Move(int newX, int newY);
  virtual bool WantsFocus();
  virtual void DrawOverlayPriority(Graphics* g, int overlayPriority);
  virtual void DrawOverlay(Graphics* g);
  virtual void GotFocus();
  virtual void LostFocus();
  virtual void KeyChar(wchar_t ch);
  virtual void KeyDown(int key);
  virtual void KeyUp(int key);
  virtual void MouseEnter();
  virtual void MouseLeave();
  virtual void MouseMove(int mx, int my);
  // button: 0 left, 1 right, 2 middle.
  virtual void MouseDown(int mx, int my, int button, int clickCount);
  virtual void MouseDownCode(int mx, int my, ClickCode code);
  virtual void MouseUp(int mx, int my, int button, int clickCount);
  virtual void MouseUpCode(int mx, int my, ClickCode code);
  virtual void MouseUpAt(int mx, int my);
  virtual void MouseDrag(int mx, int my);
  virtual void MouseWheel(int delta);
  virtual bool IsPointVisible(int px, int py);
  // Text in the graphics' current font, centred in the widget's width with
  // the baseline at y; each returns the rectangle drawn.
  virtual Rect WriteCenteredLineShadowed(Graphics* g, int lineY, const std::wstring& text,
                                         const Color& color, const Color& shadowColor,
                                         const Point& shadowOffset = Point(1, 2));
  virtual Rect WriteCenteredLine(Graphics* g, int lineY, const std::wstring& text);
  // One line with "^" colour codes; returns its width.
  virtual int WriteColoredString(Graphics* g, const std::wstring& text, int px, int py,
                                 int lineWidth = -1, int justification = -1, bool draw = true,
                                 int start = 0, int count = -1);
  // Word-wrapped text with "^" colour codes; returns the height used.
  virtual int WriteWordWrapped(Graphics* g, const Rect& rect, const std::wstring& text,
                               int lineSpacing, int justification);
  virtual int GetWordWrappedHeight(Graphics* g, int wrapWidth, const std::wstring& text,
                                   int lineSpacing);
  virtual int GetNumDigits(int number);
  // Draws a non-negative number with the digit cells of a strip holding 0 to
  // 9 side by side; returns the number of digits.
  virtual int WriteNumberFromStrip(Graphics* g, int number, int px, int py, Image* strip,
                                   int spacing);
  // In parent coordinates.
  virtual bool Contains(int px, int py);
  virtual Rect GetInsetRect();

  // Detaches the widget and its subtree from the manager (not virtual).
  void RemovedFromTree();
};

}  // namespace Quib
