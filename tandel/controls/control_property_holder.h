#pragma once
// Rectangle holders bound to a control: the stored "position" and
// "dimensions" place the control when the holder is built, and every later
// change of either property moves or resizes it at once.

#include <string>

#include "tandel/editor/rectangle_property_holder.h"

namespace orvan::tandel {

class Control;

// The holder a control bound to its skin path makes for itself, always in
// the language manager. The control binds the two properties itself.
class ControlPropertyHolder : public RectanglePropertyHolderBase {
 public:
  ControlPropertyHolder(Control& control, const std::string& group_name);
  ~ControlPropertyHolder() override;

  // The stored "position" text as a point.
  math::Point2<int> position() override;
  // The control's real size, whatever the "dimensions" text says.
  math::Dimensions2<int> dimensions() override;
  void set_position(const math::Point2<int>& p) override;
  void set_dimensions(const math::Dimensions2<int>& d) override;
  math::Point2<int> screen_position() override;
  // Only an editable, visible control on the top screen.
  bool is_shown() override;

  void on_control_moved() {}
  void on_control_resized() {}

 private:
  Control* control_;
};

// A holder a screen builds for a control whose place it wants editable.
class PropertyControlHolder : public RectanglePropertyHolder {
 public:
  // Defaults: the control's current position and size.
  PropertyControlHolder(Control& control, const std::string& group_name, bool common);
  PropertyControlHolder(Control& control, const std::string& group_name,
                        const std::string& manager_id);
  // A literal identifier would otherwise be taken for the bool form.
  PropertyControlHolder(Control& control, const std::string& group_name, const char* manager_id)
      : PropertyControlHolder(control, group_name, std::string(manager_id ? manager_id : "")) {}
  PropertyControlHolder(Control& control, const std::string& group_name,
                        const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                        bool common);
  PropertyControlHolder(Control& control, const std::string& group_name,
                        const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                        const std::string& manager_id);
  PropertyControlHolder(Control& control, const std::string& group_name,
                        const math::Point2<int>& position, const math::Dimensions2<int>& dimensions,
                        const char* manager_id)
      : PropertyControlHolder(control, group_name, position, dimensions,
                              std::string(manager_id ? manager_id : "")) {}

  math::Point2<int> screen_position() override;
  bool is_shown() override;
  Control& control() const { return *control_; }

 private:
  void bind_();
  Control* control_;
};

// Binds the control's position and size to the holder's properties: the
// stored values apply at once and every change reaches the control.
void bind_control_rectangle(TandelPropertyHolder& holder, Control& control);

}  // namespace orvan::tandel
