#pragma once
// The push effect of most game screens: the screens below darken step by
// step while a picture of the new screen fades in, centred in the window.

#include <memory>

#include "tandel/controls/push_effect.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::velmora {

class App;

class FaderPushScreenEffect : public tandel::PushScreenEffect {
 public:
  // The step is the application's game step, read now.
  FaderPushScreenEffect(tandel::BasicScreen& screen, App& app, float duration_seconds = 0.25f);
  ~FaderPushScreenEffect() override;

  void finish() override;
  void start() override;
  // One step of progress; false once it has reached 1.
  bool update() override;
  void draw(Quib::Graphics& g) override;

  float progress() const { return progress_; }
  const Quib::MemoryImage* snapshot() const { return snapshot_.get(); }

 private:
  App* app_;
  float step_;
  std::shared_ptr<Quib::MemoryImage> snapshot_;
  float progress_ = 0.0f;
  float speed_;
};

}  // namespace orvan::velmora
