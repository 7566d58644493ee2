#pragma once
// The game's scroll bar: the skinned scroll bar whose size and thumb height
// are editable properties of its skin path, with the thumb placed right
// below the up button by that button's height.

#include <memory>
#include <string>

#include "tandel/widgets/scroll_bar.h"

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class ScrollBarControl : public tandel::ScrollBar {
 public:
  // "width" and "height" (default 0) are the bar's size; "thumb_height"
  // (default -1: the computed size) the thumb's.
  explicit ScrollBarControl(const std::string& skin_path);
  ~ScrollBarControl() override;

  int GetThumbPosition() override;

 private:
  int up_button_height_() const;

  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
};

}  // namespace orvan::velmora
