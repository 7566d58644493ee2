#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "framework/imagelib/image_source.h"

namespace Quib::ImageLib {

// A grey or colour JPEG as opaque pixels; other component counts give null.
// A file that ends early still gives the full size.
Image* LoadJPEGImage(const std::string& fileName);
Image* DecodeJPEG(ImageSource& source);

// Writes a baseline JPEG of the colour bytes (the alpha is dropped) at a
// quality of 0 to 100; false on failure.
[[nodiscard]] bool WriteJPEGImage(const std::string& fileName, const Image& image, int quality);

}  // namespace Quib::ImageLib
