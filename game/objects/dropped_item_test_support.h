#pragma once
// Pick-up tests: property managers for the definitions, a picture file
// loaded from the test data, an image cache that knows only the files it is
// given, a skin fallback picture, and message boxes recorded instead of shown.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/memory_image.h"
#include "framework/imagelib/image_file.h"
#include "game/objects/dropped_item.h"
#include "game/objects/item_resources.h"
#include "game/world/world_test_support.h"
#include "libs/properties/property_manager.h"
#include "libs/properties/property_manager_registry.h"
#include "platform/message_box.h"

namespace orvan::velmora::test {

// The 60 x 60 picture of the test data: opaque red, with a transparent
// 10 x 10 corner at the top left and a half-transparent last pixel.
inline std::unique_ptr<Quib::MemoryImage> load_corner_cut_picture() {
  std::unique_ptr<Quib::ImageLib::Image> file(
      Quib::ImageLib::LoadImageFile(TESTDATA_DIR "/pickups/corner_cut.png", false));
  if (!file) return nullptr;
  auto image = std::make_unique<Quib::MemoryImage>();
  image->SetBits(file->bits, file->width, file->height);
  return image;
}

class PickupWorld {
 public:
  PickupWorld() {
    registry_[properties::common_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    registry_[properties::lang_property_manager_id] =
        std::make_shared<properties::PropertyManager>();
    properties::set_property_manager_registry(&registry_);
    ItemResources resources;
    resources.image = [this](const std::string& path) -> Quib::Image* {
      return path == DroppedItem::fallback_image_path ? fallback : nullptr;
    };
    set_item_resources(std::move(resources));
    DroppedItem::set_image_lookup([this](const std::string& group, const std::string& path) {
      asked.push_back(group + ":" + path);
      auto it = files.find(path);
      return it == files.end() ? nullptr : it->second;
    });
    previous_responder_ = platform::SetMessageBoxResponder([this](const auto& box) {
      boxes.push_back(box);
      return static_cast<int>(platform::IdOk);
    });
  }
  ~PickupWorld() {
    platform::SetMessageBoxResponder(previous_responder_);
    DroppedItem::set_image_lookup(nullptr);
    set_item_resources({});
    properties::set_property_manager_registry(nullptr);
  }
  PickupWorld(const PickupWorld&) = delete;
  PickupWorld& operator=(const PickupWorld&) = delete;

  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    test::set_common_property(group, name, value);
  }
  // A pick-up kind whose picture is the file at `path` of the cache.
  void define(const std::string& name, const std::string& image, const std::string& value = "") {
    set_property("root/dropped_items/" + name, "image", image);
    if (!value.empty()) set_property("root/dropped_items/" + name, "value", value);
  }

  std::map<std::string, Quib::MemoryImage*> files;
  Quib::Image* fallback = nullptr;
  std::vector<std::string> asked;
  std::vector<platform::MessageBoxRequest> boxes;

 private:
  properties::PropertyManagerRegistry registry_;
  platform::MessageBoxResponder previous_responder_;
};

}  // namespace orvan::velmora::test
