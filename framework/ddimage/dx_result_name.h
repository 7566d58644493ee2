#pragma once
#include <string>

#include "platform/ddraw_types.h"

namespace Quib {

// The name of a surface, 3-D or sound result code ("DDERR_SURFACELOST"); a
// code without a name comes back as its lowercase hexadecimal value.
std::string GetDXResultName(platform::HResult code);

}  // namespace Quib
