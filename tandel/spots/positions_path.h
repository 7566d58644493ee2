#pragma once
// An ordered list of integer points along which something moves, built point
// by point or from a mask image (every non-zero pixel a point, the pixel
// values giving the order), and a mover that carries a position along it at
// a speed its caller may raise every update. GravityPath is the older twin
// without the order argument and without a mover.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

// Compares two mask pixel values: true when the first comes first.
using MaskOrder = std::function<bool(std::uint32_t, std::uint32_t)>;

// What both path kinds share; the kinds differ in their error's source and in
// how a mask is ordered.
class PointPath {
 public:
  PointPath();
  PointPath(const PointPath& other);
  PointPath& operator=(const PointPath& other);
  virtual ~PointPath();

  void add(const math::Point2<int>& point);
  void add(const std::vector<math::Point2<int>>& points);
  void clear();
  int size() const;
  bool empty() const;
  // Raises "Attempt to take non-existent positions-path's position" for an
  // index out of range.
  virtual math::Point2<int> position(int index) const = 0;
  // The size of the mask the path was built from; (0, 0) when built by points.
  math::Dimensions2<int> mask_size() const;

  // Each point, rounded half up (toward zero for negatives) to whole pixels.
  void rotate(float radians, const math::Point2<int>& center);
  void scale(float sx, float sy, const math::Point2<int>& center);
  // Within the mask's size.
  void mirror_horizontally();
  void mirror_vertically();
  void translate(const math::Vector2<int>& offset);
  // Both ends included; an empty path is contained.
  bool is_inside(const math::Point2<int>& corner, const math::Dimensions2<int>& size) const;

 protected:
  // Every non-zero pixel of the mask drawn over cleared pixels, ordered by
  // value with a stable sort when more than one value is met.
  void build_from_mask_(const Quib::MemoryImage& mask, const MaskOrder& order);
  math::Point2<int> checked_position_(int index, const char* source, int line,
                                      const char* function) const;

 private:
  struct Data;
  std::unique_ptr<Data> data_;
};

class PositionsPath : public PointPath {
 public:
  PositionsPath() = default;
  explicit PositionsPath(const Quib::MemoryImage& mask);
  PositionsPath(const Quib::MemoryImage& mask, const MaskOrder& order);
  void build(const Quib::MemoryImage& mask);
  void build(const Quib::MemoryImage& mask, const MaskOrder& order);
  math::Point2<int> position(int index) const override;
};

class GravityPath : public PointPath {
 public:
  GravityPath() = default;
  explicit GravityPath(const Quib::MemoryImage& mask);
  void build(const Quib::MemoryImage& mask);
  math::Point2<int> position(int index) const override;
};

// Carries a position along a path (not owned; it must outlive the mover).
// Idle until started; finished when it reaches the last point (the first,
// backwards) without looping, and then stays there.
class PositionsPathMover {
 public:
  explicit PositionsPathMover(const PositionsPath& path);
  PositionsPathMover(const PositionsPathMover&) = delete;
  PositionsPathMover& operator=(const PositionsPathMover&) = delete;
  ~PositionsPathMover();

  // Raises the path's error on an empty path.
  void start(bool backwards = false);
  void update(float dt);
  void set_speed(float pixels_per_second);
  float speed() const;
  void set_looping(bool looping);  // the program's paths run once
  math::Vector2<float> position() const;
  bool is_finished() const;
  // Travelled over total length; 1 once finished on a path without length.
  float progress() const;

 private:
  struct State;
  bool set_up_segment_();
  // The time left over past the segment's end, 0 while on it.
  float place_();
  std::unique_ptr<State> state_;
};

}  // namespace orvan::tandel
