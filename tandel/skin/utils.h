#pragma once
// Small helpers of the layer: fitting an image into an area, the smaller of
// two floats, the pieces of a file path, and images of the screen.

#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
class QuibAppBase;
}  // namespace Quib

namespace orvan::tandel {

// Scales `size` to fit the area with its aspect kept and answers the offset
// that centres it.
math::Point2<int> fit_size(math::Point2<int> area, math::Point2<int>& size);
float min_float(float a, float b);
// Up to and including the last separator; empty without one.
std::string path_directory(const std::string& path);
// The name with its extension.
std::string path_file_name(const std::string& path);
// The name without its extension.
std::string path_base_name(const std::string& path);

// Copies what the display holds into the target, which must have the
// application's size (else a runtime error, nothing changed).
void capture_screen(Quib::MemoryImage* target);
// A new image of the application's size with every widget drawn into it.
std::shared_ptr<Quib::MemoryImage> render_screen_image(Quib::QuibAppBase& app);

}  // namespace orvan::tandel
