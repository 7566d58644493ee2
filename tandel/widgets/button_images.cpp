/*
 * Makes button pictures by drawing into a new image that the caller then owns: one function
 * redraws a source scaled about its centre, the other draws a line of text.
 */
#include "tandel/widgets/button_images.h"

#include "framework/fonts/font.h"
#include "framework/graphics/affine_transform.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"

namespace orvan::tandel {

std::unique_ptr<Quib::MemoryImage> scaled_about_center(Quib::MemoryImage& source, float scale) {
  const int w = source.GetWidth();
  const int h = source.GetHeight();
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(w, h);
  Quib::Graphics g(image.get());
  Quib::AffineTransform transform;
  // Only the drawing is scaled, not the image. At scale 0.5 a 40 x 20 source covers 20 x 10
  // pixels, from (10, 5) to (30, 15), within an image still 40 x 20.
  transform.Scale(scale, scale);
  // The transformed draw places the source's centre at the given point.
  g.DrawImageTransformed(&source, transform, static_cast<float>(w) / 2, static_cast<float>(h) / 2);
  return image;
}

std::unique_ptr<Quib::MemoryImage> label_line_image(int w, int h, Quib::Font& font,
                                                    const Quib::Color& color,
                                                    const std::wstring& label) {
  auto image = std::make_unique<Quib::MemoryImage>();
  image->Create(w, h);
  Quib::Graphics g(image.get());
  g.SetFont(&font);
  g.SetColor(color);
  g.DrawString(label, 0, font.GetAscent());
  return image;
}

}  // namespace orvan::tandel
