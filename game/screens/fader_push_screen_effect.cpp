/*
 * Runs a push fade as a progress from 0 to 1: start takes the new screen's picture, update adds a
 * fixed step, and draw turns the progress into two alphas, one for the black sheet and one for the
 * picture.
 */
#include "game/screens/fader_push_screen_effect.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::velmora {

FaderPushScreenEffect::FaderPushScreenEffect(tandel::BasicScreen& screen, App& app,
                                             float duration_seconds)
    : tandel::PushScreenEffect(screen),
      app_(&app),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f),
      // A duration of 0 or less ends the fade at its first step.
      speed_(duration_seconds > 0.0f ? 1.0f / duration_seconds : 1e9f) {}

FaderPushScreenEffect::~FaderPushScreenEffect() = default;

void FaderPushScreenEffect::finish() { snapshot_.reset(); }

void FaderPushScreenEffect::start() {
  progress_ = 0.0f;
  snapshot_ = std::shared_ptr<Quib::MemoryImage>(tandel::create_screen_image(screen()).release());
}

bool FaderPushScreenEffect::update() {
  // At 0.25 s the speed is 4, so a 10 ms step would add 0.04 and take about 25 updates.
  progress_ += speed_ * step_;
  if (progress_ > 1.0f) progress_ = 1.0f;
  return progress_ < 1.0f;
}

void FaderPushScreenEffect::draw(Quib::Graphics& g) {
  const Quib::Color saved = g.GetColor();
  // Adding 0.5 rounds to nearest: shade 0.5 at progress 1 gives 127.5 + 0.5 = 128.
  const int shade = static_cast<int>(screen().shade() * progress_ * 255.0f + 0.5f);
  g.SetColor(Quib::Color(0, 0, 0, shade));
  g.FillRect(0, 0, app_->width, app_->height);
  g.SetColor(saved);
  // After finish there is no picture, so only the darkening is drawn.
  if (!snapshot_ || g.destImage == nullptr) return;
  const int w = snapshot_->GetWidth();
  const int h = snapshot_->GetHeight();
  const int alpha = static_cast<int>(progress_ * 255.0f + 0.5f);
  g.destImage->Blit(snapshot_.get(), app_->width / 2 - w / 2, app_->height / 2 - h / 2,
                    Quib::Rect(0, 0, w, h), Quib::Color(255, 255, 255, alpha), 0);
}

}  // namespace orvan::velmora
