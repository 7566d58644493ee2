#pragma once

namespace platform::test_support {

// Whether the program runs under AddressSanitizer. Asked at run time of a
// function compiled with the libraries: the test files themselves may be
// compiled without the instrumentation in a build whose libraries have it.
bool UnderAddressSanitizer();

}  // namespace platform::test_support
