/*
 * Turns drawing calls into operations of a destination image. A drawing call checks its input,
 * adds the translation, and then either clips the rectangle itself, as fills and unscaled blits
 * do, or hands clipRect to the image, as stretched, rotated and matrix draws do.
 * DrawImageTransformed reads the parts of a transform to choose among the other draws. The scale
 * set by SetScale acts only in the DrawImage overload that takes a position and a source
 * rectangle, and so in the calls that end there.
 */
#include "framework/graphics/graphics.h"

#include <climits>
#include <cmath>

#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image_pixels.h"

namespace Quib {

using pixels::Bounds;
using pixels::ClampToInt;
using pixels::RectInsideImage;
using pixels::TruncToInt;

namespace {

// Drawn into when a context has no image: 0 x 0, draws nothing.
Image& Placeholder() {
  static Image placeholder;
  return placeholder;
}

}  // namespace

// A null image is replaced by the placeholder, so the other methods can use destImage without
// testing it. The clip starts as the whole image.
Graphics::Graphics(Image* image) {
  destImage = image != nullptr ? image : &Placeholder();
  clipRect = Bounds(destImage);
  is3D = IsImage3DTarget(destImage);
}

// Copies the drawing state but not stateStack: the copy starts with no saved states, and
// RestoreState on it does nothing until it has saved one itself.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// The caller owns the returned object and must delete it.
Graphics* Graphics::CreateCopy() const { return new Graphics(*this); }

// The cast picks out the GraphicsState part, so the stack itself is not saved within its own
// entries.
void Graphics::SaveState() { stateStack.push_back(static_cast<const GraphicsState&>(*this)); }

// Brings back the whole state, including the destination image, font and clip, not just the
// translation. A call without a matching SaveState leaves everything as it is.
void Graphics::RestoreState() {
  if (stateStack.empty()) return;
  static_cast<GraphicsState&>(*this) = stateStack.back();
  stateStack.pop_back();
}

void Graphics::SetScale(float sx, float sy, float originX, float originY) {
  scaleX = sx;
  scaleY = sy;
  scaleOrigX = originX;
  scaleOrigY = originY;
}

// The sum is formed in float and then cut toward zero, so with a translation of 0.5 both -1 and 0
// land on pixel 0.
int Graphics::TransX(float x) const { return TruncToInt(x + transX); }
int Graphics::TransY(float y) const { return TruncToInt(y + transY); }

void Graphics::Translate(int dx, int dy) {
  transX += static_cast<float>(dx);
  transY += static_cast<float>(dy);
}

// Widens the clip to the whole image whatever was intersected before; to return to an earlier,
// narrower clip, use SaveState and RestoreState.
void Graphics::ResetClip() { clipRect = Bounds(destImage); }

// Can only narrow the clip. The rectangle is given in the caller's coordinates and translated
// here, while clipRect is kept in destination pixels, so a later Translate does not move it.
void Graphics::IntersectClip(int x, int y, int width, int height) {
  clipRect = Rect(TransX(static_cast<float>(x)), TransY(static_cast<float>(y)), width, height)
                 .Intersect(clipRect);
}

void Graphics::FillRect(int x, int y, int width, int height) {
  if (color.alpha == 0) return;
  const Rect r = Rect(TransX(static_cast<float>(x)), TransY(static_cast<float>(y)), width, height)
                     .Intersect(clipRect);
  destImage->FillRect(r, color, drawMode);
}

// The outline covers width + 1 by height + 1 pixels: a width of 4 and a height of 3 touch 5
// columns and 4 rows. INT_MAX is refused because adding 1 to it would overflow.
void Graphics::DrawRect(int x, int y, int width, int height) {
  if (color.alpha == 0) return;
  // A negative size has no outline (its far edge would lie before its origin).
  if (width < 0 || height < 0 || width == INT_MAX || height == INT_MAX) return;
  const int X = TransX(static_cast<float>(x));
  const int Y = TransY(static_cast<float>(y));
  const Rect outline(X, Y, width + 1, height + 1);
  // An outline wholly within the clip can go to the image in one call. Otherwise it is built from
  // four fills, which are clipped one by one.
  if (outline.Intersect(clipRect) == outline) {
    destImage->DrawRect(Rect(X, Y, width, height), color, drawMode);
    return;
  }
  // FillRect translates again, so these take the caller's x and y rather than X and Y. The side
  // strips start one row down and are height - 1 long; for a height of 3 they fill the 2 rows
  // between top and bottom, so a translucent colour does not blend twice at the corners. The sums
  // are made in long long to avoid int overflow.
  FillRect(x, y, width + 1, 1);
  FillRect(x, ClampToInt(0LL + y + height), width + 1, 1);
  FillRect(x, ClampToInt(0LL + y + 1), 1, height - 1);
  FillRect(ClampToInt(0LL + x + width), ClampToInt(0LL + y + 1), 1, height - 1);
}

// The ends stay in double, so a fractional translation still shifts the line and clipping keeps
// its slope. ClipLine may swap the two ends.
void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
  double ax = x1 + static_cast<double>(transX);
  double ay = y1 + static_cast<double>(transY);
  double bx = x2 + static_cast<double>(transX);
  double by = y2 + static_cast<double>(transY);
  if (!ClipLine(ax, ay, bx, by)) return;
  destImage->DrawLine(ax, ay, bx, by, color, drawMode);
}

// Cuts the line in place, first against left and right, then against top and bottom, ordering the
// ends before each pass. With a 10 x 10 clip at the origin, (-5, 0) to (15, 20) becomes (0, 5) to
// (9, 14) and then (0, 5) to (4, 9). On false nothing is visible, and the ends may already have
// been changed.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
  const double left = clipRect.x;
  const double top = clipRect.y;
  const double right = static_cast<double>(clipRect.x) + clipRect.width;
  const double bottom = static_cast<double>(clipRect.y) + clipRect.height;
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (left > x1) {
    if (left > x2) return false;
    // The division is defined: x1 < left <= x2 holds here, so the ends differ in x. The early
    // returns give the same guarantee to the other three cuts.
    y1 += (left - x1) * ((y2 - y1) / (x2 - x1));
    x1 = left;
  }
  if (x2 >= right) {
    if (right <= x1) return false;
    // The right and bottom edges are exclusive, so the last column that may be drawn is right - 1.
    const double nx = right - 1;
    y2 += (nx - x2) * ((y2 - y1) / (x2 - x1));
    x2 = nx;
  }
  if (y1 > y2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (top > y1) {
    if (top > y2) return false;
    x1 += (top - y1) * ((x2 - x1) / (y2 - y1));
    y1 = top;
  }
  if (y2 >= bottom) {
    if (bottom <= y1) return false;
    const double ny = bottom - 1;
    x2 += (ny - y2) * ((x2 - x1) / (y2 - y1));
    y2 = ny;
  }
  return true;
}

void Graphics::DrawImage(Image* image, int x, int y) {
  if (image == nullptr) return;
  DrawImage(image, x, y, Bounds(image));
}

// Draws nothing unless srcRect lies within the image. This is the one overload that applies the
// scale, after the translation, so the scale origin is in destination coordinates.
void Graphics::DrawImage(Image* image, int x, int y, const Rect& srcRect) {
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  const int X = TransX(static_cast<float>(x));
  const int Y = TransY(static_cast<float>(y));
  if (scaleX == 1 && scaleY == 1) {
    const Rect dst = Rect(X, Y, srcRect.width, srcRect.height).Intersect(clipRect);
    if (dst.width < 1 || dst.height < 1) return;
    // The source moves by as much as the clip cut from the left and top. With X = -3, a width of
    // 10 and a clip starting at 0, the blit draws 7 columns starting at srcRect.x + 3.
    const Rect src(srcRect.x + (dst.x - X), srcRect.y + (dst.y - Y), dst.width, dst.height);
    destImage->Blit(image, dst.x, dst.y, src, ImageColor(), drawMode);
    return;
  }
  // Sizes round up, so a small positive scale still leaves at least one pixel. For a scale of 2
  // about 10, X = 15 and a width of 5 give left = 2 * 5 + 10 = 20 and w = 10.
  const int h = TruncToInt(std::ceil(scaleY * static_cast<float>(srcRect.height)));
  const int w = TruncToInt(std::ceil(scaleX * static_cast<float>(srcRect.width)));
  const int top =
      TruncToInt(std::floor(scaleY * (static_cast<float>(Y) - scaleOrigY)) + scaleOrigY);
  const int left =
      TruncToInt(std::floor(scaleX * (static_cast<float>(X) - scaleOrigX)) + scaleOrigX);
  if (w <= 0 || h <= 0) return;
  destImage->BlitStretched(image, Rect(left, top, w, h), srcRect, clipRect, ImageColor(), drawMode,
                           fastScaling);
}

// Stretches the whole image to the given size. scaleX and scaleY play no part here, and the clip
// is left to the image because cutting dest beforehand would change the stretch ratio.
void Graphics::DrawImage(Image* image, int x, int y, int width, int height) {
  if (image == nullptr || width <= 0 || height <= 0) return;
  const Rect dest(TransX(static_cast<float>(x)), TransY(static_cast<float>(y)), width, height);
  destImage->BlitStretched(image, dest, Bounds(image), clipRect, ImageColor(), drawMode,
                           fastScaling);
}

void Graphics::DrawImage(Image* image, const Rect& destRect, const Rect& srcRect) {
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  if (destRect.width <= 0 || destRect.height <= 0) return;
  const Rect dest(TransX(static_cast<float>(destRect.x)), TransY(static_cast<float>(destRect.y)),
                  destRect.width, destRect.height);
  destImage->BlitStretched(image, dest, srcRect, clipRect, ImageColor(), drawMode, fastScaling);
}

void Graphics::DrawImageMirrored(Image* image, int x, int y, const Rect& srcRect, bool mirror) {
  if (!mirror) {
    DrawImage(image, x, y, srcRect);
    return;
  }
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  const int X = TransX(static_cast<float>(x));
  const int Y = TransY(static_cast<float>(y));
  const Rect dst = Rect(X, Y, srcRect.width, srcRect.height).Intersect(clipRect);
  if (dst.width < 1 || dst.height < 1) return;
  // What the clip cuts at the right of the destination comes off the source's left.
  const long long cutRight = (0LL + X + srcRect.width) - (0LL + dst.x + dst.width);
  const Rect src(ClampToInt(srcRect.x + cutRight), srcRect.y + (dst.y - Y), dst.width, dst.height);
  destImage->BlitMirrored(image, dst.x, dst.y, src, ImageColor(), drawMode);
}

void Graphics::DrawImageStretchedMirrored(Image* image, const Rect& destRect, const Rect& srcRect,
                                          bool mirror) {
  if (!mirror) {
    DrawImage(image, destRect, srcRect);
    return;
  }
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  // A mirrored transform may pass a negative width; the image kind decides.
  const Rect dest(TransX(static_cast<float>(destRect.x)), TransY(static_cast<float>(destRect.y)),
                  destRect.width, destRect.height);
  destImage->BlitStretchedMirrored(image, dest, srcRect, clipRect, ImageColor(), drawMode,
                                   fastScaling);
}

void Graphics::DrawImageAtFloat(Image* image, float x, float y) {
  if (image == nullptr) return;
  DrawImageAtFloat(image, x, y, Bounds(image));
}

// The position keeps its fraction, so unlike the int overloads nothing is truncated before the
// image receives it.
void Graphics::DrawImageAtFloat(Image* image, float x, float y, const Rect& srcRect) {
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  destImage->BlitAtFloat(image, x + transX, y + transY, srcRect, clipRect, ImageColor(), drawMode);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, const Rect* srcRect) {
  if (image == nullptr) return;
  // The default centre is half the size in whole pixels: a source 5 wide turns about 2, not 2.5.
  const int cx = srcRect != nullptr ? srcRect->width / 2 : image->width / 2;
  const int cy = srcRect != nullptr ? srcRect->height / 2 : image->height / 2;
  DrawImageRotatedAtFloat(image, static_cast<float>(x), static_cast<float>(y), angle,
                          static_cast<float>(cx), static_cast<float>(cy), srcRect);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* srcRect) {
  DrawImageRotatedAtFloat(image, static_cast<float>(x), static_cast<float>(y), angle,
                          static_cast<float>(centerX), static_cast<float>(centerY), srcRect);
}

void Graphics::DrawImageRotatedAtFloat(Image* image, float x, float y, double angle, float centerX,
                                       float centerY, const Rect* srcRect) {
  if (image == nullptr) return;
  const Rect src = srcRect != nullptr ? *srcRect : Bounds(image);
  if (!RectInsideImage(image, src)) return;
  destImage->BlitRotated(image, x + transX, y + transY, src, clipRect, ImageColor(), drawMode,
                         angle, centerX, centerY);
}

void Graphics::DrawImageThroughMatrix(Image* image, const Matrix3x3& matrix, const Rect& srcRect,
                                      float x, float y) {
  if (image == nullptr || !RectInsideImage(image, srcRect)) return;
  destImage->BlitTransformed(image, x + transX, y + transY, matrix, clipRect, ImageColor(),
                             drawMode, srcRect, bilinearFiltering);
}

// Here x and y say where the centre of the source goes, not its top left corner. The tests run
// from the general form to the plainest, and matrixForm must come first because rotated and scaled
// can remain set after the switch to the matrix.
void Graphics::DrawImageTransformed(Image* image, const AffineTransform& transform,
                                    const Rect& srcRect, float x, float y, bool subPixel) {
  if (image == nullptr) return;
  if (transform.matrixForm || (subPixel && IsImage3DTarget(destImage))) {
    // Matrix() may rebuild its cached matrix and so is not const; a copy lets the caller's
    // transform stay untouched.
    AffineTransform t = transform;
    DrawImageThroughMatrix(image, t.Matrix(), srcRect, x, y);
    return;
  }
  const float hw = static_cast<float>(srcRect.width) / 2;
  const float hh = static_cast<float>(srcRect.height) / 2;
  if (transform.rotated) {
    // An offset made before the rotation shifts the turning point within the source. For a source
    // 20 wide and offsetX = 5, cx is 5, so the image is placed 5 left of x + postX and turns about
    // that point.
    const float cx = hw - transform.offsetX;
    const float cy = hh - transform.offsetY;
    const float px = x + transform.postX - cx + 0.5f;
    const float py = y + transform.postY - cy + 0.5f;
    if (subPixel)
      DrawImageRotatedAtFloat(image, px, py, transform.angle, cx, cy, &srcRect);
    else
      DrawImageRotated(image, TruncToInt(px), TruncToInt(py), transform.angle, TruncToInt(cx),
                       TruncToInt(cy), &srcRect);
    return;
  }
  if (transform.scaled) {
    // A mirror without any change of size can use the unscaled mirrored blit.
    if (transform.scaleX == -1.0f && transform.scaleY == 1.0f) {
      DrawImageMirrored(image, TruncToInt(x + transform.offsetX + transform.postX - hw + 0.5f),
                        TruncToInt(y + transform.offsetY + transform.postY - hh + 0.5f), srcRect,
                        true);
      return;
    }
    const bool mirror = transform.scaleX == -1.0f;
    // These are half the scaled size: a source 5 wide at 1.5 gives sw = 3.75 and a width of 7. The
    // offsets are left out because Scale keeps this form only while they are zero, and later
    // translations go to postX and postY.
    const float sw = hw * transform.scaleX;
    const float sh = hh * transform.scaleY;
    DrawImageStretchedMirrored(
        image,
        Rect(TruncToInt(x + transform.postX - sw), TruncToInt(y + transform.postY - sh),
             TruncToInt(2 * sw), TruncToInt(2 * sh)),
        srcRect, mirror);
    return;
  }
  // In the whole-pixel path the added 0.5 makes truncation round non-negative positions to the
  // nearest pixel. A source 15 wide centred on 100 starts at 100 - 7.5 + 0.5 = 93.
  const float px = x + transform.offsetX + transform.postX - hw + 0.5f;
  const float py = y + transform.offsetY + transform.postY - hh + 0.5f;
  if (subPixel)
    DrawImageAtFloat(image, px, py, srcRect);
  else
    DrawImage(image, TruncToInt(px), TruncToInt(py), srcRect);
}

void Graphics::DrawImageTransformed(Image* image, const AffineTransform& transform, float x,
                                    float y) {
  if (image == nullptr) return;
  DrawImageTransformed(image, transform, Bounds(image), x, y, false);
}

void Graphics::DrawImageTransformed(Image* image, const AffineTransform& transform,
                                    const Rect& srcRect, float x, float y) {
  DrawImageTransformed(image, transform, srcRect, x, y, false);
}

// With subPixel set, a 3D destination takes the matrix path even for a transform in simple form;
// others use the float draws where there is one.
void Graphics::DrawImageTransformedAtFloat(Image* image, const AffineTransform& transform, float x,
                                           float y) {
  if (image == nullptr) return;
  DrawImageTransformed(image, transform, Bounds(image), x, y, true);
}

// The vertices are passed on as they are, with the translation beside them as floats, so the array
// is not changed and fractions are kept.
void Graphics::DrawTexturedTriangles(Image* texture, const TexVertex* triangles,
                                     int triangleCount) {
  if (triangles == nullptr || triangleCount <= 0) return;
  destImage->BlitTexturedTriangles(texture, triangles, triangleCount, clipRect, ImageColor(),
                                   drawMode, transX, transY, bilinearFiltering);
}

void Graphics::DrawImageBox(const Rect& destRect, Image* image) {
  if (image == nullptr) return;
  DrawImageBox(Bounds(image), destRect, image);
}

void Graphics::DrawImageBox(const Rect& s, const Rect& d, Image* image) {
  if (image == nullptr || s.width <= 0 || s.height <= 0) return;
  if (!RectInsideImage(image, s)) return;  // every piece would leave the image too
  // The middle takes the remainder of the division: a width of 10 splits into 3, 4 and 3. It is at
  // least 1 even for a source 1 wide, so the divisions by mw and mh below are defined.
  const int cw = s.width / 3;
  const int ch = s.height / 3;
  const int mw = s.width - 2 * cw;
  const int mh = s.height - 2 * ch;
  const long long dx = d.x, dy = d.y, dw = d.width, dh = d.height;
  auto at = [](long long v) { return ClampToInt(v); };

  // The corners go through this context's own clip, while the tiles below use copies with a
  // narrower one.
  DrawImage(image, d.x, d.y, Rect(s.x, s.y, cw, ch));
  DrawImage(image, at(dx + dw - cw), d.y, Rect(s.x + cw + mw, s.y, cw, ch));
  DrawImage(image, d.x, at(dy + dh - ch), Rect(s.x, s.y + ch + mh, cw, ch));
  DrawImage(image, at(dx + dw - cw), at(dy + dh - ch), Rect(s.x + cw + mw, s.y + ch + mh, cw, ch));

  // Rounds the tile count up so the gap is filled. With cw = 3 and mw = 4, a destination 30 wide
  // needs 27 / 4 = 6 tiles and one 31 wide needs 7, the last of them cut by the clip. When the
  // corners leave no gap the count is not positive and the loops do not run.
  const long long columns = (dw + mw - 2LL * cw - 1) / mw;
  const long long rows = (dh + mh - 2LL * ch - 1) / mh;

  // Tiles wholly outside a scratch context's clip draw nothing; the loops skip
  // them so that a huge destination does not cost a call per tile.
  auto range = [](long long origin, long long step, long long count, long long clipFrom,
                  long long clipTo, long long& first, long long& last) {
    first = 0;
    last = count;
    if (count <= 0) return;
    // One spare tile is kept at each end, and the clip trims the excess. For an origin of 3, a
    // step of 4 and a clip from 100 to 200, first is 97 / 4 - 1 = 23, and end is 197 / 4 + 2 = 51.
    if (origin + step < clipFrom) first = std::min(count, (clipFrom - origin) / step - 1);
    if (first < 0) first = 0;
    const long long end = (clipTo - origin) / step + 2;
    if (end < last) last = std::max(first, end);
  };
  // Saturated: a translation beyond int (or not a number) must not overflow.
  const long long tx = TruncToInt(std::floor(transX));
  const long long ty = TruncToInt(std::floor(transY));

  {
    // A scratch copy narrows the clip to the columns between the corners without touching this
    // context; it is gone at the end of the block, so nothing needs restoring.
    Graphics edges(*this);
    edges.IntersectClip(at(dx + cw), d.y, at(dw - 2LL * cw), d.height);
    long long j0, j1;
    // The clip is in destination pixels, so the origin needs tx added, whereas the draws in the
    // loop take untranslated positions.
    range(dx + cw + tx, mw, columns, edges.clipRect.x,
          0LL + edges.clipRect.x + edges.clipRect.width, j0, j1);
    for (long long j = j0; j < j1; ++j) {
      const int x = at(dx + cw + j * mw);
      edges.DrawImage(image, x, d.y, Rect(s.x + cw, s.y, mw, ch));
      edges.DrawImage(image, x, at(dy + dh - ch), Rect(s.x + cw, s.y + ch + mh, mw, ch));
    }
  }
  {
    // The same for the left and right edges, now limited to the rows between the corners.
    Graphics edges(*this);
    edges.IntersectClip(d.x, at(dy + ch), d.width, at(dh - 2LL * ch));
    long long i0, i1;
    range(dy + ch + ty, mh, rows, edges.clipRect.y, 0LL + edges.clipRect.y + edges.clipRect.height,
          i0, i1);
    for (long long i = i0; i < i1; ++i) {
      const int y = at(dy + ch + i * mh);
      edges.DrawImage(image, d.x, y, Rect(s.x, s.y + ch, cw, mh));
      edges.DrawImage(image, at(dx + dw - cw), y, Rect(s.x + cw + mw, s.y + ch, cw, mh));
    }
  }
  {
    // The centre is limited in both directions, so partial tiles in the last row and column do not
    // run over the edges.
    Graphics center(*this);
    center.IntersectClip(at(dx + cw), at(dy + ch), at(dw - 2LL * cw), at(dh - 2LL * ch));
    long long i0, i1, j0, j1;
    range(dx + cw + tx, mw, columns, center.clipRect.x,
          0LL + center.clipRect.x + center.clipRect.width, j0, j1);
    range(dy + ch + ty, mh, rows, center.clipRect.y,
          0LL + center.clipRect.y + center.clipRect.height, i0, i1);
    for (long long i = i0; i < i1; ++i)
      for (long long j = j0; j < j1; ++j)
        center.DrawImage(image, at(dx + cw + j * mw), at(dy + ch + i * mh),
                         Rect(s.x + cw, s.y + ch, mw, mh));
  }
}

}  // namespace Quib
