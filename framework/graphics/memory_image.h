#pragma once
#include <cstdint>

#include "framework/graphics/image.h"

namespace Quib {

class ImageHost;
class NativeDisplay;

// The software image: 32-bit 0xAARRGGBB pixels in memory (not premultiplied),
// with the forms derived from them: a 256-colour palette form, a copy in the
// display's pixel format (premultiplied), and run-length tables that let the
// blitters skip runs. At most one of `bits` and the palette form is the
// primary store; the rest are caches dropped by MarkBitsChanged.
class MemoryImage : public Image {
 public:
  // Written after the last pixel whenever bits are allocated.
  static constexpr uint32_t kSentinel = 0x4BEEFADE;

  uint32_t* bits = nullptr;  // width * height + 1 words, or null
  int bitsChangedCount = 0;
  void* texData = nullptr;  // owned by the 3-D back end
  int texFlags = 8;
  uint32_t* colorTable = nullptr;   // 256 ARGB entries of the palette form
  uint8_t* colorIndices = nullptr;  // width * height palette indices
  bool forcedAlphaFlags = false;
  bool hasTransparency = false;  // some pixel has alpha 0
  bool hasTranslucency = false;  // some pixel has alpha 1..254
  bool opaqueCopy = false;
  bool drawFromBits = false;        // the pixels change often: blits read the bits, no tables
  bool purgeBits = false;           // the owner asked to drop the bits once derived forms exist
  bool wantPalette = false;         // the owner asked for the palette form
  uint32_t* displayBits = nullptr;  // width * height values, or 256 when palettized
  uint8_t* alphaRunTable = nullptr;
  uint8_t* additiveRunTable = nullptr;
  bool bitsChanged = false;  // the alpha flags are stale
  ImageHost* app = nullptr;  // the host whose image set holds this image

  MemoryImage();
  explicit MemoryImage(ImageHost* host);
  MemoryImage(const MemoryImage& other);
  MemoryImage& operator=(const MemoryImage&) = delete;
  ~MemoryImage() override;

  // Drawing into the bits (fills, lines, blits, stretched, rotated and
  // transformed draws).
  void FillRect(const Rect& rect, const Color& color, int drawMode) override;
  void ClearRect(const Rect& rect) override;
  void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                int drawMode) override;
  void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color,
                  int drawMode) override;
  void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                             const uint8_t* coverage, int coverX, int coverY,
                             int coverPitch) override;
  void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color,
            int drawMode) override;
  void BlitAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode) override;
  void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                   const Color& color, int drawMode, double angle, float centerX,
                   float centerY) override;
  void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                     const Color& color, int drawMode, bool fast) override;
  void BlitTransformed(Image* src, float x, float y, const Matrix3x3& matrix, const Rect& clip,
                       const Color& color, int drawMode, const Rect& srcRect,
                       bool bilinear) override;
  void BlitTexturedTriangles(Image* texture, const TexVertex* triangles, int triangleCount,
                             const Rect& clip, const Color& color, int drawMode, float offsetX,
                             float offsetY, bool bilinear) override;

  // The workers of the two entries above: draw into destBits (row 0, destPitch
  // bytes a row) of this image's size in pixelFormat (0x8888, 0x888, 0x565,
  // 0x555) through the triangle rasterizer, touching nothing else of the
  // image. A null texture draws untextured triangles.
  void BlitTransformedToBits(MemoryImage* source, float x, float y, const Matrix3x3& matrix,
                             const Rect& clip, const Color& color, int drawMode,
                             const Rect& srcRect, void* destBits, int destPitch, int pixelFormat,
                             bool bilinear);
  void BlitTrianglesToBits(MemoryImage* texture, const TexVertex* triangles, int triangleCount,
                           const Rect& clip, const Color& color, int drawMode, float offsetX,
                           float offsetY, void* destBits, int destPitch, int pixelFormat,
                           bool bilinear);

  // Clipping of a stretched draw: the clipped destination destOut = destRect
  // cut by clip, and srcOut the part of srcRect it shows. False when nothing is
  // left. The mirrored form takes the width cut at the right from the left of
  // the source.
  static bool StretchSpans(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                           RectD& srcOut, Rect& destOut);
  static bool StretchSpansMirrored(const Rect& srcRect, const Rect& clip, const Rect& destRect,
                                   RectD& srcOut, Rect& destOut);
  // Box of a source rectangle turned by angle about (centerX, centerY) of the
  // rectangle and placed at (x, y), cut by clip; false when empty.
  static bool RotatedBounds(float x, float y, const Rect& srcRect, const Rect& clip, double angle,
                            float centerX, float centerY, RectD& box);
  // The same box as the surface's rotated blit finds it: each corner's sum
  // taken in the order (X - cx)·cos + cx + (Y - cy)·sin + x, in single
  // precision, which can differ from RotatedBounds in the last bit.
  static bool RotatedBlitBounds(float x, float y, const Rect& srcRect, const Rect& clip,
                                double angle, float centerX, float centerY, RectD& box);
  // The stretch routines, from a clipped destination rectangle and the source
  // rectangle of doubles that StretchSpans gives: nearest pixel (untinted
  // draws only) and two-pass filtered (colour and draw mode unused).
  void StretchFast(MemoryImage* src, const Rect& destRect, const RectD& srcRect, const Color& color,
                   int drawMode);
  void StretchFiltered(MemoryImage* src, const Rect& destRect, const RectD& srcRect,
                       const Color& color, int drawMode);

  // A null display means the host's display format.
  virtual uint32_t* GetDisplayFormatBits(const NativeDisplay* display);
  virtual uint8_t* GetAlphaRunTable();
  virtual uint8_t* GetAdditiveRunTable(const NativeDisplay* display);
  virtual void ReleaseBits();
  virtual void FreeSoftwareTables();
  virtual void DropTextureData();
  virtual void FreeAllDerived();
  virtual void ApplyPendingOptions();
  virtual void MarkBitsChanged();
  virtual void UpdateAlphaFlags();
  virtual void FreeDerivedTables();
  virtual void Clear();
  virtual void SetBits(const uint32_t* source, int newWidth, int newHeight, bool commit = true);
  virtual void Create(int newWidth, int newHeight);
  virtual uint32_t* GetBits();
  virtual void SetForcedAlphaFlags(bool transparency, bool translucency);
  virtual void SetOpaqueCopy(bool opaque);
  virtual void SetDrawFromBits(bool fromBits);
  virtual bool Palettize();

  // Number of pixels, 0 for an empty or malformed size.
  int PixelCount() const;
  bool IsPalettized() const { return colorTable != nullptr && colorIndices != nullptr; }

 protected:
  const NativeDisplay* DisplayFormat(const NativeDisplay* display) const;
  void FreeBits();
  void FreePalette();
  void FreeDisplayBits();
  void FreeRunTables();
};

// Builds the palette form: distinct values get indices in order of first
// appearance. False when more than 256 distinct values appear.
bool BuildPalette(const uint32_t* pixels, int count, uint8_t* indices, uint32_t* table);

}  // namespace Quib
