#pragma once
// The animated 3-D scene a screen may show as its background. The animation
// layer lies above this one, so it installs the loader of its ".a3d" files
// here; without a loader no scene is shown.

#include <functional>
#include <memory>
#include <string>

namespace Quib {
class Graphics;
}

namespace orvan::tandel {

class BackgroundAnimation {
 public:
  virtual ~BackgroundAnimation() = default;
  // Draws the scene at (x, y) as it is `time` seconds into it.
  virtual void render(Quib::Graphics& g, int x, int y, float time) = 0;
};

// Empty on failure.
using BackgroundAnimationLoader =
    std::function<std::shared_ptr<BackgroundAnimation>(const std::string& path)>;

void set_background_animation_loader(BackgroundAnimationLoader loader);  // set at start-up
std::shared_ptr<BackgroundAnimation> load_background_animation(const std::string& path);

// An animation with a clock of its own.
struct BackgroundPlayer {
  float time = 0.0f;
  std::shared_ptr<BackgroundAnimation> animation;

  bool has_animation() const { return animation != nullptr; }
  void advance(float seconds) { time += seconds; }
  void draw(Quib::Graphics& g, int x, int y) {
    if (animation) animation->render(g, x, y, time);
  }
};

}  // namespace orvan::tandel
