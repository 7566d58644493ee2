/*
 * Draws an image either stretched through the graphics context or, at its own size, straight onto
 * the destination image. The second way does its own translation and clipping: it moves the
 * position to whole pixels, cuts the image's rectangle down to the visible part and copies only
 * that.
 */
#include "tandel/skin/image_drawing.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image.h"

namespace orvan::tandel {

void draw_image(Quib::Image* image, Quib::Graphics& g, float x, float y) {
  draw_image_alpha(image, g, x, y, 1.0f, Quib::DRAWMODE_NORMAL);
}

void draw_image_scaled(Quib::Image* image, Quib::Graphics& g, int x, int y, int width, int height) {
  if (image == nullptr || width == 0 || height == 0) return;
  g.DrawImage(image, x, y, width, height);
}

void draw_image_alpha(Quib::Image* image, Quib::Graphics& g, float x, float y, float alpha,
                      int mode) {
  if (image == nullptr || alpha <= 0 || g.destImage == nullptr) return;
  alpha = std::min(alpha, 1.0f);
  const int X = static_cast<int>(x + g.transX + 0.5f);
  const int Y = static_cast<int>(y + g.transY + 0.5f);
  const Quib::Rect visible =
      Quib::Rect(X, Y, image->width, image->height)
          .Intersect(Quib::Rect(0, 0, g.destImage->width, g.destImage->height))
          .Intersect(g.GetClipRect());
  if (visible.width < 1 || visible.height < 1) return;
  // The source is counted from the image's own corner: with X = -10 and the visible part starting
  // at 0, copying begins at column 10.
  const Quib::Rect source(visible.x - X, visible.y - Y, visible.width, visible.height);
  // White leaves the image's colours as they are, and alpha 0.5 becomes 128 of 255.
  g.destImage->Blit(image, visible.x, visible.y, source,
                    Quib::Color(255, 255, 255, static_cast<int>(alpha * 255 + 0.5f)), mode);
}

}  // namespace orvan::tandel
