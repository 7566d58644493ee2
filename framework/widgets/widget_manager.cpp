/*
 * Turns mouse and key input into calls on single widgets and repaints the marked part of the
 * screen image. Mouse calls find the widget under the pointer with the current walk flags and keep
 * overWidget, lastDownWidget and downButtons in step, while keys and the wheel go to focusWidget.
 * A modal layer changes the flags of what lies below it and takes mouse or focus from widgets
 * there. Callbacks may call back into the manager, so a state field is changed before the widget
 * that held it is told. UpdateFrame runs the update walk; DrawScreen later uses up the dirty area
 * and flags.
 */
#include "framework/widgets/widget_manager.h"

#include <algorithm>
#include <cstdint>

#include "framework/ddimage/dd_image.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"

namespace Quib {

namespace {

// Compared both with key codes in KeyUp and with characters in KeyChar; Tab is 9 in either.
constexpr int kWidgetManagerKeyTab = 9;
constexpr int kKeyControl = 17;

}  // namespace

// The root is its own manager, so lookups through widgetManager, such as HostOf, work on it too.
WidgetManager::WidgetManager(WidgetHost* application) : app(application) { widgetManager = this; }

WidgetManager::~WidgetManager() = default;

// --- coordinates ---

void WidgetManager::SetMouseRemap(const Rect& target, const Rect& source) {
  mouseDestRect = target;
  mouseSourceRect = source;
  // The target's offset counts as a margin on both sides: a target 640 wide at x 80 makes the
  // manager 800 wide.
  width = target.width + 2 * target.x;
  height = target.height + 2 * target.y;
}

// Scales by target over source extent, then adds the target's offset. With a source 1600 wide at 0
// and a target 640 wide at 80, x 400 becomes 400 * 640 / 1600 + 80 = 240.
void WidgetManager::RemapMouse(int& mx, int& my) {
  // 64-bit products; an axis without a source extent maps one to one.
  if (mouseSourceRect.width != 0)
    mx = static_cast<int>((int64_t{mx} - mouseSourceRect.x) * mouseDestRect.width /
                              mouseSourceRect.width +
                          mouseDestRect.x);
  if (mouseSourceRect.height != 0)
    my = static_cast<int>((int64_t{my} - mouseSourceRect.y) * mouseDestRect.height /
                              mouseSourceRect.height +
                          mouseDestRect.y);
}

// --- flags and hit testing ---

int WidgetManager::GetWidgetFlags() const {
  return hasFocus ? widgetFlags : lostFocusFlagsMod.Apply(widgetFlags);
}

void WidgetManager::InitModalFlags(ModalFlags& flags) const {
  // With no modal widget, everything counts as over it. Otherwise a walk starts with the under
  // flags and switches when it reaches the modal widget. The default mod turns 0x3D into 0x0D for
  // what lies below.
  flags.isOver = baseModalWidget == nullptr;
  flags.overFlags = GetWidgetFlags();
  flags.underFlags = belowModalFlagsMod.Apply(flags.overFlags);
}

Widget* WidgetManager::GetAnyWidgetAt(int px, int py, int* localX, int* localY) {
  return FindWidgetAt(px, py, GetWidgetFlags(), localX, localY);
}

Widget* WidgetManager::GetWidgetAt(int px, int py, int* localX, int* localY) {
  Widget* widget = GetAnyWidgetAt(px, py, localX, localY);
  // A disabled widget still blocks the point: the search does not go on to a widget behind it.
  if (widget != nullptr && widget->disabled) return nullptr;
  return widget;
}

// --- input state ---

void WidgetManager::SetFocus(Widget* widget) {
  if (widget == focusWidget) return;
  Widget* old = focusWidget;
  // Emptied before LostFocus, so a nested call finds no focus and the old widget is not told
  // twice.
  focusWidget = nullptr;
  if (old != nullptr) old->LostFocus();
  // Checked after the callback, which may have changed the tree. A widget of another manager
  // leaves the focus empty.
  if (widget != nullptr && widget->widgetManager == this) {
    focusWidget = widget;
    // Without the application's focus the widget is only remembered; WidgetManager::GotFocus tells
    // it later.
    if (hasFocus) widget->GotFocus();
  }
}

// Takes the widget out of the input state. It gets the leave, the releases and the focus loss it
// is still owed, each after the matching field was emptied.
void WidgetManager::DisableWidget(Widget* widget) {
  if (widget == nullptr) return;
  if (widget == overWidget) {
    overWidget = nullptr;
    LeaveWidget(widget);
  }
  if (widget == lastDownWidget) {
    lastDownWidget = nullptr;
    const int buttons = downButtons;
    downButtons = 0;
    DoMouseUps(widget, buttons);
  }
  if (widget == focusWidget) {
    focusWidget = nullptr;
    widget->LostFocus();
  }
  // Only this pointer goes. The layer's record stays in modalLayers, and RemoveBaseModal compares
  // with that record, so the layer can still be removed.
  if (widget == baseModalWidget) baseModalWidget = nullptr;
}

// isOver is set before the callback, so the handler already sees the new state; LeaveWidget does
// the same in reverse.
void WidgetManager::EnterWidget(Widget* widget) {
  widget->isOver = true;
  widget->MouseEnter();
  if (widget->doFinger) widget->ShowFinger(true);
}

void WidgetManager::LeaveWidget(Widget* widget) {
  widget->isOver = false;
  widget->MouseLeave();
  if (widget->doFinger) widget->ShowFinger(false);
}

// Makes up a release for each held button, in the order of the table: buttons 5 (left and middle)
// sends codes 1 and 3. There is no real event, so the last known mouse position is used, and the
// widget's position is read anew each time because a handler may move it.
void WidgetManager::DoMouseUps(Widget* widget, int buttons) {
  static constexpr struct {
    int bit;
    ClickCode code;
  } kButtons[] = {{kLeftButtonBit, 1}, {kRightButtonBit, -1}, {kMiddleButtonBit, 3}};
  for (const auto& button : kButtons) {
    if ((buttons & button.bit) == 0) continue;
    widget->isDown = false;
    const Point abs = widget->GetAbsPos();
    widget->MouseUpCode(lastMouseX - abs.x, lastMouseY - abs.y, button.code);
  }
}

// Ends the press for the widget only. actualButtons is left alone, so IsLeftButtonDown still
// reports the physical button.
void WidgetManager::ReleaseMouseButtons() {
  if (lastDownWidget == nullptr || downButtons == 0) return;
  Widget* widget = lastDownWidget;
  const int buttons = downButtons;
  downButtons = 0;
  lastDownWidget = nullptr;
  DoMouseUps(widget, buttons);
}

// --- modal layers and popup ---

void WidgetManager::SetBaseModal(Widget* widget, const FlagsMod& belowFlagsMod) {
  // Both fields are set before any callback below, so handlers already see the new layer.
  baseModalWidget = widget;
  belowModalFlagsMod = belowFlagsMod;
  // Widgets below lose the pointer and their presses only if the mod takes the mouse bit; the
  // focus bit is handled apart, further down.
  if (belowFlagsMod.removeFlags & WidgetFlag::Mouse) {
    if (overWidget != nullptr && IsBelow(overWidget, baseModalWidget)) {
      Widget* old = overWidget;
      overWidget = nullptr;
      LeaveWidget(old);
    }
    if (lastDownWidget != nullptr && IsBelow(lastDownWidget, baseModalWidget)) {
      Widget* old = lastDownWidget;
      const int buttons = downButtons;
      lastDownWidget = nullptr;
      downButtons = 0;
      DoMouseUps(old, buttons);
    }
  }
  if ((belowFlagsMod.removeFlags & WidgetFlag::Focus) && focusWidget != nullptr &&
      IsBelow(focusWidget, baseModalWidget)) {
    Widget* old = focusWidget;
    focusWidget = nullptr;
    old->LostFocus();
  }
}

void WidgetManager::AddBaseModalWith(Widget* widget, const FlagsMod& belowFlagsMod) {
  // The record must be made first: SetBaseModal overwrites the modal widget and the mod, and may
  // empty the focus.
  modalLayers.push_back({widget, baseModalWidget, focusWidget, belowModalFlagsMod});
  SetBaseModal(widget, belowFlagsMod);
}

void WidgetManager::AddBaseModal(Widget* widget) {
  AddBaseModalWith(widget, defaultBelowModalFlagsMod);
}

void WidgetManager::RemoveBaseModal(Widget* widget) {
  // Only the top layer can be removed; a call for another widget does nothing.
  if (modalLayers.empty() || modalLayers.back().baseModalWidget != widget) return;
  // A bottom layer that was added over no modal widget restores null, and the loop then ends on
  // the empty list.
  while (!modalLayers.empty()) {
    const ModalLayerRecord record = modalLayers.back();
    SetBaseModal(record.prevBaseModalWidget, record.prevBelowModalFlagsMod);
    // A widget that still holds the focus after SetBaseModal keeps it; the stored one gets it back
    // only when there is none.
    if (focusWidget == nullptr && record.prevFocusWidget != nullptr) {
      focusWidget = record.prevFocusWidget;
      focusWidget->GotFocus();
    }
    modalLayers.pop_back();
    // Records of modal widgets that left the tree restore nothing: go on.
    if (baseModalWidget != nullptr) break;
  }
}

void WidgetManager::AddPopup(Widget* widget) {
  const std::uint64_t changes = treeChanges;
  popupWidget = widget;
  AddWidget(widget);
  // Puts the count back, so the popup does not show as a change of the tree.
  treeChanges = changes;
}

void WidgetManager::RemovePopup() {
  if (popupWidget == nullptr) return;
  Widget* widget = popupWidget;
  // Emptied first, so a nested RemovePopup returns at once.
  popupWidget = nullptr;
  const std::uint64_t changes = treeChanges;
  RemoveWidget(widget);
  treeChanges = changes;
}

// --- mouse ---

void WidgetManager::SetMousePos(int mx, int my) {
  const int oldX = lastMouseX;
  const int oldY = lastMouseY;
  lastMouseX = mx;
  lastMouseY = my;
  int localX = 0, localY = 0;
  // Looked up even when the position is the same, since the tree may have changed under a still
  // pointer. In that case a widget that stays the same gets no MouseMove.
  Widget* widget = GetWidgetAt(mx, my, &localX, &localY);
  if (widget == overWidget) {
    if ((oldX != mx || oldY != my) && widget != nullptr) widget->MouseMove(localX, localY);
    return;
  }
  Widget* old = overWidget;
  // The old widget is left before the new one is entered, and overWidget is null meanwhile, so two
  // widgets are not over at once.
  overWidget = nullptr;
  if (old != nullptr) LeaveWidget(old);
  overWidget = widget;
  if (widget != nullptr) {
    EnterWidget(widget);
    widget->MouseMove(localX, localY);
  }
}

void WidgetManager::RehupMouse() {
  // While a widget holds a press, no other may be entered; the over widget is only left when the
  // pointer is no longer on the pressed one.
  if (lastDownWidget != nullptr) {
    if (overWidget != nullptr) {
      Widget* under = GetWidgetAt(lastMouseX, lastMouseY, nullptr, nullptr);
      if (under != lastDownWidget) {
        Widget* old = overWidget;
        overWidget = nullptr;
        LeaveWidget(old);
      }
    }
  } else if (mouseIn) {
    SetMousePos(lastMouseX, lastMouseY);
  }
}

bool WidgetManager::MouseMove(int mx, int my) {
  // Stamps the input with the current update number; its distance from updateCount tells how many
  // updates have passed since.
  lastInputUpdateCount = updateCount;
  if (downButtons != 0) return MouseDrag(mx, my);
  mouseIn = true;
  SetMousePos(mx, my);
  return true;
}

bool WidgetManager::MouseDown(int mx, int my, ClickCode code) {
  lastInputUpdateCount = updateCount;
  const int bit = ClickCodeButtonBit(code);
  // Recorded before the application is asked, so it follows the physical button even when the
  // press is turned away.
  actualButtons |= bit;
  SetMousePos(mx, my);
  // A press the application turns away reaches no widget, nor its release.
  if (app != nullptr && !app->MouseButtonActs(code, true)) return true;
  // The popup goes before the hit test below, so the same press reaches the widget it covered.
  if (popupWidget != nullptr && !popupWidget->Contains(mx, my)) RemovePopup();

  int localX = 0, localY = 0;
  Widget* widget = GetWidgetAt(mx, my, &localX, &localY);
  // While one button is held, a further press goes to the same widget wherever the pointer is,
  // with a position relative to it: 130 on a widget at 100 gives 30.
  if (lastDownWidget != nullptr) {
    widget = lastDownWidget;
    const Point abs = widget->GetAbsPos();
    localX = mx - abs.x;
    localY = my - abs.y;
  }
  // A press on nothing is recorded too. MouseMove then goes to MouseDrag, which enters no widget
  // while lastDownWidget is null.
  downButtons |= bit;
  lastDownWidget = widget;
  if (widget == nullptr) return true;
  // The focus moves first, so the press handler runs with it already set.
  if (widget->WantsFocus()) SetFocus(widget);
  widget->isDown = true;
  widget->MouseDownCode(localX, localY, code);
  return true;
}

bool WidgetManager::MouseUp(int mx, int my, ClickCode code) {
  lastInputUpdateCount = updateCount;
  const int bit = ClickCodeButtonBit(code);
  actualButtons &= ~bit;
  const bool acts = app == nullptr || app->MouseButtonActs(code, false);
  if (lastDownWidget != nullptr && (downButtons & bit) != 0) {
    Widget* widget = lastDownWidget;
    // The widget holds the press until its last button is up: with left and right held (3),
    // releasing left leaves 2 and lastDownWidget stays.
    downButtons &= ~bit;
    if (downButtons == 0) lastDownWidget = nullptr;
    // A release that acts on nothing still ends what its press held, with
    // the pointer taken off the widget (a button fires only under it).
    if (!acts && overWidget == widget) {
      overWidget = nullptr;
      LeaveWidget(widget);
    }
    widget->isDown = false;
    // Relative to the widget, as its press and drags were (not to its parent).
    const Point abs = widget->GetAbsPos();
    widget->MouseUpCode(mx - abs.x, my - abs.y, code);
  } else {
    downButtons &= ~bit;
  }
  // Done last, when the press no longer holds the widget, so the one now under the pointer is
  // entered.
  SetMousePos(mx, my);
  return true;
}

bool WidgetManager::MouseDrag(int mx, int my) {
  lastInputUpdateCount = updateCount;
  mouseIn = true;
  // Stored directly, not through SetMousePos, which would enter whatever widget the drag passes
  // over.
  lastMouseX = mx;
  lastMouseY = my;
  if (overWidget != nullptr && overWidget != lastDownWidget) {
    Widget* old = overWidget;
    overWidget = nullptr;
    LeaveWidget(old);
  }
  if (lastDownWidget != nullptr) {
    const Point abs = lastDownWidget->GetAbsPos();
    lastDownWidget->MouseDrag(mx - abs.x, my - abs.y);
    // The drag may have taken the widget out of the input state.
    Widget* down = lastDownWidget;
    if (down == nullptr) return true;
    Widget* widget = GetWidgetAt(mx, my, nullptr, nullptr);
    // Only the pressed widget can be entered during a drag: it is left when the pointer moves off
    // it and entered again when the pointer returns.
    if (widget == down && overWidget == nullptr) {
      overWidget = down;
      EnterWidget(down);
    } else if (widget != down && overWidget != nullptr) {
      Widget* old = overWidget;
      overWidget = nullptr;
      LeaveWidget(old);
    }
  }
  return true;
}

bool WidgetManager::MouseExit(int, int) {
  lastInputUpdateCount = updateCount;
  // The press is kept, so a drag can go on outside the window; the cleared mouseIn stops
  // RehupMouse from entering a widget at the old position.
  mouseIn = false;
  if (overWidget != nullptr) {
    Widget* old = overWidget;
    overWidget = nullptr;
    LeaveWidget(old);
  }
  return true;
}

void WidgetManager::MouseWheel(int delta) {
  lastInputUpdateCount = updateCount;
  // The wheel goes to the focused widget, not to the one under the pointer.
  if (focusWidget != nullptr) focusWidget->MouseWheel(delta);
}

// --- keys and focus ---

bool WidgetManager::KeyDown(int key) {
  lastInputUpdateCount = updateCount;
  // Codes outside 0 to 254 are not recorded but still reach the focused widget.
  if (key >= 0 && key < kKeyCount) keyDown[key] = true;
  if (focusWidget != nullptr) focusWidget->KeyDown(key);
  return true;
}

bool WidgetManager::KeyUp(int key) {
  lastInputUpdateCount = updateCount;
  if (key >= 0 && key < kKeyCount) keyDown[key] = false;
  // The release of Tab is swallowed only while Control is held; if Control goes up first, the
  // focused widget gets it.
  if (key == kWidgetManagerKeyTab && keyDown[kKeyControl]) return true;
  if (focusWidget != nullptr) focusWidget->KeyUp(key);
  return true;
}

bool WidgetManager::KeyChar(wchar_t ch) {
  lastInputUpdateCount = updateCount;
  // The focused widget does not see Ctrl+Tab; without a default tab the character is dropped.
  if (ch == kWidgetManagerKeyTab && keyDown[kKeyControl]) {
    if (defaultTab != nullptr) defaultTab->KeyChar(ch);
    return true;
  }
  if (focusWidget != nullptr) focusWidget->KeyChar(ch);
  return true;
}

void WidgetManager::GotFocus() {
  if (hasFocus) return;
  hasFocus = true;
  if (focusWidget != nullptr) focusWidget->GotFocus();
}

void WidgetManager::LostFocus() {
  if (!hasFocus) return;
  actualButtons = 0;
  // Held keys are released here, while the focused widget still counts as focused. Ascending order
  // releases Tab (9) before Control (17), so a held Ctrl+Tab is still recognised by KeyUp.
  for (int key = 0; key < kKeyCount; ++key)
    if (keyDown[key]) KeyUp(key);
  hasFocus = false;
  // focusWidget is kept, so GotFocus can give the focus back to the same widget.
  if (focusWidget != nullptr) focusWidget->LostFocus();
}

// --- update and drawing ---

bool WidgetManager::UpdateFrame() {
  ModalFlags flags;
  InitModalFlags(flags);
  // Raised before the walk, so widgets updated in it see the new number. UpdateFrameF does not
  // raise it.
  ++updateCount;
  lastWMUpdateCount = updateCount;
  UpdateAll(flags);
  return dirty;
}

bool WidgetManager::UpdateFrameF(float fraction) {
  ModalFlags flags;
  InitModalFlags(flags);
  UpdateFAll(flags, fraction);
  return dirty;
}

// One rectangle holds all marks, so two small ones in opposite corners make the next draw repaint
// everything between them.
void WidgetManager::AddDirtyArea(const Rect& area) { dirtyArea = dirtyArea.Union(area); }

bool WidgetManager::DrawScreen() {
  ModalFlags flags;
  InitModalFlags(flags);
  bool anyDirty = false;
  for (Widget* widget : widgets)
    if (widget->dirty && widget->visible) anyDirty = true;

  lowestPendingPriority = INT_MAX;
  pendingOverlays.clear();
  drawnArea = Rect();
  // Without a screen image the dirty flags stay for the next draw.
  if (screenImage == nullptr) return false;

  // Marks of widgets without an extent (and without children) leave no area:
  // nothing they could show has changed.
  const Rect screen(0, 0, screenImage->width, screenImage->height);
  // From the tree's to the screen image's coordinates: with a target offset of 80, a mark at x 100
  // lies at 20 on the screen.
  const Rect area =
      Rect(dirtyArea.x - mouseDestRect.x, dirtyArea.y - mouseDestRect.y, dirtyArea.width,
           dirtyArea.height)
          .Intersect(screen);
  // Emptied only past the early return, so without a screen image the area waits for the next
  // draw.
  dirtyArea = Rect();

  Graphics g(screenImage);
  currentGraphics = &g;
  // A surface screen stays locked for the whole draw.
  DDImage* surfaceImage = dynamic_cast<DDImage*>(screenImage);
  const bool locked = surfaceImage != nullptr && surfaceImage->Lock();
  bool drewAny = false;
  if (anyDirty && !area.IsEmpty()) {
    g.IntersectClip(area.x, area.y, area.width, area.height);
    Graphics translated(g);
    translated.Translate(-mouseDestRect.x, -mouseDestRect.y);
    const Rect inTree(area.x + mouseDestRect.x, area.y + mouseDestRect.y, area.width,
                      area.height);
    // The topmost widget that covers the whole area opaquely hides what lies
    // under it, unless that was marked itself (its overlays may lie above).
    Widget* cover = nullptr;
    // Searched from the top down, so the first match is the topmost.
    for (auto it = widgets.rbegin(); it != widgets.rend() && cover == nullptr; ++it) {
      Widget* widget = *it;
      if (widget->visible && !widget->hasAlpha && !widget->hasTransparencies &&
          widget->GetRect().Intersect(inTree) == inTree)
        cover = widget;
    }
    // The area is painted as a draw from scratch would: the visible widgets
    // over it in order (a container without an extent may have children
    // anywhere); the clip keeps the pixel work to the area.
    const bool is3D = app != nullptr && app->Is3DMode();
    bool covered = cover != nullptr;
    for (Widget* widget : widgets) {
      // Tested before the skips below, so the flags switch even when the modal widget itself is
      // not painted.
      if (widget == baseModalWidget) flags.isOver = true;
      if (widget == cover) covered = false;
      if (!widget->visible) continue;
      const bool marked = widget->dirty;
      // Cleared even for a widget outside the area, which is then skipped.
      widget->dirty = false;
      const Rect rect = widget->GetRect();
      if (!rect.IsEmpty() && rect.Intersect(inTree).IsEmpty()) continue;
      if (covered && !marked) continue;
      Graphics widgetGraphics(translated);
      widgetGraphics.SetFastScaling(!is3D);
      widgetGraphics.SetBilinearFiltering(is3D);
      widgetGraphics.Translate(widget->x, widget->y);
      widget->DrawAll(flags, &widgetGraphics);
      widget->dirty = false;
      drewAny = true;
    }
    if (drewAny) drawnArea = area;
  }
  // Overlays left by the widgets are drawn before the surface is unlocked and while
  // currentGraphics still points to the local graphics.
  DrawOverlays(INT_MAX);
  if (locked) surfaceImage->Unlock();
  currentGraphics = nullptr;
  return drewAny;
}

void WidgetManager::DrawAllWidgets(Graphics* g) {
  currentGraphics = g;
  ModalFlags flags;
  InitModalFlags(flags);
  for (Widget* widget : widgets) {
    if (!widget->visible) continue;
    Graphics widgetGraphics(*g);
    widgetGraphics.SetFastScaling(true);
    widgetGraphics.Translate(widget->x, widget->y);
    widget->DrawAll(flags, &widgetGraphics);
  }
  currentGraphics = nullptr;
}

void WidgetManager::AddPendingOverlay(Widget* widget, int overlayPriority) {
  pendingOverlays.push_back({widget, overlayPriority});
  lowestPendingPriority = std::min(lowestPendingPriority, overlayPriority);
}

// Each pass draws the overlays of the lowest priority and finds the next lowest. With 2, 0, 2
// queued and a limit of 2, the first pass draws 0 and stops, since 2 is not below 2; the others
// wait for a later call.
void WidgetManager::DrawOverlays(int priorityLimit) {
  for (;;) {
    const int drawPriority = lowestPendingPriority;
    int nextLowest = INT_MAX;
    bool anyLeft = false;
    // Indexes: an overlay's drawing may queue further overlays.
    for (size_t i = 0; i < pendingOverlays.size(); ++i) {
      Widget* widget = pendingOverlays[i].widget;
      if (widget == nullptr) continue;
      // Copied out, because drawing may queue more overlays and move the vector's storage.
      const int overlayPriority = pendingOverlays[i].priority;
      if (overlayPriority == drawPriority) {
        // Emptied, not erased, so the indexes hold and a nested call does not draw it again.
        pendingOverlays[i].widget = nullptr;
        if (currentGraphics != nullptr) {
          Graphics overlayGraphics(*currentGraphics);
          overlayGraphics.Translate(-mouseDestRect.x, -mouseDestRect.y);
          overlayGraphics.Translate(widget->x, widget->y);
          overlayGraphics.SetFastScaling(!overlayGraphics.is3D);
          overlayGraphics.SetBilinearFiltering(overlayGraphics.is3D);
          widget->DrawOverlayPriority(&overlayGraphics, overlayPriority);
        }
      } else {
        anyLeft = true;
        nextLowest = std::min(nextLowest, overlayPriority);
      }
    }
    lowestPendingPriority = nextLowest;
    if (!anyLeft) {
      pendingOverlays.clear();
      lowestPendingPriority = INT_MAX;
      return;
    }
    if (!(lowestPendingPriority < priorityLimit)) return;
  }
}

}  // namespace Quib
