/*
 * Owns the DirectDraw objects of one display and brings finished frames and the cursor to the
 * screen. Init clears out earlier objects, creates DirectDraw, sets up a window or the full
 * screen, and then makes the cursor areas, the pixel tables, the screen image and the renderer.
 * Redraw copies or flips a frame, and between frames MoveCursor shifts the cursor with the help of
 * the background saved under it. Most operations hold critSect and call each other while holding
 * it, so the lock has to be re-entrant. The requested cursor position is atomic and can be set
 * without the lock.
 */
#include "framework/ddimage/dd_interface.h"

#include <algorithm>
#include <bit>
#include <cstdio>

#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/debug_trace.h"
#include "framework/ddimage/dx_result_name.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/scoped_crit_lock.h"

namespace Quib {

using namespace platform;

// Shared by all displays and rewritten by CreateSurface from the primary surface's masks: true
// when blue lies lowest and red highest.
std::atomic<bool> gDisplayHasRgbOrder{true};

namespace {

// Turns position and size into edges, with right and bottom one past the last pixel: (2, 3) sized
// 4 x 5 becomes 2, 3, 6, 8.
SurfaceRect ToSurfaceRect(const Rect& r) { return {r.x, r.y, r.x + r.width, r.y + r.height}; }

// Puts x in the low and y in the high half, so that one atomic store or load moves a matching
// pair. The casts to 32 unsigned bits keep the sign of a negative x from running into y.
uint64_t PackPoint(int x, int y) {
  return static_cast<uint32_t>(x) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

void Trace(const wchar_t* format, int width, int height, const Ratio& ratio) {
  OutputDebugTrace(format, static_cast<unsigned long>(width), static_cast<unsigned long>(height),
                   ratio.numerator, ratio.denominator);
}

}  // namespace

// An explicit settings object wins, then the host if it is a DisplayHost too, then the built-in
// defaults; a null host also ends at the defaults. The host's image set lock is shared when there
// is a host. Neither host nor settings is owned, so both must outlive the display.
DDInterface::DDInterface(ImageHost* host, DisplayHost* given)
    : app(host),
      settings(given != nullptr                              ? given
               : dynamic_cast<DisplayHost*>(host) != nullptr ? dynamic_cast<DisplayHost*>(host)
                                                             : &ownSettings),
      critSect(host != nullptr ? host->GetImageSetLock() : &ownLock) {
  createFn = FindDirectDrawEntry("DirectDrawCreate");
  createExFn = FindDirectDrawEntry("DirectDrawCreateEx");
}

// Cleanup still calls the renderer, so the renderer is destroyed after it.
DDInterface::~DDInterface() {
  Cleanup();
  renderer.reset();
  // Images that outlive their display must not reach back into it.
  ScopedCritLock lock(critSect);
  for (DDImage* image : ddImageSet) image->display = nullptr;
}

std::string DDInterface::GetResultName(int code) {
  static const char* const kNames[] = {"RESULT_OK",
                                       "RESULT_FAIL",
                                       "RESULT_DD_CREATE_FAIL",
                                       "RESULT_SURFACE_FAIL",
                                       "RESULT_EXCLUSIVE_FAIL",
                                       "RESULT_DISPCHANGE_FAIL",
                                       "RESULT_INVALID_COLORDEPTH"};
  if (code >= 0 && code <= 6) return kNames[code];
  return "RESULT_UNKNOWN";
}

// Returns true for a failure, so callers read it as "if this went wrong, leave". errorText is
// written only then and keeps the last failure through later successes.
bool DDInterface::CheckDDResult(HResult result, const char* operation) {
  if (!Failed(result)) return false;
  errorText = std::string(operation) + ": " + GetDXResultName(result);
  return true;
}

// Takes the pointer by reference and clears it, so a second release of the same member does
// nothing.
void DDInterface::ReleaseSurface(DDSurface*& surface) {
  if (surface != nullptr) surface->Release();
  surface = nullptr;
}

// Takes things down in order of dependence: the renderer first, then the images before the
// surfaces they adopted, and DirectDraw itself last. Each pointer is cleared, so the function can
// run on a display that was never set up or only partly so, as happens at the start of Init and
// after a failed one.
void DDInterface::Cleanup() {
  ScopedCritLock lock(critSect);
  initialized = false;
  if (renderer) renderer->Cleanup();
  delete oldCursorImage;
  oldCursorImage = nullptr;
  delete newCursorImage;
  newCursorImage = nullptr;
  ReleaseSurface(oldCursorSurface);
  ReleaseSurface(newCursorSurface);
  delete screenImage;
  screenImage = nullptr;
  ReleaseSurface(drawSurface);
  ReleaseSurface(backSurface);
  ReleaseSurface(primarySurface);
  if (backClipper != nullptr) backClipper->Release();
  backClipper = nullptr;
  cursorOnScreen = false;
  if (directDraw != nullptr) {
    (void)directDraw->SetCooperativeLevel(window, kCoopNormal);
    directDraw->Release();
    directDraw = nullptr;
  }
  if (directDraw7 != nullptr) {
    directDraw7->Release();
    directDraw7 = nullptr;
  }
}

// Returns a RESULT code. Objects made before a failure stay until the next Init or the destructor
// calls Cleanup; meanwhile initialized is false and Redraw refuses to run.
int DDInterface::Init(DisplayWindow* targetWindow, bool inWindow) {
  ScopedCritLock lock(critSect);
  initialized = false;
  Cleanup();

  HResult createResult = dderr::kOk;
  if (createExFn != nullptr) {
    if (CheckDDResult(createExFn(&directDraw7), "DirectDrawCreateEx")) return RESULT_DD_CREATE_FAIL;
    if (CheckDDResult(directDraw7->QueryInterface(&directDraw), "QueryrInterface IID_IDirectDraw"))
      return RESULT_DD_CREATE_FAIL;
  } else if (createFn != nullptr) {
    // The result of the older entry point is kept and looked at only after the sizes below are
    // filled in, whereas a failure of the newer one returns at once.
    createResult = createFn(&directDraw);
  } else {
    return RESULT_DD_CREATE_FAIL;
  }

  if (RunHardwareTest(targetWindow)) settings->OnHardwareTestNotice();

  window = targetWindow;
  drawWidth = settings->GetDrawWidth();
  drawHeight = settings->GetDrawHeight();
  drawRatio.Set(drawWidth, drawHeight);
  const DisplayMachine& machine = DisplaySystem::Get().Machine();
  desktopWidth = machine.desktopWidth;
  desktopHeight = machine.desktopHeight;
  desktopRatio.Set(desktopWidth, desktopHeight);
  // The display starts out with the size of the picture. InitFullScreen replaces these values when
  // it scales the picture to the desktop instead.
  displayWidth = drawWidth;
  displayHeight = drawHeight;
  displayRatio = drawRatio;
  presentationRect = Rect(0, 0, drawWidth, drawHeight);
  aspectCorrected = false;
  fullScreenBits = settings->GetFullScreenBits();
  windowed = inWindow;
  cursorOnScreen = false;
  Trace(L"Application requests %4lu x %4lu [%2d:%2d]\n", drawWidth, drawHeight, drawRatio);

  if (createExFn == nullptr && CheckDDResult(createResult, "DirectDrawCreate"))
    return RESULT_DD_CREATE_FAIL;

  const int setup = windowed ? InitWindowed() : InitFullScreen();
  if (setup != RESULT_OK) return setup;
  return InitSurfacesAndFormat();
}

// A 3-D display needs its draw surface in video memory and usable by the device; otherwise it lies
// in system memory, where the software routines reach it directly. The primary surface must exist
// first, because CreateSurface takes the display format from it.
bool DDInterface::CreateDrawSurface(const char* trace) {
  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescWidth | kDescHeight;
  desc.width = drawWidth;
  desc.height = drawHeight;
  desc.caps = is3DMode ? kCapsOffscreenPlain | kCapsVideoMemory | kCaps3DDevice
                       : kCapsOffscreenPlain | kCapsSystemMemory;
  return !CheckDDResult(CreateSurface(&desc, &drawSurface), trace);
}

int DDInterface::InitWindowed() {
  Trace(L"Window is            %4lu x %4lu [%2d:%2d]\n", displayWidth, displayHeight, displayRatio);
  (void)directDraw->SetCooperativeLevel(window, kCoopNormal);

  SurfaceDesc desc;
  desc.flags = kDescCaps;
  desc.caps = kCapsPrimarySurface | (is3DMode ? kCaps3DDevice : 0);
  const HResult primaryResult = CreateSurface(&desc, &primarySurface);
  // CreateSurface gives this code when the desktop has neither 16 nor 32 bits a pixel, so the
  // caller can tell a wrong colour depth from other failures.
  if (primaryResult == dderr::kInvalidPixelFormat) return RESULT_INVALID_COLORDEPTH;
  if (CheckDDResult(primaryResult, "CreateSurface Windowed Primary")) return RESULT_SURFACE_FAIL;

  if (!CreateDrawSurface("CreateSurface Windowed DrawSurface")) return RESULT_SURFACE_FAIL;

  DirectDrawClipper* clipper = nullptr;
  if (CheckDDResult(directDraw->CreateClipper(0, &clipper), "CreateClipper Windowed"))
    return RESULT_FAIL;
  if (!Failed(clipper->SetHWnd(0, window))) (void)primarySurface->SetClipper(clipper);
  // SetClipper takes a reference of its own, so the local one is given back whether or not the
  // clipper was attached.
  clipper->Release();
  return RESULT_OK;
}

// Sets the display mode and makes a primary surface with one back buffer, while the picture is
// still drawn in a separate draw surface. Exclusive access has to be gained before the mode can be
// changed, and the mode has to be set before the surfaces are made in it.
int DDInterface::InitFullScreen() {
  Trace(L"Desktop is           %4lu x %4lu [%2d:%2d]\n", desktopWidth, desktopHeight, desktopRatio);
  // A screen that keeps a mode's aspect itself shows the picture's own mode
  // undistorted: scaling it here as well would only cost twice.
  if (is3DMode && !platform::DisplaySystem::Get().Machine().modesKeepAspect) {
    const long long a = drawRatio.numerator, b = drawRatio.denominator;
    const long long c = desktopRatio.numerator, d = desktopRatio.denominator;
    // Compares the two ratios by cross multiplication, in whole numbers. A 4:3 picture on a 16:9
    // desktop gives 4 * 9 / 3 = 12, below 16, so it is scaled; equal ratios and pictures wider
    // than the desktop are not.
    if (a * d / b < c || a < c * b / d) {
      aspectCorrected = true;
      displayWidth = desktopWidth;
      displayHeight = desktopHeight;
      displayRatio = desktopRatio;
      // The picture fills the height and is centred: 640 x 480 on 1920 x 1080 becomes 640 * 1080 /
      // 480 = 1440 wide, with bars of 240 on each side. The product is taken in 64 bits to avoid
      // overflow.
      const int pictureWidth =
          static_cast<int>(static_cast<long long>(drawWidth) * displayHeight / drawHeight);
      presentationRect = Rect((displayWidth - pictureWidth) / 2, 0, pictureWidth, displayHeight);
    }
  }
  Trace(L"Display is           %4lu x %4lu [%2d:%2d]\n", displayWidth, displayHeight, displayRatio);
  if (CheckDDResult(directDraw->SetCooperativeLevel(window, kCoopExclusive | kCoopFullScreen),
                    "SetCooperativeLevel FullScreen"))
    return RESULT_EXCLUSIVE_FAIL;
  if (CheckDDResult(directDraw->SetDisplayMode(displayWidth, displayHeight, fullScreenBits),
                    "SetDisplayMode FullScreen"))
    return RESULT_DISPCHANGE_FAIL;

  SurfaceDesc desc;
  desc.flags = kDescCaps | kDescBackBufferCount;
  desc.backBufferCount = 1;
  desc.caps = kCapsPrimarySurface | kCapsFlip | kCapsComplex | (is3DMode ? kCaps3DDevice : 0);
  if (CheckDDResult(CreateSurface(&desc, &primarySurface), "CreateSurface FullScreen Primary"))
    return RESULT_SURFACE_FAIL;
  if (CheckDDResult(primarySurface->GetAttachedSurface(kCapsBackBuffer, &backSurface),
                    "GetAttachedSurface"))
    return RESULT_SURFACE_FAIL;
  // Makes the first frame stretch the whole picture, as a partial update would leave the rest of a
  // new back buffer unfilled.
  backBufferWhole = false;
  backCursorArea = Rect();
  if (aspectCorrected) {
    // Frames are blitted into presentationRect only, so the side bars keep what is written here.
    // Both buffers are cleared because Flip shows them in turn.
    ClearSurface(primarySurface);
    ClearSurface(backSurface);
    // Cuts the back buffer's blits to what a frame changed.
    if (!Failed(directDraw->CreateClipper(0, &backClipper)) &&
        Failed(backSurface->SetClipper(backClipper))) {
      backClipper->Release();
      backClipper = nullptr;
    }
  }

  if (!CreateDrawSurface("CreateSurface FullScreen DrawSurface")) return RESULT_SURFACE_FAIL;
  DirectDrawClipper* clipper = nullptr;
  if (CheckDDResult(directDraw->CreateClipper(0, &clipper), "CreateClipper FullScreen"))
    return RESULT_FAIL;
  if (!Failed(clipper->SetHWnd(0, window))) (void)primarySurface->SetClipper(clipper);
  clipper->Release();
  if (!settings->IsDisplayCursorAllowed()) (void)directDraw->FlipToGDISurface();
  return RESULT_OK;
}

int DDInterface::InitSurfacesAndFormat() {
  Trace(L"Draw buffer is       %4lu x %4lu [%2d:%2d]\n", drawWidth, drawHeight, drawRatio);

  unsigned frequency = 0;
  const bool known = !Failed(directDraw->GetMonitorFrequency(&frequency));
  refreshRate = frequency;
  // Keeps the rate between 60 and 100 and reports any change as unreliable sync. An unknown rate
  // counts as 60, with a frame period of 1000 / 60 = 16; 144 becomes 100, with a period of 10.
  if (!known || refreshRate < 60 || refreshRate > 100) {
    refreshRate = !known || refreshRate < 60 ? 60 : 100;
    settings->SetRefreshSyncUnreliable(true);
  }
  framePeriod = 1000 / refreshRate;

  // Makes two work areas for the cursor, the old one for the background saved under it and the new
  // one for composing it at its next place. Each surface also gets an image that adopts it, so
  // that Graphics can draw the cursor into it.
  for (auto [surface, image, text] :
       {std::tuple{&oldCursorSurface, &oldCursorImage, "CreateSurface OldCursorArea"},
        std::tuple{&newCursorSurface, &newCursorImage, "CreateSurface NewCursorArea"}}) {
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight;
    desc.width = cursorAreaWidth;
    desc.height = cursorAreaHeight;
    desc.caps = kCapsOffscreenPlain | kCapsSystemMemory;
    if (CheckDDResult(CreateSurface(&desc, surface), text)) return RESULT_SURFACE_FAIL;
    *image = new DDImage(this);
    (*image)->AdoptSurface(*surface);
    (*image)->SetForcedAlphaFlags(false, false);
  }

  SurfaceDesc primaryDesc;
  (void)primarySurface->GetSurfaceDesc(&primaryDesc);
  const PixelFormat& format = primaryDesc.format;
  if (format.bitCount != 16 && format.bitCount != 32) return RESULT_INVALID_COLORDEPTH;
  rgbBits = static_cast<int>(format.bitCount);
  redMask = static_cast<int>(format.redMask);
  greenMask = static_cast<int>(format.greenMask);
  blueMask = static_cast<int>(format.blueMask);
  BuildPixelTables();

  // Passing the current value is not idle: the call makes the back surface if that mode needs one,
  // and it builds the screen image.
  SetVideoDraw(videoDraw);

  // The renderer is started last, when the surfaces, masks and tables of the display it receives
  // are complete. A 3-D display without a renderer counts as a failed start.
  if (is3DMode) {
    const bool started = renderer && renderer->Init(this);
    if (!started) {
      errorText = "3D init error: " + (renderer ? renderer->ErrorText() : std::string("none"));
      return RESULT_3D_FAIL;
    }
  }
  initialized = true;
  return RESULT_OK;
}

// Derives shift, width and two tables for each channel from its mask. For green 0x07E0 the shift
// is 5 and the width 6, so the maximum is 63. The saturation table then has 127 entries, one for
// each sum of two channel values, capped at 63. The colour table maps 0 to 255 to bits in place:
// 128 * 0x7E0 / 255 is 0x3F3, masked to 0x3E0.
void DDInterface::BuildPixelTables() {
  struct Channel {
    uint32_t mask;
    int* shift;
    int* bits;
    std::vector<int>* saturation;
    uint32_t* table;
  };
  const Channel channels[] = {
      {static_cast<uint32_t>(redMask), &redShift, &redBits, &redSaturation, redTable},
      {static_cast<uint32_t>(greenMask), &greenShift, &greenBits, &greenSaturation, greenTable},
      {static_cast<uint32_t>(blueMask), &blueShift, &blueBits, &blueSaturation, blueTable}};
  for (const Channel& c : channels) {
    // countr_zero gives 32 for an empty mask, which is no usable shift. Such a channel gets shift
    // 0, width 0 and a saturation table with one zero entry.
    const int shift = c.mask == 0 ? 0 : std::countr_zero(c.mask);
    int width = 0;
    for (int w = 1; shift + w - 1 < 32; ++w)
      if ((c.mask >> (shift + w - 1)) != 0) width = w;
    *c.shift = shift;
    *c.bits = width;
    const int max = static_cast<int>((1ull << width) - 1);
    c.saturation->resize(static_cast<size_t>(2 * max + 1));
    for (int i = 0; i <= 2 * max; ++i) (*c.saturation)[static_cast<size_t>(i)] = std::min(i, max);
    for (uint32_t v = 0; v < 256; ++v) c.table[v] = (v * c.mask / 255) & c.mask;
  }
}

// Makes a surface through whichever interface was created and then refreshes what is known of the
// display format. On success the caller owns one reference. If the format check fails, the new
// surface is released and the caller's pointer set to null.
HResult DDInterface::CreateSurface(SurfaceDesc* desc, DDSurface** surface) {
  ScopedCritLock lock(critSect);
  if (surface == nullptr || desc == nullptr) return dderr::kInvalidParams;
  if (directDraw == nullptr) return dderr::kInvalidObject;
  if (directDraw7 != nullptr) {
    DDSurface* made = nullptr;
    HResult r = directDraw7->CreateSurface(desc, &made);
    if (Failed(r)) return r;
    r = made->QueryInterface(surface);
    // The interface returned by QueryInterface has its own reference, so the first one is given
    // back here.
    made->Release();
    if (Failed(r)) return r;
  } else {
    // The older interface gets a copy without the source colour key; the caller's description
    // stays as it was.
    SurfaceDesc older = *desc;
    older.srcColorKey = ColorKey();
    older.flags &= ~kDescSrcColorKey;
    const HResult r = directDraw->CreateSurface(&older, surface);
    if (Failed(r)) return r;
  }
  // Without a primary surface there is no display format to make surfaces in.
  SurfaceDesc primary;
  // When the primary surface itself is being made, surface points at primarySurface, which is
  // already filled in by now. The check therefore works for it too, and a failure sets the member
  // back to null.
  if (primarySurface == nullptr || Failed(primarySurface->GetSurfaceDesc(&primary))) {
    (*surface)->Release();
    *surface = nullptr;
    return dderr::kInvalidObject;
  }
  gDisplayHasRgbOrder = primary.format.blueMask < primary.format.greenMask &&
                        primary.format.greenMask < primary.format.redMask;
  if (primary.format.bitCount != 16 && primary.format.bitCount != 32) {
    (*surface)->Release();
    *surface = nullptr;
    return dderr::kInvalidPixelFormat;
  }
  return dderr::kOk;
}

// Chooses between drawing in the back surface and in the draw surface. In full screen the flip
// chain's back buffer is already there and is used. In a window one is made on first use, and if
// that fails the draw surface stays in use. Either way the screen image is built anew.
void DDInterface::SetVideoDraw(bool on) {
  ScopedCritLock lock(critSect);
  videoDraw = on;
  if (on && backSurface == nullptr) {
    SurfaceDesc desc;
    desc.flags = kDescCaps | kDescWidth | kDescHeight;
    desc.caps = kCapsVideoMemory;
    desc.width = drawWidth;
    desc.height = drawHeight;
    if (Failed(CreateSurface(&desc, &backSurface))) videoDraw = false;
  }
  MakeScreenImage();
}

void DDInterface::MakeScreenImage() {
  // A pointer that a caller kept from GetScreenImage is dead from here on, so it has to be fetched
  // again after SetVideoDraw or Init.
  delete screenImage;
  screenImage = new DDImage(this);
  screenImage->AdoptSurface(videoDraw ? backSurface : drawSurface);
  screenImage->lockRefused = videoDraw;
  screenImage->inVideoMemory = videoDraw;
  screenImage->SetForcedAlphaFlags(false, false);
}

bool DDInterface::RunHardwareTest(DisplayWindow* targetWindow) {
  // The host owns the capability test; without one nothing is tested and 3-D
  // mode is whatever the application chose.
  return settings->RunHardwareTest(this, targetWindow);
}

// Writes zeros row by row, stepping by the pitch but filling only the bytes of the visible pixels.
// A surface that is null or cannot be locked is left as it is.
void DDInterface::ClearSurface(DDSurface* surface) {
  SurfaceDesc desc;
  if (surface == nullptr || Failed(surface->Lock(nullptr, &desc, kLockWait | kLockWriteOnly)))
    return;
  auto* row = static_cast<uint8_t*>(desc.pixels);
  const size_t bytes = static_cast<size_t>(desc.width) * (desc.format.bitCount / 8);
  for (int y = 0; y < desc.height; ++y, row += desc.pitch) std::fill(row, row + bytes, 0);
  (void)surface->Unlock(nullptr);
}

// Presents the draw surface, or only rect of it, and leaves the cursor on top. A window and a
// system popup get a blit to the primary surface; normal full screen fills the back buffer and
// flips. Returns false before a completed Init, on a renderer error and when the final blit or
// flip fails.
bool DDInterface::Redraw(const Rect* rect) {
  ScopedCritLock lock(critSect);
  if (!initialized) return false;
  presenting = true;
  if (is3DMode && renderer) {
    if (!renderer->ErrorText().empty()) {
      presenting = false;
      // A renderer error switches 3-D mode off for good, so the next call presents without the
      // renderer.
      is3DMode = false;
      return false;
    }
    renderer->EndScene();
  }

  Rect source(0, 0, drawWidth, drawHeight);
  Rect dest = presentationRect;
  // Source and destination can be narrowed together only when they have the same scale. With
  // aspect correction the whole mapping is kept and StretchToBack cuts it by clipping.
  if (rect != nullptr && !aspectCorrected) source = dest = *rect;
  ToScreen(dest);
  const SurfaceRect src = ToSurfaceRect(source);
  const SurfaceRect dst = ToSurfaceRect(dest);

  SurfaceDesc desc;
  if (!Failed(drawSurface->Lock(nullptr, &desc, kLockWait | kLockReadOnly)))
    (void)drawSurface->Unlock(nullptr);

  bool failed;
  const Point requested = RequestedCursor();
  if (windowed) {
    drawnCursorX = requested.x;
    drawnCursorY = requested.y;
    if (!videoDraw) {
      DrawCursor(drawSurface, false);
      failed = CheckDDResult(primarySurface->Blt(&dst, drawSurface, &src, kBltWait, nullptr),
                             "Redraw Windowed");
      if (cursorOnScreen) {
        RestoreCursorArea(drawSurface, false);
        // RestoreCursorArea has taken the cursor out of the draw surface and cleared the flag, but
        // the window still shows it from the blit. The flag is set again so that a later
        // MoveCursor removes it using the saved background.
        cursorOnScreen = true;
      }
    } else {
      DrawCursor(backSurface, false);
      failed = CheckDDResult(primarySurface->Blt(&dst, backSurface, &src, kBltWait, nullptr),
                             "Redraw Windowed");
    }
  } else if (settings->IsInSystemPopup() || !settings->IsDisplayCursorAllowed()) {
    failed = CheckDDResult(primarySurface->Blt(&dst, drawSurface, &src, kBltWait, nullptr),
                           "Redraw FullScreen Blt");
  } else {
    if (!videoDraw) StretchToBack(rect, dst, src);
    drawnCursorX = requested.x;
    drawnCursorY = requested.y;
    DrawCursor(backSurface, true);
    backCursorArea = Rect();
    if (cursorOnScreen) {
      // Kept in screen coordinates, since the next partial StretchToBack joins it to the changed
      // area, which is in screen coordinates as well.
      backCursorArea = CursorRect(drawnCursorX, drawnCursorY).Intersect(presentationRect);
      ToScreen(backCursorArea);
    }
    failed = CheckDDResult(primarySurface->Flip(nullptr, kFlipWait), "Redraw FullScreen Flip");
  }
  presenting = false;
  // A move that came while the frame was presented must not be lost.
  const Point now = RequestedCursor();
  // In the popup case no cursor was drawn into the frame, so a changed position must not bring one
  // onto the screen.
  const bool cursorDrawn =
      windowed || (!settings->IsInSystemPopup() && settings->IsDisplayCursorAllowed());
  if (!failed && cursorDrawn && (now.x != drawnCursorX || now.y != drawnCursorY)) {
    if (cursorOnScreen) {
      MoveCursorOnScreen(primarySurface, true, now.x, now.y);
    } else {
      drawnCursorX = now.x;
      drawnCursorY = now.y;
      DrawCursor(primarySurface, true);
    }
  }
  return !failed;
}

// Copies the picture into the back buffer. With aspect correction, a partial update is possible
// only after one whole stretch and with a clipper at hand; otherwise the given rectangles are
// blitted uncut.
void DDInterface::StretchToBack(const Rect* rect, const SurfaceRect& dst, const SurfaceRect& src) {
  DirectDrawClipper* clipper = backClipper;
  if (aspectCorrected && rect != nullptr && backBufferWhole && clipper != nullptr) {
    // The screen columns and rows that show the changed part, a pixel wider
    // on each side for the scaling's rounding, and the cursor's old place:
    // the blit keeps the whole picture's scaling and is cut to them.
    const Rect& p = presentationRect;
    const auto low = [](int at, int size, int drawn) {
      return static_cast<int>(static_cast<long long>(at) * size / drawn) - 1;
    };
    const auto high = [](int at, int size, int drawn) {
      return static_cast<int>((static_cast<long long>(at) * size + drawn - 1) / drawn) + 1;
    };
    // With 640 columns shown 1440 wide from x = 240, a change in columns 10 to 19 gives low = 22 -
    // 1 = 21 and high = 45 + 1 = 46, so screen columns 261 to 285 are redrawn.
    const int x0 = p.x + low(rect->x, p.width, drawWidth);
    const int x1 = p.x + high(rect->x + rect->width, p.width, drawWidth);
    const int y0 = p.y + low(rect->y, p.height, drawHeight);
    const int y1 = p.y + high(rect->y + rect->height, p.height, drawHeight);
    Rect area(x0, y0, x1 - x0, y1 - y0);
    ToScreen(area);
    if (backCursorArea.width > 0 && backCursorArea.height > 0) area = area.Union(backCursorArea);
    const SurfaceRect cut = ToSurfaceRect(area);
    (void)clipper->SetClipRect(&cut);
    (void)backSurface->Blt(&dst, drawSurface, &src, kBltWait, nullptr);
    (void)clipper->SetClipRect(nullptr);
    // The clip rectangle has been taken off again by now, since the cursor is drawn into the same
    // back surface next and may lie outside it.
    return;
  }
  (void)backSurface->Blt(&dst, drawSurface, &src, kBltWait, nullptr);
  backBufferWhole = true;
}

// Undoes PackPoint. The step through int32_t brings negative coordinates back.
Point DDInterface::RequestedCursor() const {
  const uint64_t packed = requestedCursor.load();
  return Point(static_cast<int32_t>(static_cast<uint32_t>(packed)),
               static_cast<int32_t>(static_cast<uint32_t>(packed >> 32)));
}

// The area is centred on the cursor position and not yet cut, so it can reach past the edges of
// the picture; callers intersect it.
Rect DDInterface::CursorRect(int x, int y) const {
  return Rect(x - cursorAreaWidth / 2, y - cursorAreaHeight / 2, cursorAreaWidth, cursorAreaHeight);
}

// Adds the origin of the window's client area, because the primary and back surfaces are addressed
// in screen coordinates. Applying it twice would shift the rectangle twice.
void DDInterface::ToScreen(Rect& r) const {
  if (window == nullptr) return;
  r.x += window->ClientX();
  r.y += window->ClientY();
}

// Saves r of target into s of into. If the blit fails, both are cut to the primary surface and it
// is tried once more. The cut is handed back through s and r, so the caller's later blits use the
// same piece: r at x = -5, 64 wide, becomes 0 and 59 wide, and s moves from 0 to 5.
bool DDInterface::SaveArea(DDSurface* into, Rect& s, DDSurface* target, Rect& r) {
  SurfaceRect sr = ToSurfaceRect(s);
  SurfaceRect rr = ToSurfaceRect(r);
  if (!Failed(into->Blt(&sr, target, &rr, kBltWait, nullptr))) return true;
  SurfaceDesc primary;
  (void)primarySurface->GetSurfaceDesc(&primary);
  const Rect cut = r.Intersect(Rect(0, 0, primary.width, primary.height));
  s = Rect(s.x + cut.x - r.x, s.y + cut.y - r.y, cut.width, cut.height);
  r = cut;
  sr = ToSurfaceRect(s);
  rr = ToSurfaceRect(r);
  return !Failed(into->Blt(&sr, target, &rr, kBltWait, nullptr));
}

void DDInterface::DrawCursorImage(DDImage* into, int x, int y) {
  Graphics g(into);
  g.DrawImage(cursorImage, x, y);
}

// Saves what lies under the cursor in oldCursorSurface and then draws it at drawnCursorX and
// drawnCursorY, which the caller must have set. Usually background and cursor are put together in
// newCursorSurface and reach the target in one blit; in the 2-D draw surface the cursor is drawn
// directly through the screen image.
void DDInterface::DrawCursor(DDSurface* target, bool toScreen) {
  if (cursorImage == nullptr || primarySurface == nullptr) {
    cursorOnScreen = false;
    return;
  }
  const Rect area = CursorRect(drawnCursorX, drawnCursorY);
  Rect r = area.Intersect(presentationRect);
  // The same visible piece as r, measured from the corner of the cursor area. It is worked out
  // before ToScreen moves r.
  Rect s(r.x - area.x, r.y - area.y, r.width, r.height);
  if (toScreen) ToScreen(r);
  cursorOnScreen = SaveArea(oldCursorSurface, s, target, r);
  const int imageX = (cursorAreaWidth - cursorImage->width) / 2;
  const int imageY = (cursorAreaHeight - cursorImage->height) / 2;
  if (target != drawSurface || is3DMode) {
    const SurfaceRect sr = ToSurfaceRect(s);
    const SurfaceRect rr = ToSurfaceRect(r);
    (void)newCursorSurface->Blt(&sr, oldCursorSurface, &sr, kBltWait, nullptr);
    DrawCursorImage(newCursorImage, imageX, imageY);
    (void)target->Blt(&rr, newCursorSurface, &sr, kBltWait, nullptr);
  } else if (cursorOnScreen) {
    // Drawn into the frame only when its background could be kept: nothing
    // else would take it out again.
    DrawCursorImage(screenImage, area.x + imageX, area.y + imageY);
  }
}

// Puts the saved background back at the place where the cursor was last drawn. Without a cursor on
// screen the saved area is out of date, so nothing is done.
void DDInterface::RestoreCursorArea(DDSurface* target, bool toScreen) {
  if (!cursorOnScreen || primarySurface == nullptr) return;
  const Rect area = CursorRect(drawnCursorX, drawnCursorY);
  Rect r = area.Intersect(Rect(0, 0, drawWidth, drawHeight));
  const Rect s(r.x - area.x, r.y - area.y, r.width, r.height);
  if (toScreen) ToScreen(r);
  const SurfaceRect sr = ToSurfaceRect(s);
  const SurfaceRect rr = ToSurfaceRect(r);
  (void)target->Blt(&rr, oldCursorSurface, &sr, kBltWait, nullptr);
  cursorOnScreen = false;
}

// Only records the position; the next Redraw, or one under way, draws the cursor there.
void DDInterface::SetRequestedCursor(int x, int y) { requestedCursor = PackPoint(x, y); }

// The request is stored before presenting is tested. Redraw reads it again after clearing that
// flag, so a move made during a present is picked up there, without this call waiting for the
// lock.
void DDInterface::MoveCursor(int x, int y) {
  requestedCursor = PackPoint(x, y);
  // The present under way draws the cursor at the requested place.
  if (presenting) return;
  ScopedCritLock lock(critSect);
  if (cursorOnScreen) {
    MoveCursorOnScreen(primarySurface, true, x, y);
  } else {
    drawnCursorX = x;
    drawnCursorY = y;
    DrawCursor(primarySurface, true);
  }
}

// Moves a visible cursor without presenting a frame: it saves the background of the new place,
// repairs the old place, then draws at the new one. Where the two areas overlap, the target still
// shows the old cursor, so that part of the background comes from the earlier save.
void DDInterface::MoveCursorOnScreen(DDSurface* target, bool toScreen, int x, int y) {
  if (cursorImage == nullptr || primarySurface == nullptr) {
    cursorOnScreen = false;
    return;
  }
  const Rect oldArea = CursorRect(drawnCursorX, drawnCursorY);
  Rect oldR = oldArea.Intersect(presentationRect);
  const Rect oldS(oldR.x - oldArea.x, oldR.y - oldArea.y, oldR.width, oldR.height);
  const Rect newArea = CursorRect(x, y);
  Rect newR = newArea.Intersect(presentationRect);
  Rect newS(newR.x - newArea.x, newR.y - newArea.y, newR.width, newR.height);
  if (toScreen) {
    ToScreen(oldR);
    ToScreen(newR);
  }
  // What the screen shows under the new place.
  SaveArea(newCursorSurface, newS, target, newR);

  const int dx = x - drawnCursorX;
  const int dy = y - drawnCursorY;
  const Rect whole(0, 0, cursorAreaWidth, cursorAreaHeight);
  const Rect overlap = Rect(dx, dy, cursorAreaWidth, cursorAreaHeight).Intersect(whole);
  const int imageX = (cursorAreaWidth - cursorImage->width) / 2;
  const int imageY = (cursorAreaHeight - cursorImage->height) / 2;
  if (overlap.width > 0 || overlap.height > 0) {
    // There the screen still shows the old cursor: the true background is the saved one.
    const SurfaceRect from = ToSurfaceRect(overlap);
    // The same pixels seen from the new area. With an area 64 wide and dx = 5, columns 5 to 63 of
    // the old one are columns 0 to 58 of the new.
    const SurfaceRect to =
        ToSurfaceRect(Rect(overlap.x - dx, overlap.y - dy, overlap.width, overlap.height));
    (void)newCursorSurface->Blt(&to, oldCursorSurface, &from, kBltWait, nullptr);
    // Draws the part of the new cursor that falls into the old area, so the repair blit below
    // already shows it and the cursor does not vanish in between.
    DrawCursorImage(oldCursorImage, dx + imageX, dy + imageY);
  }
  const SurfaceRect oldSr = ToSurfaceRect(oldS);
  const SurfaceRect oldRr = ToSurfaceRect(oldR);
  (void)target->Blt(&oldRr, oldCursorSurface, &oldSr, kBltWait, nullptr);
  // The clean background becomes the saved one for the next move. This must come before the cursor
  // is drawn into newCursorImage, or the saved background would contain the cursor.
  const SurfaceRect all = ToSurfaceRect(whole);
  (void)oldCursorSurface->Blt(&all, newCursorSurface, &all, kBltWait, nullptr);
  DrawCursorImage(newCursorImage, imageX, imageY);
  const SurfaceRect newSr = ToSurfaceRect(newS);
  const SurfaceRect newRr = ToSurfaceRect(newR);
  (void)target->Blt(&newRr, newCursorSurface, &newSr, kBltWait, nullptr);
  drawnCursorX = x;
  drawnCursorY = y;
}

// Returns whether the image differs from the one before. Nothing is redrawn here, and the image is
// not owned, so it must stay alive while it is set; null means no cursor.
bool DDInterface::SetCursorImage(MemoryImage* image) {
  ScopedCritLock lock(critSect);
  const bool changed = image != cursorImage;
  cursorImage = image;
  return changed;
}

// Registers an image without owning it, so that the destructor can clear its display pointer.
void DDInterface::AddDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  ddImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  ddImageSet.erase(image);
}

bool DDInterface::HasDDImage(DDImage* image) {
  ScopedCritLock lock(critSect);
  return ddImageSet.count(image) != 0;
}

void DDInterface::RemoveImage(MemoryImage* image) {
  if (renderer) renderer->FreeImageTexture(image);
}

// Takes ownership and destroys the former renderer. The new one is not started here; Init does
// that, so it has to be set before Init on a 3-D display.
void DDInterface::SetRenderer(std::unique_ptr<DisplayRenderer> newRenderer) {
  ScopedCritLock lock(critSect);
  renderer = std::move(newRenderer);
}

}  // namespace Quib
