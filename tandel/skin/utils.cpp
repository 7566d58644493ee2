/*
 * Works out sizes and path pieces and makes images of the screen, keeping no state between calls.
 * The path pieces come from one splitter, so they agree on where a name ends. Capturing copies
 * what the display's drawing surface already holds, while rendering has the widgets draw afresh
 * into a new image.
 */
#include "tandel/skin/utils.h"

#include <cmath>

#include "framework/app/quib_app_base.h"
#include "framework/ddimage/dd_image.h"
#include "framework/ddimage/dd_interface.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/widget_manager.h"
#include "libs/core/standard_exceptions.h"
#include "libs/io/file_system.h"

namespace orvan::tandel {

// The smaller ratio wins so that both sides fit: 400x100 in 200x200 has ratios 0.5 and 2, giving
// 200x50 at offset 0, 75. The size must not be 0 by 0, which has no finite scale.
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
  return std::string(path.c_str(), parts.name.begin);
}

std::string path_file_name(const std::string& path) {
  const SplitPath parts = split_path(path.c_str());
  // The extension piece carries its own dot, so nothing is put between the two.
  return std::string(parts.name.view()) + std::string(parts.extension.view());
}

std::string path_base_name(const std::string& path) {
  return std::string(split_path(path.c_str()).name.view());
}

void capture_screen(Quib::MemoryImage* target) {
  Quib::QuibAppBase* app = Quib::gQuibAppBase;
  if (target == nullptr || app == nullptr || target->GetWidth() != app->width ||
      target->GetHeight() != app->height) {
    raise_runtime_error({"utils", 39, "orvan::tandel::capture_screen"},
                        "Attempt to capture the screen in the invalid size of the image");
  }
  Quib::DDInterface* display = app->ddInterface;
  if (display == nullptr || display->drawSurface == nullptr) return;
  // The display lends its drawing surface for the copy.
  Quib::DDSurface* surface = display->drawSurface;
  display->drawSurface = nullptr;
  Quib::DDImage copy(display);
  copy.AdoptSurface(surface);
  // The bits are fetched while the copy still holds the surface, because the drawing below happens
  // after the surface has gone back to the display.
  const bool has_bits = copy.GetBits() != nullptr;
  copy.ReleaseSurface();
  display->drawSurface = surface;
  if (has_bits) {
    Quib::Graphics g(target);
    g.DrawImage(&copy, 0, 0);
  }
}

std::shared_ptr<Quib::MemoryImage> render_screen_image(Quib::QuibAppBase& app) {
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(app.width, app.height);
  image->Clear();
  // Without a widget manager the answer is the cleared image, not null.
  if (app.widgetManager != nullptr) {
    Quib::Graphics g(image.get());
    app.widgetManager->DrawAllWidgets(&g);
  }
  return image;
}

}  // namespace orvan::tandel
