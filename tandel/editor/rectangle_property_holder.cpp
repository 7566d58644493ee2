/*
 * Stores a screen rectangle as two text properties of a group and keeps the holder registered with
 * the visual editor, if there is one, for its lifetime. Construction makes sure both properties
 * exist. Getters ask for the values on each call and setters write them back as text, so this
 * class keeps no copy of its own.
 */
#include "tandel/editor/rectangle_property_holder.h"

#include "libs/properties/property_manager.h"
#include "tandel/editor/visual_holders_manager.h"

namespace orvan::tandel {

namespace {
const char* const position_name = "position";
const char* const dimensions_name = "dimensions";
}  // namespace

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_name, bool common)
    : RectanglePropertyHolderBase(group_name, common) {
  init_({0, 0}, {50, 50});
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_name,
                                                 const std::string& manager_id)
    : RectanglePropertyHolderBase(group_name, manager_id) {
  init_({0, 0}, {50, 50});
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_name,
                                                 const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions,
                                                 bool common)
    : RectanglePropertyHolderBase(group_name, common) {
  init_(position, dimensions);
}

RectanglePropertyHolder::RectanglePropertyHolder(const std::string& group_name,
                                                 const math::Point2<int>& position,
                                                 const math::Dimensions2<int>& dimensions,
                                                 const std::string& manager_id)
    : RectanglePropertyHolderBase(group_name, manager_id) {
  init_(position, dimensions);
}

RectanglePropertyHolder::~RectanglePropertyHolder() {
  // The editor was given this pointer in init_, so it is withdrawn before the object goes; a null
  // instance means there is no editor to tell.
  if (auto* editor = TandelVisualHoldersManager::instance()) editor->unregister_holder(this);
}

void RectanglePropertyHolder::init_(math::Point2<int> position, math::Dimensions2<int> dimensions) {
  // Each side is checked by itself: 0 by 30 becomes 50 by 30. The results of the two value calls
  // below are dropped, as they are made to create missing properties with these defaults.
  dimensions = {dimensions.width() > 0 ? dimensions.width() : 50,
                dimensions.height() > 0 ? dimensions.height() : 50};
  if (auto* editor = TandelVisualHoldersManager::instance()) editor->register_holder(this);
  (void)value_position(position_name, position);
  (void)value_dimensions(dimensions_name, dimensions);
}

math::Point2<int> RectanglePropertyHolder::position() {
  return value_position(position_name, {0, 0});
}

math::Dimensions2<int> RectanglePropertyHolder::dimensions() {
  return value_dimensions(dimensions_name, {0, 0});
}

// Writes 10 and -5 as "10; -5". A property the group already has is set in place; a missing one is
// created through value(). Without a group the call has no effect.
void RectanglePropertyHolderBase::set_pair_text_(const char* name, int a, int b) {
  properties::Properties* properties = group();
  if (properties == nullptr) return;
  const std::string text = std::to_string(a) + "; " + std::to_string(b);
  if (properties::Property* property = properties->find_own_property(name)) {
    property->set_value(text);
  } else {
    (void)value(name, text);
  }
}

void RectanglePropertyHolder::set_position(const math::Point2<int>& p) {
  set_pair_text_(position_name, p.x(), p.y());
}

void RectanglePropertyHolder::set_dimensions(const math::Dimensions2<int>& d) {
  set_pair_text_(dimensions_name, d.width(), d.height());
}

}  // namespace orvan::tandel
