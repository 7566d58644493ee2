#pragma once
#include <functional>

#include "framework/graphics/memory_image.h"
#include "platform/ddraw_types.h"

namespace platform {
class DirectDrawSurface;
}

namespace Quib {

class DDInterface;
class DisplayRenderer;
using DDSurface = platform::DirectDrawSurface;

// The image kind kept in a surface of the display, with the software image as
// its fallback. Everything the program loads or draws to the screen is one.
// The pixels live in the software copies, in the surface, or in both; opaque
// images draw straight into their surface, others in software.
class DDImage : public MemoryImage {
 public:
  // A null display: no surface can be made and the image stays in software.
  explicit DDImage(DDInterface* display = nullptr);
  ~DDImage() override;

  DDInterface* display;          // not owned
  DDSurface* surface = nullptr;  // one reference owned; none until made
  bool surfaceAdopted = false;   // handed in by AdoptSurface
  bool lockRefused = false;      // the surface must never be locked
  bool inVideoMemory = false;
  bool keepInSurface = false;
  int lockCount = 0;  // the surface is locked while above 0
  platform::SurfaceDesc lockedDesc;
  // The surface was let go while locked: it stays, with lockedDesc valid,
  // until the last Unlock, and goes then.
  bool surfaceReleasePending = false;

  // The display draws in 3-D mode and this image's surface is its draw surface.
  bool Is3DTarget() const;
  // The surface, made from the bits first when there is none; null when none
  // can be made.
  DDSurface* EnsureSurface();
  // Makes the surface in the display's format from the bits, choosing a
  // colour key for transparent pixels; false without a surface.
  bool CreateSurfaceFromBits();
  // Reads the surface back into bits when nothing else holds the pixels, then
  // lets the surface go.
  void ReleaseSurface();
  // Releases the surface, or at the last Unlock when it is locked now.
  void LetSurfaceGo();
  // Frees the software copies: the surface holds the only copy of the pixels.
  void DropSoftwareCopies();

  // Lets draw change the pixels of area (cut to the surface) in 32-bit ARGB
  // form: the area is read from the locked surface, drawn, and written back,
  // and the software copies are dropped. False (nothing drawn, copies kept)
  // without a surface or a lock. draw gets the pixels, their width and height.
  bool DrawOnSurface(const Rect& area, const std::function<void(uint32_t*, int, int)>& draw);

  virtual void UseVideoMemory(bool video);
  virtual void MakeSurface();
  // Counted: the first locks the surface, the last unlock unlocks it.
  virtual bool Lock();
  virtual bool Unlock();
  // Takes an existing surface (one more reference) and its size; the surface
  // holds the pixels from now on. While the image is locked the old surface
  // stays (its locker writes through lockedDesc) and the adoption happens at
  // the last Unlock.
  virtual void AdoptSurface(DDSurface* adopted);

  // Drawing entries: the 3-D back end for the 3-D target, the software image
  // for images with transparency (and in 3-D mode), else the surface.
  bool FillPolygon(const Point* points, int count, const Rect& clip, const Color& color,
                   int drawMode, int offsetX, int offsetY) override;
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                int drawMode) override;
  void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color,
                  int drawMode) override;
  void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                             const uint8_t* coverage, int coverX, int coverY,
                             int coverPitch) override;

  // Blits into this image: the 3-D back end (or a surface copy) for the 3-D
  // target, the software image for images with transparency (and in 3-D
  // mode), else the surface routines by draw mode.
  void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color,
            int drawMode) override;
  void BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                    int drawMode) override;
  // Sub-pixel blits are rotated blits by angle 0 outside the 3-D target.
  void BlitAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode) override;
  // Turned about (centerX, centerY) of the source rectangle, placed at (x, y),
  // sampled bilinearly; every draw mode but 0 adds.
  void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode, double angle, float centerX,
                   float centerY) override;
  // Nearest (fast) or filtered; the mirrored form is always nearest in 2-D.
  void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                     const Color& color, int drawMode, bool fast) override;
  void BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect,
                             const Rect& clip, const Color& color, int drawMode,
                             bool fast) override;
  // Through the software rasterizer into the locked surface.
  void BlitTransformed(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                       const Color& color, int drawMode, const Rect& srcRect,
                       bool bilinear) override;
  void BlitTexturedTriangles(Image* texture, const TexVertex* triangles, int triangleCount,
                             const Rect& clip, const Color& color, int drawMode, float offsetX,
                             float offsetY, bool bilinear) override;
  // Normal-mode surface blits; the caller clips. True when something was
  // drawn into the surface (or copied by the display hardware).
  virtual bool BlitNormal(Image* src, int x, int y, const Rect& srcRect, const Color& color);
  virtual bool BlitMirroredNormal(Image* src, int x, int y, const Rect& srcRect,
                                  const Color& color);
  // Additive (saturating) and multiply surface blits; black and transparent
  // runs are skipped. Same contract as the normal ones.
  virtual bool BlitAdditive(Image* src, int x, int y, const Rect& srcRect, const Color& color);
  virtual bool BlitMirroredAdditive(Image* src, int x, int y, const Rect& srcRect,
                                    const Color& color);
  bool BlitMode2(Image* src, int x, int y, const Rect& srcRect, const Color& color);

  // Surface routines: true when the surface was locked (drawn or not).
  virtual bool FillRectNormal(const Rect& rect, const Color& color);
  virtual bool FillRectAdditive(const Rect& rect, const Color& color);
  virtual bool DrawLineNormal(double x1, double y1, double x2, double y2, const Color& color);
  virtual bool DrawLineAdditive(double x1, double y1, double x2, double y2, const Color& color);
  virtual bool DrawLineAANormal(double x1, double y1, double x2, double y2, const Color& color);
  // Draws nothing: additive anti-aliased lines have no surface form.
  virtual bool DrawLineAAAdditive(double x1, double y1, double x2, double y2, const Color& color);

  // Without bits the pixels are read back from the surface: opaque, but
  // pixels holding the surface's colour key come back transparent.
  uint32_t* GetBits() override;
  void MarkBitsChanged() override;
  void ReleaseBits() override;
  void FreeAllDerived() override;
  void ApplyPendingOptions() override;
  void UpdateAlphaFlags() override;
  void FreeDerivedTables() override;
  void Create(int newWidth, int newHeight) override;
  bool Palettize() override;

  // The display's form of an ARGB pixel (top bits of each channel) and back.
  static uint32_t ToSurfacePixel(uint32_t argb, const DDInterface& display);
  static uint32_t FromSurfacePixel(uint32_t value, const DDInterface& display);

 private:
  DisplayRenderer* Renderer() const;
  bool Display3D() const;
  bool WriteBitsToSurface();
  void FillNewSurface();
  // The surface frame of the fills and lines: not refused, made and locked,
  // 16 or 32 bits; false (and nothing locked) otherwise.
  bool BeginSurfaceDraw(bool& drawable);
  bool DrawLineWith(double x1, double y1, double x2, double y2, const Color& color, bool additive);
  bool SoftwareFallback();
  bool HardwareCopy(DDImage* src, int x, int y, const Rect& srcRect);
  bool RunBlit(MemoryImage* src, int x, int y, const Rect& srcRect, const Color& color,
               bool mirrored);
  bool CopyBlit(MemoryImage* src, int x, int y, const Rect& srcRect);
  bool DirectBlit(MemoryImage* src, int x, int y, const Rect& srcRect);
  bool RotateOnSurface(MemoryImage* src, float x, float y, const Rect& srcRect, const RectD& box,
                       const Color& color, int drawMode, double angle, float centerX,
                       float centerY);
  void StretchCommon(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                     const Color& color, int drawMode, bool fast, bool mirrored);
  bool StretchLoops(MemoryImage* src, const Rect& dc, const RectD& sr, const Color& color,
                    int drawMode, bool mirrored);
  bool ScaledCopy(DDImage* src, const Rect& dc, const RectD& sr);
  // The rasterizer's pixel format of the locked surface; 0 for none.
  int LockedPixelFormat() const;
  bool AddBlit(Image* src, int x, int y, const Rect& srcRect, const Color& color, bool mirrored,
               bool multiply);
  bool IsCursorImage() const;
  // Takes the adopted surface, whose reference is already counted.
  void TakeAdoptedSurface(DDSurface* adopted);
  void DropPendingAdoption();

  // An adoption that waits for the last Unlock, with its reference.
  bool adoptionPending = false;
  DDSurface* pendingAdoption = nullptr;
};

}  // namespace Quib
