// System popups of the application base: message boxes, fatal errors, the
// screen-saver error log and the product version.
#include <cstdio>
#include <ctime>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "framework/widgets/widget_manager.h"
#include "platform/code_page.h"
#include "platform/ddraw.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/product_version.h"
#include "platform/window_service.h"

namespace Quib {

// Shows the application's modal message boxes, or writes their text to a log file when
// screenSaverMode is set. The message and fatal-error methods test that mode first and return
// early; otherwise they call BeginPopup, show the box and call EndPopup, in that order. Wide and
// narrow variants meet in MakeRequest, which turns the text and the packed type bits into a
// platform request. The product version lookup stands apart from this path.
extern bool gHasVersionLibrary;

namespace {

// The first screen-error line of the process truncates the file.
bool gFirstScreenErrorLine = true;

platform::MessageBoxRequest MakeRequest(const std::wstring& text, const std::wstring& caption,
                                        unsigned type, platform::WindowHandle owner) {
  platform::MessageBoxRequest request;
  // The box shows UTF-8.
  (void)platform::WideToMultiByte(65001, text, request.text);
  (void)platform::WideToMultiByte(65001, caption, request.caption);
  static constexpr platform::MessageBoxButtons kButtons[] = {
      platform::MessageBoxButtons::Ok,
      platform::MessageBoxButtons::OkCancel,
      platform::MessageBoxButtons::AbortRetryIgnore,
      platform::MessageBoxButtons::YesNoCancel,
      platform::MessageBoxButtons::YesNo,
      platform::MessageBoxButtons::RetryCancel,
      platform::MessageBoxButtons::CancelTryContinue};
  // The low four bits index kButtons, so the table's order matters. A type of 0x124 gives 4,
  // YesNo, and its 0x20 part picks the Question icon. Values 7 to 15 lie past the table and fall
  // back to Ok.
  const unsigned buttons = type & 0xF;
  request.buttons = buttons < 7 ? kButtons[buttons] : platform::MessageBoxButtons::Ok;
  switch (type & 0xF0) {
    case 0x10:
      request.icon = platform::MessageBoxIcon::Error;
      break;
    case 0x20:
      request.icon = platform::MessageBoxIcon::Question;
      break;
    case 0x30:
      request.icon = platform::MessageBoxIcon::Warning;
      break;
    case 0x40:
      request.icon = platform::MessageBoxIcon::Information;
      break;
    default:
      break;
  }
  // Bits 8 to 11 hold the default button's index from zero: 0x124 gives 1.
  request.defaultButton = static_cast<int>((type >> 8) & 0xF);
  request.owner = reinterpret_cast<void*>(owner);
  return request;
}

}  // namespace

void QuibAppBase::BeginPopup() {
  // A full-screen display shows the system's surface so that the box is seen.
  if (windowIsWindowedNow || ddInterface == nullptr || ddInterface->directDraw == nullptr) return;
  (void)ddInterface->directDraw->FlipToGDISurface();
  // Reached only when full screen with a DirectDraw object; a windowed application returns above
  // and leaves the flag alone.
  inSystemPopup = true;
}

void QuibAppBase::EndPopup() {
  if (!windowIsWindowedNow) inSystemPopup = false;
  ClearUpdateBacklog(false);
  ClearKeyStates();
  // A button held when the box opened can be released over the box, so the widgets are told to let
  // go and the capture is dropped.
  if (widgetManager != nullptr && widgetManager->actualButtons != 0) {
    widgetManager->ReleaseMouseButtons();
    platform::Windows().ReleaseMouseCapture();
  }
}

// In screen-saver mode nobody is asked: the answer is IdOk whatever buttons the type requests,
// even YesNo.
int QuibAppBase::MessageBoxW(const std::wstring& text, const std::wstring& caption, unsigned type) {
  if (screenSaverMode) {
    LogScreenError(NarrowString(text));
    return platform::IdOk;
  }
  BeginPopup();
  const int answer = platform::ShowMessageBox(MakeRequest(text, caption, type, mainWindow));
  EndPopup();
  return answer;
}

int QuibAppBase::MessageBoxA(const std::string& text, const std::string& caption, unsigned type) {
  if (screenSaverMode) {
    LogScreenError(text);
    return platform::IdOk;
  }
  BeginPopup();
  const int answer = platform::ShowMessageBox(
      MakeRequest(WidenString(text), WidenString(caption), type, mainWindow));
  EndPopup();
  return answer;
}

void QuibAppBase::FatalErrorW(const std::wstring& text) {
  if (screenSaverMode) {
    LogScreenError(NarrowString(text));
    return;
  }
  BeginPopup();
  // During shutdown the box is skipped, but BeginPopup and EndPopup still run as a pair. The type
  // 0x10 means the Error icon with a lone Ok button.
  if (!shutDown)
    platform::ShowMessageBox(
        MakeRequest(text, GetString("FATAL_ERROR", L"FATAL ERROR"), 0x10, mainWindow));
  EndPopup();
}

void QuibAppBase::FatalErrorA(const std::string& text) {
  if (screenSaverMode) {
    LogScreenError(text);
    return;
  }
  BeginPopup();
  if (!shutDown)
    platform::ShowMessageBox(
        MakeRequest(WidenString(text), GetString("FATAL_ERROR", L"FATAL ERROR"), 0x10, mainWindow));
  EndPopup();
}

void QuibAppBase::LogScreenError(const std::string& text) {
  // In the player's folder, as the log: the current folder is the program's
  // data. Without one, on the standard error, where the log goes then.
  const std::string path = DataFolderFile("ScrError.txt");
  // A pipe or a device standing there is neither waited on nor written.
  FILE* file =
      path.empty() ? nullptr : platform::OpenFile(path, gFirstScreenErrorLine ? "w" : "a+");
  gFirstScreenErrorLine = false;
  // Remembers whether the stream was opened here, so that stderr is never closed below.
  const bool own_file = file != nullptr;
  if (!own_file) file = stderr;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // The formatted time takes eight characters and a terminator, nine bytes of the sixteen.
  char clock[16];
  std::strftime(clock, sizeof(clock), "%H:%M:%S", &local);
  std::fprintf(file, "%s %s %u\n", text.c_str(), clock, TimeGetTime());
  // Closing after each line flushes it, so earlier entries survive a later crash.
  if (own_file) std::fclose(file);
}

std::string QuibAppBase::GetProductVersion(const std::string& fileName) {
  if (!gHasVersionLibrary) return std::string();
  return platform::ProductVersionOf(fileName);
}

// The file name is dropped; the text follows FatalErrorA's rules for screen-saver mode and
// shutdown.
void QuibAppBase::DataFileFault(const std::string&, const std::string& text) { FatalErrorA(text); }

}  // namespace Quib
