/*
 * Simulates a display adapter and its DirectDraw service inside the process, on top of a
 * description of a machine. DisplaySystem holds the one shared state: the machine, the current
 * screen mode, the free video memory, the injected faults and the call counts. The DirectDraw
 * calls that can fail ask TakeFault first and pass on an injected error before they change
 * anything. A caller sets the cooperative level before it changes the mode or creates a primary
 * surface, since both depend on what that call stored. Leaving exclusive mode, or destroying an
 * exclusive object, puts the desktop mode back.
 */
#include "platform/ddraw.h"

#include <sys/stat.h>
#include <algorithm>
#include <ctime>

#include "platform/file_names.h"

namespace platform {

// Appends three sizes at 16 bits, then the same three at 32, so the run goes from 640x480x16 to
// 1024x768x32.
DisplayMachine::DisplayMachine() {
  for (int bits : {16, 32})
    for (const auto& [w, h] : {std::pair{640, 480}, {800, 600}, {1024, 768}})
      modes.push_back({w, h, bits});
}

DisplaySystem::DisplaySystem() { Reset(); }

DisplaySystem& DisplaySystem::Get() {
  // Built on the first call, which the language makes safe between threads, and shared by every
  // later caller.
  static DisplaySystem system;
  return system;
}

// Also serves as the constructor's setup. The screen starts in the machine's desktop mode with all
// of its video memory free, whatever was charged before.
void DisplaySystem::Reset(const DisplayMachine& machine) {
  std::lock_guard lock(mutex_);
  machine_ = machine;
  faults_.clear();
  calls_.clear();
  screenWidth_ = machine.desktopWidth;
  screenHeight_ = machine.desktopHeight;
  screenFormat_ = machine.desktopFormat;
  modeChanged_ = false;
  freeVideo_ = machine.videoMemory;
  primaryExists = false;
}

void DisplaySystem::InjectFault(const std::string& operation, HResult result, int skip, int count) {
  std::lock_guard lock(mutex_);
  faults_[operation].push_back({result, skip, count});
}

void DisplaySystem::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

// Faults queued for one operation are tried in order, and the first one ready to fire ends the
// search. A skip therefore only counts down on calls that get as far as its fault. With A (skip 0,
// count 1) queued before B (skip 1, count 1), call 1 fails with A, call 2 uses up B's skip and
// succeeds, and call 3 fails with B.
HResult DisplaySystem::TakeFault(const char* operation) {
  std::lock_guard lock(mutex_);
  const std::string_view name(operation);
  // Counted before the faults are looked at, so calls made to fail are in CallCount too.
  if (auto counted = calls_.find(name); counted != calls_.end())
    ++counted->second;
  else
    calls_.emplace(name, 1);
  if (faults_.empty()) return dderr::kOk;
  auto it = faults_.find(name);
  if (it == faults_.end()) return dderr::kOk;
  HResult result = dderr::kOk;
  for (Fault& fault : it->second) {
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.count == 0) continue;
    // A negative count is never decremented, so it never reaches zero and the fault stays until
    // ClearFaults or Reset.
    if (fault.count > 0) --fault.count;
    result = fault.result;
    break;
  }
  std::erase_if(it->second, [](const Fault& f) { return f.count == 0; });
  return result;
}

int DisplaySystem::CallCount(const std::string& operation) {
  std::lock_guard lock(mutex_);
  auto it = calls_.find(std::string_view(operation));
  return it == calls_.end() ? 0 : it->second;
}

void DisplaySystem::SetScreen(int width, int height, const PixelFormat& format, bool changed) {
  screenWidth_ = width;
  screenHeight_ = height;
  screenFormat_ = format;
  modeChanged_ = changed;
}

// The desktop size is accepted at 16 and 32 bits even when the mode list lacks it; other modes
// need an exact entry.
bool DisplaySystem::HasMode(const DisplayMode& mode) const {
  if (mode.width == machine_.desktopWidth && mode.height == machine_.desktopHeight &&
      (mode.bitCount == 16 || mode.bitCount == 32))
    return true;
  return std::find(machine_.modes.begin(), machine_.modes.end(), mode) != machine_.modes.end();
}

bool DisplaySystem::TakeVideoMemory(size_t bytes) {
  // Signed, so the comparison and the subtraction below stay in one signed type.
  long long current = freeVideo_.load();
  do {
    if (current < static_cast<long long>(bytes)) return false;
  } while (!freeVideo_.compare_exchange_weak(current, current - static_cast<long long>(bytes)));
  return true;
}

void DisplaySystem::GiveVideoMemory(size_t bytes) { freeVideo_ += static_cast<long long>(bytes); }

// --- DirectDraw ---

HResult DirectDrawCreate(DirectDraw** out) {
  // A null argument returns before TakeFault, so such a call is neither counted nor uses up a
  // fault.
  if (out == nullptr) return dderr::kInvalidParams;
  *out = nullptr;
  if (HResult r = DisplaySystem::Get().TakeFault("DirectDrawCreate"); r != dderr::kOk) return r;
  *out = new DirectDraw();
  return dderr::kOk;
}

HResult DirectDrawCreateEx(DirectDraw** out) {
  if (out == nullptr) return dderr::kInvalidParams;
  *out = nullptr;
  if (HResult r = DisplaySystem::Get().TakeFault("DirectDrawCreateEx"); r != dderr::kOk) return r;
  *out = new DirectDraw();
  return dderr::kOk;
}

// Null stands for an entry point the machine does not have, as a failed lookup in a library would.
DirectDrawCreateFn FindDirectDrawEntry(const std::string& name) {
  const DisplayMachine& machine = DisplaySystem::Get().Machine();
  if (name == "DirectDrawCreate" && machine.hasCreate) return &DirectDrawCreate;
  if (name == "DirectDrawCreateEx" && machine.hasCreateEx) return &DirectDrawCreateEx;
  return nullptr;
}

DirectDraw::~DirectDraw() {
  // Letting go of the object gives the desktop its mode back.
  if (exclusive_) RestoreDisplayMode();
}

int DirectDraw::AddRef() { return ++refs_; }

int DirectDraw::Release() {
  // The count is kept in a local because the members are gone after the delete.
  const int left = --refs_;
  if (left == 0) delete this;
  return left;
}

HResult DirectDraw::QueryInterface(DirectDraw** out) {
  if (out == nullptr) return dderr::kInvalidParams;
  if (HResult r = DisplaySystem::Get().TakeFault("QueryInterface"); r != dderr::kOk) {
    *out = nullptr;
    return r;
  }
  // The caller gets this same object with one more reference, which needs its own Release.
  AddRef();
  *out = this;
  return dderr::kOk;
}

HResult DirectDraw::SetCooperativeLevel(DisplayWindow* window, uint32_t flags) {
  if (HResult r = DisplaySystem::Get().TakeFault("SetCooperativeLevel"); r != dderr::kOk) return r;
  const bool exclusive = (flags & kCoopExclusive) != 0;
  // Exclusive mode needs the full-screen flag and a window. The check comes before any member
  // changes, so a refused call keeps the old level.
  if (exclusive && ((flags & kCoopFullScreen) == 0 || window == nullptr))
    return dderr::kInvalidParams;
  if (!exclusive && exclusive_) RestoreDisplayMode();
  window_ = window;
  exclusive_ = exclusive;
  return dderr::kOk;
}

HResult DirectDraw::SetDisplayMode(int width, int height, int bitCount) {
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("SetDisplayMode"); r != dderr::kOk) return r;
  if (!exclusive_) return dderr::kNoExclusiveMode;
  if (!system.HasMode({width, height, bitCount})) return dderr::kInvalidMode;
  // Any accepted depth other than 16 gets the 32-bit format.
  const PixelFormat format = bitCount == 16 ? system.Machine().format16 : system.Machine().format32;
  system.SetScreen(width, height, format, true);
  return dderr::kOk;
}

HResult DirectDraw::RestoreDisplayMode() {
  DisplaySystem& system = DisplaySystem::Get();
  const DisplayMachine& m = system.Machine();
  system.SetScreen(m.desktopWidth, m.desktopHeight, m.desktopFormat, false);
  return dderr::kOk;
}

// Primary surfaces take their size and format from the screen; others take them from desc. A
// failure leaves *out unwritten.
HResult DirectDraw::CreateSurface(const SurfaceDesc* desc, DirectDrawSurface** out) {
  if (desc == nullptr || out == nullptr) return dderr::kInvalidParams;
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("CreateSurface"); r != dderr::kOk) return r;
  const uint32_t caps = (desc->flags & kDescCaps) != 0 ? desc->caps : 0;
  if ((caps & kCapsPrimarySurface) != 0) {
    if (window_ == nullptr) return dderr::kNoCooperativeLevelSet;
    if (system.primaryExists) return dderr::kPrimarySurfaceAlreadyExists;
    const bool chain = (caps & kCapsFlip) != 0;
    // A flipping primary needs exclusive mode, the complex flag and exactly one back buffer.
    // Without exclusive mode the error is kNoExclusiveMode, even if the description is wrong too;
    // an exclusive caller asking for two back buffers gets kInvalidParams.
    if (chain && (!exclusive_ || (desc->flags & kDescBackBufferCount) == 0 ||
                  desc->backBufferCount != 1 || (caps & kCapsComplex) == 0))
      return exclusive_ ? dderr::kInvalidParams : dderr::kNoExclusiveMode;
    const int w = system.ScreenWidth();
    const int h = system.ScreenHeight();
    const PixelFormat format = system.ScreenFormat();
    DirectDrawSurface* primary = DirectDrawSurface::Make(w, h, format, caps | kCapsVideoMemory);
    if (chain) {
      DirectDrawSurface* back = DirectDrawSurface::Make(
          w, h, format, kCapsBackBuffer | kCapsVideoMemory | (caps & kCaps3DDevice));
      primary->AttachBackBuffer(back);
      // Gives up the reference held since Make; the pointer is not used here again.
      back->Release();
    }
    primary->SetPresentWindow(window_);
    system.primaryExists = true;
    *out = primary;
    return dderr::kOk;
  }
  if ((desc->flags & (kDescWidth | kDescHeight)) != (kDescWidth | kDescHeight) ||
      desc->width <= 0 || desc->height <= 0)
    return dderr::kInvalidParams;
  // A side of 16384 still passes; 16385 does not.
  if (desc->width > 16384 || desc->height > 16384) return dderr::kTooBigSize;
  PixelFormat format = system.ScreenFormat();
  if ((desc->flags & kDescPixelFormat) != 0) format = desc->format;
  if (format.bitCount != 8 && format.bitCount != 16 && format.bitCount != 24 &&
      format.bitCount != 32)
    return dderr::kInvalidPixelFormat;
  uint32_t surfaceCaps = caps;
  if ((caps & (kCapsVideoMemory | kCapsSystemMemory)) == 0) surfaceCaps |= kCapsVideoMemory;
  DirectDrawSurface* surface =
      DirectDrawSurface::Make(desc->width, desc->height, format, surfaceCaps);
  if (!surface->ChargeVideoMemory()) {
    // Without an explicit place the surface may live in system memory.
    surface->Release();
    // Tests the caller's caps, not surfaceCaps, where the video memory bit may have been added as
    // a default. Only an explicit request for video memory fails here.
    if ((caps & kCapsVideoMemory) != 0) return dderr::kOutOfVideoMemory;
    surface = DirectDrawSurface::Make(desc->width, desc->height, format, caps | kCapsSystemMemory);
  }
  *out = surface;
  return dderr::kOk;
}

HResult DirectDraw::CreateClipper(uint32_t, DirectDrawClipper** out) {
  if (out == nullptr) return dderr::kInvalidParams;
  *out = nullptr;
  if (HResult r = DisplaySystem::Get().TakeFault("CreateClipper"); r != dderr::kOk) return r;
  *out = new DirectDrawClipper();
  return dderr::kOk;
}

HResult DirectDraw::GetMonitorFrequency(unsigned* frequency) {
  if (frequency == nullptr) return dderr::kInvalidParams;
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("GetMonitorFrequency"); r != dderr::kOk) return r;
  // Zero in the machine description means the frequency cannot be reported.
  if (system.Machine().monitorFrequency == 0) return dderr::kUnsupported;
  *frequency = system.Machine().monitorFrequency;
  return dderr::kOk;
}

HResult DirectDraw::FlipToGDISurface() {
  if (HResult r = DisplaySystem::Get().TakeFault("FlipToGDISurface"); r != dderr::kOk) return r;
  return exclusive_ ? dderr::kOk : dderr::kNotFound;
}

HResult DirectDraw::GetAvailableVidMem(uint32_t, uint32_t* total, uint32_t* free) {
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("GetAvailableVidMem"); r != dderr::kOk) return r;
  // Either pointer may be null when the caller wants just one figure.
  if (total != nullptr) *total = system.Machine().videoMemory;
  if (free != nullptr) *free = system.FreeVideoMemory();
  return dderr::kOk;
}

HResult DirectDraw::GetDisplayMode(SurfaceDesc* desc) {
  if (desc == nullptr) return dderr::kInvalidParams;
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("GetDisplayMode"); r != dderr::kOk) return r;
  desc->flags = kDescWidth | kDescHeight | kDescPixelFormat;
  // The current mode, which differs from the desktop's after SetDisplayMode.
  desc->width = system.ScreenWidth();
  desc->height = system.ScreenHeight();
  desc->format = system.ScreenFormat();
  return dderr::kOk;
}

HResult DirectDraw::GetDeviceIdentifier(DeviceIdentifier* out, uint32_t) {
  if (out == nullptr) return dderr::kInvalidParams;
  DisplaySystem& system = DisplaySystem::Get();
  if (HResult r = system.TakeFault("GetDeviceIdentifier"); r != dderr::kOk) return r;
  *out = system.Machine().adapter;
  return dderr::kOk;
}

// A bare name is answered from the machine description, a name with a slash or backslash from the
// file's modification time. Zero means the year is unknown.
int DriverFileYear(const std::string& driverName) {
  if (driverName.find_first_of("/\\") == std::string::npos) {
    const DisplayMachine& machine = DisplaySystem::Get().Machine();
    return driverName == machine.adapter.driver ? machine.driverYear : 0;
  }
  const std::string path = ResolveFileName(driverName);
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  std::tm utc{};
  if (gmtime_r(&info.st_mtime, &utc) == nullptr) return 0;
  // tm_year counts from 1900, so 99 gives 1999. UTC keeps the result independent of the local time
  // zone.
  return utc.tm_year + 1900;
}

}  // namespace platform
