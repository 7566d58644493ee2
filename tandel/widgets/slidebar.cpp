/*
 * Wraps the framework's slider so that callers deal in whole percent. All sliders share one
 * listener; a report carries the slider's id, which the registry turns back into the Impl whose
 * callback is to run. An Impl is registered from its construction to its destruction, so an
 * unknown id finds nothing and is dropped.
 */
#include "tandel/widgets/slidebar.h"

#include <cmath>

#include "framework/graphics/memory_image.h"
#include "framework/widgets/slider.h"
#include "framework/widgets/widget_container.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/widget_registry.h"

namespace orvan::tandel {

namespace impl {

WidgetRegistry<Slidebar::Impl>& slidebars() {
  static WidgetRegistry<Slidebar::Impl> registry;
  return registry;
}

class Listener : public Quib::SliderListener {
 public:
  void OnSliderValue(int id, double value) override;
};

Listener& slider_listener() {
  static Listener listener;
  return listener;
}

}  // namespace impl

// The widget is built with the id, so id must stay declared before it. The parent is held by
// reference and must outlive the slider.
struct Slidebar::Impl {
  Impl(Quib::WidgetContainer& parent, const std::string& path, Quib::Image* track,
       Quib::Image* thumb)
      : skin_path(path),
        parent(parent),
        id(impl::slidebars().add(this)),
        widget(track, thumb, static_cast<int>(id), &impl::slider_listener()) {}
  ~Impl() {
    // The id goes first, so a report raised during removal finds no Impl. The widget must leave
    // the parent here because it is destroyed right after this body.
    impl::slidebars().erase(id);
    parent.RemoveWidget(&widget);
  }

  std::string skin_path;
  std::function<void(int)> on_change;
  Quib::WidgetContainer& parent;
  uint32_t id;
  Quib::Slider widget;
};

void impl::Listener::OnSliderValue(int id, double value) {
  Slidebar::Impl* bar = slidebars().find(id);
  if (bar != nullptr && bar->on_change) bar->on_change(static_cast<int>(std::trunc(value * 100)));
}

Slidebar::Slidebar(Quib::WidgetContainer& parent, const std::string& skin_path) {
  Skin& skin = *Skin::instance();
  // Looked up before the Impl is made: if this raises, nothing has been registered or added to the
  // parent. A missing track is merely null.
  Quib::MemoryImage* thumb = skin.image(skin_path + "/thumb");
  Quib::MemoryImage* track = skin.find_image(skin_path + "/track");
  impl_ = std::make_unique<Impl>(parent, skin_path, track, thumb);
  const math::Point2<int> p = skin.position(skin_path);
  const math::Dimensions2<int> d = skin.dimensions(skin_path);
  impl_->widget.Resize(p.x(), p.y(), d.width(), d.height());
  parent.AddWidget(&impl_->widget);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Slidebar::~Slidebar() = default;

int Slidebar::value() const { return static_cast<int>(std::trunc(impl_->widget.value * 100)); }
// Dividing by 100.0 keeps the fraction: 30 becomes 0.3, where integer division would give 0.
void Slidebar::set_value(int percent) { impl_->widget.SetValue(percent / 100.0); }
void Slidebar::set_on_change(std::function<void(int)> on_change) {
  impl_->on_change = std::move(on_change);
}

void Slidebar::resize(int x, int y, int width, int height) {
  impl_->widget.Resize(x, y, width, height);
}

}  // namespace orvan::tandel
