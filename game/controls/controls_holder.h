#pragma once
// A background picture with spots drawn over it and controls kept alive
// with it: the button panels of the farm shop's items. Its users place it,
// fill it and attach it to a parent.
#include <list>
#include <memory>

#include "tandel/controls/control.h"

namespace Quib {
class Image;
}

namespace orvan::tandel {
class BasicSpot;
}

namespace orvan::velmora {

class ControlsHolder : public tandel::Control {
 public:
  ControlsHolder();
  ~ControlsHolder() override;

  // Not owned: the resource cache or the skin keeps it.
  void set_background(Quib::Image* image) { background_ = image; }
  Quib::Image* background() const { return background_; }
  void add_control(std::shared_ptr<tandel::Control> control);
  void add_spot(std::shared_ptr<tandel::BasicSpot> spot);
  void fit_to_background();
  void set_children_visible(bool visible);

  void draw(Quib::Graphics& g) override;

  const std::list<std::shared_ptr<tandel::BasicSpot>>& spots() const { return spots_; }
  const std::list<std::shared_ptr<tandel::Control>>& controls() const { return controls_; }

 private:
  Quib::Image* background_ = nullptr;
  std::list<std::shared_ptr<tandel::BasicSpot>> spots_;
  std::list<std::shared_ptr<tandel::Control>> controls_;
};

}  // namespace orvan::velmora
