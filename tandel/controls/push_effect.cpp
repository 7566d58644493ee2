/*
 * Draws the running push effect through its full-screen control, and renders a screen's root,
 * hidden or not, into an off-screen image.
 */
#include "tandel/controls/push_effect.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/log/profile_scope.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {

void PushScreenEffectControl::draw(Quib::Graphics& g) {
  if (effect_ == nullptr) return;
  drawn_ = true;
  effect_->draw(g);
}

std::unique_ptr<Quib::MemoryImage> create_screen_image(BasicScreen& screen) {
  ProfileScope scope("create_screen_image");
  const math::Point2<int> size = screen.size();
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(size.x(), size.y());
  image->Clear();
  Control& root = screen.control();
  const bool was_visible = root.is_visible();
  // An effect keeps the root hidden, so it is shown just for this drawing and then put back as it
  // was.
  root.set_visible(true);
  {
    Quib::Graphics g(image.get());
    root.draw_to(g, 0, 0);
  }
  root.set_visible(was_visible);
  return image;
}

}  // namespace orvan::tandel
