#pragma once
// The place and size of something on the screen held as the two properties
// "position" and "dimensions" of a property group, so that they come from
// the property files and can be edited live.

#include <string>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::tandel {

class RectanglePropertyHolderBase : public TandelPropertyHolder {
 public:
  RectanglePropertyHolderBase(const std::string& group_name, bool common)
      : TandelPropertyHolder(group_name, common) {}
  RectanglePropertyHolderBase(const std::string& group_name, const std::string& manager_id)
      : TandelPropertyHolder(group_name, manager_id) {}
  // A literal identifier would otherwise be taken for the bool form.
  RectanglePropertyHolderBase(const std::string& group_name, const char* manager_id)
      : TandelPropertyHolder(group_name, manager_id) {}
  ~RectanglePropertyHolderBase() override = default;

  virtual math::Point2<int> position() = 0;
  virtual math::Dimensions2<int> dimensions() = 0;
  virtual void set_position(const math::Point2<int>& p) = 0;
  virtual void set_dimensions(const math::Dimensions2<int>& d) = 0;
  // The top-left corner in screen coordinates.
  virtual math::Point2<int> screen_position() = 0;
  // Visible and pickable by the editor.
  virtual bool is_shown() = 0;

 protected:
  // Sets the pair text ("a; b") of the property, creating it when missing.
  void set_pair_text_(const char* name, int a, int b);
};

class RectanglePropertyHolder : public RectanglePropertyHolderBase {
 public:
  // Defaults (0, 0) and (50, 50).
  RectanglePropertyHolder(const std::string& group_name, bool common);
  RectanglePropertyHolder(const std::string& group_name, const std::string& manager_id);
  // A literal identifier would otherwise be taken for the bool form.
  RectanglePropertyHolder(const std::string& group_name, const char* manager_id)
      : RectanglePropertyHolder(group_name, std::string(manager_id ? manager_id : "")) {}
  // A side of the default size not above 0 becomes 50.
  RectanglePropertyHolder(const std::string& group_name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, bool common);
  RectanglePropertyHolder(const std::string& group_name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, const std::string& manager_id);
  RectanglePropertyHolder(const std::string& group_name, const math::Point2<int>& position,
                          const math::Dimensions2<int>& dimensions, const char* manager_id)
      : RectanglePropertyHolder(group_name, position, dimensions,
                                std::string(manager_id ? manager_id : "")) {}
  ~RectanglePropertyHolder() override;

  math::Point2<int> position() override;
  math::Dimensions2<int> dimensions() override;
  void set_position(const math::Point2<int>& p) override;
  void set_dimensions(const math::Dimensions2<int>& d) override;
  math::Point2<int> screen_position() override { return position(); }
  bool is_shown() override { return true; }

 private:
  void init_(math::Point2<int> position, math::Dimensions2<int> dimensions);
};

}  // namespace orvan::tandel
