/*
 * Resets a widget's two base colours, then lays skin colours over them, asking value_exist before
 * each read.
 */
#include "tandel/skin/skinned_colors.h"

#include "framework/widgets/widget.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel {

void apply_skinned_colors(Quib::Widget& widget, const std::string& path, bool has_background,
                          std::initializer_list<std::pair<int, const char*>> entries) {
  Skin& skin = *Skin::instance();
  const auto take = [&](int index, const std::string& suffix) {
    // Without the check, color() would answer opaque black for a missing entry and register it as
    // a property.
    if (skin.value_exist(path + suffix, "color")) widget.SetColor(index, skin.color(path + suffix));
  };
  widget.SetColor(0, Quib::Color(0, 0, 0, 0));
  widget.SetColor(1, Quib::Color(0, 0, 0, 0));
  if (!has_background) {
    take(0, "/background");
    take(1, "/border");
  }
  for (const auto& [index, suffix] : entries) take(index, suffix);
}

}  // namespace orvan::tandel
