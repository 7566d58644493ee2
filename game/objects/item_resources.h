#pragma once
// Where owned items find their definition files, pictures and shop spots.
// These caches belong to the game's application, which sits above the world
// library; it installs them at start-up. Until then the documents are empty
// and items have no picture and no spot.
#include <functional>
#include <memory>
#include <string>

#include "libs/config/xml_document.h"

namespace Quib {
class Image;
}
namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

struct ItemResources {
  // The parsed "locations/items.xml" and "locations/skills.xml".
  std::function<const tandel::xml::Document&()> items_document;
  std::function<const tandel::xml::Document&()> skills_document;
  // The skin image at a path ("root/products/apple"), null when missing.
  std::function<Quib::Image*(const std::string& skin_path)> image;
  // A shop spot built from the skin node at a path ("root/shop_items/water").
  std::function<std::shared_ptr<tandel::AnimationSpot>(const std::string& skin_path)> spot;
};

// Replaces the installed resources; members left empty keep their fallbacks.
void set_item_resources(ItemResources resources);

const tandel::xml::Document& items_document();
const tandel::xml::Document& skills_document();
Quib::Image* item_image(const std::string& skin_path);
std::shared_ptr<tandel::AnimationSpot> item_spot(const std::string& skin_path);

// The attribute of a node as text, int or float; false when it is absent.
bool node_attribute(const tandel::xml::Node& node, const std::string& name, std::string& out);
bool node_attribute(const tandel::xml::Node& node, const std::string& name, int& out);
bool node_attribute(const tandel::xml::Node& node, const std::string& name, float& out);

}  // namespace orvan::velmora
