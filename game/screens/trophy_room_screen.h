#pragma once
// The player's medals, earned or not, each as the picture of its level
// with a hover picture and a tooltip. A medal earned since the room was
// last opened sparkles for its first 5 seconds in 3-D mode; opening the
// room clears its "new" flag.

#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class Image;
}

namespace orvan::tandel {
class PropertyControlHolder;
class StaticParticles;
class StringButton;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;
class Medal;
class MedalStaticImage;

class TrophyRoomScreen : public tandel::BasicScreen {
 public:
  using Medals = std::vector<std::shared_ptr<Medal>>;
  struct MedalData {
    MedalData();
    ~MedalData();
    std::shared_ptr<Medal> medal;
    std::shared_ptr<MedalStaticImage> picture;
    std::shared_ptr<tandel::PropertyControlHolder> holder;
    std::unique_ptr<tandel::StaticParticles> particles;
  };

  TrophyRoomScreen(App& app, const Medals& medals);
  ~TrophyRoomScreen() override;

  void update() override;
  void on_escape() override;
  void on_enter() override;
  void draw_overlay(Quib::Graphics& g) override;
  // The room's title, drawn with the background.
  std::vector<Quib::Rect> kept_areas() const override;
  tandel::PushScreenEffect* create_push_effect() override;

  const std::vector<std::shared_ptr<MedalData>>& medals() const { return medals_; }
  tandel::StringButton& back() const { return *back_; }
  float particle_timer() const { return particle_timer_; }

 private:
  App& app_;
  float step_;
  std::unique_ptr<tandel::StringButton> back_;
  float particle_timer_ = 5.0f;
  std::vector<std::shared_ptr<MedalData>> medals_;
  Quib::Image* background_ = nullptr;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

}  // namespace orvan::velmora
