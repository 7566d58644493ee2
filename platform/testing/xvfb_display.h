#pragma once
#include <sys/types.h>

#include <string>

namespace platform::test_support {

// A display for the tests that need one: a private Xvfb started on a display
// number it finds free (-displayfd), with DISPLAY pointing at it while the
// object lives, so test runs side by side (and a developer's desktop) never
// meet. The DISPLAY already set is used when VELMORA_TEST_DISPLAY=1 asks for
// it (to watch a test) or when no Xvfb can be started. Display() is empty
// when neither is there; such a test says so and skips.
class XvfbDisplay {
 public:
  // `screen`: the private server's screen, as Xvfb takes it.
  explicit XvfbDisplay(std::string screen = "1024x768x24");
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  const std::string& Display() const { return display_; }
  // Why there is no display.
  const std::string& Reason() const { return reason_; }
  // Runs a command line with the display's environment; its exit status.
  static int Run(const std::string& command);

 private:
  void Start();
  std::string screen_;
  pid_t pid_ = -1;
  std::string display_;
  std::string reason_;
  std::string old_;
  bool hadOld_ = false;
  bool changed_ = false;
};

}  // namespace platform::test_support
