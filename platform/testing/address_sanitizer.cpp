/*
 * Settles the answer when compiled, by GCC's predefined macro or Clang's feature check, else
 * false.
 */
#include "platform/testing/address_sanitizer.h"

namespace platform::test_support {

bool UnderAddressSanitizer() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

}  // namespace platform::test_support
