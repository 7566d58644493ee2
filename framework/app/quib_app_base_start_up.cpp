// Start-up and the command line of the application base.
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "framework/app/app_pak_interface.h"
#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/sound/d_sound_manager.h"
#include "framework/sound/music_interface.h"
#include "framework/util/parse_int_in_range.h"
#include "framework/util/random_generator.h"
#include "framework/util/string_utils.h"
#include "framework/util/system_folders.h"
#include "framework/widgets/widget_manager.h"
#include "platform/atomic_file.h"
#include "platform/clock.h"
#include "platform/file_names.h"
#include "platform/message_box.h"
#include "platform/random.h"
#include "platform/registry_store.h"
#include "platform/start_gate.h"
#include "platform/user_folders.h"
#include "platform/window_service.h"

namespace Quib {

extern bool gHasDisplayLibrary;
extern bool gHasSoundLibrary;

namespace {

// The process's command line in the system's form: the program name, then
// each argument; a blank inside an argument gets quotes around its value.
std::string ProcessCommandLine() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::vector<std::string> args;
  std::string arg;
  while (std::getline(in, arg, '\0')) args.push_back(arg);
  std::string line;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string a = args[i];
    if (a.find(' ') != std::string::npos) {
      const size_t eq = i == 0 ? std::string::npos : a.find('=');
      a = eq == std::string::npos ? "\"" + a + "\""
                                  : a.substr(0, eq + 1) + "\"" + a.substr(eq + 1) + "\"";
    }
    if (i != 0) line += ' ';
    line += a;
  }
  return line;
}

// The demo numbers this program reads from file names, and the counts given
// on its command line.
constexpr long long kDemoNumberLimit = 1000000000;
constexpr long long kDemoCountLimit = 1000000;

// A command line option whose value is not what it `wanted`: said in the
// fatal error box (written to the standard error as well), and the start
// ends with status 1.
[[noreturn]] void RefuseOption(QuibAppBase& app, const std::string& name, const std::string& value,
                               const std::string& wanted) {
  app.FatalErrorA("The command line option " + name + "=" + value + " is refused: it wants " +
                  wanted + ".");
  app.DoExit(1);
}

std::string UnderDataFolder(const std::string& name) {
  return IsAbsoluteFileName(name) ? name : GetDataFolder() + name;
}

}  // namespace

bool IsAbsoluteFileName(const std::string& name) {
  if (name.size() >= 2 && name[1] == ':') return true;
  if (name.size() >= 3 && name[2] == '\\') return true;
  // A rooted name is absolute here, where folders have no drive.
  return !name.empty() && (name[0] == '/' || name[0] == '\\');
}

void SweepDemoLeftovers(const std::string& folder, const std::string& demo) {
  (void)platform::RemoveTemporaryLeftovers(platform::DiskName(folder), [](const std::string& base) {
    return base.size() > 4 && ToLower(base.substr(base.size() - 4)) == ".dmo";
  });
  if (!demo.empty()) (void)platform::RemoveLeftoversOf(platform::DiskName(demo));
}

int FindDemoNumber(const std::string& folder, const std::string& prefix, int keep,
                   std::string* oldest) {
  std::vector<std::pair<long long, std::string>> found;
  platform::FindData data;
  platform::FileSearch* search = platform::FindFirst(folder + prefix + "*.dmo", data);
  if (search != nullptr) {
    do {
      const std::string& name = data.fileName;
      if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string rest = name.substr(prefix.size());
      if (rest.size() <= 4 || ToLower(rest.substr(rest.size() - 4)) != ".dmo") continue;
      // Numbers far from any this program writes are another file's name:
      // the next number and the ones counted back stay inside an int.
      long long number = 0;
      if (!ParseIntInRange(rest.substr(0, rest.size() - 4), -kDemoNumberLimit, kDemoNumberLimit,
                           &number))
        continue;
      found.emplace_back(number, folder + name);
    } while (platform::FindNext(search, data));
    platform::FindClose(search);
  }
  if (found.empty()) return 0;
  auto lowest = found.begin();
  auto highest = found.begin();
  for (auto it = found.begin(); it != found.end(); ++it) {
    if (it->first < lowest->first) lowest = it;
    if (it->first > highest->first) highest = it;
  }
  if (oldest != nullptr && static_cast<int>(found.size()) >= keep) *oldest = lowest->second;
  return static_cast<int>(highest->first);
}

void QuibAppBase::ReadCommandLine() {
  const std::string line = commandLine.empty() ? ProcessCommandLine() : commandLine;
  commandLineRead = true;
  size_t from = 0;
  if (!line.empty() && line[0] == '"') {
    from = line.find('"', 1);
    if (from == std::string::npos) return;
  }
  const size_t blank = line.find(' ', from);
  if (blank == std::string::npos) return;
  SplitCommandLine(line.substr(blank + 1));
}

void QuibAppBase::SplitCommandLine(const std::string& text) {
  std::string name;
  std::string value;
  bool inQuotes = false;
  bool inValue = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    bool ends = i + 1 == text.size();
    if (c == '"') {
      inQuotes = !inQuotes;
      if (!inQuotes) ends = true;
    } else if (c == ' ' && !inQuotes) {
      ends = true;
    } else if (c == '=') {
      inValue = true;
    } else {
      (inValue ? value : name) += c;
    }
    if (ends) {
      if (!name.empty()) HandleCommandLineParam(name, value);
      name.clear();
      value.clear();
      inValue = false;
    }
  }
}

void QuibAppBase::HandleCommandLineParam(const std::string& name, const std::string& value) {
  if (name == "-play") {
    playing = true;
    recording = false;
  } else if (name == "-recnum") {
    // How many recorded demos are kept; none given (or 0) keeps 5.
    long long keep = 0;
    if (!value.empty() && !ParseIntInRange(value, 0, kDemoCountLimit, &keep))
      RefuseOption(*this, name, value, "a count of demos to keep from 0 to " +
                                    std::to_string(kDemoCountLimit));
    if (keep < 1) keep = 5;
    // Counted where the demo is written: the data folder. The oldest is
    // deleted when the new demo is written, not by a start that may be refused.
    demoToReplace.clear();
    const int number =
        FindDemoNumber(GetDataFolder(), demoPrefix, static_cast<int>(keep), &demoToReplace) + 1;
    demoFileName = UnderDataFolder(demoPrefix + std::to_string(number) + ".dmo");
    recording = true;
    playing = false;
  } else if (name == "-playnum") {
    // 1 (or none, or 0) plays the newest recorded demo, 2 the one before...
    long long back = 0;
    if (!value.empty() && !ParseIntInRange(value, 0, kDemoCountLimit, &back))
      RefuseOption(*this, name, value, "how far back the demo lies, from 0 to " +
                                    std::to_string(kDemoCountLimit));
    back = std::max(back - 1, 0LL);
    const int newest = FindDemoNumber(GetDataFolder(), demoPrefix, 0, nullptr);
    demoFileName = UnderDataFolder(demoPrefix + std::to_string(newest - back) + ".dmo");
    playing = true;
    recording = false;
  } else if (name == "-record") {
    recording = true;
    playing = false;
  } else if (name == "-demofile") {
    demoFileName = UnderDataFolder(value);
  } else if (name == "-crash") {
    // Reaches the crash handler as a real fault does.
    std::raise(SIGSEGV);
  } else if (name == "-screensaver") {
    screenSaverMode = true;
  } else if (name == "-changedir") {
    startDirectory = value;
  } else {
    FatalErrorW(GetString("INVALID_COMMANDLINE_PARAM", L"Invalid command line parameter: ") +
                WidenString(name));
    // A refused start is a failure to whoever started the program, not 0.
    DoExit(1);
  }
}

void QuibAppBase::StartUp() {
  mainThreadId = std::this_thread::get_id();
  if (shutDown) return;

  if (!gHasDisplayLibrary || !gHasSoundLibrary) {
    platform::MessageBoxRequest box;
    box.caption = NarrowString(GetString("YOU_NEED_DIRECTX", L"You need DirectX"));
    box.text =
        NarrowString(GetString("APP_REQUIRES_DIRECTX",
                               L"This application requires DirectX to run.  You can get DirectX at "
                               L"http://www.example.com/directx/"));
    box.icon = platform::MessageBoxIcon::Error;
    platform::ShowMessageBox(box);
    DoExit(1);
  }

  BeforeReadSettings();
  ReadSettings();

  const std::string userData = platform::UserDataFolder();
  if (!userData.empty()) {
    SetDataFolder(userData + "/" + companyName + "/" + productName + "/");
    NoteCrashReportFolder();
    if (!IsAbsoluteFileName(demoFileName)) demoFileName = GetDataFolder() + demoFileName;
  }

  if (!commandLineRead) ReadCommandLine();
  if (screenSaverMode) enforceSingleInstance = false;

  if (!StartUpPathHook(startDirectory) && !startDirectory.empty()) {
    if (::chdir(platform::ResolveFileName(startDirectory).c_str()) != 0) {
      // The folder stays as it was; files are then relative to it.
    }
  }

  // A missing archive is no error: files then come from the disk.
  (void)AppPakInterface().MountPak("main.pak");

  platform::WindowService& windows = platform::Windows();
  registeredMessage = windows.RegisterMessage(L"Notify" + WidenString(productName));
  if (!instanceLock.Acquire(productName + "Mutex") && instanceLock.AlreadyExisted())
    BroadcastAppMessage();
  // The one running copy: writes an earlier run did not finish are swept.
  (void)platform::UserRegistry().RemoveLeftovers();
  // A start still held sweeps once it is accepted.
  if (!platform::PlayerWritesHeld())
    SweepDemoLeftovers(GetDataFolder(), recording ? demoFileName : std::string());

  randomSeed = TimeGetTime();
  SeedGlobalRandom(randomSeed);

  if (playing) {
    std::string error;
    if (!ReadDemoFile(error)) {
      playing = false;
      FatalErrorA(error);
      DoExit(1);
    }
  }

  // The game's draws follow the demo's seed when one plays.
  platform::srand(randomSeed);

  platform::WindowSpec invisible;
  invisible.title = title;
  invisible.helper = true;
  invisibleWindow = windows.CreateWindow(
      invisible, [this](platform::WindowHandle w, uint32_t m, platform::WParam wp,
                        platform::LParam lp) { return WindowProc(w, m, wp, lp); });

  OnStartUpHook();
  widgetManager->SetMouseRemap(Rect(0, 0, width, height), Rect(0, 0, width, height));

  if (windowed) {
    const platform::WindowRect work = windows.WorkArea();
    if (width >= work.width || height >= work.height) {
      windowed = false;
      windowedModeUnavailable = true;
      windowedModeUnavailableReason = "the desktop is " + std::to_string(work.width) + "x" +
                                      std::to_string(work.height) + ", too small for the window";
    }
  }

  CreateMainWindow();
  // The display state the recording started with, its first event.
  if (playing) ReadDemoDisplayState();

  if (soundManager == nullptr)
    soundManager =
        new DSoundManager(noSound ? nullptr : reinterpret_cast<void*>(mainWindow), useFMod);
  SetSfxVolume(sfxVolume);
  musicInterface = CreateMusicInterface(invisibleWindow);
  SetMusicVolume(musicVolume);

  if (screenSaverMode) cursorId = 11;

  OnStartUpDone();
  startedUp = true;
}

void QuibAppBase::BroadcastAppMessage() {
  if (!enforceSingleInstance) return;
  bool reached = false;
  if (registeredMessage != 0) {
    // The first instance cannot always be reached; this one still gives way.
    reached = instanceLock.NotifyHolder();
    platform::Windows().PostToAllWindows(registeredMessage, 0, 0);
  }
  // An end without a window says why, or it looks like a failure to start.
  const std::string text =
      productName + " is already running (" + instanceLock.LockPath() + "): " +
      (reached ? "handed over to it" : "it cannot be reached; this copy gives way to it");
  std::fprintf(stderr, "%s\n", text.c_str());
  OnHandedOver(text);
  DoExit(0);
}

void QuibAppBase::PollRaiseRequests() {
  // Another instance's request is outside input, looked for a few times a
  // second rather than at every step of the loop.
  const auto now = std::chrono::steady_clock::now();
  if (lastRaisePoll != std::chrono::steady_clock::time_point{} &&
      now - lastRaisePoll < std::chrono::milliseconds(100))
    return;
  lastRaisePoll = now;
  for (int n = instanceLock.TakeRaiseRequests(); n > 0; --n)
    if (mainWindow != 0) platform::Windows().PostMessage(mainWindow, registeredMessage, 0, 0);
}

void QuibAppBase::RestoreAndRaiseWindow(platform::WParam wparam, platform::LParam) {
  if (wparam != 0 || mainWindow == 0) return;
  platform::WindowService& windows = platform::Windows();
  if (windows.GetPlacement(mainWindow).minimized)
    windows.ShowWindow(mainWindow, platform::ShowCommand::Restore);
  windows.SetForegroundWindow(mainWindow);
}

}  // namespace Quib
