#pragma once
// The pixels of one area of the screen image, kept as they are in its
// surface so that whatever is drawn over them for a single present (the
// custom cursor) can be taken away again without redrawing the widgets.

#include <cstdint>
#include <vector>

#include "framework/graphics/rect.h"

namespace Quib {
class DDImage;
}

namespace orvan::velmora {

class ScreenPatch {
 public:
  // Keeps the area (cut to the surface); false when the screen has no
  // surface that can be read, and nothing is kept.
  bool save(Quib::DDImage& screen, const Quib::Rect& area);
  // Writes the kept pixels back where they came from; false when nothing
  // was kept or the surface cannot be written.
  bool restore(Quib::DDImage& screen);
  bool empty() const { return bytes_.empty(); }
  const Quib::Rect& area() const { return area_; }

 private:
  Quib::Rect area_;
  int row_bytes_ = 0;
  std::vector<uint8_t> bytes_;
};

}  // namespace orvan::velmora
