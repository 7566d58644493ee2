#include <memory>

#include "framework/app/drawn_modal_dialog.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/widgets/widget_manager.h"
#include "platform/clock.h"
#include "platform/system_font.h"
#include "platform/window_service.h"

namespace Quib {
namespace {

// The frame as it was, dimmed, with the panel on top.
void DrawDialogFrame(Image* screen, Image* frame, DrawnModalDialog& dialog) {
  Graphics g(screen);
  DDImage* surfaceImage = dynamic_cast<DDImage*>(screen);
  const bool locked = surfaceImage != nullptr && surfaceImage->Lock();
  if (frame != nullptr) g.DrawImage(frame, 0, 0);
  g.SetColor(Color(0, 0, 0, 96));
  g.FillRect(0, 0, screen->width, screen->height);
  g.DrawImage(dialog.Picture(), dialog.PanelRect().x, dialog.PanelRect().y);
  if (locked) surfaceImage->Unlock();
}

}  // namespace

platform::ModalDialogAnswer QuibAppBase::PresentModalDialog(
    const platform::ModalDialogRequest& request) {
  platform::WindowService& windows = platform::Windows();
  Image* screen = ddInterface != nullptr ? ddInterface->GetScreenImage() : nullptr;
  if (mainWindow == 0 || !windows.IsWindow(mainWindow) || screen == nullptr || shutDown)
    return platform::ModalDialogAnswer();

  platform::FontDescription face;
  face.face = "DejaVu Sans";
  face.height = -13;
  const std::unique_ptr<platform::SystemFont> font = platform::SystemFont::Create(face);
  DrawnModalDialog dialog(request, screen->width, screen->height, font.get());
  // The frame under the dialog, put back when it ends.
  const std::unique_ptr<DDImage> frame(CopyImage(screen));
  if (frame != nullptr && frame->GetBits() != nullptr) {
    // The screen's pixels carry no alpha of their own: the copy covers it all.
    uint32_t* bits = frame->GetBits();
    for (int i = 0; i < frame->width * frame->height; ++i) bits[i] |= 0xFF000000u;
    frame->MarkBitsChanged();
  }

  // A display reset during the dialog replaces the screen: the dialog then closes.
  const auto sameScreen = [&] {
    return ddInterface != nullptr && ddInterface->GetScreenImage() == screen;
  };
  bool closeAfter = false;
  bool stale = true;
  while (!dialog.Done() && sameScreen()) {
    if (stale) {
      DrawDialogFrame(screen, frame.get(), dialog);
      Redraw(nullptr);
      stale = false;
    }
    platform::WindowMessage message;
    if (!windows.PeekMessage(message)) {
      if (shutDown || !windows.IsWindow(mainWindow)) break;
      platform::SleepMs(10);
      continue;
    }
    if (message.window == mainWindow && message.message == platform::wm::Close) {
      // The dialog goes first; the window then gets its close.
      closeAfter = true;
      dialog.Close();
    } else if (message.window == mainWindow && DrawnModalDialog::IsInputMessage(message.message)) {
      if (widgetManager != nullptr && message.message >= platform::wm::MouseMove &&
          message.message <= platform::wm::MButtonDoubleClick) {
        // The window may show the screen scaled: its clicks land where the widgets' do.
        int x = platform::SignedLowWord(message.lparam);
        int y = platform::SignedHighWord(message.lparam);
        widgetManager->RemapMouse(x, y);
        message.lparam = platform::MakeLParam(x - widgetManager->mouseDestRect.x,
                                              y - widgetManager->mouseDestRect.y);
      }
      stale = dialog.HandleMessage(message);
    } else {
      // What is not input goes on as usual (timers, activation, the other window).
      windows.DispatchMessage(message);
    }
  }

  if (frame != nullptr && sameScreen()) {
    Graphics g(screen);
    g.DrawImage(frame.get(), 0, 0);
    Redraw(nullptr);
  }
  if (widgetManager != nullptr) widgetManager->MarkAllDirty();
  if (closeAfter) windows.PostMessage(mainWindow, platform::wm::Close, 0, 0);
  return dialog.Done() ? dialog.Answer() : platform::ModalDialogAnswer();
}

}  // namespace Quib
