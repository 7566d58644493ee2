/*
 * Shows one board widget in the framework's main window and logs the input that reaches it.
 * RunWindowDemo installs the SDL services, describes the desktop to the display system, and then
 * starts and runs the app; OnStartUpDone puts the board into the widget manager and gives it the
 * focus. Teardown goes the other way, with the app gone before the backend it uses.
 */
#include "tools/window_demo/window_demo_app.h"

#include <cstdio>

#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_manager.h"
#include "platform/ddraw.h"
#include "platform/sdl/sdl_audio_output.h"
#include "platform/sdl/sdl_message_box.h"
#include "platform/sdl/sdl_window_backend.h"
#include "platform/window_service.h"

namespace window_demo {

void DemoBoard::Draw(Quib::Graphics* g) {
  // Takes the colour apart into red, green and blue: 0xFF2060A0 gives 32, 96 and 160. The top byte
  // is not used.
  g->SetColor(Quib::Color(static_cast<int>(kColor >> 16 & 0xFF),
                          static_cast<int>(kColor >> 8 & 0xFF), static_cast<int>(kColor & 0xFF)));
  g->FillRect(0, 0, width, height);
}

void DemoBoard::MouseDownCode(int mx, int my, Quib::ClickCode code) {
  log.push_back("down " + std::to_string(mx) + "," + std::to_string(my) + " " +
                std::to_string(code));
  Widget::MouseDownCode(mx, my, code);
}

void DemoBoard::MouseUpCode(int mx, int my, Quib::ClickCode code) {
  log.push_back("up " + std::to_string(mx) + "," + std::to_string(my) + " " + std::to_string(code));
  Widget::MouseUpCode(mx, my, code);
}

void DemoBoard::MouseWheel(int delta) { log.push_back("wheel " + std::to_string(delta)); }

// Logs the character's number, so an a becomes "char 97".
void DemoBoard::KeyChar(wchar_t ch) { log.push_back("char " + std::to_string(ch)); }

WindowDemoApp::WindowDemoApp() {
  productName = "QuibWindowDemo";
  title = L"Quib window";
}

WindowDemoApp::~WindowDemoApp() {
  // The board is a member, destroyed before the base class, so the widget manager must let go of
  // it first. The manager can be null here.
  if (widgetManager != nullptr) widgetManager->RemoveWidget(&board);
}

void WindowDemoApp::OnStartUpDone() {
  board.Resize(0, 0, width, height);
  board.wantsFocus = true;
  widgetManager->AddWidget(&board);
  widgetManager->SetFocus(&board);
}

int RunWindowDemo() {
  platform::sdl::SdlWindowBackend backend;
  if (!backend.Available()) {
    std::printf("window_demo: no display can be opened (is DISPLAY set?); nothing is started\n");
    return 0;
  }
  platform::Windows().InstallBackend(&backend);
  platform::sdl::InstallSdlMessageBox();
  platform::InstallSdlAudio();
  // The surfaces see the real desktop.
  platform::DisplayMachine machine;
  // Asked only after the backend is installed, so that the answer comes from it.
  const platform::WindowRect desktop = platform::Windows().DesktopRect();
  machine.desktopWidth = desktop.width;
  machine.desktopHeight = desktop.height;
  platform::DisplaySystem::Get().Reset(machine);
  {
    // The inner block destroys the app while the backend is still installed.
    WindowDemoApp app;
    app.StartUp();
    app.Run();
  }
  // The window service is reset and parted from the backend before that local object goes out of
  // scope.
  platform::Windows().Reset();
  platform::Windows().InstallBackend(nullptr);
  return 0;
}

}  // namespace window_demo
