/*
 * Ties a control's position and size to text properties and tells the editor where the control
 * lies on screen. Binding hands each property the control's present value as default and an
 * updater that calls the control's setter, so data runs from text to control and not back.
 * PropertyControlHolder binds at the end of its constructors; ControlPropertyHolder does not bind
 * but enlists itself with the editor. Both keep a plain pointer, so the control has to outlive its
 * holder.
 */
#include "tandel/controls/control_property_holder.h"

#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/control.h"
#include "tandel/editor/visual_holders_manager.h"

namespace orvan::tandel {

void bind_control_rectangle(TandelPropertyHolder& holder, Control& control) {
  // Both updaters copy this pointer, so the control must still exist whenever either property
  // changes.
  Control* target = &control;
  (void)holder.value_position(
      "position", control.position(),
      properties::make_property_value_updater<const math::Point2<int>&>(
          [target](const math::Point2<int>& p) { target->set_position(p); }));
  (void)holder.value_dimensions(
      "dimensions", control.dimensions(),
      properties::make_property_value_updater<const math::Dimensions2<int>&>(
          [target](const math::Dimensions2<int>& d) { target->set_dimensions(d); }));
}

// --- ControlPropertyHolder ------------------------------------------------------

ControlPropertyHolder::ControlPropertyHolder(Control& control, const std::string& group_name)
    : RectanglePropertyHolderBase(group_name, std::string(properties::lang_property_manager_id)),
      control_(&control) {
  if (auto* editor = TandelVisualHoldersManager::instance()) editor->register_holder(this);
}

ControlPropertyHolder::~ControlPropertyHolder() {
  // Looks the instance up again instead of keeping it, since it may have been set or cleared after
  // the constructor ran.
  if (auto* editor = TandelVisualHoldersManager::instance()) editor->unregister_holder(this);
}

math::Point2<int> ControlPropertyHolder::position() { return value_position("position", {0, 0}); }

math::Dimensions2<int> ControlPropertyHolder::dimensions() { return control_->dimensions(); }

// Writes the text only; the control moves through the updater bound to the property, so {-3, 4} is
// stored as "-3; 4" and then reaches the control.
void ControlPropertyHolder::set_position(const math::Point2<int>& p) {
  set_pair_text_("position", p.x(), p.y());
}

void ControlPropertyHolder::set_dimensions(const math::Dimensions2<int>& d) {
  set_pair_text_("dimensions", d.width(), d.height());
}

math::Point2<int> ControlPropertyHolder::screen_position() { return control_->absolute_position(); }

bool ControlPropertyHolder::is_shown() {
  return control_->is_editable() && control_->is_visible() && control_->is_on_top_screen();
}

// --- PropertyControlHolder ------------------------------------------------------

PropertyControlHolder::PropertyControlHolder(Control& control, const std::string& group_name,
                                             bool common)
    : RectanglePropertyHolder(group_name, control.position(), control.dimensions(), common),
      control_(&control) {
  bind_();
}

PropertyControlHolder::PropertyControlHolder(Control& control, const std::string& group_name,
                                             const std::string& manager_id)
    : RectanglePropertyHolder(group_name, control.position(), control.dimensions(), manager_id),
      control_(&control) {
  bind_();
}

PropertyControlHolder::PropertyControlHolder(Control& control, const std::string& group_name,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions, bool common)
    : RectanglePropertyHolder(group_name, position, dimensions, common), control_(&control) {
  bind_();
}

PropertyControlHolder::PropertyControlHolder(Control& control, const std::string& group_name,
                                             const math::Point2<int>& position,
                                             const math::Dimensions2<int>& dimensions,
                                             const std::string& manager_id)
    : RectanglePropertyHolder(group_name, position, dimensions, manager_id), control_(&control) {
  bind_();
}

// The base constructor gets its defaults before this runs, so the control's own values do not
// displace them: a given 4,5 wins over a control still at 0,0.
void PropertyControlHolder::bind_() { bind_control_rectangle(*this, *control_); }

math::Point2<int> PropertyControlHolder::screen_position() { return control_->absolute_position(); }

// Unlike ControlPropertyHolder, does not ask is_editable, so a plain control can be shown too.
bool PropertyControlHolder::is_shown() {
  return control_->is_visible() && control_->is_on_top_screen();
}

}  // namespace orvan::tandel
