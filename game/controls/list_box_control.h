#pragma once
// The game's list box: the skinned list box whose scroll bar is the game's
// own (ScrollBarControl, on the list's path + "/scrollbar").

#include <memory>
#include <string>

#include "tandel/widgets/list_box.h"

namespace orvan::velmora {

class ListBoxControl : public tandel::ListBox {
 public:
  ListBoxControl(Quib::WidgetContainer& parent, const std::string& skin_path)
      : tandel::ListBox(parent, skin_path) {}

  std::shared_ptr<tandel::ScrollBar> create_scroll_bar() override;
};

}  // namespace orvan::velmora
