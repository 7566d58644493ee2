/*
 * Keeps one process-wide loader in a function-local static built on first use; with no loader
 * installed, loading gives null instead of calling an empty std::function.
 */
#include "tandel/controls/background_animation.h"

namespace orvan::tandel {

namespace {
BackgroundAnimationLoader& loader() {
  static BackgroundAnimationLoader instance;
  return instance;
}
}  // namespace

void set_background_animation_loader(BackgroundAnimationLoader l) { loader() = std::move(l); }

std::shared_ptr<BackgroundAnimation> load_background_animation(const std::string& path) {
  return loader() ? loader()(path) : nullptr;
}

}  // namespace orvan::tandel
