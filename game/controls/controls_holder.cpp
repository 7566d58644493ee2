/*
 * Paints a background with spots over it in the order they were added, and shares ownership of a
 * list of controls. Adding a control here neither attaches it to a parent nor makes draw paint it;
 * the list keeps it alive and lets its visibility be switched together with the spots.
 */
#include "game/controls/controls_holder.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"
#include "tandel/spots/basic_spot.h"

namespace orvan::velmora {

ControlsHolder::ControlsHolder() { set_dimensions({100, 60}); }

ControlsHolder::~ControlsHolder() {
  // The controls leave before the spots, and both before the holder detaches.
  controls_.clear();
  spots_.clear();
}

void ControlsHolder::add_control(std::shared_ptr<tandel::Control> control) {
  if (control) controls_.push_back(std::move(control));
}

void ControlsHolder::add_spot(std::shared_ptr<tandel::BasicSpot> spot) {
  if (spot) spots_.push_back(std::move(spot));
}

// Without a background the size stays as it was, 100 by 60 from the constructor unless set since.
void ControlsHolder::fit_to_background() {
  if (background_ == nullptr) return;
  set_dimensions({background_->GetWidth(), background_->GetHeight()});
}

void ControlsHolder::set_children_visible(bool visible) {
  for (const auto& control : controls_) control->set_visible(visible);
  for (const auto& spot : spots_) spot->set_visible(visible);
}

void ControlsHolder::draw(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  for (const auto& spot : spots_) spot->draw(g);
}

}  // namespace orvan::velmora
