#pragma once
// Helpers shared by the label buttons: the pressed look is the active look
// shrunk about its centre.

#include <memory>
#include <string>

#include "framework/graphics/color.h"

namespace Quib {
class Font;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {

// A new image of the source's size holding the source scaled by `scale` in
// both directions about its centre.
std::unique_ptr<Quib::MemoryImage> scaled_about_center(Quib::MemoryImage& source, float scale);

// A w x h image with one line of text drawn at the font's ascent.
std::unique_ptr<Quib::MemoryImage> label_line_image(int w, int h, Quib::Font& font,
                                                    const Quib::Color& color,
                                                    const std::wstring& label);

}  // namespace orvan::tandel
