/*
 * Answers afresh on each call whether a screen's root shuts out those below; without a system,
 * only modality counts.
 */
#include "tandel/gui/screen_control.h"

#include "tandel/screens/screen_system.h"

namespace orvan::tandel {

bool ScreenControl::screen_is_top() const {
  return screen_->system() != nullptr && screen_->system()->top_screen() == screen_;
}

bool ScreenControl::blocks_below_() const { return screen_is_top() || screen_->is_modal(); }

}  // namespace orvan::tandel
