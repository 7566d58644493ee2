#pragma once
// A small sign over the farm: a picture with a text telling the player that
// there is no water ("no_water_sign") or that the product storage is full
// ("storage_full_sign"). It blinks six times when told to and ends shown.

#include <memory>
#include <string>

#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class PropertyControlHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class StorageFullSignControl : public tandel::Control {
 public:
  static constexpr float blink_period = 0.15f;
  static constexpr int blink_count = 6;

  StorageFullSignControl(const std::string& location_name, const std::string& sign_name);
  ~StorageFullSignControl() override;

  // Starts (or restarts) the six toggles, from visible.
  void blink();
  // One toggle at most per call, however long the step.
  void update(float dt);
  void draw(Quib::Graphics& g) override;

  int blinks_left() const { return blinks_left_; }
  const Quib::MemoryImage* image() const { return image_; }
  tandel::TextSpotProp& text() const { return *text_; }

 private:
  // A skin image name of the group "common"; the sign takes its size.
  void set_image_(const std::string& name);

  std::unique_ptr<tandel::TextSpotProp> text_;
  Quib::MemoryImage* image_ = nullptr;
  float blink_timer_ = 0.0f;
  int blinks_left_ = 0;
  std::unique_ptr<tandel::PropertyControlHolder> holder_;
};

}  // namespace orvan::velmora
