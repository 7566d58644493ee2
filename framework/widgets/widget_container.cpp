/*
 * Implements a node of the widget tree: a child list kept sorted by z-order, a walk over it that
 * survives changes, and the dirty marks, drawing and hit tests that follow that order. Adding,
 * removing and reordering all pass through the same insert and erase helpers, which keep the
 * sorting and a running update walk intact. Marks climb through the parents to the root, which
 * then spreads them to overlapping siblings, while updates and drawing go down from a container to
 * its children. Bottom widgets come first in the list, so drawing runs forwards and hit testing
 * backwards.
 */
#include "framework/widgets/widget_container.h"

#include <algorithm>
#include <iterator>

#include "framework/graphics/graphics.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"

namespace Quib {

// The end iterator of a std::list stays valid through inserts and erases, so EraseWidget can
// compare against it before the first walk.
WidgetContainer::WidgetContainer() : updateIterator(widgets.end()) {}

WidgetContainer::~WidgetContainer() = default;

Rect WidgetContainer::GetRect() { return Rect(x, y, width, height); }

bool WidgetContainer::Intersects(WidgetContainer* other) {
  const Rect a = GetRect();
  const Rect b = other->GetRect();
  // The 0LL widens the sums, so a large x plus width cannot overflow int. Touching edges fail the
  // strict test: with a from 0 to 10 and b starting at 10, 10 < 10 is false.
  return 0LL + a.x < 0LL + b.x + b.width && 0LL + b.x < 0LL + a.x + a.width &&
         0LL + a.y < 0LL + b.y + b.height && 0LL + b.y < 0LL + a.y + a.height;
}

WidgetContainer::WidgetList::iterator WidgetContainer::FindChild(const WidgetContainer* child) {
  return std::find_if(widgets.begin(), widgets.end(),
                      [child](Widget* w) { return static_cast<WidgetContainer*>(w) == child; });
}

// The hint only decides the place among equals; z-order decides the rest. In 0, 5a, 5b, 9, a new 5
// hinted at the beginning passes the 0 and lands before 5a, while one hinted at the end steps back
// over the 9 and lands after 5b.
void WidgetContainer::InsertWidgetHelper(WidgetList::iterator hint, Widget* widget) {
  const int z = widget->zOrder;
  while (hint != widgets.end()) {
    if ((*hint)->zOrder < z) {
      ++hint;
      continue;
    }
    // The hint is now the first widget from there on with an equal or higher z-order. Inserting
    // before it keeps the sorting only if its predecessor is not higher; otherwise the place lies
    // further back.
    if (hint == widgets.begin() || (*std::prev(hint))->zOrder <= z) {
      widgets.insert(hint, widget);
      return;
    }
    break;
  }
  // Steps back over strictly higher widgets and inserts after the first one that is not, so the
  // new widget ends up above its equals.
  for (;;) {
    if (hint == widgets.begin()) {
      widgets.insert(hint, widget);
      return;
    }
    --hint;
    if (!(z < (*hint)->zOrder)) break;
  }
  widgets.insert(std::next(hint), widget);
}

void WidgetContainer::EraseWidget(WidgetList::iterator it) {
  // Erasing invalidates iterators to the erased node, so a walk standing on it must be moved on
  // first. The flag then keeps WalkChildren from stepping a second time and missing a child.
  if (it == updateIterator) {
    ++updateIterator;
    updateIteratorModified = true;
  }
  widgets.erase(it);
}

void WidgetContainer::AddWidget(Widget* widget) {
  if (widget == nullptr || FindChild(widget) != widgets.end()) return;
  // Insertion and the parent link come before the marks below, because a mark goes through the
  // parent, which looks the child up in its list.
  InsertWidgetHelper(widgets.end(), widget);
  widget->widgetManager = widgetManager;
  widget->parent = this;
  if (widgetManager != nullptr) {
    ++widgetManager->treeChanges;
    widget->AddedToManager(widgetManager);
    widget->MarkDirtyFull();
    widgetManager->RehupMouse();
  }
  MarkDirty();
}

void WidgetContainer::RemoveWidget(Widget* widget) {
  auto it = FindChild(widget);
  if (it == widgets.end()) return;
  if (widgetManager != nullptr) ++widgetManager->treeChanges;
  // Runs while the widget is still in the list and still has its parent, so its callbacks see the
  // tree as it was.
  widget->RemovedFromTree();
  widget->parent = nullptr;
  // The removal's callbacks may have changed the list: look again.
  it = FindChild(widget);
  if (it != widgets.end()) EraseWidget(it);
}

bool WidgetContainer::HasWidget(Widget* widget) { return FindChild(widget) != widgets.end(); }

void WidgetContainer::DisableWidget(Widget*) {}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive) {
  while (!widgets.empty()) {
    Widget* child = widgets.front();
    RemoveWidget(child);
    // A child that refuses to leave would loop forever.
    if (!widgets.empty() && widgets.front() == child) EraseWidget(widgets.begin());
    // The recursion needs the child alive, so the delete comes last. Without recursive, the child
    // keeps its own children attached.
    if (recursive) child->RemoveAllWidgets(deleteWidgets, recursive);
    if (deleteWidgets) delete child;
  }
}

void WidgetContainer::SetFocus(Widget*) {}

namespace {

// Depth-first in list order; found tells whether a or b was met.
bool IsBelowHelper(WidgetContainer* container, Widget* a, Widget* b, bool& found) {
  for (Widget* w : container->widgets) {
    if (w == a) {
      found = true;
      return true;
    }
    if (w == b) {
      found = true;
      return false;
    }
    // A false result alone could mean that b came first or that neither was met; found separates
    // the two and ends the search at all levels.
    const bool below = IsBelowHelper(w, a, b, found);
    if (found) return below;
  }
  return false;
}

}  // namespace

// Gives false when neither is in the tree, and true when a and b are the same widget in it, since
// a is tested first.
bool WidgetContainer::IsBelow(Widget* a, Widget* b) {
  bool found = false;
  return IsBelowHelper(this, a, b, found);
}

void WidgetContainer::MarkAllDirty() {
  MarkDirty();
  for (Widget* child : widgets) {
    // With the flag set beforehand, the child's own MarkDirty stops early in MarkDirtyChild
    // instead of climbing and spreading again.
    child->dirty = true;
    child->MarkAllDirty();
  }
}

// Leaves the widget's parent and manager set and runs no removal callbacks, so a successful call
// must be followed by PutBack.
bool WidgetContainer::TakeOut(Widget* widget) {
  auto it = FindChild(widget);
  if (it == widgets.end()) return false;
  EraseWidget(it);
  return true;
}

void WidgetContainer::PutBack(WidgetList::iterator hint, Widget* widget) {
  InsertWidgetHelper(hint, widget);
  widget->OrderChanged();
}

void WidgetContainer::BringToFront(Widget* widget) {
  if (TakeOut(widget)) PutBack(widgets.end(), widget);
}

void WidgetContainer::BringToBack(Widget* widget) {
  if (TakeOut(widget)) PutBack(widgets.begin(), widget);
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference) {
  if (!TakeOut(widget)) return;
  // The reference is looked up after the widget is out, so a missing reference, or the widget
  // itself, gives end() and places it on top of its equals.
  PutBack(FindChild(reference), widget);
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference) {
  if (!TakeOut(widget)) return;
  auto hint = FindChild(reference);
  // One past the reference means directly above it, as far as the z-order allows; end() must not
  // be stepped.
  if (hint != widgets.end()) ++hint;
  PutBack(hint, widget);
}

Point WidgetContainer::GetAbsPos() {
  if (parent == nullptr) return Point(x, y);
  const Point p = parent->GetAbsPos();
  return Point(p.x + x, p.y + y);
}

namespace {

// The widget a mark starts from adds its area to what the next draw repaints;
// the containers the mark reaches on its way up and the widgets it ripples to
// repaint only that area.
class MarkScope {
 public:
  explicit MarkScope(WidgetContainer& marked) : manager_(marked.widgetManager) {
    // Only the outermost mark adds an area. The count goes up even when this returns early, which
    // matches the decrement in the destructor.
    if (manager_ == nullptr || manager_->markNesting++ > 0) return;
    const Point at = marked.GetAbsPos();
    Rect area(at.x, at.y, marked.width, marked.height);
    // A container without an extent of its own stands for children that may
    // lie anywhere.
    if (area.IsEmpty() && !marked.widgets.empty())
      area = Rect(0, 0, manager_->width, manager_->height);
    manager_->AddDirtyArea(area);
  }
  ~MarkScope() {
    if (manager_ != nullptr) --manager_->markNesting;
  }
  MarkScope(const MarkScope&) = delete;
  MarkScope& operator=(const MarkScope&) = delete;

 private:
  WidgetManager* manager_;
};

}  // namespace

// The flag of a widget with a parent is set by that parent in MarkDirtyChild; only a root sets its
// own here.
void WidgetContainer::MarkDirty() {
  const MarkScope scope(*this);
  if (parent != nullptr)
    parent->MarkDirtyChild(this);
  else
    dirty = true;
}

void WidgetContainer::MarkDirtyArea(const Rect& area) {
  if (widgetManager == nullptr || area.IsEmpty()) return;
  widgetManager->AddDirtyArea(area);
  // Raising the nesting makes the scope in MarkDirty count as an inner one, so the widget's whole
  // extent is not added.
  ++widgetManager->markNesting;
  MarkDirty();
  --widgetManager->markNesting;
}

void WidgetContainer::MarkDirtyFull() {
  const MarkScope scope(*this);
  if (parent != nullptr)
    parent->MarkDirtyFullChild(this);
  else
    dirty = true;
}

void WidgetContainer::MarkDirtyChild(WidgetContainer* child) {
  // A mark that starts here adds the child's area even when its flag is set
  // already: the flag may stand for a part of it only (a child's mark).
  const MarkScope scope(*child);
  if (child->dirty) return;
  MarkDirty();
  // Set before the spreading below, so widgets that overlap each other cannot mark one another
  // forever.
  child->dirty = true;
  // DrawAll draws every visible child without looking at its flag, so siblings need marking only
  // at the root.
  if (parent != nullptr) return;
  if (child->hasAlpha) {
    MarkDirtyFullChild(child);
    return;
  }
  auto it = FindChild(child);
  if (it == widgets.end()) return;
  for (++it; it != widgets.end(); ++it) {
    Widget* above = *it;
    if (above->visible && above->Intersects(child)) MarkDirtyChild(above);
  }
}

// Unlike MarkDirtyChild, this does not stop when the child is already dirty, and it also marks
// what lies under the child.
void WidgetContainer::MarkDirtyFullChild(WidgetContainer* child) {
  MarkDirtyFull();
  child->dirty = true;
  if (parent != nullptr) return;
  auto it = FindChild(child);
  if (it == widgets.end()) return;

  // The marked area within this container; a widget under it that covers it
  // wholly hides everything further down.
  const Rect area = child->GetRect().Intersect(Rect(0, 0, width, height));
  for (auto down = it; down != widgets.begin();) {
    Widget* c = *--down;
    if (!c->visible) continue;
    // Two opposite corners are enough to test that a rectangle is covered. The -1 gives the last
    // pixel: an area at x 110 with width 60 ends at 169.
    if (!c->hasTransparencies && !c->hasAlpha && c->Contains(area.x, area.y) &&
        c->Contains(area.x + area.width - 1, area.y + area.height - 1)) {
      MarkDirtyChild(c);
      break;
    }
    if (c->Intersects(child)) MarkDirtyChild(c);
  }
  // Starts at the child itself, which is harmless: its flag is set, so MarkDirtyChild returns at
  // once.
  for (auto up = it; up != widgets.end(); ++up) {
    Widget* c = *up;
    if (c->visible && c->Intersects(child)) MarkDirtyChild(c);
  }
}

void WidgetContainer::AddedToManager(WidgetManager* manager) {
  for (Widget* child : widgets) {
    // Set before the call, so each child already has its manager when its own AddedToManager runs.
    child->widgetManager = manager;
    child->AddedToManager(manager);
  }
  MarkDirty();
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager) {
  for (Widget* child : widgets) {
    manager->DisableWidget(child);
    child->RemovedFromManager(manager);
    // Cleared last, because the two calls above work on a child that still belongs to the manager.
    child->widgetManager = nullptr;
  }
  if (manager->popupWidget == this) manager->popupWidget = nullptr;
}

template <typename Visit>
void WidgetContainer::WalkChildren(Visit visit, ModalFlags& flags) {
  updateIterator = widgets.begin();
  // A container taken out of the tree during the walk (by itself or a
  // child) stops walking: its subtree is no longer updated.
  while (widgetManager != nullptr && updateIterator != widgets.end()) {
    updateIteratorModified = false;
    Widget* child = *updateIterator;
    // Raised before the visit, so the modal child and the siblings after it count as over the
    // modal layer.
    if (child == widgetManager->baseModalWidget) flags.isOver = true;
    visit(child);
    if (!updateIteratorModified) ++updateIterator;
  }
  // If a visit walked this same container again, the iterator now stands at end(); the flag keeps
  // the outer walk from stepping beyond it.
  updateIteratorModified = true;
}

void WidgetContainer::Update() { ++updateCount; }

void WidgetContainer::UpdateAll(ModalFlags& flags) {
  ScopedModalFlags scoped(flags, widgetFlagsMod);
  const int effective = flags.GetFlags();
  if (effective & WidgetFlag::MarkDirty) MarkDirty();
  if (widgetManager == nullptr) return;
  // A child moved to the front during a walk is met twice in one update; the stored count lets
  // Update run only the first time.
  if ((effective & WidgetFlag::Update) && lastWMUpdateCount != widgetManager->updateCount) {
    lastWMUpdateCount = widgetManager->updateCount;
    Update();
  }
  // Update may have taken this container out of the tree; the walk then finds no manager and
  // visits nothing.
  WalkChildren([&](Widget* child) { child->UpdateAll(flags); }, flags);
}

void WidgetContainer::UpdateF(float) {}

// Has no stored count as in UpdateAll, so a child moved ahead of the walk gets UpdateF again.
void WidgetContainer::UpdateFAll(ModalFlags& flags, float fraction) {
  ScopedModalFlags scoped(flags, widgetFlagsMod);
  const int effective = flags.GetFlags();
  if (effective & WidgetFlag::MarkDirty) MarkDirty();
  if (widgetManager == nullptr) return;
  if (effective & WidgetFlag::Update) UpdateF(fraction);
  WalkChildren([&](Widget* child) { child->UpdateFAll(flags, fraction); }, flags);
}

void WidgetContainer::Draw(Graphics*) {}

void WidgetContainer::DrawAll(ModalFlags& flags, Graphics* g) {
  if (widgetManager != nullptr && priority > widgetManager->lowestPendingPriority)
    widgetManager->DrawOverlays(priority);
  ScopedModalFlags scoped(flags, widgetFlagsMod);
  const int effective = flags.GetFlags();
  if (clip && (effective & WidgetFlag::Clip)) g->IntersectClip(0, 0, width, height);
  if (widgets.empty()) {
    if (effective & WidgetFlag::Draw) Draw(g);
    return;
  }
  if (effective & WidgetFlag::Draw) {
    // The children copy g below, so changes that Draw makes to it must be undone first. Without
    // children nothing here uses g afterwards.
    g->SaveState();
    Draw(g);
    g->RestoreState();
  }
  Widget* modal = widgetManager != nullptr ? widgetManager->baseModalWidget : nullptr;
  for (Widget* child : widgets) {
    if (!child->visible) continue;
    if (child == modal) flags.isOver = true;
    // A copy for each child keeps its translation and clipping away from its siblings, while the
    // clip set above still applies.
    Graphics childGraphics(*g);
    childGraphics.Translate(child->x, child->y);
    child->DrawAll(flags, &childGraphics);
    child->dirty = false;
  }
}

void WidgetContainer::SystemChangedAll() {
  SystemChanged();
  for (Widget* child : widgets) child->SystemChangedAll();
}

void WidgetContainer::SystemChanged() {}

Widget* WidgetContainer::FindWidgetAt(int px, int py, int flags, int* localX, int* localY) {
  flags = widgetFlagsMod.Apply(flags);
  Widget* modal = widgetManager != nullptr ? widgetManager->baseModalWidget : nullptr;
  bool belowModal = false;
  // Goes from the top down, and searches a child's own children before the child, without testing
  // its rectangle first, since they may lie outside it. A child without the Mouse flag is skipped
  // with its whole subtree.
  for (auto it = widgets.rbegin(); it != widgets.rend(); ++it) {
    Widget* child = *it;
    int childFlags = child->widgetFlagsMod.Apply(flags);
    if (belowModal) childFlags = widgetManager->belowModalFlagsMod.Apply(childFlags);
    if ((childFlags & WidgetFlag::Mouse) && child->visible) {
      const int cx = px - child->x;
      const int cy = py - child->y;
      Widget* hit = child->FindWidgetAt(cx, cy, childFlags, localX, localY);
      if (hit != nullptr) return hit;
      const Rect r = child->GetInsetRect();
      if (child->mouseVisible && px >= r.x && px < r.x + r.width && py >= r.y &&
          py < r.y + r.height && child->IsPointVisible(cx, cy)) {
        if (localX != nullptr) *localX = cx;
        if (localY != nullptr) *localY = cy;
        return child;
      }
    }
    // Set after the modal child was tested, so only the siblings beneath it get the reduced flags.
    if (child == modal) belowModal = true;
  }
  return nullptr;
}

}  // namespace Quib
