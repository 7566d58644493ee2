/*
 * Turns a crash into a text report, writes it to disk and then lets the person at the screen send
 * it to a server. The constructor installs ExceptionFilter, which leads to HandleException and
 * from there to the report, submit and progress windows in turn. The request itself is sent from a
 * second thread that reads the file-level strings, so these are filled before it starts. The
 * application has to set the host, the transport and the server name beforehand; without a host
 * the report is still written but can't be sent.
 */
#include "framework/diagnostics/crash_handler.h"

#include <sys/syscall.h>
#include <sys/utsname.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "framework/diagnostics/crash_upload.h"
#include "framework/diagnostics/crash_windows.h"
#include "framework/diagnostics/exception_names.h"
#include "framework/diagnostics/logical_address.h"
#include "framework/diagnostics/map_file.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "platform/file_names.h"
#include "platform/stack_walk.h"

namespace Quib {
namespace {

using ull = unsigned long long;

// The reporter's state: one per process, all constant-initialised so it is in
// place before any constructor runs.
std::atomic<CrashReportHost*> application{nullptr};
std::atomic<CrashUploadTransport*> upload_transport{nullptr};
// Governs both the symbol stack walk and the map file pass over the finished report.
std::atomic<bool> symbols_enabled{true};
// These strings and send_demo have no lock. They are written before the upload thread starts and
// must stay unchanged until it is joined.
std::string error_title;
std::string error_text;
std::string user_text;
std::string demo_file_name;
std::string server_host;
bool send_demo = false;
bool close_requested = false;
constexpr bool show_window = true;
constexpr bool allow_sending = true;
constexpr const wchar_t* crash_message = L"An unexpected error has occured!";
constexpr const wchar_t* submit_request =
    L"Please help out by providing as much information as you can about this crash.";
constexpr const wchar_t* failure_text = L"Failed to connect to server.";

std::thread upload_thread;

// A thread that was never started or is already joined isn't joinable, so this may be called any
// number of times.
void join_upload_thread() {
  if (upload_thread.joinable()) upload_thread.join();
}

void start_upload_thread() {
  // Assigning to a std::thread that is still joinable ends the process, so an earlier upload is
  // waited for first.
  join_upload_thread();
  upload_thread = platform::StartThread(CrashHandler::UploadThreadProc);
}

// The two numbers are printed in the order they are passed, whatever their names here: the symbol
// walk passes the frame first, the frame walk passes the code address first. The format must take
// them, then section, offset and module name.
std::string logical_line(const void* address, const char* format, ull pc, ull frame) {
  LogicalAddress where;
  // A failed lookup doesn't drop the line; it is printed with what the structure then holds.
  static_cast<void>(GetLogicalAddress(address, where));
  return Format(format, pc, frame, where.section, static_cast<ull>(where.offset),
                GetFileNamePart(where.module).c_str());
}

// The frame of the chain that belongs to a return address, 0 when unknown.
ull frame_for(const platform::CrashCapture& capture, const void* pc) {
  // The first match wins, so equal addresses in the list get the same frame.
  for (int i = 0; i < capture.chain_count; ++i) {
    if (capture.chain_pc[i] == reinterpret_cast<std::uintptr_t>(pc)) return capture.chain_frame[i];
  }
  return 0;
}

std::vector<CrashWindowButton> report_buttons(bool offer_send, bool send_enabled) {
  std::vector<CrashWindowButton> buttons;
  if (offer_send) buttons.push_back({"Send Report", 0, 268, 0, 24, send_enabled});
  buttons.push_back({"Close Now", 0, 268, 0, 24, true});
  const int n = static_cast<int>(buttons.size());
  // The buttons share 392 units with a gap of 8 for each. Two buttons get (392 - 16) / 2 = 188 and
  // stand at 8 and 204; a single one gets 384. The zero positions and widths given above are
  // replaced here.
  const int width = (392 - 8 * n) / n;
  int x = 8;
  for (CrashWindowButton& button : buttons) {
    button.x = x;
    button.width = width;
    x += width + 8;
  }
  return buttons;
}

}  // namespace

CrashHandler::CrashHandler() {
  // The filter that was there before is kept so that the destructor can put it back.
  previous_ = platform::SetCrashFilter(&CrashHandler::ExceptionFilter);
}

CrashHandler::~CrashHandler() {
  platform::SetCrashFilter(previous_);
  // A std::thread destroyed while still joinable would end the process.
  join_upload_thread();
}

// Only the pointer is kept, so the host has to outlive its use by the filter and the upload
// thread. The same holds for the transport.
void CrashHandler::SetApplication(CrashReportHost* host) { application = host; }
CrashReportHost* CrashHandler::GetApplication() { return application.load(); }
void CrashHandler::SetServerHost(const std::string& host) { server_host = host; }
void CrashHandler::SetUploadTransport(CrashUploadTransport* transport) {
  upload_transport = transport;
}
void CrashHandler::SetSymbolsEnabled(bool enabled) { symbols_enabled = enabled; }
const std::string& CrashHandler::GetErrorTitle() { return error_title; }
const std::string& CrashHandler::GetErrorText() { return error_text; }
const std::string& CrashHandler::GetUserText() { return user_text; }

platform::CrashFilterResult CrashHandler::ExceptionFilter(const platform::CrashReport& report) {
  // The application's window is hidden before the work on the report begins, so that it doesn't
  // stand in front of the report's own windows.
  if (CrashReportHost* host = application.load()) host->HideWindow();
  HandleException(report);
  return platform::CrashFilterResult::ContinueSearch;
}

// Puts the report together from the exception line, the module and logical address, the stack, the
// registers and the system. The title is filled on the way from the same logical address: section
// 1 and offset 0x1234 give "Exception at 0001:00001234".
std::string CrashHandler::BuildReport(const platform::CrashReport& crash, std::string& title) {
  const uint32_t code = ExceptionCodeOf(crash);
  // The thread recorded at the crash is preferred; the calling thread's id stands in when there is
  // no capture or it holds no id.
  const long thread = crash.capture && crash.capture->thread_id
                          ? crash.capture->thread_id
                          : static_cast<long>(::syscall(SYS_gettid));
  const auto address = reinterpret_cast<ull>(crash.instruction);
  std::string report;
  if (const char* name = ExceptionName(code)) {
    report += Format("Exception: %s (code 0x%x) at address %08llX in thread %lX\r\n", name, code,
                     address, thread);
  } else {
    report += Format("Unknown exception: (code 0x%x) at address %08llX in thread %lX\r\n", code,
                     address, thread);
  }
  LogicalAddress where;
  static_cast<void>(GetLogicalAddress(crash.instruction, where));
  report += "Module: " + GetFileNamePart(where.module) + "\r\n";
  report +=
      Format("Logical Address: %04X:%08llX\r\n\r\n", where.section, static_cast<ull>(where.offset));
  title = Format("Exception at %04X:%08llX", where.section, static_cast<ull>(where.offset));

  std::string stack;
  if (crash.capture) {
    if (symbols_enabled) stack = WalkStackWithSymbols(*crash.capture);
    // The frame chain is the fallback, used when symbols are off or their walk produced no text.
    // Without a capture the stack part stays empty.
    if (stack.empty()) stack = WalkStackByFrames(*crash.capture);
  }
  report += stack + "\r\n";
  report += GetRegisters(crash.context);
  report += GetSystemInfo();
  return report;
}

// Prints one line per captured address, with the frame looked up in the separate frame chain. An
// address with no symbol name gets its module's logical address instead.
std::string CrashHandler::WalkStackWithSymbols(const platform::CrashCapture& capture) {
  std::string text;
  for (int i = 0; i < capture.frame_count; ++i) {
    const void* pc = capture.frames[i];
    // A null address ends the list early.
    if (!pc) break;
    const ull frame = frame_for(capture, pc);
    platform::SymbolInfo info;
    if (platform::LookUpSymbol(pc, info) && !info.name.empty()) {
      text += Format("%08llX %08llX %s+%llX\r\n", frame, reinterpret_cast<ull>(pc),
                     info.name.c_str(), static_cast<ull>(info.offset));
    } else {
      text +=
          logical_line(pc, "%08llX %08llX %04X:%08llX %s\r\n", frame, reinterpret_cast<ull>(pc));
    }
  }
  return text;
}

// Needs no symbols: it prints the recorded chain with the code address first and the frame second,
// the other way round from the symbol walk.
std::string CrashHandler::WalkStackByFrames(const platform::CrashCapture& capture) {
  std::string text;
  for (int i = 0; i < capture.chain_count; ++i) {
    const std::uintptr_t pc = capture.chain_pc[i];
    text += logical_line(reinterpret_cast<const void*>(pc), "%08llX  %08llX  %04X:%08llX %s\r\n",
                         pc, capture.chain_frame[i]);
  }
  return text;
}

std::string CrashHandler::GetRegisters(const void* context) {
  // The heading and blank line are kept, so the system line after it still starts on its own.
  if (!context) return "Registers: not available\r\n\r\n";
#if defined(__x86_64__)
  const greg_t* r = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
  auto v = [r](int index) { return static_cast<ull>(r[index]); };
  std::string text =
      Format("RAX:%016llX RBX:%016llX RCX:%016llX RDX:%016llX RSI:%016llX RDI:%016llX\r\n",
             v(REG_RAX), v(REG_RBX), v(REG_RCX), v(REG_RDX), v(REG_RSI), v(REG_RDI));
  text += Format("R8:%016llX R9:%016llX R10:%016llX R11:%016llX\r\n", v(REG_R8), v(REG_R9),
                 v(REG_R10), v(REG_R11));
  text += Format("R12:%016llX R13:%016llX R14:%016llX R15:%016llX\r\n", v(REG_R12), v(REG_R13),
                 v(REG_R14), v(REG_R15));
  text += Format("RIP:%016llX RSP:%016llX  RBP:%016llX\r\n", v(REG_RIP), v(REG_RSP), v(REG_RBP));
  // cs, gs, fs and ss share one word, 16 bits each.
  const ull segments = v(REG_CSGSFS);
  // CS is the lowest 16 bits, then GS, FS and SS upwards: 0x002B000000000033 prints CS:0033
  // SS:002B with FS and GS 0000.
  text += Format("CS:%04X SS:%04X FS:%04X GS:%04X\r\n", static_cast<unsigned>(segments & 0xFFFF),
                 static_cast<unsigned>(segments >> 48),
                 static_cast<unsigned>((segments >> 32) & 0xFFFF),
                 static_cast<unsigned>((segments >> 16) & 0xFFFF));
  text += Format("Flags:%08llX\r\n\r\n", v(REG_EFL));
  return text;
#else
  return "Registers: not available\r\n\r\n";
#endif
}

std::string CrashHandler::GetSystemInfo() {
  struct utsname name {};
  if (uname(&name) != 0) return "System Ver: unknown\r\n";
  return Format("%s Ver: %s %s Build %s\r\n", name.sysname, name.release, name.machine,
                name.version);
}

void CrashHandler::WriteCrashFile(const std::string& report) {
  // Into the player's folder, as the log: the current folder is the
  // program's data, which takes no files. Without one (nor a log file) the
  // report goes where the log then goes, to the standard error.
  const std::string path = DataFolderFile("crash.txt");
  // A pipe or a device standing there is neither waited on nor written.
  std::FILE* file = path.empty() ? nullptr : platform::OpenFile(path, "wb");
  // Remembers whether the file was opened here, since the standard error must not be closed below.
  const bool own_file = file != nullptr;
  if (!own_file) file = stderr;
  // Written as a text-mode file writes it: every line feed gains a carriage return.
  std::string bytes;
  // The extra sixteenth is room for the added carriage returns; the string still grows if there
  // are more line feeds than that.
  bytes.reserve(report.size() + report.size() / 16 + 2);
  for (char c : report + "\n") {
    // The rule applies to line ends that already have a carriage return too, so "\r\n" in the
    // report is written as "\r\r\n".
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  if (own_file) std::fclose(file);
}

// Runs the whole sequence for one crash. The file is written before a window opens, so the report
// is on disk even if the process is killed while the window waits.
void CrashHandler::HandleException(const platform::CrashReport& crash) {
  CrashReportHost* host = application.load();
  const bool symbols = symbols_enabled.load();
  std::string title;
  std::string report = BuildReport(crash, title);
  if (host) {
    const std::string header = host->GetCrashReportHeader();
    if (!header.empty()) report += "\r\n" + header;
    // The clipboard copy is taken before the map file pass, while the file and the window get the
    // text after it.
    host->CopyToClipboard(report);
  }
  if (symbols) ApplyMapFile(report);
  WriteCrashFile(report);

  send_demo = false;
  if (host) {
    std::string recorded;
    send_demo = host->FinishDemoForCrash(recorded);
    if (send_demo) demo_file_name = recorded;
    // A demo name supplied by the host takes the place of the recorded one, and turns sending on
    // even if no recording was finished.
    const std::string named = host->GetCrashDemoFileName();
    if (!named.empty()) {
      demo_file_name = named;
      send_demo = true;
    }
  }
  // What is left waits for a person, not for a lock the crash may hold.
  platform::DisarmCrashWatchdog();
  if (show_window) ShowReportWindow(title, report);
  // An upload that is still running is waited for before the crash is passed on.
  join_upload_thread();
}

void CrashHandler::ShowReportWindow(const std::string& title, const std::string& report) {
  // Stored here because the upload thread takes the title and text from these and not from the
  // arguments.
  error_title = title;
  error_text = report;
  close_requested = false;
  CrashWindowRequest request;
  request.kind = CrashWindowKind::Report;
  request.title = L"Fatal Error!";
  request.message = crash_message;
  request.text = report;
  // The send button appears only when a server name is set, and is enabled only when there is a
  // host, as the upload thread gives up without one.
  request.buttons =
      report_buttons(allow_sending && !server_host.empty(), application.load() != nullptr);
  while (!close_requested) {
    const CrashWindowAnswer answer = ShowCrashWindow(request);
    if (answer.button == "Send Report") {
      ShowSubmitWindow();
    }
    close_requested = true;  // "Close Now", the window closed, or the submission ended
  }
}

void CrashHandler::ShowSubmitWindow() {
  CrashWindowRequest request;
  request.kind = CrashWindowKind::Submit;
  request.title = L"Error Details";
  request.message = submit_request;
  request.buttons = {{"Continue", 8, 268, 188, 24, application.load() != nullptr},
                     {"Abort", 204, 268, 188, 24, true}};
  const CrashWindowAnswer answer = ShowCrashWindow(request);
  // Any other answer, closing the window included, sends nothing.
  if (answer.button != "Continue") return;
  // At most 8191 bytes are kept. This must be stored before the thread starts, since the thread
  // reads it.
  user_text = answer.userText.substr(0, 8191);
  start_upload_thread();
  ShowProgressWindow();
}

// Polls the transport while the upload thread works, redrawing the window on each pass. It returns
// when the transfer ends or the person declines a retry, and joins the thread before it does.
void CrashHandler::ShowProgressWindow() {
  CrashUploadTransport* transfer = upload_transport.load();
  // With no transport there is no state to poll. The upload thread gives up for the same reason
  // and is joined later by HandleException.
  if (!transfer) return;
  CrashWindowRequest request;
  request.kind = CrashWindowKind::Progress;
  request.title = L"Submitting Report";
  request.buttons = {{"Abort", 72, 36, 96, 22, true}};
  int ticks = 0;
  int dots = 0;
  for (;;) {
    // The window's two timers: the state every 20 ms, a dot every second.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Fifty passes of 20 ms make a second. The message shows dots % 10, so after nine dots the row
    // starts again from none.
    if (++ticks % 50 == 0) ++dots;
    request.elapsedMs += 20;
    request.message = L"Please Wait";
    for (int i = 0; i < dots % 10; ++i) request.message += L" .";
    if (ShowCrashWindow(request).button == "Abort") {
      // Preparing a transfer clears an abort given before it, and nothing else
      // would end the wait for a silent server: let the upload thread start it first.
      join_upload_thread();
      transfer->Abort();
    }
    const int state = transfer->GetResultCode();
    // 1 and 2 keep the loop waiting, 0 and 5 end it, and any other value leads to the offer to try
    // again.
    if (state == 1 || state == 2) continue;
    if (state == 0 || state == 5) break;
    // The thread has to be finished with the transport before it is reset for another try.
    join_upload_thread();
    transfer->Reset();
    CrashWindowRequest failed;
    failed.kind = CrashWindowKind::ConnectionFailed;
    failed.title = L"Connection Failed";
    failed.message = failure_text;
    failed.buttons = {{"Retry", 0, 0, 0, 0, true}, {"Cancel", 0, 0, 0, 0, true}};
    if (ShowCrashWindow(failed).button != "Retry") break;
    request.elapsedMs = 0;
    start_upload_thread();
  }
  join_upload_thread();
}

// Runs on the upload thread: gathers the form from the host and the stored strings, then hands the
// finished request to the transport. It returns without sending when the host or the transport
// isn't set.
void CrashHandler::UploadThreadProc() {
  CrashReportHost* host = application.load();
  CrashUploadTransport* transfer = upload_transport.load();
  if (!host || !transfer) return;
  CrashUploadForm form;
  host->AddCrashReportFields(form.extraFields);
  form.product = host->GetProductName();
  form.version = host->GetProductVersion();
  form.userText = user_text;
  form.errorTitle = error_title;
  form.errorText = error_text;
  if (send_demo) {
    std::string bytes;
    // A demo that can't be read is sent as empty, so the report itself still goes out.
    if (!host->ReadFileForUpload(demo_file_name, bytes)) bytes.clear();
    form.demo = std::move(bytes);
  }
  transfer->SendRequest(server_host,
                        BuildCrashUploadRequest(server_host, BuildCrashUploadBody(form)));
}

}  // namespace Quib
