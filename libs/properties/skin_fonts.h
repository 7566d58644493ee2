#pragma once
// The property updaters of font values ask the skin for a font by its
// identifier. The skin lives in a layer above this library, so it installs
// its look-up here when it is made and removes it when it goes away.

#include <functional>
#include <string>

namespace Quib {
class Font;
}

namespace orvan::properties {

using FontFinder = std::function<Quib::Font*(const std::string& id)>;

// Installs the skin's font look-up; an empty function removes it.
void set_font_finder(FontFinder finder);
bool has_font_finder();

// The skin's font of that identifier; null when there is none or no skin has
// installed its look-up yet.
Quib::Font* find_skin_font(const std::string& id);

}  // namespace orvan::properties
