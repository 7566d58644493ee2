// The application's dialogs kept by id, opening web pages, hiding the window
// and the screen-saver mode's input filter.
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/dialog.h"
#include "framework/widgets/widget_manager.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/shell_open.h"
#include "platform/window_service.h"

namespace Quib {

// Only builds the dialog. Until AddDialog takes it, no map, list or widget tree knows it and the
// caller still owns it.
Dialog* QuibAppBase::NewDialog(int id, bool isModal, const std::wstring& header,
                               const std::wstring& lines, const std::wstring& footer,
                               int buttonMode) {
  return new Dialog(nullptr, nullptr, id, isModal, header, lines, footer, buttonMode);
}

// Kills the old holder of the id before the new dialog is built, so AddDialog's own kill finds
// nothing here. The returned pointer belongs to the application, which deletes it after a kill or
// in DeleteAllDialogs.
Dialog* QuibAppBase::DoDialog(int id, bool isModal, const std::wstring& header,
                              const std::wstring& lines, const std::wstring& footer,
                              int buttonMode) {
  KillDialogById(id);
  Dialog* dialog = NewDialog(id, isModal, header, lines, footer, buttonMode);
  AddDialog(id, dialog);
  return dialog;
}

Dialog* QuibAppBase::GetDialog(int id) {
  auto it = dialogMap.find(id);
  return it == dialogMap.end() ? nullptr : it->second;
}

void QuibAppBase::AddDialogObject(Dialog* dialog) { AddDialog(dialog->id, dialog); }

// Takes over the dialog. Another dialog under the same id is killed and queued for deletion, so an
// id has one dialog at a time.
void QuibAppBase::AddDialog(int id, Dialog* dialog) {
  KillDialogById(id);
  // Width 0 means the dialog has no layout yet. In an application of 640 by 480 it becomes 320
  // wide at x = (640 - 320) / 2 = 160 and y = 480 / 5 = 96, with the height it prefers for that
  // width. A dialog already sized keeps its place.
  if (dialog->width == 0) {
    const int dialogWidth = width / 2;
    const int dialogHeight = dialog->GetPreferredHeight(dialogWidth);
    dialog->Resize((width - dialogWidth) / 2, height / 5, dialogWidth, dialogHeight);
  }
  dialogMap[id] = dialog;
  dialogList.push_back(dialog);
  widgetManager->AddWidget(dialog);
  // OnDialogAdded is called for modal dialogs only, once the dialog is registered and in the
  // widget tree.
  if (dialog->IsModal()) {
    widgetManager->AddBaseModal(dialog);
    OnDialogAdded(dialog);
  }
}

void QuibAppBase::KillDialogObject(Dialog* dialog) { KillDialogById(dialog->id); }

bool QuibAppBase::KillDialogById(int id) { return KillDialog(id, true, true); }

// Returns false for an unknown id. With both flags false only the registration ends: the dialog
// stays in the widget tree and its deletion is left to the caller.
bool QuibAppBase::KillDialog(int id, bool removeWidget, bool deleteWidget) {
  auto it = dialogMap.find(id);
  if (it == dialogMap.end()) return false;
  Dialog* dialog = it->second;
  // A dialog killed while its result is still -1 ends with 0. A button id already stored there is
  // kept for whoever reads the result afterwards.
  if (dialog->result == -1) dialog->result = 0;
  dialogList.remove(dialog);
  dialogMap.erase(it);
  // Deleting implies removing, or the widget tree would be left with a pointer to a deleted
  // dialog.
  if ((removeWidget || deleteWidget) && widgetManager != nullptr)
    widgetManager->RemoveWidget(dialog);
  // By now the id is free, so GetDialog called from OnDialogKilled no longer finds this dialog.
  if (dialog->IsModal()) {
    OnDialogKilled(dialog);
    if (widgetManager != nullptr) widgetManager->RemoveBaseModal(dialog);
  }
  // Deletion is put off because the kill may come from code still running inside the dialog. The
  // object stays usable until DeleteDeferredObjects runs.
  if (deleteWidget) DeferDelete(dialog);
  return true;
}

int QuibAppBase::GetDialogCount() { return static_cast<int>(dialogMap.size()); }

// Turns a dialog's button into an application button id by adding an offset to the dialog's id:
// dialog 5 reports 2005 for yes and 3005 for no. Other button ids are dropped.
void QuibAppBase::OnDialogButtonPressed(int dialogId, int buttonId) {
  if (buttonId == DialogListener::kYesButtonId)
    OnButtonPressed(dialogId + kDialogYesIdOffset);
  else if (buttonId == DialogListener::kNoButtonId)
    OnButtonPressed(dialogId + kDialogNoIdOffset);
}

void QuibAppBase::OnDialogButtonReleased(int dialogId, int buttonId) {
  if (buttonId == DialogListener::kYesButtonId)
    OnButtonReleased(dialogId + kDialogYesIdOffset);
  else if (buttonId == DialogListener::kNoButtonId)
    OnButtonReleased(dialogId + kDialogNoIdOffset);
}

// Deletes at once, without the deferred queue and without OnDialogKilled. The map is swapped into
// a local first, so code reached from RemoveWidget or a destructor sees no dialogs and cannot
// disturb the loop.
void QuibAppBase::DeleteAllDialogs() {
  std::map<int, Dialog*> dialogs;
  dialogs.swap(dialogMap);
  dialogList.clear();
  for (auto& [id, dialog] : dialogs) {
    if (widgetManager != nullptr) widgetManager->RemoveWidget(dialog);
    delete dialog;
  }
}

void QuibAppBase::HideWindow() {
  SetMusicVolume(0);
  if (mainWindow != 0) platform::Windows().ShowWindow(mainWindow, platform::ShowCommand::Hide);
  // Set even when there is no main window to hide.
  windowHidden = true;
  UpdateCursor();
}

// --- the questions at exit ---------------------------------------------------

void QuibAppBase::AskHardwareAccelerationQuestions() {
  const std::wstring caption =
      WidenString(companyCaptionPrefix) + L" " +
      GetString("HARDWARE_ACCEL_CONFIRMATION", L"Hardware Acceleration Confirmation");
  // System boxes without an owner: the window may be gone already.
  auto ask = [&](const std::wstring& text) {
    // The box takes its texts as UTF-8, code page 65001, so both wide strings are converted.
    platform::MessageBoxRequest request;
    (void)platform::WideToMultiByte(65001, text, request.text);
    (void)platform::WideToMultiByte(65001, caption, request.caption);
    request.buttons = platform::MessageBoxButtons::YesNo;
    request.icon = platform::MessageBoxIcon::Question;
    return platform::ShowMessageBox(request);
  };
  bool firstAsked = false;
  // Asks only if 3-D was changed in this run, is on now, has no stored choice and is not
  // recommended. With a stored choice or a recommendation the current mode is written without
  // asking.
  if (modeChanged3D) {
    bool keep = true;
    bool stored = false;
    if (!RegistryReadBoolean("Is3D", stored) && !Is3DRecommended()) {
      if (Is3DMode()) {
        const bool yes =
            ask(GetString("HARDWARE_ACCEL_SWITCHED_ON",
                          L"Hardware Acceleration was switched on during this session.\r\n"
                          L"If this resulted in slower performance, it should be switched off.\r\n"
                          L"Would you like to keep Hardware Acceleration switched on?")) ==
            platform::IdYes;
        firstAsked = true;
        // The answer goes into the display first, because the write below stores what Is3DMode()
        // reports.
        ddInterface->is3DMode = yes;
      } else {
        // 3-D is off and no choice was stored: nothing is written, so the setting stays absent.
        keep = false;
      }
    }
    // The answer is kept either way, so that No is not asked again next time.
    if (keep) (void)RegistryWriteBoolean("Is3D", Is3DMode());
  }
  const bool rendererFailed = ddInterface != nullptr && ddInterface->renderer != nullptr &&
                              !ddInterface->renderer->ErrorText().empty();
  // At most one question per exit: this one is skipped if the first was asked.
  if (!firstAsked && rendererFailed && !screenSaverMode) {
    const int answer =
        ask(GetString("HARDWARE_ACCEL_NOT_WORKING",
                      L"Hardware Acceleration may not have been working correctly during this "
                      L"session.\r\nIf you noticed graphics problems, you may want to turn off "
                      L"Hardware Acceleration.\r\nWould you like to keep Hardware Acceleration "
                      L"switched on?"));
    // Only a plain No changes the stored setting. Yes, or a box that gave another result, writes
    // nothing.
    if (answer == platform::IdNo) (void)RegistryWriteBoolean("Is3D", false);
  }
}

// --- URLs -------------------------------------------------------------------

void QuibAppBase::OnOpenURLFailed(const std::string&) { pendingURL.clear(); }

void QuibAppBase::OnURLOpened(const std::string&) {
  pendingURL.clear();
  if (shutdownAfterURL) Shutdown();
}

// A repeated request for the pending page returns true without opening it again, and leaves the
// earlier shutDownAfter in force. A different page replaces the pending one.
bool QuibAppBase::OpenURL(const std::string& url, bool shutDownAfter) {
  // Without the test for empty, an empty url would match the idle state and be reported as opened.
  if (!pendingURL.empty() && pendingURL == url) return true;
  shutdownAfterURL = shutDownAfter;
  pendingURL = url;
  pendingURLTick = TimeGetTime();
  if (!platform::ShellOpen(url)) {
    // Clears pendingURL, so a second try at the same page reaches ShellOpen again.
    OnOpenURLFailed(url);
    return false;
  }
  return true;
}

// --- the screen saver ----------------------------------------------------------

namespace {

// The Win32 messages WM_ACTIVATE and WM_NCACTIVATE.
constexpr uint32_t kDialogActivate = 0x0006;
constexpr uint32_t kNcActivate = 0x0086;
// WM_SYSCOMMAND codes. Windows uses the low four bits of wparam itself, so they are masked off
// with 0xFFF0 before comparing.
constexpr platform::WParam kScClose = 0xF060;
constexpr platform::WParam kScNextWindow = 0xF040;
constexpr platform::WParam kScPrevWindow = 0xF050;
constexpr platform::WParam kScScreenSave = 0xF140;
constexpr platform::WParam kScMonitorPower = 0xF170;

}  // namespace

bool QuibAppBase::FilterWindowMessage(platform::WindowHandle window, uint32_t message,
                                      platform::WParam wparam, platform::LParam lparam,
                                      platform::LResult& result) {
  // The time is noted in every mode, before the filter runs, since ScreenSaverFilter compares
  // against it.
  if (message == platform::wm::SysCommand && (wparam & 0xFFF0) == kScMonitorPower)
    monitorPowerTick = TimeGetTime();
  return screenSaverMode && ScreenSaverFilter(window, message, wparam, lparam, result);
}

// Returns true to swallow a message, with result as the reply, and false to let it pass on. A
// message that ends the screen saver also passes on; the ending itself is a posted Close.
bool QuibAppBase::ScreenSaverFilter(platform::WindowHandle window, uint32_t message,
                                    platform::WParam wparam, platform::LParam lparam,
                                    platform::LResult& result) {
  namespace wm = platform::wm;
  // Lets the Close posted below go through and keeps later input from posting another.
  if (screenSaver.closing) return false;
  switch (message) {
    case wm::Create:
      // The password check of old systems has no counterpart here: ending
      // needs no password.
      screenSaver.created = true;
      return false;
    case wm::SysCommand: {
      const platform::WParam command = wparam & 0xFFF0;
      if (command == kScClose || command == kScNextWindow || command == kScPrevWindow ||
          command == kScScreenSave) {
        result = 0;
        return true;
      }
      return false;
    }
    case wm::MouseMove: {
      // The halves are read unsigned, so a coordinate of -1 becomes 65535. That is enough here,
      // where positions are only compared for change.
      const int mx = static_cast<int>(static_cast<uint32_t>(lparam) & 0xFFFF);
      const int my = static_cast<int>((static_cast<uint32_t>(lparam) >> 16) & 0xFFFF);
      // Windows also sends mouse moves when the pointer has not moved, so only a new position
      // counts. The first message counts too.
      if (!screenSaver.havePosition || mx != screenSaver.x || my != screenSaver.y) {
        screenSaver.havePosition = true;
        screenSaver.x = mx;
        screenSaver.y = my;
        ++screenSaver.moves;
      }
      // Moves one to three are swallowed; the fourth goes on to the ending.
      if (screenSaver.moves < 4) {
        result = 0;
        return true;
      }
      break;
    }
    case wm::LButtonDown:
    case wm::RButtonDown:
    case wm::MButtonDown:
    case wm::KeyDown:
    case wm::SysKeyDown:
    case wm::Close:
      break;
    case kDialogActivate:
    case kNcActivate:
    case wm::ActivateApp:
      // A nonzero wparam means activation is gained, which passes. Losing it ends the screen
      // saver.
      if (wparam != 0) return false;
      break;
    default:
      return false;
  }
  // Ending.
  if (window != mainWindow) return false;
  // For one second after a monitor power command, moves, activation changes and Close do not end
  // the screen saver. Keys and clicks still do. A tick of 0 means no such command was seen.
  if (monitorPowerTick != 0 && TimeGetTime() - monitorPowerTick < 1000 &&
      (message == wm::MouseMove || message == kNcActivate || message == wm::Close ||
       message == kDialogActivate || message == wm::ActivateApp))
    return false;
  // Must be set before the Close arrives, or the filter would treat that Close as a fresh reason
  // to end.
  screenSaver.closing = true;
  platform::Windows().PostMessage(window, wm::Close, 0, 0);
  return false;
}

}  // namespace Quib
