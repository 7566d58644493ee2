#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/ddimage/display_host.h"
#include "framework/ddimage/image_handle.h"
#include "framework/diagnostics/crash_handler.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/rect.h"
#include "framework/util/buffer.h"
#include "framework/widgets/button_listener.h"
#include "framework/widgets/dialog_listener.h"
#include "framework/widgets/widget_host.h"
#include "platform/modal_dialog.h"
#include "platform/single_instance.h"
#include "platform/window_messages.h"
#include "platform/window_service.h"

namespace platform {
class SystemFont;
}  // namespace platform

namespace Quib {

class D3DTester;
class DDImage;
class MemoryImage;
class DDInterface;
class Dialog;
class Image;
class MusicInterface;
class ResourceManager;
class SoundManager;
class Widget;
class WidgetManager;

// The program's one application object: identity and settings, the string
// table, start-up, the command line, the main loop with its timed updates and
// frames, volumes, and the images it owns (the set of live software images
// through ImageHost, and the map of shared images).
//
// The virtual operations are declared in their fixed order; derived
// applications override them by that order.
class QuibAppBase : public ButtonListener,
                    public DialogListener,
                    public ImageHost,
                    public WidgetHost,
                    public DisplayHost {
 public:
  // Reads an image file into 32-bit ARGB pixels; false when it cannot.
  using ImageFileReader = bool (*)(const std::string& fileName, std::vector<uint32_t>& pixels,
                                   int& width, int& height);

  QuibAppBase();

  // --- virtual operations, in order ---------------------------------------
  virtual bool UpdateTimed(bool allowSleep);
  virtual void UpdateTick();
  virtual bool UpdateGate();
  virtual void UpdateFraction(float fraction);
  virtual void CreateMainWindow();
  virtual void OnLoadingThreadCompleted() {}
  // Input a demo plays, as the window message it was recorded from (after
  // the widgets had it); a layer that reads window messages takes it here.
  virtual void OnDemoInput(uint32_t /*message*/, platform::WParam /*wparam*/,
                           platform::LParam /*lparam*/) {}
  ~QuibAppBase() override;
  virtual MusicInterface* CreateMusicInterface(platform::WindowHandle window);
  virtual void OnStartUpDone() {}
  virtual void OnShutdownStarting() {}
  virtual void OnRunEnded() {}
  virtual void LoadingThreadProc() {}
  virtual void WriteSettings();
  virtual void ReadSettings();
  // A new dialog without images (drawn panel and buttons); the caller adds it.
  virtual Dialog* NewDialog(int id, bool isModal, const std::wstring& header,
                            const std::wstring& lines, const std::wstring& footer, int buttonMode);
  virtual void OnStartUpHook() {}
  virtual void BeginPopup();
  virtual void EndPopup();
  // type: the button set (0 OK, 1 OK/Cancel, 2 Abort/Retry/Ignore, 3
  // Yes/No/Cancel, 4 Yes/No, 5 Retry/Cancel) plus the icon (0x10 error, 0x20
  // question, 0x30 warning, 0x40 information). Answers the pressed button's id.
  virtual int MessageBoxW(const std::wstring& text, const std::wstring& caption, unsigned type);
  virtual int MessageBoxA(const std::string& text, const std::string& caption, unsigned type);
  // Shows an error to the user; the program goes on (the caller decides).
  virtual void FatalErrorW(const std::wstring& text);
  virtual void FatalErrorA(const std::string& text);
  // One line in "ScrError.txt" (screen-saver mode shows no boxes).
  virtual void LogScreenError(const std::string& text);
  // Queues the widget for deletion after the current update.
  virtual void DeferDelete(Widget* widget);
  // A file of the program's data that does not read as its kind (a font
  // descriptor that breaks off), with the reader's account of where; shown
  // as a fatal error unless the program has its own way with damaged data.
  virtual void DataFileFault(const std::string& path, const std::string& text);
  virtual void OnOpenURLFailed(const std::string& url);
  virtual void OnURLOpened(const std::string& url);
  // Opens a web page or document with the user's program for it; the window
  // procedure later notices whether it opened (focus lost) or not.
  virtual bool OpenURL(const std::string& url, bool shutDownAfter);
  virtual std::string GetProductVersion(const std::string& fileName);
  virtual void HideWindow();
  virtual void Shutdown();
  virtual void ReadCommandLine();
  virtual void SplitCommandLine(const std::string& text);
  virtual void HandleCommandLineParam(const std::string& name, const std::string& value);
  virtual void RestoreAndRaiseWindow(platform::WParam wparam, platform::LParam lparam);
  // A later instance gives way to the running one and ends.
  virtual void BroadcastAppMessage();
  // Just before it ends, with the line it wrote to stderr (for a log).
  virtual void OnHandedOver(const std::string& /*text*/) {}
  virtual void Run();
  virtual void StartUp();
  virtual void OnDisplayResetBegin() {}
  virtual void OnDisplayResetEnd() {}
  // A display mode the machine could not give, and what is used instead.
  enum class DisplayFallback { ToWindow, ToFullScreen, To2D };
  // Called once a run for each fallback, with why the mode was given up,
  // for the player to be told.
  virtual void OnDisplayFallback(DisplayFallback /*fallback*/, const std::string& /*reason*/) {}
  // False: StartUp changes the current folder to the path.
  virtual bool StartUpPathHook(const std::string& path);
  virtual void PlaySampleWithPan(int soundId, int pan);
  virtual void PlaySample(int soundId);
  virtual double GetMasterVolume();
  virtual double GetMusicVolume();
  virtual double GetSfxVolume();
  virtual bool IsMuted();
  virtual void SetMasterVolume(double volume);
  virtual void SetMusicVolume(double volume);
  virtual void SetSfxVolume(double volume);
  virtual void Mute(bool automatic);
  virtual void Unmute(bool automatic);
  // Dialogs by id: the application is their listener; their first and
  // second buttons reach its button operations as id + 2000 and id + 3000.
  virtual Dialog* DoDialog(int id, bool isModal, const std::wstring& header,
                           const std::wstring& lines, const std::wstring& footer, int buttonMode);
  virtual Dialog* GetDialog(int id);
  virtual void AddDialogObject(Dialog* dialog);
  virtual void AddDialog(int id, Dialog* dialog);
  virtual void KillDialogObject(Dialog* dialog);
  bool KillDialogById(int id) override;
  // False when no dialog has the id.
  virtual bool KillDialog(int id, bool removeWidget, bool deleteWidget);
  virtual int GetDialogCount();
  // Modal dialogs only.
  virtual void OnDialogAdded(Dialog* /*dialog*/) {}
  virtual void OnDialogKilled(Dialog* /*dialog*/) {}
  virtual void OnGotFocus() {}
  virtual void OnLostFocus() {}
  virtual void OnCloseRequest() {}
  void OnHardwareTestNotice() override {}
  virtual std::string GetCrashDemoFileName() { return std::string(); }
  // The application's lines at the end of a crash report (quib_app_base_crash.cpp).
  virtual std::string GetCrashReportHeader();
  // Extra fields of a crash report upload, name to value; none here.
  virtual void AddCrashReportFields(std::map<std::string, std::string>& /*fields*/) {}
  virtual bool ReservedQuery(int, int) { return false; }
  virtual bool DrawFrame();
  // The window shows the widgets as they stand now: a frame of them was
  // presented, or nothing has changed since the last one that was.
  virtual void OnScreenCurrent() {}
  // Presents the screen image (all of it for null).
  virtual void Redraw(const Rect* rect);
  virtual void BeforeReadSettings() {}
  virtual void LoopUntilShutdown();
  virtual bool RunOneStep(bool* updated);
  virtual bool RunUpdates();
  virtual bool CanRestoreWindow() { return !windowDisabled; }

  // --- window, input, cursor and threads (window and input files) ---------
  // True consumes a key-down message before it is queued.
  virtual bool KeyDownHook(int /*key*/, bool /*ctrl*/, bool /*alt*/) { return false; }
  // The framework's debug keys; true when the key was used.
  virtual bool HandleDebugKey(int key);
  // What the debug keys reach of the diagnostics (quib_app_base_diagnostics.cpp).
  // The video statistics box: 3-D verdict, image and sound counts, memory.
  virtual void ShowVideoStats();
  // The next "imageN.png" of the data folder's "_screenshots" from the drawn frame.
  virtual void TakeScreenshot();
  // The data folder's "_dump": an HTML list of every image with its memory
  // use, a thumbnail and a copy of each.
  virtual void DumpImages();
  // The profiler's report for the debug key.
  virtual std::string ProfilerResults();
  // 1 once the loading thread's work was handed over, 0 before.
  double GetLoadingProgress() const { return loadingCompletionHandled ? 1.0 : 0.0; }
  void ToggleDisplayOption(bool on);
  // A capability test ran and found no failure.
  bool HasWorking3D() const;
  // Every registered image frees its derived tables (before a display init).
  void ForEachImageB();
  // Every registered image frees all derived data, under the display's lock.
  void ForEachImageLocked();
  bool videoDrawOption = false;
  // Acts on one deferred message: every delivered message passes here once.
  void DeliverDeferredMessage(const platform::WindowMessage& message);
  // The demo player's keys (characters while a demo plays).
  void HandleDemoPlaybackKey(wchar_t ch);
  void UpdateFocusState();
  static bool ConsumeSysChar(wchar_t ch);
  void CopyToClipboard(const std::string& text) override;
  std::string GetClipboardText() override;
  void StartCursorThread();
  void UpdateCursor();
  int GetCursorId() const { return cursorId; }
  void EnableCustomCursors(bool enabled);
  // The image drawn as cursor `id` (0..12) instead of a system cursor; not owned.
  void SetImageCursor(int id, MemoryImage* image);
  void SetOverrideCursor(std::optional<platform::SystemCursor> cursor);
  // The tweakable constants re-read (Alt+R); replaceable by tests.
  std::function<bool()> reparseTweakables;
  MemoryImage* imageCursors[13] = {};
  std::optional<platform::SystemCursor> overrideCursor;
  bool systemCursorShown = true;
  bool profilerRecording = false;
  uint32_t lastActivityTick = 0;
  uint32_t activityStreakStart = 0;
  bool fpsRestartRequested = false;
  // The main window as the cursor thread reads it.
  std::atomic<platform::WindowHandle> cursorWindow{0};

  // --- screen modes and the display ---------------------------------------
  void SwitchScreenMode(bool wantWindowed, bool want3D, bool force);
  void SwitchScreenModeA(bool wantWindowed);
  void SwitchScreenModeB();
  void Switch3DMode(bool on, bool reinit);
  // Initialises the display in the main window; the display's result code.
  int ResetDisplay();
  // What the display reads of the application.
  int GetDrawWidth() override { return width; }
  int GetDrawHeight() override { return height; }
  int GetFullScreenBits() override { return fullScreenBits; }
  bool IsInSystemPopup() override { return inSystemPopup; }
  bool IsDisplayCursorAllowed() override { return displayCursorAllowed; }
  // The capability test, once per application (automatic 3-D choice or the
  // run-the-test switch); the display's 3-D flag follows its outcome.
  bool RunHardwareTest(DDInterface* display, platform::DisplayWindow* window) override;
  void SetRefreshSyncUnreliable(bool unreliable) override {
    if (unreliable) refreshSyncUnreliable = true;
  }

  // --- string table ------------------------------------------------------
  std::wstring GetString(const std::string& id, const std::wstring& defaultText) const;
  void SetString(const std::string& id, const std::wstring& text);

  // --- non-virtual operations --------------------------------------------
  // Ends the process with the code (static destructors run).
  [[noreturn]] void DoExit(int code);
  // Restarts the update timing so that time spent elsewhere is not caught up;
  // with relax, updates keep their backlog cleared for another 1000 ms.
  void ClearUpdateBacklog(bool relax);
  void DeleteDeferredObjects();
  void AccumulateUpdateTime();
  // Queues the object for deletion after the current update; an object queued
  // inside a nested loop dies when that loop's depth is left.
  void DeferDeleteFunction(std::function<void()> destroy);
  size_t DeferredCount() const { return deferredDeletions.size(); }
  // The window procedure of the main and the invisible window.
  platform::LResult WindowProc(platform::WindowHandle window, uint32_t message,
                               platform::WParam wparam, platform::LParam lparam);
  // Delivers the first deferred message (or all); true while messages remain
  // to deliver now (false also when the first waits for a later turn).
  bool ProcessDeferredMessage(bool oneOnly);
  bool IsScreenSaver() const { return screenSaverMode; }
  bool IsShutDown() const { return shutDown.load(); }
  // The loop's millisecond clock (the platform's tick count, 32-bit).
  static uint32_t TimeGetTime();

  // --- dialogs, URLs and the screen saver ----------------------------------
  static constexpr int kDialogYesIdOffset = 2000;
  static constexpr int kDialogNoIdOffset = 3000;
  void OnDialogButtonPressed(int dialogId, int buttonId) override;
  void OnDialogButtonReleased(int dialogId, int buttonId) override;
  // Runs before anything else in the window procedure; true: handled with `result`.
  bool FilterWindowMessage(platform::WindowHandle window, uint32_t message, platform::WParam wparam,
                           platform::LParam lparam, platform::LResult& result);
  // Screen-saver mode: input ends the program (4 mouse moves, a click or key).
  bool ScreenSaverFilter(platform::WindowHandle window, uint32_t message, platform::WParam wparam,
                         platform::LParam lparam, platform::LResult& result);
  // A capability test ran and found neither a failure nor a warning.
  bool Is3DRecommended() const;
  bool AppHasFocus() override { return hasFocus; }
  std::map<int, Dialog*> dialogMap;
  std::list<Dialog*> dialogList;  // in the order of adding
  // The page being opened (empty: none); the window procedure settles it.
  std::string pendingURL;
  uint32_t pendingURLTick = 0;
  bool shutdownAfterURL = false;
  uint32_t monitorPowerTick = 0;
  struct ScreenSaverState {
    bool closing = false;
    bool created = false;
    bool havePosition = false;
    int x = 0;
    int y = 0;
    int moves = 0;
  } screenSaver;

  // The widget tree asks for a cursor.
  void SetCursorId(int id) override;
  DialogListener* GetDialogListener() override { return this; }
  bool RunOneStep() override { return RunOneStep(nullptr); }
  // Clears the widget manager's held keys and the Ctrl and Alt flags.
  void ClearKeyStates();

  // --- images (ImageHost and the shared images) ---------------------------
  void SetDisplay(DDInterface* display);
  bool Is3DMode() override;
  void RemoveImageFromDisplay(MemoryImage* image) override;
  bool IsImage3DTarget(const Image* image) override;
  bool ReadTextureBits(MemoryImage* image) override;
  bool IsMinimized() override { return minimizedNow; }
  // (quib_app_base_images.cpp) The shared image kept under the pair of names
  // (matched without regard to case); made on the first request (empty for
  // names starting with "!", else loaded from the file). `created` tells
  // whether it was made now. A request that finds the entry still loading
  // in another thread waits for that load.
  ImageHandle GetSharedImage(const std::string& fileName, const std::string& variant,
                             bool* created = nullptr);
  // Deletes the shared images that no handle holds any more (when a handle
  // let go since the last time).
  void ReleaseUnusedSharedImages();
  int SharedImageCount();
  // A new surface image of the file's pixels (ImageLib::LoadImageFile with
  // its alpha image, or the reader a test installed), or null.
  DDImage* LoadImageFile(const std::string& fileName, bool commit);
  static void SetImageFileReader(ImageFileReader reader);
  // A new surface image of the rectangle of the image (parts outside it
  // transparent) with the image's cel layout; the caller owns it.
  DDImage* CopyImageRect(Image* image, const Rect& rect);
  // A new surface image holding a copy of the whole image; the caller owns it.
  DDImage* CopyImage(Image* image);

  // --- identity and settings ----------------------------------------------
  uint32_t randomSeed = 0;
  std::string companyCaptionPrefix;
  std::string companyName;
  std::string productName = "Product";
  std::wstring title = L"QuibApp";
  std::string registryKey;
  std::string startDirectory;
  int noUpdateCountdown = 0;
  int preferredX = -1;
  int preferredY = -1;
  int width = 640;
  int height = 480;
  int fullScreenBits = 32;
  double musicVolume = 0.85;
  double sfxVolume = 0.85;
  double savedMusicVolume = 0.0;
  double savedSfxVolume = 0.0;
  bool noSound = false;
  bool useFMod = false;
  bool commandLineRead = false;
  bool enforceSingleInstance = true;
  uint32_t registeredMessage = 0;
  // The process's command line as the system would give it: the program
  // name (quoted when it holds blanks), a blank and the parameters.
  std::string commandLine;

  // --- the framework resource manager -------------------------------------
  // The resources library lies above this one, so the manager is made through
  // an installed maker: the constructor makes it with this application, the
  // destructor deletes it with the deleter installed alongside (after the
  // widgets, before the shared images and the sound manager it releases into).
  // The framework's maker installs itself; a layer with a derived manager
  // installs its own before the application is made. Without a maker the
  // application has no resource manager.
  using ResourceManagerMaker = ResourceManager* (*)(QuibAppBase* app);
  using ResourceManagerDeleter = void (*)(ResourceManager* manager);
  // Answers whether a maker was installed before.
  static bool SetResourceManagerMaker(ResourceManagerMaker make, ResourceManagerDeleter destroy);
  static ResourceManagerMaker GetResourceManagerMaker();
  // Deletes the manager made at construction and adopts this one (a layer's
  // application with a manager of its own).
  void ReplaceResourceManager(ResourceManager* manager, ResourceManagerDeleter destroy);
  ResourceManager* resourceManager = nullptr;

  // --- owned objects and window state --------------------------------------
  WidgetManager* widgetManager = nullptr;
  std::list<platform::WindowMessage> deferredMessages;
  std::thread::id mainThreadId;
  // The kernel's id of the thread that built the application (crash reports).
  long primaryThreadId = 0;
  // How the crash reporter reaches this application.
  std::unique_ptr<CrashReportHost> crashReportHost;
  void RegisterWithCrashHandler();
  void UnregisterFromCrashHandler();
  bool windowHidden = false;
  std::atomic<bool> shutDown{false};
  bool shutdownPending = false;
  bool windowed = true;
  bool windowIsWindowedNow = true;
  bool windowedModeUnavailable = false;
  // Why, told when the player's options ask for a window all the same.
  std::string windowedModeUnavailableReason;
  bool fullScreenModeUnavailable = false;
  // Hands a fallback to OnDisplayFallback the first time it happens this run.
  void TellDisplayFallback(DisplayFallback fallback, const std::string& reason);
  unsigned displayFallbacksTold = 0;
  bool startedUp = false;
  uint32_t constructionTick = 0;
  platform::WindowHandle mainWindow = 0;
  platform::WindowHandle invisibleWindow = 0;
  bool screenSaverMode = false;
  bool inSystemPopup = false;
  bool displayCursorAllowed = true;
  bool tabletPC = false;
  DDInterface* ddInterface = nullptr;
  MusicInterface* musicInterface = nullptr;
  SoundManager* soundManager = nullptr;
  bool settingsRead = false;
  std::string productVersion;
  int muteCount = 0;
  int autoMuteCount = 0;
  bool mutedForFastForward = false;

  // --- loop timing ---------------------------------------------------------
  int updatesWithoutDrawing = 0;
  int updatePeriod = 10;
  bool drawingNow = false;
  bool lastDrawSkipped = false;
  // A frame was drawn but its presentation put off: the window is behind.
  bool drawnNotPresented = false;
  bool hasPendingDraw = true;
  double fractionalUpdates = 0.0;
  double updateTimeAccumulator = 0.0;
  uint32_t accumulatorTimeStamp = 0;
  uint32_t lastInputTime = 0;
  int sleepCount = 0;
  // How long the last timed pass that ended early would have waited.
  uint32_t pendingWaitMs = 0;
  // When a frame last found something to draw.
  uint32_t lastScreenChange = 0;
  // While the screen is still the loop lets up to this much update time fall
  // due before it wakes, then runs those updates together (as after a stall).
  uint32_t stillWaitLimitMs = 90;
  // Whether nothing on the screen moves, so that the loop may let updates
  // fall due together; a layer with more to show (a cursor) adds its own.
  virtual bool ScreenIsStill(uint32_t now);
  std::atomic<int> drawCount{0};
  int updateCount = 0;
  int updateState = 0;  // 0 pump, 1 update due, 2 updated, 3 done
  int nestingDepth = 0;
  double speedFactor = 1.0;
  bool paused = false;
  int fastForwardTarget = 0;
  bool fastForwardToEnd = false;
  bool singleStep = false;
  std::atomic<uint32_t> lastDrawTime{0};
  std::atomic<uint32_t> nextDrawTime{0};
  int stepMode = 0;  // 0 run, 1 one step requested, 2 stepped
  bool mouseInWindow = false;
  bool running = false;
  bool active = true;
  bool minimized = false;
  bool minimizedNow = false;
  bool windowDisabled = false;
  bool hasFocus = true;
  int totalDrawTime = 0;
  int lastPresentTime = 0;
  bool showFPS = false;
  int fpsMode = 0;
  // The diagnostic overlays shown with showFPS: frames per second (mode 0) or
  // the mouse position (mode 1), and during playback the demo time left. Made
  // on first use; software images, so that no display reset leaves them behind.
  std::unique_ptr<MemoryImage> fpsOverlay;
  std::unique_ptr<MemoryImage> demoTimeOverlay;
  std::unique_ptr<platform::SystemFont> overlayFont;
  int fpsFrames = 0;
  int fpsFigure = 0;
  bool fpsTimerStarted = false;
  uint64_t fpsTimerStartUs = 0;
  uint32_t lastDemoTimeTick = 0;
  bool demoTimeShown = false;
  void RenderOverlays();
  void DrawOverlays();
  // The text in opaque white on opaque black, 50 pixels wide.
  void RenderOverlay(std::unique_ptr<MemoryImage>& image, const std::string& text);
  std::atomic<bool> loadingThreadStarted{false};
  std::atomic<bool> loadingThreadFinished{false};
  std::atomic<bool> loadingCompletionHandled{false};
  std::atomic<bool> mainThreadRaised{false};
  std::atomic<bool> shutdownRequestedElsewhere{false};
  std::atomic<bool> cursorThreadRunning{false};
  bool forceRedraw = false;

  // --- demo state ----------------------------------------------------------
  bool recording = false;
  std::atomic<bool> playing{false};  // read by the cursor thread
  std::string demoPrefix = "quibapp";
  std::string demoFileName = "quibapp.dmo";
  // The oldest demo -recnum keeps no more: deleted once this one is written.
  std::string demoToReplace;
  int demoLength = 0;

  // --- registry settings (quib_app_base_registry.cpp) ---------------------
  // Values live under "SOFTWARE\" + the registry key; a value name may hold a
  // subkey path ("Test3D\RuntimeError"). Every operation but the erase is
  // recorded into and replayed from demos. All fail while the key is empty.
  enum class RegistryRoot { CurrentUser, LocalMachine };
  bool RegistryWrite(const std::string& valueName, uint32_t type, const void* data, uint32_t size);
  // Text without a terminating zero.
  bool RegistryWriteString(const std::string& valueName, const std::string& value);
  bool RegistryWriteInteger(const std::string& valueName, int value);
  bool RegistryWriteBoolean(const std::string& valueName, bool value);
  // `size`: the buffer's size on entry, the value's on return.
  bool RegistryRead(const std::string& valueName, uint32_t* type, void* data, uint32_t* size);
  bool RegistryReadRoot(const std::string& valueName, uint32_t* type, void* data, uint32_t* size,
                        RegistryRoot root);
  // True only for an existing 32-bit value; `value` is written only then.
  bool RegistryReadInteger(const std::string& valueName, int& value);
  bool RegistryReadBoolean(const std::string& valueName, bool& value);
  // A text value (at most 4096 bytes); `value` is written only on success.
  bool RegistryReadString(const std::string& valueName, std::string& value);
  void RegistryEraseValue(const std::wstring& valueName);
  // False when the previous run did not reach WriteSettings.
  bool previousRunEnded = true;

  // --- demo recording and playback (quib_app_base_demo.cpp) ---------------
  // The playback dialogs; answer the dialog's result.
  virtual int ShowDemoMarkerList();
  virtual int ShowJumpToTimeDialog();
  // The playback key S: the demo's music and sounds off, or back on.
  virtual void ToggleDemoSound();
  // The platform's modal dialogs while this application lives: drawn over
  // the current frame of the main window, answered by its keys and mouse
  // (quib_app_base_modal_dialog.cpp). Closed without a window or a display.
  platform::ModalDialogAnswer PresentModalDialog(const platform::ModalDialogRequest& request);
  // Set by the close message of the main or the invisible window; a replay's
  // data operations consume nothing from then on.
  bool closedByWindowMessage = false;
  bool customCursorsEnabled = false;
  // The mouse position of the demo (last recorded or played).
  std::atomic<int> demoMouseX{0};
  std::atomic<int> demoMouseY{0};
  struct DemoMarker {
    std::string name;
    int update = 0;
  };
  // Appends the time stamp of a new event (fillers first); the caller then
  // writes the kind bit, the command and the payload.
  void WriteDemoTimeStamp();
  // Reads the next event header when the last one was handled; answers
  // whether the event is due at the current update.
  bool ReadDemoTimeStamp();
  // Plays every recorded event due at the current update.
  void PlayDemoInput();
  // The demo file of a playback; false with the reason when it cannot be read.
  bool ReadDemoFile(std::string& error);
  // The same over the file's bytes.
  bool ReadDemoBytes(const uint8_t* data, size_t size, std::string& error);
  void WriteDemoFile();
  // Recording keeps the bytes in the demo; playback replaces them by the recorded ones.
  void DemoSyncBuffer(Buffer& buffer);
  void DemoSyncString(std::string& text);
  void DemoSyncBool(bool& flag);
  // An HTTP transfer's changed result (id, code, text), kept in step the same way.
  void DemoSyncTransferResult(uint32_t& id, int& code, std::string& text);
  // The whole file into the buffer; recorded and replayed unless bypassed.
  bool ReadBufferFromFile(const std::string& fileName, Buffer& out, bool bypassDemo);
  // Records a deferred window message taken off the queue (while recording).
  void RecordDemoMessage(const platform::WindowMessage& message);
  // Records the mouse entering or leaving the drawing area (timer check).
  void RecordDemoMouseCrossing(bool entered);
  // Takes the display's refresh rate; records the display state (command 23).
  void SyncRefreshRate();
  // Records the hand-over from the finished loading thread.
  void RecordDemoLoadingDone();
  // Playback: the display state recorded when the recording's display started.
  void ReadDemoDisplayState();
  // Recording: marks the current update with a name, listed by the marker list
  // when the demo is played.
  void AddDemoMarker(const std::string& name);
  // Playback: no event is left to read.
  bool DemoStreamEnded() const;
  // Playback: the demo's time left at an update, in seconds.
  int DemoSecondsLeft(int update) const;
  Buffer demoBuffer;
  int lastDemoEventUpdate = 0;
  bool demoEventDue = true;
  bool demoEventShort = false;
  int demoCommand = 0;
  int demoEventCount = -1;
  bool loadingCompletionRecorded = false;
  std::vector<DemoMarker> demoMarkers;

  // --- input and display options -------------------------------------------
  bool debugKeysEnabled = false;
  bool ctrlDown = false;
  bool altDown = false;
  int refreshRate = 100;
  bool refreshSyncedUpdates = false;
  bool refreshSyncUnreliable = false;
  int refreshSyncMisses = 0;
  uint32_t refreshSyncCheckTime = 0;
  int refreshSyncCheckCount = 0;
  bool waitForVSync = false;
  bool autoChoose3D = false;
  bool runHardwareTest = false;
  // Minimum and recommended video memory in MB for the capability test.
  uint32_t hardwareTestMinMemory = 6;
  uint32_t hardwareTestRecMemory = 14;
  std::unique_ptr<D3DTester> d3dTester;  // the capability test's outcome once it ran
  int cursorId = 0;
  bool modeChanged3D = false;
  Rect screenRect;

  // --- idle blanking and presentation (process-wide in the design) ---------
  bool screenBlanked = false;
  bool presentFailed = false;
  uint32_t lastRecoveryTime = 0;
  uint32_t lastIdleCheck = 0;
  uint32_t lastScreenSaverRead = 0;
  bool screenSaverReadOnce = false;
  uint32_t idleLimit = 60000;
  bool screenSaverActive = true;

 protected:
  // Presents through the display; true when the frame reached the screen.
  virtual bool PresentScreen(const Rect* rect);

 private:
  struct DeferredDeletion {
    int depth;
    std::function<void()> destroy;
  };
  // The two questions at exit about keeping hardware acceleration.
  void AskHardwareAccelerationQuestions();
  void DeleteAllDialogs();
  void FractionalUpdateSequence(float updatesPerFrame, bool fastForward);
  void IdleCheck(uint32_t now);
  void PollRaiseRequests();
  DDInterface* ownedDisplay = nullptr;
  // The display's fatal text for a result code.
  std::wstring DisplayFailureText(int result);
  // The result's name and the display's own words, for a log or a notice.
  std::string DisplayFailureReason(int result) const;
  // The 3-D renderer's registry value (its failure text) under the application's key.
  void WriteRendererRegistryText(const std::string& name, const std::string& text);
  void StartLoadingThread();
  std::thread loadingThread;
  void CursorThreadProc();
  // Sets the shut-down flag, wakes the cursor thread and waits for its end.
  void StopCursorThread();
  // The pointer moved: the cursor thread, resting until then, looks again.
  void WakeCursorThread();
  std::mutex cursorWakeMutex;
  std::condition_variable cursorWake;
  bool cursorMoved = false;  // under cursorWakeMutex
  void DeliverMouseMessage(const platform::WindowMessage& message);
  // A key's press (or repeat) to the focused widget, if the application lets it act.
  void DeliverKeyDown(int key, const platform::WindowMessage& message);
  void CheckMouseInWindow();
  std::thread cursorThread;

  std::map<std::pair<std::string, std::string>, SharedImageEntry> sharedImageMap;
  // Shared entries whose image is being made outside the image-set lock.
  std::mutex sharedImageLoadMutex;
  std::condition_variable sharedImageLoaded;
  std::set<const SharedImageEntry*> sharedImagesLoading;
  std::map<std::string, std::wstring> stringTable;
  std::list<DeferredDeletion> deferredDeletions;
  platform::SingleInstanceLock instanceLock;
  // Real time of the last look for raise requests (a system call per look).
  std::chrono::steady_clock::time_point lastRaisePoll{};
  uint32_t fastForwardBurstStart = 0;
  // The deleter that belongs to the maker of this application's manager.
  ResourceManagerDeleter resourceManagerDeleter = nullptr;
  platform::ModalDialogPresenter previousModalDialogPresenter;
};

// Removes what demo writes an earlier run cut short left (the program's own
// temporary form only): beside every demo of `folder` and beside `demo`, the
// demo being recorded (empty when none is: a demo played is only read, and
// its folder is the player's).
void SweepDemoLeftovers(const std::string& folder, const std::string& demo);

// Lists the files named prefix, a number and ".dmo" in the folder (a name
// ending in a separator; empty: the current folder) and answers the highest
// number (0 when none). With `oldest` and at least `keep` numbers found,
// names there the file of the lowest number (deleting it is the caller's).
int FindDemoNumber(const std::string& folder, const std::string& prefix, int keep,
                   std::string* oldest);

// Notes the per-user data folder, where a crash report goes when the
// program's folder takes no files (read when nothing else may run).
void NoteCrashReportFolder();

// A name counts as absolute with a drive ("c:..."), a "\" as third character,
// or a leading separator.
bool IsAbsoluteFileName(const std::string& name);

}  // namespace Quib
