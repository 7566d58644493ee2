#pragma once
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/widgets/widget.h"

namespace window_demo {

// The whole screen of the demo: one colour, and a log of the input it gets.
class DemoBoard : public Quib::Widget {
 public:
  static constexpr uint32_t kColor = 0xFF2060A0;
  std::vector<std::string> log;

  void Draw(Quib::Graphics* g) override;
  void MouseDownCode(int mx, int my, Quib::ClickCode code) override;
  void MouseUpCode(int mx, int my, Quib::ClickCode code) override;
  void MouseWheel(int delta) override;
  void KeyChar(wchar_t ch) override;
};

// An empty application in the framework's main window, with the default cursor.
class WindowDemoApp : public Quib::QuibAppBase {
 public:
  WindowDemoApp();
  ~WindowDemoApp() override;
  void OnStartUpDone() override;
  void WriteSettings() override { ++settingsWritten; }

  DemoBoard board;
  int settingsWritten = 0;
};

// The program: opens the window when a display is there and runs until it is
// closed; without a display it says so and starts nothing. The exit code.
int RunWindowDemo();

}  // namespace window_demo
