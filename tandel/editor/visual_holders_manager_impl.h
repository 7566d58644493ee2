#pragma once
// The editor's widget and state, open to its tests.

#include <list>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/widgets/widget.h"
#include "libs/core/point2.h"
#include "tandel/editor/visual_holders_manager.h"

namespace orvan::tandel {

// Holders moved together by one drag or one run of Shift+arrow keys. While a
// drag is pending the point is where it started; once finished, the total
// displacement.
struct MoveStep {
  std::set<RectanglePropertyHolderBase*> holders;
  math::Point2<int> point;
};

class TandelVisualHoldersManager::Impl : public Quib::Widget {
 public:
  using ListenerSet = std::set<std::shared_ptr<TandelVisualHoldersEventListener>>;
  using StepList = std::list<std::shared_ptr<MoveStep>>;

  explicit Impl(TandelVisualHoldersManager* owner);
  // Tells the facade when the widget tree deletes an open editor.
  ~Impl() override;

  void Draw(Quib::Graphics* g) override;
  void KeyChar(wchar_t ch) override;
  void KeyDown(int key) override;
  void KeyUp(int key) override;
  void MouseMove(int x, int y) override;
  void MouseDown(int x, int y, int button, int clickCount) override;
  void MouseUp(int x, int y, int button, int clickCount) override;
  void MouseDrag(int x, int y) override;
  void MouseWheel(int delta) override;

  // The last shown holder whose rectangle holds the point; null when none.
  RectanglePropertyHolderBase* hit_test(const math::Point2<int>& p);
  // The registered holders whose groups the property window has selected.
  std::vector<RectanglePropertyHolderBase*> selected_holders();
  void forget(RectanglePropertyHolderBase* holder);
  void opening_steps();
  void closing_steps();

  TandelVisualHoldersManager* owner;
  std::vector<RectanglePropertyHolderBase*> holders;
  std::map<RectanglePropertyHolderBase*, ListenerSet> listeners;
  bool open = false;
  bool ctrl_down = false;
  struct SavedCursor {
    bool custom = false;
    int id = 0;
  } saved_cursor;
  math::Point2<int> mouse;
  RectanglePropertyHolderBase* dragged = nullptr;
  RectanglePropertyHolderBase* hovered = nullptr;
  math::Point2<int> anchor;
  StepList undo_steps;
  StepList redo_steps;
  std::shared_ptr<MoveStep> pending;

 private:
  bool contains_(RectanglePropertyHolderBase* holder, const math::Point2<int>& p);
  void highlight_(Quib::Graphics* g, RectanglePropertyHolderBase* holder, const Quib::Color& fill,
                  const Quib::Color& outline);
  // Each listener of the holders, collected first: a listener may change them.
  template <typename Tell>
  void tell_(const std::vector<RectanglePropertyHolderBase*>& of, Tell tell);
  void tell_all_(void (TandelVisualHoldersEventListener::*event)());
  // A finished step with a displacement goes into the undo history.
  void finish_pending_();
  // Moves the holders of the step that are still registered.
  void apply_(const MoveStep& step, int sign);
  bool is_registered_(RectanglePropertyHolderBase* holder) const;
};

}  // namespace orvan::tandel
