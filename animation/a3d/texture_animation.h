#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "animation/interpolators/discrete_interpolator.h"
#include "libs/io/object.h"

namespace orvan::tandel::a3d {

// Picks a texture index of a texture list by time.
class TextureAnimation : public io::Object {
 public:
  void write(io::OStream&) const override {}
  void read(io::IStream&) override {}
  virtual std::int32_t frame_at(float time) const = 0;
  virtual float start_time() const = 0;
  virtual float end_time() const = 0;
};

// Frames at a fixed rate from a start time.
class TextureSequence : public TextureAnimation {
 public:
  static constexpr const char* factory_name = "class orvan::tandel::a3d::TextureSequence";

  std::int32_t frame_count = 0;
  float frame_duration = 0.033f;
  float start = 0.0f;

  // (time - start) / frame_duration cut toward zero and kept within the
  // frames; a duration of 0 (an infinite quotient) saturates instead of
  // overflowing the integer.
  std::int32_t frame_at(float time) const override;
  float start_time() const override { return start; }
  float end_time() const override {
    return static_cast<float>(frame_count) * frame_duration + start;
  }
  void set_frame_rate(float rate) { frame_duration = 1.0f / rate; }
  float frame_rate() const { return 1.0f / frame_duration; }
  void set_start(float time) { start = time; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
};

// Texture indices switched at given times.
class TextureSwitcher : public TextureAnimation {
 public:
  static constexpr const char* factory_name = "class orvan::tandel::a3d::TextureSwitcher";

  std::vector<std::string> names;
  // The upper bound of frame_at's results. Not stored: a loaded switcher
  // bounds nothing here, and the material keeps the index within its list.
  std::int32_t count = std::numeric_limits<std::int32_t>::max();
  g::DiscreteInterpolator switches;
  float end = 1e12f;

  std::int32_t frame_at(float time) const override;
  float start_time() const override { return 0.0f; }
  float end_time() const override { return end; }
  void add_switch(float time, std::int32_t index) { switches.add_key(time, index); }
  void clear() {
    count = 0;
    switches.clear();
  }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
};

}  // namespace orvan::tandel::a3d
