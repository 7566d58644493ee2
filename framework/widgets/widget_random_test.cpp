// Random trees under random input, reordering and removal (also from inside
// the update walk): the tree and the manager's input state stay consistent.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/graphics/memory_image_draw_test_support.h"
#include "framework/widgets/widget_manager.h"
#include "framework/widgets/widget_test_support.h"

namespace Quib {
namespace {

// Carries a callback that runs at most once, from inside the manager's update walk, so that a test
// can change the tree while the manager is still going through it.
class RandomWidget : public widgettest::RecordingWidget {
 public:
  using RecordingWidget::RecordingWidget;
  std::function<void(RandomWidget&)> onUpdate;
  void Update() override {
    RecordingWidget::Update();
    // Once: taken out before it runs, as it may change the tree.
    auto once = std::move(onUpdate);
    // A moved-from std::function may hold anything, so only this explicit null guarantees that the
    // next Update does not run the callback again.
    onUpdate = nullptr;
    if (once) once(*this);
  }
};

// Climbs the parent links from w, so the manager itself counts as attached, and a widget whose
// chain ends in null before reaching it does not. The climb ends only because the tree has no
// cycles.
bool Attached(WidgetManager& manager, Widget* w) {
  for (WidgetContainer* c = w; c != nullptr; c = c->parent)
    if (c == &manager) return true;
  return false;
}

// Checks the links back to parent and manager and that z-order never falls along the list; equal
// values are fine. A failed ASSERT returns from this call only, not from its callers, so the test
// has to ask for fatal failures itself.
void CheckTree(WidgetManager& manager, WidgetContainer& container) {
  int lastZ = INT_MIN;
  for (Widget* child : container.widgets) {
    ASSERT_EQ(child->parent, &container);
    ASSERT_EQ(child->widgetManager, &manager);
    ASSERT_GE(child->zOrder, lastZ);
    lastZ = child->zOrder;
    CheckTree(manager, *child);
  }
}

class RandomTree : public ::testing::TestWithParam<unsigned> {};

TEST_P(RandomTree, StaysConsistentUnderRandomOperations) {
  std::mt19937 random(GetParam());
  // Gives 0 to n - 1, for n above 0. A seed repeats its run within one build; several picks in one
  // argument list are evaluated in an order the language leaves open.
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  MemoryImage screen(nullptr);
  drawtest::Fill(screen, 160, 120, 0xFF000000);
  WidgetManager manager(nullptr);
  manager.screenImage = &screen;
  manager.SetMouseRemap(Rect(0, 0, 160, 120), Rect(0, 0, 160, 120));
  // Owns the widgets for the whole run, so one that was removed from the tree stays valid and can
  // be added again in a later step.
  std::vector<std::unique_ptr<RandomWidget>> all;
  for (int i = 0; i < 14; ++i) {
    auto w = std::make_unique<RandomWidget>(nullptr, "w", pick(140), pick(100), 10 + pick(50),
                                            10 + pick(50), pick(3));
    w->wantsFocus = pick(2) == 0;
    w->hasAlpha = pick(4) == 0;
    w->fill = 0xFF000000u | random();
    all.push_back(std::move(w));
  }
  auto any = [&]() { return all[static_cast<size_t>(pick(static_cast<int>(all.size())))].get(); };
  auto containerOf = [&](RandomWidget* w) -> WidgetContainer* {
    return pick(2) == 0 ? static_cast<WidgetContainer*>(&manager) : w;
  };

  for (int step = 0; step < 3000; ++step) {
    RandomWidget* w = any();
    RandomWidget* other = any();
    // Adding has four of the 19 cases and plain removal one, which keeps the tree from staying
    // nearly empty.
    switch (pick(19)) {
      case 0:
      case 16:
      case 17:
      case 18: {
        // Add under a container that is not inside w (no cycles).
        WidgetContainer* target = containerOf(other);
        bool inside = false;
        // Covers other being w itself as well as lying deeper: with w as parent of other, the
        // climb from other meets w on its second round and the add is skipped.
        for (WidgetContainer* c = target; c != nullptr; c = c->parent) inside |= c == w;
        if (!inside && w->parent == nullptr) target->AddWidget(w);
        break;
      }
      case 1:
        if (w->parent != nullptr) w->parent->RemoveWidget(w);
        break;
      case 2:
        if (w->parent != nullptr) w->parent->BringToFront(w);
        break;
      case 3:
        // other is any widget, so it can be w itself, detached, or a child of another container.
        if (w->parent != nullptr) w->parent->PutBehind(w, other);
        break;
      case 4:
        w->SetVisible(!w->visible);
        break;
      case 5:
        w->SetDisabled(!w->disabled);
        break;
      case 6:
        w->Move(pick(150), pick(110));
        break;
      case 7:
        // Gives x from -5 to 164 and y from -5 to 124, so some moves fall outside the 160 x 120
        // area on every side.
        manager.MouseMove(pick(170) - 5, pick(130) - 5);
        break;
      case 8:
        manager.MouseDown(pick(160), pick(120), pick(5) - 2);
        break;
      case 9:
        manager.MouseUp(pick(160), pick(120), pick(5) - 2);
        break;
      case 10:
        if (pick(2) == 0 && w->widgetManager == &manager) {
          manager.AddBaseModal(w);
        } else if (!manager.modalLayers.empty()) {
          manager.RemoveBaseModal(manager.modalLayers.back().baseModalWidget);
        }
        break;
      case 11:
        if (pick(2) == 0 && w->parent == nullptr)
          manager.AddPopup(w);
        else
          manager.RemovePopup();
        break;
      case 12: {
        // Updates that change the tree from inside the walk.
        const int action = pick(4);
        // action and other are copied because the callback can outlive this step: a w that is
        // detached or not updated now keeps it until a later UpdateFrame. What is captured by
        // reference is declared outside the loop.
        w->onUpdate = [&, action, other](RandomWidget& self) {
          if (action == 0 && self.parent != nullptr) self.parent->RemoveWidget(&self);
          if (action == 1 && other->parent != nullptr) other->parent->RemoveWidget(other);
          if (action == 2 && self.parent != nullptr) self.parent->BringToBack(&self);
          if (action == 3 && self.parent != nullptr && pick(4) == 0)
            self.parent->RemoveAllWidgets();
        };
        manager.UpdateFrame();
        break;
      }
      case 13:
        manager.DrawScreen();
        break;
      case 14:
        // Half the keys are Tab, to move the focus; the rest run from -20 to 279 and so pass both
        // ends of the key table.
        manager.KeyDown(pick(2) == 0 ? 9 : pick(300) - 20);
        manager.KeyChar(static_cast<wchar_t>(pick(128)));
        break;
      case 15:
        if (pick(2) == 0)
          manager.LostFocus();
        else
          manager.GotFocus();
        break;
    }
    CheckTree(manager, manager);
    if (::testing::Test::HasFatalFailure()) FAIL() << "step " << step;
    // Each of these is null or a widget still in the tree; a pointer left behind by a removal
    // fails here, at the step that caused it.
    for (Widget* state : {manager.overWidget, manager.lastDownWidget, manager.focusWidget,
                          manager.baseModalWidget, manager.popupWidget}) {
      if (state != nullptr) {
        ASSERT_TRUE(Attached(manager, state)) << "step " << step;
      }
    }
    for (const ModalLayerRecord& record : manager.modalLayers) {
      for (Widget* kept : {record.prevBaseModalWidget, record.prevFocusWidget})
        if (kept != nullptr) {
          ASSERT_TRUE(Attached(manager, kept)) << "step " << step;
        }
    }
  }
  // Locals are destroyed in reverse order, the widgets before the manager, so they are detached
  // first and the manager keeps no pointers to destroyed widgets.
  manager.RemoveAllWidgets(false, true);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTree, ::testing::Values(1u, 2u, 3u, 20261212u));

}  // namespace
}  // namespace Quib
