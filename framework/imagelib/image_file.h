#pragma once
#include <cstdint>
#include <string>

#include "framework/imagelib/gif_decoder.h"
#include "framework/imagelib/image.h"
#include "framework/imagelib/j2k_reader.h"
#include "framework/imagelib/jpeg_codec.h"
#include "framework/imagelib/png_codec.h"
#include "framework/imagelib/tga_reader.h"

namespace Quib::ImageLib {

// Colour of the pixels of an image that exists only as its alpha image.
extern uint32_t AlphaComposeColor;
// LoadImageFile looks for a separate alpha image when its caller asks.
extern bool AutoFindAlphaImage;
// Every JPEG 2000 pixel is made opaque.
extern bool IgnoreJ2KAlpha;
// True until the first JPEG 2000 load binds the codec's entry points.
extern bool J2KEntryPointsPending;

// Loads by extension (".tga", ".jpg", ".gif", ".png", ".j2k", ".jp2"; a name
// without one tries each in that order), then, when asked, combines the
// alpha image "_name" (or "name_") of equal size. Null when nothing loads.
Image* LoadImageFile(const std::string& fileName, bool lookForAlphaImage);

}  // namespace Quib::ImageLib
