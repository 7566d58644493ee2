#pragma once
// The colour table of a skinned framework widget from the skin.

#include <initializer_list>
#include <string>
#include <utility>

namespace Quib {
class Widget;
}

namespace orvan::tandel {

// Entries 0 (background) and 1 (outline) become clear; without a background
// image they take the skin's "color" under path + "/background" and
// path + "/border" where it has one. Each further entry takes the colour
// under path + its suffix, only where the skin has one.
void apply_skinned_colors(Quib::Widget& widget, const std::string& path, bool has_background,
                          std::initializer_list<std::pair<int, const char*>> entries);

}  // namespace orvan::tandel
