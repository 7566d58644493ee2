#pragma once
// The layer's image drawing: whole images placed by the context's
// translation and clipped to its clip rectangle and destination.

namespace Quib {
class Graphics;
class Image;
}  // namespace Quib

namespace orvan::tandel {

// draw_image_alpha at alpha 1 in the normal mode.
void draw_image(Quib::Image* image, Quib::Graphics& g, float x, float y);
// The whole image stretched into the rectangle; nothing for a null image or
// an empty rectangle.
void draw_image_scaled(Quib::Image* image, Quib::Graphics& g, int x, int y, int width, int height);
// The image at (x, y) moved by g's translation (rounded), alpha 0..1 (above 1
// counts as 1, 0 or less draws nothing), in the draw mode.
void draw_image_alpha(Quib::Image* image, Quib::Graphics& g, float x, float y, float alpha,
                      int mode);

}  // namespace orvan::tandel
