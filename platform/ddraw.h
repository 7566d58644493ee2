#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ddraw_surface.h"
#include "platform/ddraw_types.h"

namespace platform {

class DisplayWindow;

struct DisplayMode {
  int width = 0;
  int height = 0;
  int bitCount = 0;
  bool operator==(const DisplayMode&) const = default;
};

// Who the display adapter says it is.
struct DeviceIdentifier {
  std::string driver;       // the driver file's name
  std::string description;  // the adapter's description
  std::array<uint8_t, 16> deviceGuid{};
};

// The machine the surface service pretends to run on: the desktop, the
// full-screen modes, the monitor, the video memory and which creation entry
// points exist. Tests set it before they make a display.
struct DisplayMachine {
  int desktopWidth = 1024;
  int desktopHeight = 768;
  PixelFormat desktopFormat = kFormatRgb32;
  // Full-screen modes; the desktop's size is always offered as well.
  std::vector<DisplayMode> modes;
  PixelFormat format16 = kFormat565;  // what a 16-bit full-screen mode uses
  PixelFormat format32 = kFormatRgb32;
  unsigned monitorFrequency = 60;  // 0: the query fails
  uint32_t videoMemory = 64u << 20;
  bool hasCreate = true;
  bool hasCreateEx = true;
  DeviceIdentifier adapter{"swrast.drv",
                           "Software 3-D adapter",
                           {0x5d, 0x1e, 0x3a, 0x90, 0x27, 0x4c, 0x11, 0xd3, 0x8b, 0x05, 0x00, 0x60,
                            0x97, 0x4e, 0x26, 0x01}};
  // The year of the adapter's driver file (0: its date cannot be read).
  int driverYear = 2024;
  // Full-screen modes are shown scaled to the whole screen with their aspect
  // kept (bands beside or above): a mode of any shape looks right there.
  bool modesKeepAspect = false;

  DisplayMachine();
};

// The process-wide state of the surface service: the machine, the mode now
// set, the video memory in use and the injected faults.
class DisplaySystem {
 public:
  static DisplaySystem& Get();

  // Back to a default machine, no faults, the desktop mode.
  void Reset(const DisplayMachine& machine = DisplayMachine());
  const DisplayMachine& Machine() const { return machine_; }

  // The next calls of the named operation ("SetDisplayMode", "CreateSurface",
  // "Blt", "Lock", "Flip", "GetMonitorFrequency", "DirectDrawCreateEx", ...)
  // fail with result: the call after `skip` successful ones, then `count`
  // calls in a row (count < 0: every call).
  void InjectFault(const std::string& operation, HResult result, int skip = 0, int count = 1);
  void ClearFaults();
  // The injected result for this call of the operation, or kOk.
  HResult TakeFault(const char* operation);
  // How often the operation was called since the last Reset.
  int CallCount(const std::string& operation);

  // The current screen: the desktop, or the full-screen mode set.
  int ScreenWidth() const { return screenWidth_; }
  int ScreenHeight() const { return screenHeight_; }
  PixelFormat ScreenFormat() const { return screenFormat_; }
  bool ModeChanged() const { return modeChanged_; }
  void SetScreen(int width, int height, const PixelFormat& format, bool changed);
  bool HasMode(const DisplayMode& mode) const;

  // Video memory bookkeeping; false when the bytes are not free.
  bool TakeVideoMemory(size_t bytes);
  void GiveVideoMemory(size_t bytes);
  uint32_t FreeVideoMemory() const { return static_cast<uint32_t>(freeVideo_.load()); }

  // One primary surface at a time.
  bool primaryExists = false;

 private:
  DisplaySystem();
  struct Fault {
    HResult result;
    int skip;
    int count;
  };
  DisplayMachine machine_;
  std::mutex mutex_;
  std::map<std::string, std::vector<Fault>, std::less<>> faults_;
  std::map<std::string, int, std::less<>> calls_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
  PixelFormat screenFormat_;
  bool modeChanged_ = false;
  std::atomic<long long> freeVideo_{0};
};

// The service object: cooperative level, display mode, surfaces, clippers,
// monitor frequency and video memory. Both interface versions are this class.
class DirectDraw {
 public:
  DirectDraw(const DirectDraw&) = delete;
  DirectDraw& operator=(const DirectDraw&) = delete;

  int AddRef();
  int Release();
  HResult QueryInterface(DirectDraw** out);

  HResult SetCooperativeLevel(DisplayWindow* window, uint32_t flags);
  HResult SetDisplayMode(int width, int height, int bitCount);
  HResult RestoreDisplayMode();
  HResult CreateSurface(const SurfaceDesc* desc, DirectDrawSurface** out);
  HResult CreateClipper(uint32_t flags, DirectDrawClipper** out);
  HResult GetMonitorFrequency(unsigned* frequency);
  HResult FlipToGDISurface();
  HResult GetAvailableVidMem(uint32_t caps, uint32_t* total, uint32_t* free);
  HResult GetDisplayMode(SurfaceDesc* desc);
  HResult GetDeviceIdentifier(DeviceIdentifier* out, uint32_t flags);

  bool Exclusive() const { return exclusive_; }

 private:
  friend HResult DirectDrawCreate(DirectDraw** out);
  friend HResult DirectDrawCreateEx(DirectDraw** out);
  DirectDraw() = default;
  ~DirectDraw();

  std::atomic<int> refs_{1};
  DisplayWindow* window_ = nullptr;
  bool exclusive_ = false;
};

// The two creation entry points; the display asks for them by name, and a
// machine may lack either (null).
using DirectDrawCreateFn = HResult (*)(DirectDraw** out);
HResult DirectDrawCreate(DirectDraw** out);
HResult DirectDrawCreateEx(DirectDraw** out);
DirectDrawCreateFn FindDirectDrawEntry(const std::string& name);

// The calendar year of a driver file's last write (0 when it cannot be read):
// a name with a folder is a file on the disk, a bare name one of the display
// service's own driver files, dated by the machine.
int DriverFileYear(const std::string& driverName);

}  // namespace platform
