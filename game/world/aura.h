#pragma once
// Parameters a creature kind's name can carry: a marker character followed
// by a number of digits and dots ("beetle@2*1.5" is an aura-2 beetle with
// one and a half times the life), and the aura built from them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class AnimationSpot;
}

namespace orvan::velmora {

// The game's image cache: the image of a path in a group, or null.
using ImageLookup =
    std::function<Quib::MemoryImage*(const std::string& group, const std::string& path)>;

// The first index at or after `from` that holds neither a digit nor '.'.
std::size_t find_number_end(const std::string& text, std::size_t from);
// Takes the number after the first `marker` out of the text (the marker
// with it). False, text untouched, when there is no marker or no number.
bool take_name_parameter(std::string& text, std::string& value, char marker);

// One reader per marker, each with its default when the marker is absent.
int take_aura_number(std::string& name);      // '@', 0
float take_life_factor(std::string& name);    // '*', 1.0
float take_speed_factor(std::string& name);   // '#', 1.0
int take_prize_draws(std::string& name);      // '$', 0
float take_attack_factor(std::string& name);  // '+', 1.0

class Aura {
 public:
  // Reads '@' from the name; when it is 0 nothing else is read and the
  // answer is false. Otherwise reads '*', '#', '$' and '+' in turn.
  bool parse(std::string& name);

  // The looping aura animation of "root/aura/aura_<number>": its "image" in
  // the group "common", "play_time" and "rows" of the strip; its "offset"
  // becomes offset(). Empty for number 0 or a missing image.
  std::shared_ptr<tandel::AnimationSpot> make_animation(const ImageLookup& images);

  int number() const { return number_; }
  float life_k() const { return life_k_; }
  float speed_k() const { return speed_k_; }
  int prize_draws() const { return prize_draws_; }
  float attack_k() const { return attack_k_; }
  const math::Point2<int>& offset() const { return offset_; }
  void set_offset(const math::Point2<int>& offset) { offset_ = offset; }

  // The offset is not saved: the animation brings it back.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  std::int32_t number_ = 0;
  float life_k_ = 1.0f;
  float speed_k_ = 1.0f;
  std::int32_t prize_draws_ = 0;
  float attack_k_ = 1.0f;
  math::Point2<int> offset_{0, 0};
};

}  // namespace orvan::velmora
