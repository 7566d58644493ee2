/*
 * Ties a Control to the one framework widget it owns and keeps the two in step. Mouse calls enter
 * through Control_Impl_, which lets the base widget handle them first and then calls the owner's
 * virtual hooks. Changes of place and size go the other way: Control lets an override adjust the
 * value, alters the widget and then reports it through on_moved or on_resized. Parenthood is
 * stored twice, in the framework's widget list and in parent_control, so add_child, detach and the
 * destructor must update both.
 */
#include "tandel/controls/control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_flags.h"
#include "framework/widgets/widget_manager.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

namespace {
Control::SkinBinder& skin_binder() {
  // A static inside the function exists from its first use, whatever order the static objects of
  // other files are initialised in.
  static Control::SkinBinder binder;
  return binder;
}
}  // namespace

// --- the widget ---------------------------------------------------------------

Control_Impl_::Control_Impl_(Control& owner_control, std::string skin_path)
    : owner(&owner_control), path(std::move(skin_path)) {
  // A control's pictures may be translucent or fading, and a screen has no
  // background of its own: what lies under it is painted first.
  hasTransparencies = true;
}

// The order is spelled out so that it does not hang on the order of the fields. The owner's impl_
// is already null while this runs, so nothing released here may call back into the control for its
// geometry or path.
Control_Impl_::~Control_Impl_() {
  property_holder.reset();
  hit_mask.reset();
  tooltip.reset();
}

void Control_Impl_::Draw(Quib::Graphics* g) { owner->draw(*g); }

void Control_Impl_::MouseEnter() {
  Widget::MouseEnter();
  owner->on_mouse_enter();
}

void Control_Impl_::MouseLeave() {
  Widget::MouseLeave();
  owner->on_mouse_leave();
}

void Control_Impl_::MouseMove(int mx, int my) {
  Widget::MouseMove(mx, my);
  owner->on_mouse_move(mx, my);
}

// Button 0 is the left one and 1 the right one. Other buttons and click counts above 2 reach the
// base widget but no hook.
void Control_Impl_::MouseDown(int mx, int my, int button, int clickCount) {
  Widget::MouseDown(mx, my, button, clickCount);
  if (button == 0 && clickCount == 1)
    owner->on_left_press(mx, my);
  else if (button == 0 && clickCount == 2)
    owner->on_left_double_click(mx, my);
  else if (button == 1 && clickCount == 1)
    owner->on_right_press(mx, my);
  else if (button == 1 && clickCount == 2)
    owner->on_right_double_click(mx, my);
}

void Control_Impl_::MouseUp(int mx, int my, int button, int clickCount) {
  Widget::MouseUp(mx, my, button, clickCount);
  // A release that carries a count of 2 is dropped, so a control that acts on a double click gets
  // no matching release hook.
  if (clickCount != 1) return;
  if (button == 0)
    owner->on_left_release(mx, my);
  else if (button == 1)
    owner->on_right_release(mx, my);
}

EventInterest Control_Impl_::accepts_event(const events::Event& event) {
  return owner->accepts_event(event);
}

EventTaken Control_Impl_::on_event(const events::Event& event) { return owner->on_event(event); }

// --- the control --------------------------------------------------------------

void Control::set_skin_binder(SkinBinder binder) { skin_binder() = std::move(binder); }

Control::Control() : impl_(std::make_unique<Control_Impl_>(*this, std::string())) {}

Control::Control(const std::string& path) : impl_(std::make_unique<Control_Impl_>(*this, path)) {
  bind_to_skin_();
}

Control::Control(Control& parent, const std::string& path)
    : impl_(std::make_unique<Control_Impl_>(*this, path)) {
  // Binding comes first so that the child already has its skin geometry when the parent's
  // on_children_changed runs. Overrides of derived classes are not active yet, so a derived
  // on_resized or adjust_position does not see the skin's values.
  bind_to_skin_();
  parent.add_child(*this);
}

Control::~Control() {
  detach();
  // A widget placed straight into the manager or another widget would stay
  // in that list after it dies.
  if (impl_->widgetManager != nullptr && impl_->widgetManager->popupWidget == impl_.get())
    impl_->widgetManager->popupWidget = nullptr;
  // detach has already cleared a control parent, so what is left here is a plain framework
  // container.
  if (impl_->parent != nullptr) impl_->parent->RemoveWidget(impl_.get());
  // Children still attached lose their parent pointer: the widget goes now.
  for (Quib::Widget* child :
       std::vector<Quib::Widget*>(impl_->widgets.begin(), impl_->widgets.end())) {
    // The loop walks a copy of the list because RemoveWidget changes the original. Children are
    // only unlinked, not deleted, since each control owns its own widget.
    if (Control* c = control_of(child)) c->impl_->parent_control = nullptr;
    impl_->RemoveWidget(child);
  }
  impl_.reset();
  mark_dead_();
}

void Control::bind_to_skin_() {
  if (impl_->path.empty()) return;
  if (skin_binder())
    skin_binder()(*this);
  else
    bind_to_language_skin(*this);
}

void Control::bind_to_language_skin(Control& control) {
  Skin* skin = Skin::instance();
  const std::string& path = control.path();
  if (skin == nullptr || path.empty()) return;
  control.set_position(skin->position(path));
  control.set_dimensions(skin->dimensions(path));
  control.impl_->multi_instances = skin->bool_value(path, "multi_instances");
  // "true" in any case marks a shared path, and so does a non-zero number:
  // a skin writing "1" must not make every sharer editable at once.
  std::string text;
  if (!control.impl_->multi_instances && skin->try_string_value(path, "multi_instances", text)) {
    // The whole text must be a number other than zero: "1" and "2" mark a shared path, while "0",
    // "1x" and an empty text do not.
    char* end = nullptr;
    const long number = std::strtol(text.c_str(), &end, 10);
    control.impl_->multi_instances = end != text.c_str() && *end == '\0' && number != 0;
  }
  // Several controls share this path: none of them is editable.
  if (control.impl_->multi_instances) return;
  auto holder = std::make_unique<ControlPropertyHolder>(control, path);
  bind_control_rectangle(*holder, control);
  control.impl_->property_holder = std::move(holder);
}

std::shared_ptr<Tooltip> Control::tooltip() const { return impl_->tooltip; }

// Detaching first lets a child move from one control to another. Only the new parent gets
// on_children_changed. detach undoes an earlier add_child and nothing else, so it does not take
// out a widget placed straight into the manager.
void Control::add_child(Control& child) {
  child.detach();
  impl_->AddWidget(child.impl_.get());
  child.impl_->parent_control = this;
  on_children_changed();
}

void Control::detach() {
  Control* parent = impl_->parent_control;
  if (parent == nullptr) return;
  parent->impl_->RemoveWidget(impl_.get());
  impl_->parent_control = nullptr;
}

math::Point2<int> Control::position() const { return {impl_->x, impl_->y}; }

void Control::set_position(math::Point2<int> p) {
  if (p == position()) return;
  adjust_position(p);
  // Compared again because adjust_position may have turned the wish back into the current place.
  // on_moved thus runs only after a real move.
  if (p == position()) return;
  impl_->Move(p.x(), p.y());
  on_moved();
}

math::Dimensions2<int> Control::dimensions() const { return {impl_->width, impl_->height}; }

void Control::set_dimensions(math::Dimensions2<int> d) {
  // Negative sizes become zero: {-5, 10} is taken as {0, 10}. The result of adjust_dimensions is
  // not limited again, so an override must not return a negative size.
  d.set(std::max(d.width(), 0), std::max(d.height(), 0));
  if (d == dimensions()) return;
  adjust_dimensions(d);
  if (d == dimensions()) return;
  impl_->Resize(impl_->x, impl_->y, d.width(), d.height());
  on_resized();
}

math::Point2<int> Control::absolute_position() const {
  const Quib::Point p = impl_->GetAbsPos();
  return {p.x, p.y};
}

int Control::pointer_shape(math::Point2<int>) const {
  return impl_->doFinger ? pointer_shape_hand : pointer_shape_none;
}

bool Control::contains(math::Point2<int> point) const {
  const math::Point2<int> origin = absolute_position();
  const int dx = point.x() - origin.x();
  const int dy = point.y() - origin.y();
  // The right and bottom edges are outside: a 20 x 5 control at (10, 10) contains (10, 10) to (29,
  // 14). Visibility plays no part here.
  if (dx < 0 || dy < 0 || dx >= impl_->width || dy >= impl_->height) return false;
  Quib::MemoryImage* mask = impl_->hit_mask.get();
  if (mask == nullptr) return true;
  // A mask smaller than the control leaves the rest of the control unhittable.
  if (dx >= mask->GetWidth() || dy >= mask->GetHeight()) return false;
  const uint32_t* bits = mask->GetBits();
  if (bits == nullptr) return false;
  // Alpha is the top byte, and any value above zero counts as a hit, even a nearly transparent
  // one.
  return (bits[static_cast<size_t>(dy) * mask->GetWidth() + dx] >> 24) != 0;
}

void Control::set_hit_mask(const Quib::MemoryImage* image) {
  if (image == nullptr) {
    impl_->hit_mask.reset();
    return;
  }
  // The control keeps its own copy, so the caller may change or free the image afterwards.
  auto copy = std::make_unique<Quib::MemoryImage>();
  auto* source = const_cast<Quib::MemoryImage*>(image);
  const int w = source->GetWidth();
  const int h = source->GetHeight();
  copy->Create(w, h);
  uint32_t* to = copy->GetBits();
  const uint32_t* from = source->GetBits();
  if (to != nullptr && from != nullptr && w > 0 && h > 0)
    std::memcpy(to, from, static_cast<size_t>(w) * h * sizeof(uint32_t));
  impl_->hit_mask = std::move(copy);
}

void Control::set_visible(bool visible) { impl_->SetVisible(visible); }
void Control::set_enabled(bool enabled) { impl_->SetDisabled(!enabled); }

void Control::mark_dirty() { impl_->MarkDirtyChild(impl_.get()); }

void Control::mark_dirty_area(const Quib::Rect& area) { impl_->MarkDirtyArea(area); }

void Control::set_tooltip(std::shared_ptr<Tooltip> tooltip) { impl_->tooltip = std::move(tooltip); }

bool Control::is_on_top_screen() const {
  // The walk starts at the control's own widget. Plain framework widgets on the way have no
  // control and are passed over. The nearest screen root decides, and without one the answer is
  // false.
  for (Quib::WidgetContainer* w = impl_.get(); w != nullptr; w = w->parent) {
    if (auto* root = dynamic_cast<ScreenControl*>(control_of(w))) return root->screen_is_top();
  }
  return false;
}

// Renders outside the normal pass over the tree. A hidden control draws nothing, but one whose
// draw flag was removed by its own flag change is still drawn, because that flag is forced on for
// this call.
void Control::draw_to(Quib::Graphics& g, int x, int y) {
  if (!is_visible()) return;
  Quib::ModalFlags flags;
  if (impl_->widgetManager != nullptr) {
    impl_->widgetManager->InitModalFlags(flags);
  } else {
    // A control in no manager has nobody to ask for the flags, so the defaults stand in.
    flags.overFlags = flags.underFlags = Quib::WidgetFlag::Default;
  }
  const Quib::FlagsMod saved_mod = impl_->widgetFlagsMod;
  impl_->widgetFlagsMod.addFlags |= Quib::WidgetFlag::Draw;
  impl_->widgetFlagsMod.removeFlags &= ~Quib::WidgetFlag::Draw;
  const float saved_x = g.transX;
  const float saved_y = g.transY;
  const bool saved_fast = g.GetFastScaling();
  // Replaces the translation instead of adding to it, so x and y count from the origin of g's
  // target whatever offset g came with.
  g.transX = static_cast<float>(x);
  g.transY = static_cast<float>(y);
  // Puts everything back when the scope ends, also if a draw throws. Fast scaling is not changed
  // here, but a control's draw may change it.
  struct Restore {
    Quib::Graphics& g;
    Control_Impl_& w;
    Quib::FlagsMod mod;
    float x, y;
    bool fast;
    ~Restore() {
      g.transX = x;
      g.transY = y;
      g.SetFastScaling(fast);
      w.widgetFlagsMod = mod;
    }
  } restore{g, *impl_, saved_mod, saved_x, saved_y, saved_fast};
  impl_->DrawAll(flags, &g);
}

Control* control_of(Quib::WidgetContainer* widget) {
  // A null widget gives null as well, so callers may pass one on unchecked.
  auto* impl = dynamic_cast<Control_Impl_*>(widget);
  return impl != nullptr ? impl->owner : nullptr;
}

void center_in_parent(Control& control) {
  Control* parent = control.parent();
  if (parent == nullptr) return;
  const auto pd = parent->dimensions();
  const auto d = control.dimensions();
  // A parent 100 wide and a control 30 wide give x = 35. A control 130 wide gets -15 and sticks
  // out equally on both sides.
  control.set_position({(pd.width() - d.width()) / 2, (pd.height() - d.height()) / 2});
}

void apply_align(Control& control, const std::string& path) {
  Skin* skin = Skin::instance();
  if (skin == nullptr) return;
  std::string align;
  if (!skin->try_string_value(path, "align", align) || !skin->value_exist(path, "position")) return;
  // Starts from the skin's point, not from the control's present place, so a repeated call does
  // not shift it further. With x = 100 and a width of 30, "center" gives 85, "right" gives 70 and
  // other values leave 100.
  math::Point2<int> p = skin->position(path);
  const int w = control.dimensions().width();
  if (align == "center") p = {p.x() - w / 2, p.y()};
  if (align == "right") p = {p.x() - w, p.y()};
  control.set_position(p);
}

void apply_own_align(Control& control) { apply_align(control, control.path()); }

}  // namespace orvan::tandel
