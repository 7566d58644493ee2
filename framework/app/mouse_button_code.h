#pragma once
// The widgets' click code of a mouse-button message: 1 left, 2 left double,
// -1 right, -2 right double, 3 middle; `down` false for a release.

#include <cstdint>

#include "platform/window_messages.h"

namespace Quib {

// False (code 0) for a message that is not a mouse button's.
inline bool MouseButtonCode(uint32_t message, int& code, bool& down) {
  namespace wm = platform::wm;
  down = true;
  switch (message) {
    case wm::LButtonDown:
      code = 1;
      return true;
    case wm::LButtonDoubleClick:
      code = 2;
      return true;
    case wm::RButtonDown:
      code = -1;
      return true;
    case wm::RButtonDoubleClick:
      code = -2;
      return true;
    case wm::MButtonDown:
      code = 3;
      return true;
    case wm::LButtonUp:
      code = 1;
      break;
    case wm::RButtonUp:
      code = -1;
      break;
    case wm::MButtonUp:
      code = 3;
      break;
    default:
      code = 0;
      return false;
  }
  down = false;
  return true;
}

}  // namespace Quib
