#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/matrix3x3.h"
#include "framework/graphics/rect.h"
#include "framework/graphics/tex_vertex.h"

namespace Quib {

// Draw modes of every drawing call.
enum DrawMode { DRAWMODE_NORMAL = 0, DRAWMODE_ADDITIVE = 1 };

// One horizontal run of pixels.
struct Span {
  int y = 0;
  int x = 0;
  int width = 0;
};

// The animation an image's cels may form. Delays are in the loader's unit.
class AnimInfo {
 public:
  enum { ANIM_NONE = 0, ANIM_ONCE = 1, ANIM_PINGPONG = 2, ANIM_LOOP = 3 };

  int animType = ANIM_NONE;
  int frameDelay = 1;
  int numCels = 1;
  std::vector<int> perFrameDelay;  // empty: every frame takes frameDelay
  std::vector<int> frameMap;       // frame -> cel; empty: identity
  int totalAnimTime = 0;

  void SetPerFrameDelay(int frame, int delay);
  void Compute(int celCount, int beginDelay, int endDelay);
};

// The abstract image: a named, sized rectangle of pixels, optionally cut into a
// grid of cels. Its virtual operations draw INTO the image; callers (normally
// the drawing context) have already clipped positions and rectangles to it.
class Image {
 public:
  bool drawn = false;  // set whenever the image is the source of a blit
  std::string filePath;
  int width = 0;
  int height = 0;
  int numRows = 1;
  int numCols = 1;
  AnimInfo* animInfo = nullptr;  // owned

  Image() = default;
  Image(const Image& other);
  Image& operator=(const Image&) = delete;
  virtual ~Image();

  virtual bool FillPolygon(const Point* points, int count, const Rect& clip, const Color& color,
                           int drawMode, int offsetX, int offsetY);
  virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
  virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
  virtual void ClearRect(const Rect& rect);
  virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color,
                        int drawMode);
  virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color,
                          int drawMode);
  virtual void FillSpans(const Span* spans, int count, const Color& color, int drawMode);
  virtual void FillSpansWithCoverage(const Span* spans, int count, const Color& color, int drawMode,
                                     const uint8_t* coverage, int coverX, int coverY,
                                     int coverPitch);
  virtual void Blit(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                    int drawMode);
  virtual void BlitAtFloat(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                           const Color& color, int drawMode);
  virtual void BlitRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clip,
                           const Color& color, int drawMode, double angle, float centerX,
                           float centerY);
  virtual void BlitStretched(Image* src, const Rect& destRect, const Rect& srcRect,
                             const Rect& clip, const Color& color, int drawMode, bool fast);
  virtual void BlitTransformed(Image* src, float x, float y, const Matrix3x3& matrix,
                               const Rect& clip, const Color& color, int drawMode,
                               const Rect& srcRect, bool bilinear);
  // `triangles` holds three vertices per triangle.
  virtual void BlitTexturedTriangles(Image* texture, const TexVertex* triangles, int triangleCount,
                                     const Rect& clip, const Color& color, int drawMode,
                                     float offsetX, float offsetY, bool bilinear);
  virtual void BlitMirrored(Image* src, int x, int y, const Rect& srcRect, const Color& color,
                            int drawMode);
  virtual void BlitStretchedMirrored(Image* src, const Rect& destRect, const Rect& srcRect,
                                     const Rect& clip, const Color& color, int drawMode, bool fast);

  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int CelWidth() const { return numCols != 0 ? width / numCols : 0; }
  int CelHeight() const { return numRows != 0 ? height / numRows : 0; }
  Rect CelRect(int column, int row) const {
    return Rect(column * CelWidth(), row * CelHeight(), CelWidth(), CelHeight());
  }
  void CopyCelLayout(const Image* other);
};

}  // namespace Quib
