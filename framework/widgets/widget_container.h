#pragma once
#include <list>

#include "framework/graphics/rect.h"
#include "framework/widgets/widget_flags.h"

namespace Quib {

class Graphics;
class Widget;
class WidgetManager;

// A node of the widget tree: its children ordered by z-order (bottom first),
// its rectangle relative to the parent, the dirty marking that decides what
// is redrawn, and the update, draw and hit-test walks. Children are not owned.
class WidgetContainer {
 public:
  using WidgetList = std::list<Widget*>;

  WidgetList widgets;
  WidgetManager* widgetManager = nullptr;
  WidgetContainer* parent = nullptr;
  // Removals during an update walk move the walk's iterator past the removed
  // child; the flag tells the walk not to step again.
  bool updateIteratorModified = false;
  WidgetList::iterator updateIterator;
  int lastWMUpdateCount = 0;
  int updateCount = 0;
  bool dirty = false;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  // Does not cover what lies under it: marking it repaints what is under it.
  bool hasAlpha = false;
  bool clip = true;
  FlagsMod widgetFlagsMod;
  int priority = 0;
  int zOrder = 0;

  WidgetContainer();
  WidgetContainer(const WidgetContainer&) = delete;
  WidgetContainer& operator=(const WidgetContainer&) = delete;
  virtual ~WidgetContainer();

  virtual Rect GetRect();
  // Strict overlap: touching edges do not count.
  virtual bool Intersects(WidgetContainer* other);
  virtual void AddWidget(Widget* widget);
  virtual void RemoveWidget(Widget* widget);
  virtual bool HasWidget(Widget* widget);
  virtual void DisableWidget(Widget* widget);
  virtual void RemoveAllWidgets(bool deleteWidgets = false, bool recursive = false);
  virtual void SetFocus(Widget* widget);
  // True when a is met before b in a depth-first walk of the children in
  // list order (a container before its own children).
  virtual bool IsBelow(Widget* a, Widget* b);
  virtual void MarkAllDirty();
  virtual void BringToFront(Widget* widget);
  virtual void BringToBack(Widget* widget);
  virtual void PutBehind(Widget* widget, Widget* reference);
  virtual void PutInFront(Widget* widget, Widget* reference);
  virtual Point GetAbsPos();
  virtual void MarkDirtyChild(WidgetContainer* child);
  virtual void MarkDirty();
  virtual void MarkDirtyFullChild(WidgetContainer* child);
  virtual void MarkDirtyFull();
  // Marks the widget dirty where only the area (the tree's coordinates)
  // changed: the next draw repaints that area, not the widget's whole extent.
  void MarkDirtyArea(const Rect& area);
  virtual void AddedToManager(WidgetManager* manager);
  virtual void RemovedFromManager(WidgetManager* manager);
  virtual void Update();
  virtual void UpdateAll(ModalFlags& flags);
  virtual void UpdateF(float fraction);
  virtual void UpdateFAll(ModalFlags& flags, float fraction);
  virtual void Draw(Graphics* g);
  virtual void DrawAll(ModalFlags& flags, Graphics* g);
  virtual void SystemChangedAll();
  virtual void SystemChanged();

  // The topmost widget that the mouse can hit at (x, y), relative to this
  // container, with the point relative to that widget; null when none.
  Widget* FindWidgetAt(int px, int py, int flags, int* localX, int* localY);

 protected:
  // Inserts by z-order starting from the hint position.
  void InsertWidgetHelper(WidgetList::iterator hint, Widget* widget);
  // Takes the child out of the list, moving the update iterator past it first.
  void EraseWidget(WidgetList::iterator it);
  WidgetList::iterator FindChild(const WidgetContainer* child);
  // Takes a child out for a reordering; false when it is not a child.
  bool TakeOut(Widget* widget);
  void PutBack(WidgetList::iterator hint, Widget* widget);
  // Visits the children in list order under the update-iterator rule.
  template <typename Visit>
  void WalkChildren(Visit visit, ModalFlags& flags);
};

}  // namespace Quib
