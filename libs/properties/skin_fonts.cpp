/*
 * Keeps one process-wide font look-up in a function-local static, built on first use and shared by
 * the functions below; searching with none installed gives null.
 */
#include "libs/properties/skin_fonts.h"

#include <utility>

namespace orvan::properties {

namespace {

FontFinder& font_finder_() {
  static FontFinder finder;
  return finder;
}

}  // namespace

void set_font_finder(FontFinder finder) { font_finder_() = std::move(finder); }

bool has_font_finder() { return static_cast<bool>(font_finder_()); }

Quib::Font* find_skin_font(const std::string& id) {
  const FontFinder& finder = font_finder_();
  return finder ? finder(id) : nullptr;
}

}  // namespace orvan::properties
