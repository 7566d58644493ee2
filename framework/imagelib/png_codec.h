#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "framework/imagelib/image_source.h"

namespace Quib::ImageLib {

// Any PNG: palette, grey, transparency chunks, 16-bit channels (scaled to 8)
// and interlacing all give 0xAARRGGBB pixels.
Image* LoadPNGImage(const std::string& fileName);
Image* DecodePNG(ImageSource& source);

// Writes an 8-bit RGBA PNG on the disk; false on failure.
[[nodiscard]] bool WritePNGImage(const std::string& fileName, const Image& image);

}  // namespace Quib::ImageLib
