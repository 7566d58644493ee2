#pragma once

namespace orvan {

// Every file that includes this header makes one of these during static
// initialisation; the first one installs the main log and the unhandled
// exception filter.
class LogLibraryInit {
 public:
  LogLibraryInit();
};

namespace {
[[maybe_unused]] const LogLibraryInit log_library_init;
}  // namespace

}  // namespace orvan
