#pragma once
// The base of every control of the layer and the game. A control owns one
// framework widget, its presence in the widget tree: the framework positions,
// clips, draws and hit-tests that widget, and the widget forwards its draw and
// raw mouse callbacks to the control. Game input reaches a control as event
// objects through accepts_event and on_event.

#include <functional>
#include <memory>
#include <string>

#include "framework/widgets/widget.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "tandel/controls/events.h"
#include "tandel/spots/vitality_informer.h"

namespace Quib {
class Graphics;
class MemoryImage;
class WidgetContainer;
}  // namespace Quib

namespace orvan::tandel {

class Control;
class ControlPropertyHolder;
class Tooltip;

// The pointer's shapes a control may ask for; an application names more by
// other numbers. None leaves the shape to what lies beneath the control.
inline constexpr int pointer_shape_none = 0;
inline constexpr int pointer_shape_arrow = 1;
inline constexpr int pointer_shape_hand = 3;
// Not a shape: a framework widget under the pointer (a list, an edit field)
// keeps the cursor it set itself.
inline constexpr int pointer_shape_widgets_own = -1;

// The control's widget. Only the control creates it.
class Control_Impl_ : public Quib::Widget {
 public:
  Control_Impl_(Control& owner, std::string path);
  ~Control_Impl_() override;

  void Draw(Quib::Graphics* g) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void MouseMove(int mx, int my) override;
  void MouseDown(int mx, int my, int button, int clickCount) override;
  void MouseUp(int mx, int my, int button, int clickCount) override;
  // The screen system shows a control's pointer shape (Control::pointer_shape),
  // not the widget manager as the pointer crosses the widget's edge.
  void ShowFinger(bool) override {}

  EventInterest accepts_event(const events::Event& event);
  EventTaken on_event(const events::Event& event);

  Control* owner;
  std::string path;
  Control* parent_control = nullptr;
  std::shared_ptr<Tooltip> tooltip;
  std::unique_ptr<Quib::MemoryImage> hit_mask;
  // The editable binding of a control bound to its skin path (set by the
  // skin binding; released before the hit mask).
  std::unique_ptr<ControlPropertyHolder> property_holder;
  bool multi_instances = false;
};

class Control : public VitalityInformer {
 public:
  // Binds a control made with a non-empty path to its skin: geometry, the
  // multi-instance flag and the property holder. The default binding reads
  // the language skin (nothing without one); a binder set here replaces it
  // until it is set back to null. The program keeps the default; tests set one.
  using SkinBinder = std::function<void(Control&)>;
  static void set_skin_binder(SkinBinder binder);
  // The default binding.
  static void bind_to_language_skin(Control& control);

  Control();
  explicit Control(const std::string& path);
  // Binds to the skin, then joins the parent.
  Control(Control& parent, const std::string& path);
  ~Control() override;
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // --- virtual operations, in order ---------------------------------------
  virtual std::shared_ptr<Tooltip> tooltip() const;
  virtual bool is_editable() const { return false; }
  virtual EventInterest accepts_event(const events::Event&) { return false; }
  virtual EventTaken on_event(const events::Event&) { return false; }
  virtual void draw(Quib::Graphics&) {}
  virtual void on_children_changed() {}
  virtual void adjust_position(math::Point2<int>&) {}
  virtual void on_moved() {}
  virtual void adjust_dimensions(math::Dimensions2<int>&) {}
  virtual void on_resized() {}
  // Coordinates relative to the widget.
  virtual void on_mouse_move(int, int) {}
  virtual void on_mouse_enter() {}
  virtual void on_mouse_leave() {}
  virtual void on_left_press(int, int) {}
  virtual void on_left_release(int, int) {}
  virtual void on_left_double_click(int, int) {}
  virtual void on_right_press(int, int) {}
  virtual void on_right_release(int, int) {}
  virtual void on_right_double_click(int, int) {}
  // Whether the control's look may change as the pointer moves over it
  // (hover looks): such a control is drawn again where the pointer was and
  // is. One whose look never follows the pointer, or that marks what a move
  // changes itself, answers false, so moving over it draws nothing.
  virtual bool look_follows_pointer() const { return true; }
  // The pointer's shape the control asks for at a screen point inside it;
  // none leaves it to what lies beneath (the arrow where nothing asks). The
  // default: the hand where the control shows the hand cursor.
  virtual int pointer_shape(math::Point2<int> point) const;

  // --- tree ---------------------------------------------------------------
  void add_child(Control& child);
  // Leaves the parent's widget; the former parent is not told.
  void detach();
  Control* parent() const { return impl_->parent_control; }
  Quib::Widget* widget() const { return impl_.get(); }
  Control_Impl_& impl() const { return *impl_; }
  const std::string& path() const { return impl_->path; }

  // --- geometry (position relative to the parent widget) ------------------
  math::Point2<int> position() const;
  void set_position(math::Point2<int> p);
  math::Dimensions2<int> dimensions() const;
  void set_dimensions(math::Dimensions2<int> d);
  math::Point2<int> absolute_position() const;
  // A screen point inside the rectangle (and on an opaque mask pixel).
  bool contains(math::Point2<int> screen_point) const;
  // Keeps a copy of the image; null removes the mask.
  void set_hit_mask(const Quib::MemoryImage* image);
  const Quib::MemoryImage* hit_mask() const { return impl_->hit_mask.get(); }

  // --- state --------------------------------------------------------------
  void set_visible(bool visible);
  void hide() { set_visible(false); }
  bool is_visible() const { return impl_->visible; }
  void set_enabled(bool enabled);
  void disable() { set_enabled(false); }
  bool is_enabled() const { return !impl_->disabled; }
  void set_hand_cursor(bool on) { impl_->doFinger = on; }
  void clear_hand_cursor() { set_hand_cursor(false); }
  void mark_dirty();
  // Draws again only the area (window coordinates) of the control that changed.
  void mark_dirty_area(const Quib::Rect& area);
  void set_tooltip(std::shared_ptr<Tooltip> tooltip);
  bool is_multi_instance() const { return impl_->multi_instances; }
  void set_multi_instance_(bool multi) { impl_->multi_instances = multi; }  // the skin sets it
  bool is_on_top_screen() const;
  // Renders the control and its children into g with g's origin at (x, y).
  void draw_to(Quib::Graphics& g, int x, int y);

 private:
  void bind_to_skin_();
  std::unique_ptr<Control_Impl_> impl_;
};

// The owner control of a control's widget; null for other widgets.
Control* control_of(Quib::WidgetContainer* widget);
// Centres the control in its parent; nothing without one.
void center_in_parent(Control& control);
// Places the control at the skin position of the path read as the point its
// "align" names: "center" its middle, "right" its right edge, else its left
// edge. Nothing without an "align" or a "position" there. Size the control
// first.
void apply_align(Control& control, const std::string& path);
// The same with the control's own path.
void apply_own_align(Control& control);

}  // namespace orvan::tandel
