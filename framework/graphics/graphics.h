/*
 * Declares the drawing context in two layers: a plain state that can be copied as a value, and the
 * class that draws with it and keeps a stack of saved states. Setters change the state for the
 * draws that follow, and SaveState and RestoreState bracket temporary changes. The images and the
 * font are borrowed pointers, so they must outlive the context, its copies and its saved states.
 */
#pragma once
#include <string>
#include <vector>

#include "framework/graphics/affine_transform.h"
#include "framework/graphics/color.h"
#include "framework/graphics/image.h"
#include "framework/graphics/rect.h"

namespace Quib {

class Font;

// Everything a drawing call carries; always copied whole.
class GraphicsState {
 public:
  Image* destImage = nullptr;  // not owned
  // Added to the caller's coordinates before clipping. It is a float, so a fraction can be held
  // here even though Translate takes ints.
  float transX = 0, transY = 0;
  // At exactly 1 and 1, DrawImage takes the unscaled blit.
  float scaleX = 1, scaleY = 1;
  float scaleOrigX = 0, scaleOrigY = 0;
  // Held in destination pixels, with the translation already applied.
  Rect clipRect;
  Color color{0, 0, 0, 255};
  Font* font = nullptr;  // not owned
  int drawMode = DRAWMODE_NORMAL;
  // Decides whether color also reaches images; fills and lines use color either way.
  bool tintImages = false;
  bool fastScaling = false;
  bool colorCodes = true;
  bool bilinearFiltering = false;
  // Set by the constructor from the destination image. It is part of the saved state, so it stays
  // paired with destImage when a state is restored.
  bool is3D = false;
};

// The drawing context: translates (and for image draws scales) the caller's
// coordinates, clips them and hands them to one operation of the destination
// image. Conversions of float positions to int truncate toward zero.
class Graphics : public GraphicsState {
 public:
  // Explicit, so that an Image pointer is not silently turned into a context. With null the
  // context can still be used but draws nothing.
  explicit Graphics(Image* image = nullptr);
  Graphics(const Graphics& other);
  // Whole contexts cannot be assigned; RestoreState assigns only the GraphicsState part, which
  // leaves the stack in place.
  Graphics& operator=(const Graphics&) = delete;
  // Virtual, so that a derived context can be deleted through a Graphics pointer, such as one from
  // CreateCopy.
  virtual ~Graphics();

  Graphics* CreateCopy() const;
  void SaveState();
  void RestoreState();

  void SetFont(Font* newFont) { font = newFont; }
  Font* GetFont() const { return font; }
  void SetColor(const Color& newColor) { color = newColor; }
  // The reference follows the live state and shows later changes; copy the value to keep the old
  // colour.
  const Color& GetColor() const { return color; }
  void SetDrawMode(int mode) { drawMode = mode; }
  int GetDrawMode() const { return drawMode; }
  void SetTintImages(bool tint) { tintImages = tint; }
  bool GetTintImages() const { return tintImages; }
  void SetFastScaling(bool fast) { fastScaling = fast; }
  bool GetFastScaling() const { return fastScaling; }
  void SetBilinearFiltering(bool bilinear) { bilinearFiltering = bilinear; }
  // Scale of image draws about an origin.
  void SetScale(float sx, float sy, float originX, float originY);

  void Translate(int dx, int dy);
  void ResetClip();
  void IntersectClip(int x, int y, int width, int height);
  // Also a live reference: copy the rectangle before changing the clip if the old one is needed.
  const Rect& GetClipRect() const { return clipRect; }

  void FillRect(int x, int y, int width, int height);
  void FillRect(const Rect& rect) { FillRect(rect.x, rect.y, rect.width, rect.height); }
  void DrawRect(int x, int y, int width, int height);
  void DrawRect(const Rect& rect) { DrawRect(rect.x, rect.y, rect.width, rect.height); }
  void DrawLine(int x1, int y1, int x2, int y2);
  // Takes ends that are already translated, as DrawLine does, and changes them in place; it
  // returns false when nothing is left to draw.
  bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

  void DrawImage(Image* image, int x, int y);
  void DrawImage(Image* image, int x, int y, const Rect& srcRect);
  void DrawImage(Image* image, int x, int y, int width, int height);
  void DrawImage(Image* image, const Rect& destRect, const Rect& srcRect);
  void DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror = true);
  void DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect,
                                  bool mirror = true);
  void DrawImageAtFloat(Image* image, float x, float y);
  void DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect);
  // Angles in radians; the centre is relative to the source rectangle.
  void DrawImageRotated(Image* image, int x, int y, double angle, const Rect* srcRect = nullptr);
  void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                        const Rect* srcRect = nullptr);
  void DrawImageRotatedAtFloat(Image* image, float x, float y, double angle, float centerX,
                               float centerY, const Rect* srcRect = nullptr);
  void DrawImageThroughMatrix(Image* image, const Matrix3x3& matrix, const Rect& srcRect, float x,
                              float y);
  // With subPixel false the simple forms snap to whole pixels; the overloads without this argument
  // choose it for the caller.
  void DrawImageTransformed(Image* image, const AffineTransform& transform, const Rect& srcRect,
                            float x, float y, bool subPixel);
  void DrawImageTransformed(Image* image, const AffineTransform& transform, float x, float y);
  void DrawImageTransformed(Image* image, const AffineTransform& transform, const Rect& srcRect,
                            float x, float y);
  void DrawImageTransformedAtFloat(Image* image, const AffineTransform& transform, float x,
                                   float y);
  // Three vertices per triangle.
  void DrawTexturedTriangles(Image* texture, const TexVertex* triangles, int triangleCount);
  // The image cut in 3 x 3: corners keep their size, edges and centre are tiled.
  void DrawImageBox(const Rect& srcRect, const Rect& destRect, Image* image);
  void DrawImageBox(const Rect& destRect, Image* image);

  // Text through the current font (defined with the text layout).
  void DrawString(const std::wstring& text, int x, int y);
  int DrawTextLine(const std::wstring& text, int x, int y, int width, int justification, bool draw,
                   int start, int count, int packedColor);
  int DrawTextLineClipped(const std::wstring& text, int x, int y, int width, int justification,
                          bool draw, int start, int count, int packedColor, int maxChars);
  int DrawWordWrapped(const Rect& rect, const std::wstring& text, int lineSpacing,
                      int justification, int* maxWidth, int maxChars, int* lastLineWidth);
  int GetWordWrappedHeight(int width, const std::wstring& text, int lineSpacing, int* maxWidth);

 protected:
  // Last in, first out; a restored entry is removed, so each SaveState serves one RestoreState.
  std::vector<GraphicsState> stateStack;

 private:
  // With tinting off images get opaque white whatever color holds, so setting a translucent colour
  // does not fade them unless tintImages is on.
  Color ImageColor() const { return tintImages ? color : Color(255, 255, 255, 255); }
  int TransX(float x) const;
  int TransY(float y) const;
};

}  // namespace Quib
