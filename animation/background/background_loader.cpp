/*
 * Connects animation scenes to the screen layer: it installs a loader that wraps a loaded scene as
 * a background, and an image source that asks the skin for the scene's textures.
 */
#include "animation/background/background_loader.h"

#include <memory>
#include <string>
#include <utility>

#include "animation/a3d/animation.h"
#include "animation/a3d/texture_lookup.h"
#include "tandel/controls/background_animation.h"
#include "tandel/skin/skin.h"

namespace orvan::tandel::a3d {

namespace {

class SceneBackground : public BackgroundAnimation {
 public:
  explicit SceneBackground(std::shared_ptr<Animation> scene) : scene_(std::move(scene)) {}
  void render(Quib::Graphics& g, int x, int y, float time) override {
    scene_->render(g, static_cast<float>(x), static_cast<float>(y), time);
  }

 private:
  std::shared_ptr<Animation> scene_;
};

}  // namespace

ImagePtr SkinImageSource::image_file(const std::string& path, bool no_cache) {
  // Looked up on each call, so a skin created later is used. Once there is one, its miss is final
  // and the fallback isn't tried.
  if (Skin* skin = Skin::instance()) return skin->image_file(path, no_cache);
  return fallback_.image_file(path, no_cache);
}

void install_background_animation_loader() {
  // Static because set_image_source keeps only the pointer.
  static SkinImageSource textures;
  set_image_source(&textures);
  set_background_animation_loader(
      [](const std::string& path) -> std::shared_ptr<BackgroundAnimation> {
        std::shared_ptr<Animation> scene = load_animation(path);
        // SceneBackground::render uses its scene unchecked, so a scene that failed to load must
        // not be wrapped.
        if (!scene) return nullptr;
        return std::make_shared<SceneBackground>(std::move(scene));
      });
}

}  // namespace orvan::tandel::a3d
