#pragma once
#include <atomic>
#include <string>

#include "framework/graphics/color.h"
#include "framework/graphics/matrix3x3.h"
#include "framework/graphics/rect.h"
#include "framework/graphics/tex_vertex.h"

namespace platform {
class DisplayWindow;
}

namespace Quib {

class DDInterface;
class Image;
class Matrix3x3;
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
  // Runs the 3-D capability test when the host wants one and none ran for it
  // yet, and sets the display's 3-D flag from its outcome; true when the
  // outcome is new. The display's surface service exists, its surfaces not yet.
  virtual bool RunHardwareTest(DDInterface* /*display*/, platform::DisplayWindow* /*window*/) {
    return false;
  }
  // The window is minimised now: nothing may be drawn through the 3-D back end.
  virtual bool IsMinimized() { return false; }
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

  // Drawing into the draw surface, for images that are the 3-D target.
  virtual bool FillPoly(const Point* /*points*/, int /*count*/, const Rect* /*clip*/,
                        const Color& /*color*/, int /*drawMode*/, int /*offsetX*/,
                        int /*offsetY*/) {
    return false;
  }
  virtual void FillRect(const Rect& /*rect*/, const Color& /*color*/, int /*drawMode*/) {}
  virtual void DrawLine(double /*x1*/, double /*y1*/, double /*x2*/, double /*y2*/,
                        const Color& /*color*/, int /*drawMode*/) {}
  virtual void Blit(Image* /*src*/, float /*x*/, float /*y*/, const Rect& /*srcRect*/,
                    const Color& /*color*/, int /*drawMode*/, bool /*linearFilter*/) {}
  virtual void BlitMirror(Image* /*src*/, float /*x*/, float /*y*/, const Rect& /*srcRect*/,
                          const Color& /*color*/, int /*drawMode*/, bool /*linearFilter*/) {}
  virtual void BlitClipF(Image* /*src*/, float /*x*/, float /*y*/, const Rect& /*srcRect*/,
                         const Rect& /*clip*/, const Color& /*color*/, int /*drawMode*/) {}
  virtual void StretchBlit(Image* /*src*/, const Rect& /*destRect*/, const Rect& /*srcRect*/,
                           const Rect& /*clip*/, const Color& /*color*/, int /*drawMode*/,
                           bool /*fast*/, bool /*mirror*/) {}
  virtual void BlitRotated(Image* /*src*/, float /*x*/, float /*y*/, const Rect& /*clip*/,
                           const Color& /*color*/, int /*drawMode*/, double /*angle*/,
                           float /*centerX*/, float /*centerY*/, const Rect& /*srcRect*/) {}
  // clip null: none.
  virtual void BlitTransformed(Image* /*src*/, const Rect* /*clip*/, const Color& /*color*/,
                               int /*drawMode*/, const Rect& /*srcRect*/,
                               const Matrix3x3& /*matrix*/, bool /*linearFilter*/, float /*x*/,
                               float /*y*/, bool /*centered*/) {}
  // Triangles of three vertices each; texture may be null.
  virtual void DrawTrianglesTex(const TexVertex* /*triangles*/, int /*count*/,
                                const Color& /*color*/, int /*drawMode*/, Image* /*texture*/,
                                float /*x*/, float /*y*/, bool /*linearFilter*/) {}
  // Reads an image's textures back into its bits; false when they are stale or absent.
  virtual bool ReadTextureBits(MemoryImage*) { return false; }
  // Textured draws go through the top of a transform stack while it is not empty.
  virtual bool TransformStackEmpty() { return true; }
};

}  // namespace Quib
