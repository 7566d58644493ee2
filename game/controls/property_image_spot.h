#pragma once
// An image spot whose picture is the "image" property of its skin path, so
// that the property editor can move it and change its picture.

#include <memory>
#include <string>

namespace orvan::tandel {
class Control;
class ImageSpot;
class PropertySpotHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class PropertyImageSpot {
 public:
  PropertyImageSpot(tandel::Control& parent, const std::string& path, const std::string& group);
  ~PropertyImageSpot();
  PropertyImageSpot(const PropertyImageSpot&) = delete;
  PropertyImageSpot& operator=(const PropertyImageSpot&) = delete;

  tandel::ImageSpot& spot() const { return *spot_; }
  const std::string& group() const { return group_; }

 private:
  std::string group_;
  std::shared_ptr<tandel::ImageSpot> spot_;
  std::unique_ptr<tandel::PropertySpotHolder> holder_;
};

}  // namespace orvan::velmora
