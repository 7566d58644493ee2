/*
 * Provides two cursors behind one interface. One draws a single cached image or a built-in arrow;
 * the other hands its work to a CursorManager, which gets images through callbacks into the
 * ResourceManager. In both, look() describes what would be shown at the position set last, so that
 * a caller can compare frames, and draw() paints it.
 */
#include "game/app/custom_cursor.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "game/world/cursor_manager.h"

namespace orvan::velmora {
namespace {

constexpr const char* cursor_group = "cursor";
constexpr const char* cursor_image = "data/cursors/normal";
constexpr int arrow_size = 12;

class PictureCursor : public CustomCursor {
 public:
  void set_custom_cursor(bool on) override {
    on_ = on;
    if (on) {
      image_ = ResourceManager::instance().get_image(cursor_group, cursor_image);
    } else {
      // The image comes from the resource manager, so the pointer is cleared before the group is
      // removed and cannot be left dangling.
      image_ = nullptr;
      ResourceManager::instance().remove_group(cursor_group);
    }
  }
  bool custom_cursor() const override { return on_; }
  void set_position(math::Point2<int> position) override { position_ = position; }
  math::Point2<int> position() const override { return position_; }

  Look look() override {
    if (!on_) return {};
    if (image_ != nullptr)
      return {image_, Quib::Rect(position_.x(), position_.y(), image_->width, image_->height)};
    // The arrow has no image, so the object's own address serves as the token: non-null, steady
    // from frame to frame and different from an image's.
    return {this, Quib::Rect(position_.x(), position_.y(), arrow_size, arrow_size)};
  }

  void draw(Quib::Graphics& g) override {
    if (!on_) return;
    const int x = position_.x();
    const int y = position_.y();
    if (image_ != nullptr) {
      g.DrawImage(image_, x, y);
      return;
    }
    // An arrow: a black edge around a white body.
    const Quib::Color saved = g.GetColor();
    // Row r gets r + 1 black pixels and, from row 2 on, r - 1 white ones starting one pixel in.
    // Row 2 becomes black, white, black; row 11 is 12 pixels wide with 10 of them white.
    for (int row = 0; row < arrow_size; ++row) {
      g.SetColor(Quib::Color(cursor_outline_color));
      g.FillRect(x, y + row, row + 1, 1);
      if (row >= 2) {
        g.SetColor(Quib::Color(cursor_fill_color));
        g.FillRect(x + 1, y + row, row - 1, 1);
      }
    }
    g.SetColor(saved);
  }

 private:
  bool on_ = false;
  math::Point2<int> position_;
  Quib::MemoryImage* image_ = nullptr;
};

CursorManager::Services cache_services() {
  CursorManager::Services services;
  services.image = [](const std::string& group, const std::string& path) {
    return ResourceManager::instance().get_image(group, path);
  };
  services.remove_group = [](const std::string& group) {
    ResourceManager::instance().remove_group(group);
  };
  return services;
}

class GameCursor : public CustomCursor {
 public:
  void set_custom_cursor(bool on) override { manager_.set_enabled(on); }
  bool custom_cursor() const override { return manager_.is_enabled(); }
  void set_position(math::Point2<int> position) override { manager_.set_mouse_position(position); }
  math::Point2<int> position() const override { return manager_.mouse_position(); }
  Look look() override {
    // Comes before current() so that the look reports the kind in force after this update.
    manager_.follow_framework_cursor();
    const CursorManager::CursorData* current = manager_.current();
    if (!manager_.is_enabled() || current == nullptr || current->image == nullptr) return {};
    const math::Point2<int> at = manager_.mouse_position();
    // The offset shifts the image from the mouse point: with the mouse at (100, 50) and an offset
    // of (-4, -2) the area starts at (96, 48).
    return {current->image, Quib::Rect(at.x() + current->offset.x(), at.y() + current->offset.y(),
                                       current->image->width, current->image->height)};
  }
  void draw(Quib::Graphics& g) override { manager_.draw(g); }
  CursorManager* kinds() override { return &manager_; }

 private:
  CursorManager manager_{cache_services()};
};

}  // namespace

std::unique_ptr<CustomCursor> make_picture_cursor() { return std::make_unique<PictureCursor>(); }

std::unique_ptr<CustomCursor> make_game_cursor() { return std::make_unique<GameCursor>(); }

}  // namespace orvan::velmora
