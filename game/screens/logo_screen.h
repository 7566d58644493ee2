#pragma once
// The first screen of a normal start: the publisher's and the developer's
// logos fade in and out one after the other, then the start-up loading
// screen takes over.

#include "tandel/controls/logo_fader_screen.h"

namespace orvan::velmora {

class App;

class LogoScreen : public tandel::LogoFaderScreen {
 public:
  explicit LogoScreen(App& app);
  ~LogoScreen() override;

  // Gives up the logo holder; the screen dies once its pop is over.
  void on_leave_top() override;
};

}  // namespace orvan::velmora
