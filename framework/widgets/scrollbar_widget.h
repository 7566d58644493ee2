#pragma once
#include "framework/widgets/button_listener.h"
#include "framework/widgets/widget.h"

namespace Quib {

class ScrollbuttonWidget;

// Hears where a scroll bar was moved.
class ScrollListener {
 public:
  virtual void OnScrollPosition(int /*scrollbarId*/, double /*value*/) {}

 protected:
  // Never deleted through this interface; virtual so that a listener
  // class that others derive from can still be owned by its own type.
  virtual ~ScrollListener() = default;
};

// A flat grey scroll bar with two arrow buttons (its children): a value
// between 0 and maximum - page size, paged by presses on the track, stepped
// by the arrows and dragged by the thumb. Disabled while nothing scrolls.
class ScrollbarWidget : public Widget, public ButtonListener {
 public:
  ScrollbuttonWidget* upArrow;    // id 0; up or left
  ScrollbuttonWidget* downArrow;  // id 1; down or right
  bool hideWhenNoScroll = false;
  int id;
  double value = 0;
  double maxValue = 0;
  double pageSize = 0;
  bool horizontal = false;
  bool thumbDragging = false;  // the thumb is being dragged
  int dragStartThumbPosition = 0;
  int dragStartX = 0;
  int dragStartY = 0;
  int trackPressState = 0;  // track held: 0 none, 1 paging back, 2 paging forward
  int trackRepeatCounter = 0;
  int arrowRepeatCounter = 0;
  int lastMouseX = 0;
  int lastMouseY = 0;
  ScrollListener* listener;  // not owned

  ScrollbarWidget(int scrollbarId, ScrollListener* scrollListener);
  ~ScrollbarWidget() override;

  void Update() override;
  void Draw(Graphics* g) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  void MouseDrag(int mx, int my) override;

  virtual void SetHideWhenNoScroll(bool hide);
  virtual void SetMaxValue(double newMax);
  virtual void SetPageSize(double newPageSize);
  virtual void SetValue(double newValue);
  virtual void SetHorizontal(bool isHorizontal);
  // Places the bar and its arrows (Resize alone leaves the arrows).
  virtual void ResizeScrollbar(int newX, int newY, int newWidth, int newHeight);
  virtual bool AtBottom();
  virtual void ScrollToEnd();
  virtual void DrawBevelBox(Graphics* g, int bx, int by, int bw, int bh);
  virtual int GetTrackSize();
  virtual int GetThumbSize();
  virtual int GetThumbPosition();
  virtual void ClampValue();
  virtual void SetThumbPosition(int position);
  // -1 before the thumb, 0 on it, 1 after it.
  virtual int ThumbCompare(int px, int py);

  // The arrows report here (pressed: one step; held: repeats).
  void OnButtonPressed(int buttonId) override;
  void OnButtonHeld(int buttonId) override;

 private:
  int ArrowSize() const;
  void Step(int buttonId);
};

}  // namespace Quib
