#pragma once
// Where the frames of a 2-D strip animation lie in its image: an even grid
// of cels, or trimmed frames read from the frame file beside the image
// ("<base>_anim.dat").

#include <string>
#include <vector>

#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {

struct AnimationFrame {
  math::Point2<int> offset{0, 0};  // drawn relative to the spot's position
  math::Point2<int> source_top_left{0, 0};
  math::Point2<int> source_bottom_right{0, 0};  // exclusive
};

class AnimationData {
 public:
  virtual ~AnimationData() = default;
  virtual unsigned int frame_count() const = 0;
  // The untrimmed frame.
  virtual const math::Dimensions2<int>& frame_size() const = 0;
  // An index at or past the count gives an empty frame (all zero).
  virtual const AnimationFrame& frame(unsigned int index) const = 0;

 protected:
  static const AnimationFrame& empty_frame_();
};

// Frames column by column: frame k lies in column k / rows, row k % rows.
class AnimationRegularData : public AnimationData {
 public:
  explicit AnimationRegularData(const Quib::MemoryImage* image);
  unsigned int frame_count() const override { return static_cast<unsigned int>(frames_.size()); }
  const math::Dimensions2<int>& frame_size() const override { return size_; }
  const AnimationFrame& frame(unsigned int index) const override;

 private:
  std::vector<AnimationFrame> frames_;
  math::Dimensions2<int> size_{0, 0};
};

class AnimationOptimizedData : public AnimationData {
 public:
  AnimationOptimizedData() = default;
  // False when the file is missing or cannot be opened as an object-stream
  // file; a file cut short keeps the frames read before the cut.
  bool load(const std::string& file_name);
  bool save(const std::string& file_name) const;

  unsigned int frame_count() const override { return static_cast<unsigned int>(frames_.size()); }
  const math::Dimensions2<int>& frame_size() const override { return size_; }
  const AnimationFrame& frame(unsigned int index) const override;
  void add_frame(const AnimationFrame& frame) { frames_.push_back(frame); }
  void set_frame_size(math::Dimensions2<int> size) { size_ = size; }  // reading sets it; tests

 private:
  std::vector<AnimationFrame> frames_;
  math::Dimensions2<int> size_{0, 0};
};

}  // namespace orvan::tandel
