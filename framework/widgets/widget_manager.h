#pragma once
#include <climits>
#include <cstdint>
#include <list>
#include <vector>

#include "framework/graphics/rect.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_container.h"
#include "framework/widgets/widget_flags.h"
#include "framework/widgets/widget_host.h"

namespace Quib {

class Graphics;
class Image;

struct PendingOverlay {
  Widget* widget = nullptr;
  int priority = 0;
};

// One modal layer: its widget and what it replaced.
struct ModalLayerRecord {
  Widget* baseModalWidget = nullptr;
  Widget* prevBaseModalWidget = nullptr;
  Widget* prevFocusWidget = nullptr;
  FlagsMod prevBelowModalFlagsMod;
};

// The root of the widget tree and the only way input reaches widgets. It
// keeps the input state (the widget under the mouse, the one holding the
// pressed buttons, the focus, the held keys, the modal layers and the popup),
// decides the flags of every walk and draws the dirty top-level widgets into
// the screen image. Main thread only.
class WidgetManager : public WidgetContainer {
 public:
  static constexpr int kKeyCount = 255;

  Widget* defaultTab = nullptr;  // receives Ctrl+Tab characters
  Graphics* currentGraphics = nullptr;
  WidgetHost* app;  // not owned; null allowed
  Image* screenImage = nullptr;
  Widget* popupWidget = nullptr;
  // Counts the changes of what the tree holds under a point (a widget added,
  // removed, shown, hidden, enabled or disabled; a popup over it changes
  // nothing): a still pointer is told again after one.
  std::uint64_t treeChanges = 0;
  std::vector<PendingOverlay> pendingOverlays;
  int lowestPendingPriority = INT_MAX;
  bool hasFocus = true;  // the application has the focus
  Widget* focusWidget = nullptr;
  Widget* lastDownWidget = nullptr;
  Widget* overWidget = nullptr;
  Widget* baseModalWidget = nullptr;
  FlagsMod lostFocusFlagsMod;
  FlagsMod belowModalFlagsMod;
  FlagsMod defaultBelowModalFlagsMod{0, WidgetFlag::Mouse | WidgetFlag::Focus};
  std::list<ModalLayerRecord> modalLayers;  // last = top
  Rect mouseDestRect;                       // remap target
  Rect mouseSourceRect;                     // remap source
  bool mouseIn = false;
  int lastMouseX = 0;
  int lastMouseY = 0;
  int downButtons = 0;    // held on the last-down widget
  int actualButtons = 0;  // physically held
  int lastInputUpdateCount = 0;
  bool keyDown[kKeyCount] = {};
  int widgetFlags = WidgetFlag::Default;
  // What the marks since the last draw touched, in the tree's coordinates:
  // the next draw repaints only this part of the screen.
  Rect dirtyArea;
  // What the last draw repainted, in the screen image's coordinates; empty
  // when it drew nothing.
  Rect drawnArea;
  // Marks in progress: only the widget a mark starts from adds its area.
  int markNesting = 0;

  explicit WidgetManager(WidgetHost* application);
  ~WidgetManager() override;

  void DisableWidget(Widget* widget) override;
  void SetFocus(Widget* widget) override;

  // Coordinates.
  void SetMouseRemap(const Rect& target, const Rect& source);
  // Window position to manager coordinates; an axis whose source extent is
  // still 0 maps one to one.
  void RemapMouse(int& mx, int& my);

  // Input; the mouse and key calls return true.
  bool MouseMove(int mx, int my);
  bool MouseDown(int mx, int my, ClickCode code);
  bool MouseUp(int mx, int my, ClickCode code);
  bool MouseDrag(int mx, int my);
  bool MouseExit(int mx, int my);
  void MouseWheel(int delta);
  bool KeyDown(int key);
  bool KeyUp(int key);
  bool KeyChar(wchar_t ch);
  void GotFocus();
  void LostFocus();

  // Input state.
  void EnterWidget(Widget* widget);
  void LeaveWidget(Widget* widget);
  void DoMouseUps(Widget* widget, int buttons);
  void ReleaseMouseButtons();
  bool IsLeftButtonDown() const { return (actualButtons & kLeftButtonBit) != 0; }
  int GetWidgetFlags() const;
  void InitModalFlags(ModalFlags& flags) const;
  Widget* GetAnyWidgetAt(int px, int py, int* localX, int* localY);
  // As GetAnyWidgetAt, but null when the widget found is disabled.
  Widget* GetWidgetAt(int px, int py, int* localX, int* localY);

  // Modal layers: below the modal widget the mod applies (by default widgets
  // lose mouse and focus); removing the top layer restores the one before.
  void AddBaseModal(Widget* widget);
  void AddBaseModalWith(Widget* widget, const FlagsMod& belowFlagsMod);
  void RemoveBaseModal(Widget* widget);
  void SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod);

  // The popup goes away when a press falls outside it.
  void AddPopup(Widget* widget);
  void RemovePopup();

  void SetMousePos(int mx, int my);
  // Brings the over widget up to date after the tree changed.
  void RehupMouse();

  // Returns whether anything in the tree has been marked dirty.
  bool UpdateFrame();
  bool UpdateFrameF(float fraction);
  // Repaints the dirty area of the screen image: every visible top-level
  // widget over it, clipped to it, as a draw from scratch would; returns
  // whether anything was drawn.
  bool DrawScreen();
  // Adds a rectangle of the tree's coordinates to the dirty area.
  void AddDirtyArea(const Rect& area);
  // Draws every visible top-level widget, dirty or not, into the graphics.
  void DrawAllWidgets(Graphics* g);
  // Draws pending overlays from the lowest priority up while below the limit.
  void DrawOverlays(int priorityLimit);
  // Queues an overlay of the widget, drawn after the widgets whose priority is
  // not above it (only during a draw).
  void AddPendingOverlay(Widget* widget, int overlayPriority);
};

}  // namespace Quib
