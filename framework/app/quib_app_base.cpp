/*
 * Builds and tears down the application object and implements its string table, volumes, sample
 * playback and image copying. The constructor publishes the object in gQuibAppBase, then fills in
 * identity, strings and the widget manager, and makes the resource manager last. Shutdown does its
 * work once and on the main thread; the destructor calls it and then deletes the owned objects in
 * an order where users go before what they use. The volume setters store the wanted value and pass
 * on zero while muteCount is positive, so muting never loses a setting.
 */
#include "framework/app/quib_app_base.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "framework/app/d3d_tester.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/scoped_crit_lock.h"
#include "framework/imagelib/j2k_reader.h"
#include "framework/sound/create_music_interface.h"
#include "framework/sound/music_interface.h"
#include "framework/sound/sound_manager.h"
#include "framework/util/app_instance.h"
#include "framework/util/random_generator.h"
#include "framework/util/string_utils.h"
#include "framework/widgets/widget.h"
#include "framework/widgets/widget_manager.h"
#include "platform/clock.h"
#include "platform/system_font.h"
#include "platform/code_page.h"
#include "platform/message_box.h"
#include "platform/product_version.h"
#include "platform/service_libraries.h"
#include "platform/user_folders.h"
#include "platform/window_service.h"

namespace Quib {

// The optional libraries found at construction (null handles in the design).
bool gHasVersionLibrary = false;
bool gHasDisplayLibrary = false;
bool gHasSoundLibrary = false;

namespace {
// Constant-initialised, so a maker installed during static start-up stays.
QuibAppBase::ResourceManagerMaker gResourceManagerMaker = nullptr;
QuibAppBase::ResourceManagerDeleter gResourceManagerDeleter = nullptr;
}  // namespace

// Affects only applications built later: an existing one keeps its own copy of the deleter. A null
// maker also drops the deleter, so the pair stays matched.
bool QuibAppBase::SetResourceManagerMaker(ResourceManagerMaker make,
                                          ResourceManagerDeleter destroy) {
  const bool had = gResourceManagerMaker != nullptr;
  gResourceManagerMaker = make;
  gResourceManagerDeleter = make != nullptr ? destroy : nullptr;
  return had;
}

// The present manager is deleted before the new one is adopted, so `manager` must be a different
// object. Without a deleter the old one is merely let go and stays its maker's to free.
void QuibAppBase::ReplaceResourceManager(ResourceManager* manager, ResourceManagerDeleter destroy) {
  if (resourceManager != nullptr && resourceManagerDeleter != nullptr)
    resourceManagerDeleter(resourceManager);
  resourceManager = manager;
  resourceManagerDeleter = manager != nullptr ? destroy : nullptr;
}

QuibAppBase::ResourceManagerMaker QuibAppBase::GetResourceManagerMaker() {
  return gResourceManagerMaker;
}

// Keeps the low 32 bits, so the value wraps after about 49.7 days. Unsigned differences stay right
// across the wrap: 0x10 - 0xFFFFFFF0 gives 32 ms.
uint32_t QuibAppBase::TimeGetTime() { return static_cast<uint32_t>(platform::TickCountMs()); }

QuibAppBase::QuibAppBase() {
  gQuibAppBase = this;
  gHasVersionLibrary = platform::ServiceLibraryAvailable(platform::ServiceLibrary::Version);
  gHasDisplayLibrary = platform::ServiceLibraryAvailable(platform::ServiceLibrary::Display);
  gHasSoundLibrary = platform::ServiceLibraryAvailable(platform::ServiceLibrary::Sound);
  const std::string module = platform::ProgramPath();
  // A virtual call from a constructor reaches this class's version, not an override in a derived
  // application.
  productVersion = GetProductVersion(module);
  startDirectory = std::filesystem::path(module).parent_path().string();
  constructionTick = TimeGetTime();
  RegisterWithCrashHandler();
  ImageLib::LoadJ2KCodec();
  lastDrawTime = constructionTick;
  nextDrawTime = constructionTick;
  stringTable = {
      {"DIALOG_BUTTON_OK", L"OK"},
      {"DIALOG_BUTTON_CANCEL", L"CANCEL"},
      {"UPDATE_CHECK_TITLE", L"Update Check"},
      {"UPDATE_CHECK_BODY", L"Checking if there are any updates available for this product ..."},
      {"UP_TO_DATE_TITLE", L"Up to Date"},
      {"UP_TO_DATE_BODY", L"There are no updates available for this product at this time."},
      {"NEW_VERSION_TITLE", L"New Version"},
      {"NEW_VERSION_BODY",
       L"There is an update available for this product.  Would you like to visit the web site "
       L"to download it?"},
  };
  demoPrefix = "quibapp";
  demoFileName = demoPrefix + ".dmo";
  widgetManager = new WidgetManager(this);
  // The presenter captures this object, so the destructor has to put the previous one back before
  // the object is gone.
  previousModalDialogPresenter = platform::SetModalDialogPresenter(
      [this](const platform::ModalDialogRequest& request) { return PresentModalDialog(request); });
  if (gResourceManagerMaker != nullptr) {
    // The maker receives an application whose base part is filled in, but whose derived
    // constructors have not run yet; it must not rely on anything they set up.
    resourceManager = gResourceManagerMaker(this);
    if (resourceManager != nullptr) resourceManagerDeleter = gResourceManagerDeleter;
  }
}

QuibAppBase::~QuibAppBase() {
  // The overlays are images of this application: they go while it is whole.
  fpsOverlay.reset();
  demoTimeOverlay.reset();
  UnregisterFromCrashHandler();
  platform::SetModalDialogPresenter(std::move(previousModalDialogPresenter));
  // Runs this class's version, as derived parts are already destroyed. It does nothing if the
  // application was shut down before, and on a thread other than the main one it only leaves a
  // request.
  Shutdown();
  // Shut down on another thread: the cursor thread is stopped here.
  if (cursorThread.joinable()) StopCursorThread();
  AskHardwareAccelerationQuestions();
  DeleteAllDialogs();
  WriteDemoFile();  // only while recording
  // Whatever is still queued dies with the application.
  nestingDepth = 0;
  // With the depth at zero, objects queued inside nested loops are due as well.
  DeleteDeferredObjects();
  platform::WindowService& windows = platform::Windows();
  if (invisibleWindow != 0) {
    const platform::WindowHandle window = invisibleWindow;
    // Cleared first, so that code run while the window is being destroyed does not find the dying
    // handle here.
    invisibleWindow = 0;
    windows.DestroyWindow(window);
  }
  delete widgetManager;
  widgetManager = nullptr;
  // Its image handles and sound ids go back while the shared images and the
  // sound manager still live.
  if (resourceManager != nullptr && resourceManagerDeleter != nullptr)
    resourceManagerDeleter(resourceManager);
  resourceManager = nullptr;
  {
    ScopedCritLock lock(&imageSetLock);
    // The entries stay in the map with a null image; the map itself goes with the other members.
    for (auto& [key, entry] : sharedImageMap) {
      delete entry.image;
      entry.image = nullptr;
    }
  }
  if (ownedDisplay != nullptr) {
    // Clears ddInterface and nativeDisplay before the object behind them is deleted. A display
    // that was only lent through SetDisplay is not deleted here.
    if (ddInterface == ownedDisplay) SetDisplay(nullptr);
    delete ownedDisplay;
  }
  delete musicInterface;
  musicInterface = nullptr;
  delete soundManager;
  soundManager = nullptr;
  if (mainWindow != 0) {
    const platform::WindowHandle window = mainWindow;
    mainWindow = 0;
    windows.DestroyWindow(window);
  }
  if (loadingThread.joinable()) loadingThread.join();
  gQuibAppBase = nullptr;
}

// The default serves only a missing id; an entry set to an empty text is returned as it is.
std::wstring QuibAppBase::GetString(const std::string& id, const std::wstring& defaultText) const {
  auto it = stringTable.find(id);
  return it == stringTable.end() ? defaultText : it->second;
}

void QuibAppBase::SetString(const std::string& id, const std::wstring& text) {
  stringTable[id] = text;
}

MusicInterface* QuibAppBase::CreateMusicInterface(platform::WindowHandle window) {
  // Without sound the caller still gets an object, a plain MusicInterface, rather than null. In
  // both cases the caller owns the result.
  if (noSound) return new MusicInterface();
  return ::Quib::CreateMusicInterface(reinterpret_cast<void*>(window), useFMod).release();
}

void QuibAppBase::PlaySample(int soundId) {
  if (soundManager == nullptr) return;
  if (SoundInstance* instance = soundManager->GetSoundInstance(static_cast<unsigned>(soundId)))
    instance->Play(false, true);
}

void QuibAppBase::PlaySampleWithPan(int soundId, int pan) {
  if (soundManager == nullptr) return;
  if (SoundInstance* instance = soundManager->GetSoundInstance(static_cast<unsigned>(soundId))) {
    instance->SetPan(pan);
    instance->Play(false, true);
  }
}

double QuibAppBase::GetMasterVolume() {
  return soundManager != nullptr ? soundManager->GetMasterVolume() : 0.0;
}
double QuibAppBase::GetMusicVolume() { return musicVolume; }
double QuibAppBase::GetSfxVolume() { return sfxVolume; }
bool QuibAppBase::IsMuted() { return muteCount > 0; }

void QuibAppBase::SetMasterVolume(double volume) {
  sfxVolume = volume;
  if (soundManager != nullptr) soundManager->SetMasterVolume(volume);
}

// The wanted volume is stored even while muted. With muteCount 1, setting 0.5 stores 0.5 and sends
// 0.0; the Unmute that brings the count to 0 sends 0.5.
void QuibAppBase::SetMusicVolume(double volume) {
  musicVolume = volume;
  if (musicInterface != nullptr) musicInterface->SetVolume(muteCount > 0 ? 0.0 : volume);
}

void QuibAppBase::SetSfxVolume(double volume) {
  sfxVolume = volume;
  if (soundManager != nullptr) soundManager->SetVolume(muteCount > 0 ? 0.0 : volume);
}

// Mutes nest: two calls need two Unmutes before sound returns. Setting each volume to its own
// stored value makes the setters look at the new count.
void QuibAppBase::Mute(bool automatic) {
  ++muteCount;
  if (automatic) ++autoMuteCount;
  SetMusicVolume(musicVolume);
  SetSfxVolume(sfxVolume);
}

void QuibAppBase::Unmute(bool automatic) {
  if (muteCount > 0) {
    --muteCount;
    if (automatic) --autoMuteCount;
  }
  SetMusicVolume(musicVolume);
  SetSfxVolume(sfxVolume);
}

void QuibAppBase::ClearKeyStates() {
  if (widgetManager != nullptr)
    std::fill(std::begin(widgetManager->keyDown), std::end(widgetManager->keyDown), false);
  ctrlDown = false;
  altDown = false;
}

// std::exit does not unwind the stack, so local objects of the callers are not destroyed.
void QuibAppBase::DoExit(int code) { std::exit(code); }

void QuibAppBase::Shutdown() {
  // A default thread id means that no main thread has been noted yet; then any thread may go on.
  if (std::this_thread::get_id() != mainThreadId && mainThreadId != std::thread::id()) {
    shutdownRequestedElsewhere = true;
    return;
  }
  if (shutDown) return;
  shutdownPending = true;
  // Set before the hook below, so that a Shutdown called from inside it returns at once.
  shutDown = true;
  OnShutdownStarting();
  if (playing) {
    // The volumes saved aside go back before WriteSettings runs, so that it does not find those of
    // the playback.
    SetMusicVolume(savedMusicVolume);
    SetSfxVolume(savedSfxVolume);
  }
  StopCursorThread();
  if (musicInterface != nullptr) musicInterface->StopAllMusic();
  if (!windowIsWindowedNow && ddInterface != nullptr && ddInterface->directDraw != nullptr)
    (void)ddInterface->directDraw->RestoreDisplayMode();
  if (mainWindow != 0) platform::Windows().ShowWindow(mainWindow, platform::ShowCommand::Hide);
  // A run that ends before its settings were read must not write its defaults over the stored
  // ones.
  if (settingsRead) WriteSettings();
  (void)ImageLib::FreeJ2KCodec();
}

bool QuibAppBase::StartUpPathHook(const std::string&) { return false; }

// Takes no ownership: ownedDisplay is left alone, and a display replaced here is not deleted.
void QuibAppBase::SetDisplay(DDInterface* display) {
  ddInterface = display;
  nativeDisplay = display;
}

bool QuibAppBase::Is3DMode() { return ddInterface != nullptr && ddInterface->is3DMode; }

void QuibAppBase::RemoveImageFromDisplay(MemoryImage* image) {
  if (ddInterface != nullptr) ddInterface->RemoveImage(image);
}

bool QuibAppBase::ReadTextureBits(MemoryImage* image) {
  return ddInterface != nullptr && ddInterface->renderer &&
         ddInterface->renderer->ReadTextureBits(image);
}

bool QuibAppBase::IsImage3DTarget(const Image* image) {
  const DDImage* surfaceImage = dynamic_cast<const DDImage*>(image);
  return surfaceImage != nullptr && surfaceImage->Is3DTarget();
}

// Picks the cheapest exact way to the pixels: software images hand over their bits, other images
// are drawn into the copy. The caller owns the result, which is null only for a null image.
DDImage* QuibAppBase::CopyImage(Image* image) {
  if (image == nullptr) return nullptr;
  DDImage* copy = new DDImage(ddInterface);
  if (auto* software = dynamic_cast<MemoryImage*>(image)) {
    // A software image gives its pixels exactly and keeps the form it is in:
    // a palettized one is read through its table, a released one gives up
    // the bits rebuilt for the copy again.
    if (software->IsPalettized()) {
      // The copy is not palettized: each index is replaced by its colour, so index 3 becomes
      // colorTable[3].
      std::vector<uint32_t> pixels(static_cast<size_t>(software->PixelCount()));
      for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = software->colorTable[software->colorIndices[i]];
      copy->SetBits(pixels.data(), software->width, software->height, true);
    } else {
      // Has to be noted before GetBits, which rebuilds the missing bits and so hides that they
      // were released.
      const bool released = software->bits == nullptr && software->displayBits != nullptr;
      copy->SetBits(software->GetBits(), software->width, software->height, true);
      if (released) software->ReleaseBits();
    }
  } else {
    copy->Create(image->width, image->height);
    Graphics g(copy);
    g.DrawImage(image, 0, 0);
  }
  copy->CopyCelLayout(image);
  return copy;
}

}  // namespace Quib
