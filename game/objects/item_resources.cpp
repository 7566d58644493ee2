/*
 * Forwards requests for documents, pictures and spots to the functions installed through
 * set_item_resources(). One static ItemResources holds them, and each getter tests its own
 * function, so a missing one gives an empty document or null rather than a call of an empty
 * std::function. The node_attribute() overloads read one attribute as text, int or float.
 */
#include "game/objects/item_resources.h"

#include "libs/core/text_conversion.h"
#include "tandel/spots/animation_spot.h"

namespace orvan::velmora {
namespace {

ItemResources& item_resources_installed() {
  static ItemResources resources;
  return resources;
}

const tandel::xml::Document& empty_document() {
  // Static, since callers get a reference that must outlive the call.
  static const tandel::xml::Document document;
  return document;
}

}  // namespace

void set_item_resources(ItemResources resources) {
  // The whole set is replaced: a member left empty here drops the function installed before.
  item_resources_installed() = std::move(resources);
}

const tandel::xml::Document& items_document() {
  return item_resources_installed().items_document ? item_resources_installed().items_document()
                                                   : empty_document();
}

const tandel::xml::Document& skills_document() {
  return item_resources_installed().skills_document ? item_resources_installed().skills_document()
                                                    : empty_document();
}

Quib::Image* item_image(const std::string& skin_path) {
  return item_resources_installed().image ? item_resources_installed().image(skin_path) : nullptr;
}

std::shared_ptr<tandel::AnimationSpot> item_spot(const std::string& skin_path) {
  return item_resources_installed().spot ? item_resources_installed().spot(skin_path) : nullptr;
}

bool node_attribute(const tandel::xml::Node& node, const std::string& name, std::string& out) {
  const tandel::xml::Attribute* attribute = node.find_attribute(name);
  // `out` keeps its value when the attribute is absent, so a caller can set a default beforehand.
  if (!attribute) return false;
  out = to_narrow_string(attribute->value());
  return true;
}

bool node_attribute(const tandel::xml::Node& node, const std::string& name, int& out) {
  const tandel::xml::Attribute* attribute = node.find_attribute(name);
  if (!attribute) return false;
  out = attribute->to_int();
  return true;
}

bool node_attribute(const tandel::xml::Node& node, const std::string& name, float& out) {
  const tandel::xml::Attribute* attribute = node.find_attribute(name);
  if (!attribute) return false;
  out = attribute->to_float();
  return true;
}

}  // namespace orvan::velmora
