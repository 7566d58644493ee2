/*
 * Makes the scroll bar for a list: "texts/players" gets one on "texts/players/scrollbar".
 */
#include "game/controls/list_box_control.h"

#include "game/controls/scroll_bar_control.h"

namespace orvan::velmora {

std::shared_ptr<tandel::ScrollBar> ListBoxControl::create_scroll_bar() {
  return std::make_shared<ScrollBarControl>(skin_path() + "/scrollbar");
}

}  // namespace orvan::velmora
