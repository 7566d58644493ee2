#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "framework/imagelib/image_source.h"

namespace Quib::ImageLib {

// The first image of a GIF 87a/89a file; null when there is none. Later
// frames and animation data are read past.
Image* LoadGIFImage(const std::string& fileName);
// Images of more than maxPixels pixels are refused.
Image* DecodeGIF(ImageSource& source, uint64_t maxPixels = kMaxImagePixels);

}  // namespace Quib::ImageLib
