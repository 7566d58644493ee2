/*
 * Moves a position along a path by elapsed time and accumulates a separate fall beside it. start()
 * picks the end to begin from and measures the path, but the first segment is set up by the first
 * update(). Each update adds its time to the current segment, and place_() hands back what is left
 * beyond the segment's end, which the next segment then receives. A new mover counts as finished,
 * so update() does nothing before start().
 */
#include "game/objects/gravity_path_mover.h"

#include <cmath>

#include "tandel/spots/positions_path.h"

namespace orvan::velmora {

namespace {

float gravity_path_mover_distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  const float dx = static_cast<float>(b.x() - a.x());
  const float dy = static_cast<float>(b.y() - a.y());
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

GravityPathMover::GravityPathMover(const tandel::GravityPath& path) : path_(&path) {}

void GravityPathMover::start(bool backwards) {
  const int n = path_->size();
  backwards_ = backwards;
  index_ = backwards ? n - 1 : 0;
  position_ = math::to_vector2f(path_->position(index_));
  total_length_ = 0;
  // The way back from the last point to the first, walked when looping, is not part of this
  // length.
  for (int k = 0; k + 1 < n; ++k)
    total_length_ += gravity_path_mover_distance(path_->position(k), path_->position(k + 1));
  travelled_ = 0;
  segment_vector_ = math::Vector2<float>(0, 0);
  segment_time_ = 0;
  segment_ready_ = false;
  finished_ = false;
}

void GravityPathMover::set_speed(float pixels_per_second) {
  speed_ = pixels_per_second;
  // Without speed the segment takes forever: no fall to prepare.
  if (speed_ > 0) {
    // Before a segment has been set up its length is 0, so the fall starts at rest. With 100 px at
    // 500 px/s and gravity 1, t is 0.2 and the fall speed starts at -0.02.
    const float t = segment_length_ / speed_;
    fall_speed_ = -(t * t * gravity_ / 2);
  } else {
    fall_speed_ = 0;
  }
}

float GravityPathMover::progress() const {
  if (total_length_ == 0) return finished_ ? 1.0f : 0.0f;
  return travelled_ / total_length_;
}

int GravityPathMover::next_index_() const {
  const int n = path_->size();
  if (backwards_) {
    if (index_ - 1 >= 0) return index_ - 1;
    return looping_ ? n - 1 : -1;
  }
  if (index_ + 1 < n) return index_ + 1;
  return looping_ ? 0 : -1;
}

bool GravityPathMover::begin_segment_() {
  // Set even when no segment follows, since update() places a looping path without length here.
  segment_start_ = math::to_vector2f(path_->position(index_));
  const int next = next_index_();
  if (next < 0) return false;
  const math::Point2<int> end = path_->position(next);
  segment_vector_ = math::Vector2<float>(static_cast<float>(end.x()) - segment_start_.x(),
                                         static_cast<float>(end.y()) - segment_start_.y());
  segment_length_ = std::sqrt(segment_vector_.x() * segment_vector_.x() +
                              segment_vector_.y() * segment_vector_.y());
  segment_ready_ = true;
  return true;
}

bool GravityPathMover::place_(float& leftover) {
  leftover = 0;
  // Two equal points are passed at once, whatever the speed: dividing by
  // the zero length would give no position at all.
  if (segment_length_ == 0) {
    position_ = segment_start_;
    leftover = segment_time_;
    return true;
  }
  const float d = segment_time_ * speed_;
  float k = d / segment_length_;
  bool passed = false;
  // Landing exactly on the end does not pass it; the next update does. With 50 px at 80 px/s and
  // 0.9 s gone, d is 72 and 22 px, or 0.275 s, are left over.
  if (k > 1) {
    leftover = (d - segment_length_) / speed_;
    k = 1;
    passed = true;
  } else if (k < 0) {
    k = 0;
  }
  position_ = math::Vector2<float>(segment_start_.x() + segment_vector_.x() * k,
                                   segment_start_.y() + segment_vector_.y() * k);
  return passed;
}

void GravityPathMover::finish_() {
  // The last update returns before adding its distance, so this makes progress() exactly 1.
  travelled_ = total_length_;
  finished_ = true;
}

void GravityPathMover::update(float dt) {
  if (finished_) return;
  if (!segment_ready_ && !begin_segment_()) {
    finish_();
    return;
  }
  segment_time_ += dt;
  fall_speed_ += gravity_ * segment_time_;
  drop_ += segment_time_ * fall_speed_;
  // A looping path whose points all coincide would pass its time on forever.
  if (looping_ && total_length_ == 0) {
    position_ = segment_start_;
    return;
  }
  float leftover = 0;
  // One long update may cross several segments, each taking over the time the one before left.
  while (place_(leftover)) {
    const int n = path_->size();
    if (backwards_) {
      --index_;
      if (looping_ && index_ < 0) index_ = n - 1;
    } else {
      ++index_;
      if (looping_ && index_ >= n) index_ = 0;
    }
    if (!begin_segment_()) {
      finish_();
      return;
    }
    segment_time_ = leftover;
  }
  travelled_ += dt * speed_;
}

}  // namespace orvan::velmora
