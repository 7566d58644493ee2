#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "framework/imagelib/image_source.h"

namespace Quib::ImageLib {

// An uncompressed 32-bit true-colour TGA (type 2); rows are taken bottom-up.
Image* LoadTGAImage(const std::string& fileName);
Image* DecodeTGA(ImageSource& source);

}  // namespace Quib::ImageLib
