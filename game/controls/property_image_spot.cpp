/*
 * Ties an image spot to a skin path: the holder places the spot, and its updater turns the "image"
 * name into a picture of the given resource group, or into none when the name is empty.
 */
#include "game/controls/property_image_spot.h"

#include "game/app/resource_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/spots/image_spot.h"
#include "tandel/widgets/property_spot_holder.h"

namespace orvan::velmora {

PropertyImageSpot::PropertyImageSpot(tandel::Control& parent, const std::string& path,
                                     const std::string& group)
    : group_(group), spot_(std::make_shared<tandel::ImageSpot>()) {
  holder_ = std::make_unique<tandel::PropertySpotHolder>(spot_.get(), &parent, path, false,
                                                         properties::lang_property_manager_id);
  // The updater captures the bare spot pointer; holder_ is declared after spot_ and so is
  // destroyed before it.
  tandel::ImageSpot* spot = spot_.get();
  const std::string image_group = group_;
  (void)holder_->value(
      "image", "",
      properties::make_property_value_updater<std::string>([spot, image_group](std::string name) {
        spot->set_image(name.empty() ? nullptr
                                     : ResourceManager::instance().get_image(image_group, name));
      }));
}

PropertyImageSpot::~PropertyImageSpot() = default;

}  // namespace orvan::velmora
