/*
 * Ties a spot's position and, if wanted, its dimensions to named properties of a group.
 * Construction hands the spot's present values to the base class together with updaters that write
 * a stored value into the spot, so making a holder can move or resize its spot right away.
 * Afterwards the holder tells where the spot lies on the screen and whether its control is on the
 * top screen.
 */
#include "tandel/widgets/property_spot_holder.h"

#include "libs/properties/property_holder.h"
#include "tandel/controls/control.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* control,
                                       const std::string& group_name, bool without_dimensions,
                                       bool common)
    : RectanglePropertyHolder(group_name, common), spot_(spot), control_(control) {
  bind_(without_dimensions);
}

PropertySpotHolder::PropertySpotHolder(BasicSpot* spot, Control* control,
                                       const std::string& group_name, bool without_dimensions,
                                       const std::string& manager_id)
    : RectanglePropertyHolder(group_name, manager_id), spot_(spot), control_(control) {
  bind_(without_dimensions);
}

void PropertySpotHolder::bind_(bool without_dimensions) {
  // The updaters capture this plain pointer and not the holder, so the spot must live as long as
  // they can be called.
  BasicSpot* spot = spot_;
  // Each read runs its updater with the stored text at once.
  (void)value_position("position", spot->position(),
                       properties::make_property_value_updater<const Point2<int>&>(
                           std::function<void(const Point2<int>&)>(
                               [spot](const Point2<int>& p) { spot->set_position(p); })));
  // The spot then keeps the size it has, and no "dimensions" property is read.
  if (without_dimensions) return;
  (void)value_dimensions("dimensions", spot->dimensions(),
                         properties::make_property_value_updater<const Dimensions2<int>&>(
                             std::function<void(const Dimensions2<int>&)>(
                                 [spot](const Dimensions2<int>& d) { spot->set_dimensions(d); })));
}

Point2<int> PropertySpotHolder::screen_position() {
  const Point2<int> control = control_->absolute_position();
  // The spot's position counts from its control: a control at (100,50) with a spot at (5,7) gives
  // (105,57).
  const Point2<int> spot = spot_->position();
  return Point2<int>(control.x() + spot.x(), control.y() + spot.y());
}

bool PropertySpotHolder::is_shown() { return control_->is_on_top_screen(); }

}  // namespace orvan::tandel
