#pragma once
#include <atomic>
#include <string>

namespace Quib {

class DDInterface;
class MemoryImage;

// What the display reads and writes of the application that owns it. The
// application implements it; DisplaySettings is a plain one for programs and
// tests without an application.
class DisplayHost {
 public:
  virtual ~DisplayHost() = default;
  virtual int GetDrawWidth() = 0;
  virtual int GetDrawHeight() = 0;
  virtual int GetFullScreenBits() = 0;
  virtual bool IsInSystemPopup() = 0;
  virtual bool IsDisplayCursorAllowed() = 0;
  // The monitor's rate was out of range or unknown: frame timing must not trust it.
  virtual void SetRefreshSyncUnreliable(bool unreliable) = 0;
  virtual void OnHardwareTestNotice() {}
};

struct DisplaySettings : DisplayHost {
  int width = 640;
  int height = 480;
  int fullScreenBits = 32;
  std::atomic<bool> inSystemPopup{false};
  bool displayCursorAllowed = true;
  bool refreshSyncUnreliable = false;

  int GetDrawWidth() override { return width; }
  int GetDrawHeight() override { return height; }
  int GetFullScreenBits() override { return fullScreenBits; }
  bool IsInSystemPopup() override { return inSystemPopup; }
  bool IsDisplayCursorAllowed() override { return displayCursorAllowed; }
  void SetRefreshSyncUnreliable(bool unreliable) override { refreshSyncUnreliable = unreliable; }
};

// The 3-D back end the display drives in 3-D mode.
class DisplayRenderer {
 public:
  virtual ~DisplayRenderer() = default;
  // Starts on the display's surfaces; false with ErrorText telling why.
  virtual bool Init(DDInterface* display) = 0;
  virtual void Cleanup() {}
  // Not empty once a 3-D call failed since the last start.
  virtual std::string ErrorText() = 0;
  virtual void EndScene() {}
  virtual void FreeImageTexture(MemoryImage*) {}
};

}  // namespace Quib
