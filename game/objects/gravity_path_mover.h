#pragma once
// Carries a position along the points of a path at a speed, and lets a
// vertical drop grow beside it as if the thing moved fell under gravity.
// The drop is not part of the position: callers add it where they want it.
#include <cstdint>

#include "libs/core/vector2.h"

namespace orvan::tandel {
class GravityPath;
}

namespace orvan::velmora {

class GravityPathMover {
 public:
  // The path is not owned and must outlive the mover.
  explicit GravityPathMover(const tandel::GravityPath& path);

  // From the first point (the last, backwards). Raises the path's error on
  // an empty path.
  void start(bool backwards = false);
  // Also restarts the fall from the current segment's length.
  void set_speed(float pixels_per_second);
  float speed() const { return speed_; }
  // The prize flights never loop; tests make a mover loop.
  void set_looping(bool looping) { looping_ = looping; }
  // The prize flights keep the path's gravity; tests change it.
  void set_gravity(float gravity) { gravity_ = gravity; }
  void update(float dt);

  math::Vector2<float> position() const { return position_; }
  float drop() const { return drop_; }
  bool is_finished() const { return finished_; }
  // Travelled over total length; 1 once finished on a path without length.
  float progress() const;

 private:
  // The index after the current one, or -1.
  int next_index_() const;
  bool begin_segment_();
  // Places the position on the segment; true when the segment is passed,
  // with the time left over beyond its end.
  bool place_(float& leftover);
  void finish_();

  const tandel::GravityPath* path_;
  float speed_ = 1.0f;
  float segment_time_ = 0;
  std::int32_t index_ = 0;
  math::Vector2<float> segment_start_{0, 0};
  math::Vector2<float> position_{0, 0};
  math::Vector2<float> segment_vector_{0, 0};
  float segment_length_ = 0;
  bool segment_ready_ = false;
  bool finished_ = true;
  bool backwards_ = false;
  float travelled_ = 0;
  float total_length_ = 0;
  float gravity_ = 1.0f;
  float drop_ = 0;
  float fall_speed_ = 0;
  bool looping_ = false;
};

}  // namespace orvan::velmora
