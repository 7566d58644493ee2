/*
 * Helpers that fit a box into an area, cut paths apart and draw the widgets into an image. The
 * path helpers share split_path, so they agree on where the name starts.
 */
#include "tandel/gui/utils.h"

#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_manager.h"
#include "libs/io/file_system.h"

namespace orvan::tandel {

// The smaller ratio makes both sides fit; size is overwritten and the centring margin returned.
// Area 100x50 with size 20x20 gives scale 2.5, size 50x50 and margin (25, 0). Both sides of size
// divide, so neither may be zero.
math::Point2<int> fit_size(math::Point2<int> area, math::Point2<int>& size) {
  const float scale = min_float(static_cast<float>(area.x()) / static_cast<float>(size.x()),
                                static_cast<float>(area.y()) / static_cast<float>(size.y()));
  size = {static_cast<int>(std::trunc(scale * static_cast<float>(size.x()) + 0.5f)),
          static_cast<int>(std::trunc(scale * static_cast<float>(size.y()) + 0.5f))};
  return {(area.x() - size.x()) / 2, (area.y() - size.y()) / 2};
}

float min_float(float a, float b) { return a > b ? b : a; }

std::string path_directory(const std::string& path) {
  const SplitPath parts = split_path(path.c_str());
  if (parts.name.begin == nullptr) return std::string();
  // The name's begin points into path's own buffer, so this range is all that precedes the name.
  return std::string(path.c_str(), parts.name.begin);
}

std::string path_file_name(const std::string& path) {
  const SplitPath parts = split_path(path.c_str());
  return std::string(parts.name.view()) + std::string(parts.extension.view());
}

std::string path_base_name(const std::string& path) {
  return std::string(split_path(path.c_str()).name.view());
}

std::shared_ptr<Quib::MemoryImage> render_screen_image(Quib::QuibAppBase& app) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(app.width, app.height);
  image->Clear();
  // Without a widget manager the cleared image is returned as it is.
  if (app.widgetManager != nullptr) {
    Quib::Graphics g(image.get());
    app.widgetManager->DrawAllWidgets(&g);
  }
  return image;
}

}  // namespace orvan::tandel
