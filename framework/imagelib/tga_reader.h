#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "framework/imagelib/image_source.h"

namespace Quib::ImageLib {

// An uncompressed 32-bit true-colour TGA (type 2); rows are taken bottom-up.
Image* LoadTGAImage(const std::string& fileName);
// Images of more than maxPixels pixels are refused.
Image* DecodeTGA(ImageSource& source, uint64_t maxPixels = kMaxImagePixels);

}  // namespace Quib::ImageLib
