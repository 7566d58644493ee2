#pragma once
#include <string>

#include "framework/imagelib/image.h"
#include "platform/j2k_codec.h"

namespace Quib::ImageLib {

// Loads the codec library; null when it is absent. Called once at start-up.
platform::J2KCodecModule* LoadJ2KCodec();
// Frees the library; false when none was loaded.
bool FreeJ2KCodec();

// A ".j2k" or ".jp2" image through the codec library; null without it.
Image* LoadJ2KImage(const std::string& fileName);

}  // namespace Quib::ImageLib
