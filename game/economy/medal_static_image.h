#pragma once
// A medal in the trophy room: its picture, and a highlighted picture drawn
// over it while the pointer is over the medal's shape (the control's hit
// test decides, so a hit mask keeps the highlight to the medal itself).
#include "tandel/controls/basic_static.h"
#include "tandel/spots/image_spot.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class MedalStaticImage : public tandel::StaticImage {
 public:
  // No skin image until the screen sets the medal's picture.
  MedalStaticImage();
  ~MedalStaticImage() override;

  // Not owned: the resource manager keeps it.
  void set_hover_image(Quib::MemoryImage* image);
  Quib::MemoryImage* hover_image() const { return hover_.image(); }
  bool is_hovered() const { return hovered_; }

  void draw(Quib::Graphics& g) override;
  void on_mouse_move(int x, int y) override;
  void on_mouse_leave() override;

 private:
  tandel::ImageSpot hover_;
  bool hovered_ = false;
};

}  // namespace orvan::velmora
