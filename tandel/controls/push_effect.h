#pragma once
// Push effects animate a screen's appearance: while one runs the screen's
// root is hidden and a full-screen control on top draws the effect and
// swallows all input, whoever opened the screen. The effect steps once per
// game step from the step after its start, however few of its frames were
// drawn, so it lasts its time on the game's clock.

#include <memory>

#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

class BasicScreen;
class PushScreenEffectControl;

class PushScreenEffect {
 public:
  explicit PushScreenEffect(BasicScreen& screen) : screen_(&screen) {}
  virtual ~PushScreenEffect() = default;
  PushScreenEffect(const PushScreenEffect&) = delete;
  PushScreenEffect& operator=(const PushScreenEffect&) = delete;

  // Once, when the effect ends or is cut short.
  virtual void finish() {}
  // Once, when the screen has been shown.
  virtual void start() {}
  // One step; true while the effect still runs.
  virtual bool update() { return false; }
  virtual void draw(Quib::Graphics&) {}

  BasicScreen& screen() const { return *screen_; }
  void set_control(PushScreenEffectControl* control) { control_ = control; }
  PushScreenEffectControl* control() const { return control_; }
  void set_running(bool running) { running_ = running; }
  bool is_running() const { return running_; }

 private:
  BasicScreen* screen_;
  PushScreenEffectControl* control_ = nullptr;
  bool running_ = false;
};

// Draws the running effect over everything and takes every event.
class PushScreenEffectControl : public Control {
 public:
  explicit PushScreenEffectControl(PushScreenEffect* effect = nullptr) : effect_(effect) {}

  // Stores the effect and clears the drawn flag.
  void set_effect(PushScreenEffect* effect) {
    effect_ = effect;
    drawn_ = false;
  }
  PushScreenEffect* effect() const { return effect_; }
  bool was_drawn() const { return drawn_; }

  EventInterest accepts_event(const events::Event&) override { return true; }
  EventTaken on_event(const events::Event&) override { return true; }
  void draw(Quib::Graphics& g) override;

 private:
  PushScreenEffect* effect_;
  bool drawn_ = false;
};

// The screen's picture with its root and children drawn, even while the
// screen is hidden. Owned by the caller.
std::unique_ptr<Quib::MemoryImage> create_screen_image(BasicScreen& screen);

}  // namespace orvan::tandel
