#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/ddimage/display_host.h"
#include "framework/graphics/native_display.h"
#include "framework/graphics/ratio.h"
#include "framework/graphics/rect.h"
#include "platform/ddraw.h"
#include "platform/display_window.h"
#include "platform/recursive_lock.h"

namespace Quib {

class DDImage;
class ImageHost;
class MemoryImage;

using DDSurface = platform::DirectDrawSurface;

// Whether the display's channels lie blue lowest, red highest; set by every
// surface the display makes.
extern std::atomic<bool> gDisplayHasRgbOrder;

// The display: the surface service's objects, the primary, back and draw
// surfaces, the presentation of each frame, the software cursor, the screen's
// pixel format with its conversion tables, the set of live surface images and
// the display lock. Its lock is the application's image-set lock, so one
// critical section guards the display, its surfaces and the image set.
class DDInterface : public NativeDisplay {
 public:
  // Result codes of Init.
  enum Result {
    RESULT_OK = 0,
    RESULT_FAIL = 1,
    RESULT_DD_CREATE_FAIL = 2,
    RESULT_SURFACE_FAIL = 3,
    RESULT_EXCLUSIVE_FAIL = 4,
    RESULT_DISPCHANGE_FAIL = 5,
    RESULT_INVALID_COLORDEPTH = 6,
    RESULT_3D_FAIL = 7,
  };

  // The host gives the image set and its lock; the application's sizes and
  // flags come from `settings`, or from the host when it is a DisplayHost,
  // or else from a plain DisplaySettings of the display's own.
  explicit DDInterface(ImageHost* host, DisplayHost* settings = nullptr);
  ~DDInterface() override;
  DDInterface(const DDInterface&) = delete;
  DDInterface& operator=(const DDInterface&) = delete;

  // Sets the screen up afresh (Cleanup first) in a window or in full screen.
  int Init(platform::DisplayWindow* window, bool windowed);
  void Cleanup();
  // Presents the frame (the part `rect` when given); false when not
  // initialised or when presenting failed.
  bool Redraw(const Rect* rect = nullptr);
  platform::HResult CreateSurface(platform::SurfaceDesc* desc, DDSurface** surface);
  DDImage* GetScreenImage() { return screenImage; }
  void SetVideoDraw(bool on);
  bool SetCursorImage(MemoryImage* image);
  // From the cursor thread: the mouse moved to (x, y) of the client area.
  void MoveCursor(int x, int y);
  // From the cursor thread: the place the next frame draws the cursor at.
  void SetRequestedCursor(int x, int y);
  // False for a success code; else keeps "operation: name" as the error text.
  bool CheckDDResult(platform::HResult result, const char* operation);
  static std::string GetResultName(int code);

  void AddDDImage(DDImage* image);
  void RemoveDDImage(DDImage* image);
  bool HasDDImage(DDImage* image);
  // Drops what the display holds for the image (its textures in 3-D mode).
  void RemoveImage(MemoryImage* image);
  void SetRenderer(std::unique_ptr<DisplayRenderer> newRenderer);

  // Internal steps, public for the cursor tests.
  bool RunHardwareTest(platform::DisplayWindow* window);
  void ClearSurface(DDSurface* surface);
  void DrawCursor(DDSurface* target, bool toScreen);
  void StretchToBack(const Rect* rect, const platform::SurfaceRect& dst,
                     const platform::SurfaceRect& src);
  void RestoreCursorArea(DDSurface* target, bool toScreen);
  void MoveCursorOnScreen(DDSurface* target, bool toScreen, int x, int y);
  Point RequestedCursor() const;

  ImageHost* app;                     // not owned
  DisplayHost* settings;              // not owned
  platform::RecursiveLock* critSect;  // the display lock (the application's image-set lock)
  std::unique_ptr<DisplayRenderer> renderer;
  bool is3DMode = false;  // draws through the 3-D back end
  // Set while Redraw runs; the cursor thread reads it without the lock.
  std::atomic<bool> presenting{false};
  platform::DirectDraw* directDraw = nullptr;
  platform::DirectDraw* directDraw7 = nullptr;
  DDSurface* primarySurface = nullptr;
  DDSurface* backSurface = nullptr;
  DDSurface* drawSurface = nullptr;  // the surface everything is drawn into
  int drawWidth = 0, drawHeight = 0;
  Ratio drawRatio;
  int desktopWidth = 0, desktopHeight = 0;
  Ratio desktopRatio;
  bool aspectCorrected = false;
  // Scaled into part of the screen, the back buffer keeps the whole picture
  // once drawn; a frame scales again only what changed and where the
  // cursor stood in it (in screen coordinates; empty: none).
  bool backBufferWhole = false;
  Rect backCursorArea;
  platform::DirectDrawClipper* backClipper = nullptr;
  int displayWidth = 0, displayHeight = 0;
  Ratio displayRatio;
  Rect presentationRect;
  int fullScreenBits = 32;
  unsigned refreshRate = 60;
  unsigned framePeriod = 16;  // milliseconds
  // Per channel: 2 max + 1 entries, entry i = min(i, max).
  std::vector<int> redSaturation, greenSaturation, blueSaturation;
  // Per channel: an 8-bit value scaled into the mask's bits.
  uint32_t redTable[256] = {}, greenTable[256] = {}, blueTable[256] = {};
  bool initialized = false;
  platform::DisplayWindow* window = nullptr;
  bool windowed = true;
  DDImage* screenImage = nullptr;
  bool videoDraw = false;
  int cursorAreaWidth = 64, cursorAreaHeight = 64;
  int drawnCursorX = 0, drawnCursorY = 0;
  MemoryImage* cursorImage = nullptr;  // not owned; null: no software cursor
  bool cursorOnScreen = false;
  DDSurface* oldCursorSurface = nullptr;  // what lies under the cursor on screen
  DDSurface* newCursorSurface = nullptr;  // where background and cursor are put together
  DDImage* oldCursorImage = nullptr;
  DDImage* newCursorImage = nullptr;
  std::string errorText;

 private:
  int InitWindowed();
  int InitFullScreen();
  int InitSurfacesAndFormat();
  // The off-screen surface every frame is drawn into; false (traced) on failure.
  bool CreateDrawSurface(const char* trace);
  void BuildPixelTables();
  void MakeScreenImage();
  void ReleaseSurface(DDSurface*& surface);
  Rect CursorRect(int x, int y) const;
  void ToScreen(Rect& r) const;
  // Blits target's R into a cursor surface's S; on failure once more with R
  // cut to the primary surface. False when both fail.
  bool SaveArea(DDSurface* into, Rect& s, DDSurface* target, Rect& r);
  void DrawCursorImage(DDImage* into, int x, int y);

  std::set<DDImage*> ddImageSet;
  platform::RecursiveLock ownLock;  // used when there is no application
  DisplaySettings ownSettings;      // used when nobody gives settings
  platform::DirectDrawCreateFn createFn = nullptr;
  platform::DirectDrawCreateFn createExFn = nullptr;
  std::atomic<uint64_t> requestedCursor{0};  // x in the low, y in the high half
};

}  // namespace Quib
