#pragma once
// Binds the "position" (and unless told otherwise the "dimensions") property
// of a group to a spot drawn inside a control, so that the stored rectangle
// places the spot at once and every later change of the property moves or
// resizes it. Neither the spot nor the control is owned.

#include <string>

#include "tandel/editor/rectangle_property_holder.h"

namespace orvan::tandel {

class BasicSpot;
class Control;

class PropertySpotHolder : public RectanglePropertyHolder {
 public:
  // With without_dimensions the group still holds "dimensions" (for the
  // editor's picking), but the spot's size is never bound.
  PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& group_name,
                     bool without_dimensions, bool common);
  PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& group_name,
                     bool without_dimensions, const std::string& manager_id);
  PropertySpotHolder(BasicSpot* spot, Control* control, const std::string& group_name,
                     bool without_dimensions, const char* manager_id)
      : PropertySpotHolder(spot, control, group_name, without_dimensions,
                           std::string(manager_id ? manager_id : "")) {}

  // The control's absolute position plus the spot's position.
  math::Point2<int> screen_position() override;
  // Whether the control's screen is on top; the spot's own flag is not asked.
  bool is_shown() override;

 private:
  void bind_(bool without_dimensions);
  BasicSpot* spot_;
  Control* control_;
};

}  // namespace orvan::tandel
