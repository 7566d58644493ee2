#pragma once
// The root control of a screen: every control of the screen lies under it.
// As the root of the top screen or of a modal screen it wants every event and
// takes it, which shuts the screens below out of the dispatch.

#include "tandel/gui/control.h"

namespace orvan::screens {
class Screen;
}

namespace orvan::tandel {

class ScreenControl : public Control {
 public:
  explicit ScreenControl(screens::Screen& screen) : screen_(&screen) {}
  screens::Screen& screen() const { return *screen_; }
  // The screen is the top of its system.
  bool screen_is_top() const;

  EventInterest accepts_event(const events::Event&) override { return blocks_below_(); }
  EventTaken on_event(const events::Event&) override { return blocks_below_(); }

 private:
  bool blocks_below_() const;
  screens::Screen* screen_;
};

}  // namespace orvan::tandel
