#pragma once
// The dial in the corner of the game screen: a pointer that turns from a
// minimum to a maximum angle as the farm day runs out, the day's weather
// picture, and a tick sound each second of the last five. In small form
// (the farm shop) only a weather badge without the pointer.

#include <memory>
#include <string>

#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class WhetherTimeControl : public tandel::Control {
 public:
  // 0 normal, 1 sun, 2 rain.
  static constexpr int normal_weather = 0;
  static constexpr int sun_weather = 1;
  static constexpr int rain_weather = 2;

  WhetherTimeControl(tandel::Control& parent, const std::string& path);
  ~WhetherTimeControl() override;

  // A new kind drops the picture; the next draw loads the new one.
  void set_weather(int kind);
  void set_day_length(float seconds) { day_length_ = seconds; }
  // Below 5 s each change of the whole seconds plays the tick sound.
  void set_time_left(float seconds);
  void set_small(bool small) { small_ = small; }

  int weather() const { return weather_; }
  float day_length() const { return day_length_; }
  float time_left() const { return time_left_; }
  int last_tick() const { return last_tick_; }
  bool is_small() const { return small_; }
  const Quib::MemoryImage* weather_image() const { return weather_image_; }
  // The pointer's angle in radians for the current time.
  float pointer_angle() const;
  math::Point2<int> rotate_position() const { return rotate_position_; }
  math::Point2<int> rotate_center() const { return rotate_center_; }

  void draw(Quib::Graphics& g) override;

 private:
  void load_weather_image_();
  void draw_pointer_(Quib::Graphics& g);

  int weather_ = normal_weather;
  Quib::MemoryImage* back_ = nullptr;
  Quib::MemoryImage* fore_ = nullptr;
  Quib::MemoryImage* small_back_ = nullptr;
  Quib::MemoryImage* small_fore_ = nullptr;
  Quib::MemoryImage* weather_image_ = nullptr;
  Quib::MemoryImage* pointer_ = nullptr;
  bool small_ = false;
  float day_length_ = 0.0f;
  float time_left_ = 0.0f;
  int last_tick_ = 0;
  math::Point2<int> rotate_position_{0, 0};
  math::Point2<int> rotate_center_{0, 0};
  float min_angle_ = 0.0f;
  float max_angle_ = 6.2831855f;
  std::unique_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
