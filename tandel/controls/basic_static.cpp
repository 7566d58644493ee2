/*
 * Paints a picture through an ImageSpot or fills a rectangle with one colour. A StaticImage with a
 * key finds its picture through the skin in reload, which runs on construction and on a key
 * change, while set_image hands one in past the skin. The spot holds picture, size and scale, so
 * the control has to pass its own size on whenever that changes. Setters that change the look also
 * mark the control dirty.
 */
#include "tandel/controls/basic_static.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/widgets/widget_flags.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"

namespace orvan::tandel {

struct BasicStatic::Impl {
  BasicStatic* owner;
};

BasicStatic::BasicStatic() : impl_(std::make_unique<Impl>(Impl{this})) {}
BasicStatic::BasicStatic(const std::string& path)
    : Control(path), impl_(std::make_unique<Impl>(Impl{this})) {}
BasicStatic::BasicStatic(Control& parent, const std::string& path)
    : Control(parent, path), impl_(std::make_unique<Impl>(Impl{this})) {}
BasicStatic::~BasicStatic() = default;

// Both masks are assigned outright, so a flag change stored there earlier is replaced. Switching
// off does not bring that one back; it leaves the mouse flag explicitly added.
void set_mouse_transparent(Control& control, bool on) {
  Quib::FlagsMod& mod = control.widget()->widgetFlagsMod;
  if (on) {
    mod.addFlags = 0;
    mod.removeFlags = Quib::WidgetFlag::Mouse;
  } else {
    mod.addFlags = Quib::WidgetFlag::Mouse;
    mod.removeFlags = 0;
  }
}

// --- StaticImage ------------------------------------------------------------------

struct StaticImage::Impl {
  explicit Impl(std::string k) : key(std::move(k)) {}
  std::string key;
  ImageSpot spot;
  // Keeps a picture loaded from a file alive.
  std::shared_ptr<Quib::Image> loaded;
};

StaticImage::StaticImage(const std::string& path)
    : BasicStatic(path), impl_(std::make_unique<Impl>(path)) {
  reload();
}

StaticImage::StaticImage(Control& parent, const std::string& path)
    : BasicStatic(parent, path), impl_(std::make_unique<Impl>(path)) {
  reload();
}

StaticImage::StaticImage(Control& parent)
    : BasicStatic(parent, std::string()), impl_(std::make_unique<Impl>(std::string())) {}

StaticImage::~StaticImage() = default;

// Without a key or a skin the current picture stays. Otherwise a picture file wins over a resource
// image of the same key, and finding neither clears the picture.
void StaticImage::reload() {
  if (impl_->key.empty()) return;
  Skin* skin = Skin::instance();
  if (skin == nullptr) return;
  Quib::MemoryImage* picture = nullptr;
  // The spot may still point at the picture released here until set_image below replaces it, so
  // nothing may draw in between.
  impl_->loaded.reset();
  if (skin->value_exist(impl_->key, "path")) {
    impl_->loaded = skin->image_file_at(impl_->key);
    // Gives null both for a file that did not load and for an image of another kind; either way
    // the resource image is tried next.
    picture = dynamic_cast<Quib::MemoryImage*>(impl_->loaded.get());
  }
  if (picture == nullptr) picture = skin->find_image(impl_->key);
  impl_->spot.set_image(picture);
  // The skin's size was set while the base Control was being constructed, when on_resized could
  // not yet reach this class, so the spot learns it here.
  impl_->spot.set_dimensions(dimensions());
  mark_dirty();
}

void StaticImage::set_image_key(const std::string& key) {
  // An equal key returns early, so a picture handed in by set_image survives it. Call reload to go
  // back to the skin's picture.
  if (key == impl_->key) return;
  impl_->key = key;
  reload();
}

const std::string& StaticImage::image_key() const { return impl_->key; }

void StaticImage::set_image(Quib::MemoryImage* image) {
  impl_->spot.set_image(image);
  if (image != nullptr) set_dimensions({image->GetWidth(), image->GetHeight()});
  // Needed beside on_resized, which does not run when the new picture has the old one's size.
  mark_dirty();
}

Quib::MemoryImage* StaticImage::image() const { return impl_->spot.image(); }

math::Dimensions2<int> StaticImage::image_size() const { return impl_->spot.image_size(); }

void StaticImage::set_scale(float scale) {
  impl_->spot.set_scale(scale);
  mark_dirty();
}

float StaticImage::scale() const { return impl_->spot.scale(); }

void StaticImage::draw(Quib::Graphics& g) { impl_->spot.draw(g); }

void StaticImage::on_resized() {
  impl_->spot.set_dimensions(dimensions());
  mark_dirty();
}

// --- StaticFillRect ---------------------------------------------------------------

// The fill may leave the control, so the control does not clip it. The clip
// the drawing came with stays: a partial redraw limits the fill to its area.
StaticFillRect::StaticFillRect(const std::string& path) : BasicStatic(path) {
  widget()->clip = false;
}
StaticFillRect::StaticFillRect(Control& parent) : BasicStatic(parent, std::string()) {
  widget()->clip = false;
}
StaticFillRect::StaticFillRect(Control& parent, const std::string& path)
    : BasicStatic(parent, path) {
  widget()->clip = false;
}

void StaticFillRect::set_color(const Quib::Color& color) {
  color_ = color;
  widget()->MarkAllDirty();
}

// Only the size goes to the control. With the control at (5, 5), a rectangle {10, 10, 50, 20}
// fills from (15, 15), while the control itself covers 50 x 20 from (5, 5).
void StaticFillRect::set_rect(const Quib::Rect& rect) {
  rect_ = rect;
  set_dimensions({rect.width, rect.height});
  widget()->MarkAllDirty();
}

void StaticFillRect::draw(Quib::Graphics& g) {
  g.SetDrawMode(Quib::DRAWMODE_NORMAL);
  g.SetColor(color_);
  g.FillRect(rect_);
}

}  // namespace orvan::tandel
