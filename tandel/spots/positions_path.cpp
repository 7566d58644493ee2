/*
 * Keeps ordered integer points, fills them from a mask's pixels, transforms them in place, and
 * moves a position along them over time. Both path kinds share the storage, the mask scan and the
 * index check in PointPath. The mover reads its path through a pointer at every segment, so
 * changes to the path show up while it runs. Its start must come before update has any effect;
 * update then adds time to the current segment, and place_ turns that time into a position and
 * hands back what is left for the next segment.
 */
#include "tandel/spots/positions_path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "libs/core/standard_exceptions.h"

namespace orvan::tandel {

using math::Dimensions2;
using math::Point2;
using math::Vector2;

namespace {

// The cast drops the fraction, so adding a half first turns 2.5 into 3 and 2.4 into 2.
int round_half_up(float v) { return static_cast<int>(v + 0.5f); }

float distance(const Point2<int>& a, const Point2<int>& b) {
  const float dx = static_cast<float>(b.x() - a.x());
  const float dy = static_cast<float>(b.y() - a.y());
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

struct PointPath::Data {
  std::vector<Point2<int>> positions;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

PointPath::PointPath() : data_(std::make_unique<Data>()) {}
// Duplicates the points, so transforming a copy leaves the source path alone. Because no move
// operations are declared, moving a path copies it too and data_ never becomes null.
PointPath::PointPath(const PointPath& other) : data_(std::make_unique<Data>(*other.data_)) {}
PointPath& PointPath::operator=(const PointPath& other) {
  if (this != &other) *data_ = *other.data_;
  return *this;
}
PointPath::~PointPath() = default;

void PointPath::add(const Point2<int>& point) { data_->positions.push_back(point); }
void PointPath::add(const std::vector<Point2<int>>& points) {
  data_->positions.insert(data_->positions.end(), points.begin(), points.end());
}
// The mask's width and height stay, so mask_size and the mirrors still refer to the last mask
// after clearing.
void PointPath::clear() { data_->positions.clear(); }
int PointPath::size() const { return static_cast<int>(data_->positions.size()); }
bool PointPath::empty() const { return data_->positions.empty(); }
Dimensions2<int> PointPath::mask_size() const {
  return Dimensions2<int>(data_->width, data_->height);
}

// The caller passes its own source, line and function, so the shared check raises an error that
// names the path kind asked.
Point2<int> PointPath::checked_position_(int index, const char* source, int line,
                                         const char* function) const {
  if (index < 0 || index >= size())
    raise_runtime_error({source, line, function},
                        "Attempt to take non-existent positions-path's position");
  return data_->positions[static_cast<std::size_t>(index)];
}

// Both offsets are taken before the point is overwritten, since each new coordinate needs both old
// ones. A quarter turn of (0, 0) about (1, 1) has offsets -1 and -1 and gives (2, 0). Points are
// stored rounded, so several small turns add up their rounding errors.
void PointPath::rotate(float radians, const Point2<int>& center) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  const float cx = static_cast<float>(center.x());
  const float cy = static_cast<float>(center.y());
  for (Point2<int>& p : data_->positions) {
    const float dx = static_cast<float>(p.x()) - cx;
    const float dy = static_cast<float>(p.y()) - cy;
    p.set(round_half_up(cx + (dx * c - dy * s)), round_half_up(cy + (dx * s + dy * c)));
  }
}

void PointPath::scale(float sx, float sy, const Point2<int>& center) {
  const float cx = static_cast<float>(center.x());
  const float cy = static_cast<float>(center.y());
  for (Point2<int>& p : data_->positions)
    p.set(round_half_up(cx + (static_cast<float>(p.x()) - cx) * sx),
          round_half_up(cy + (static_cast<float>(p.y()) - cy) * sy));
}

// Pixels count from 0, hence the extra 1: in a mask 4 wide, column 0 becomes 3 and column 3
// becomes 0.
void PointPath::mirror_horizontally() {
  for (Point2<int>& p : data_->positions) p.set_x(data_->width - p.x() - 1);
}

void PointPath::mirror_vertically() {
  for (Point2<int>& p : data_->positions) p.set_y(data_->height - p.y() - 1);
}

void PointPath::translate(const Vector2<int>& offset) {
  for (Point2<int>& p : data_->positions) p.set(p.x() + offset.x(), p.y() + offset.y());
}

bool PointPath::is_inside(const Point2<int>& corner, const Dimensions2<int>& size) const {
  return std::all_of(data_->positions.begin(), data_->positions.end(), [&](const Point2<int>& p) {
    return corner.x() <= p.x() && p.x() <= corner.x() + size.width() && corner.y() <= p.y() &&
           p.y() <= corner.y() + size.height();
  });
}

// Replaces the whole path, including points added by hand. The size is recorded before the early
// return, so a mask without area still updates mask_size and leaves an empty path.
void PointPath::build_from_mask_(const Quib::MemoryImage& mask, const MaskOrder& order) {
  const int w = mask.GetWidth();
  const int h = mask.GetHeight();
  data_->positions.clear();
  data_->width = w;
  data_->height = h;
  if (w <= 0 || h <= 0) return;
  // Drawn over cleared pixels, so that fully transparent pixels read as 0.
  Quib::MemoryImage canvas;
  canvas.Create(w, h);
  {
    // The block ends the Graphics before the pixels are read back. The cast is needed because
    // DrawImage takes a non-const image.
    Quib::Graphics g(&canvas);
    g.DrawImage(const_cast<Quib::MemoryImage*>(&mask), 0, 0);
  }
  const std::uint32_t* bits = canvas.GetBits();
  struct Entry {
    std::uint32_t value;
    Point2<int> point;
  };
  std::vector<Entry> entries;
  bool mixed = false;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint32_t v = bits[static_cast<std::size_t>(y) * w + x];
      if (v == 0) continue;
      // Comparing with the first value is enough: if none differs from it, all are equal. The sort
      // is then skipped and the order is not called at all.
      if (!entries.empty() && entries.front().value != v) mixed = true;
      entries.push_back({v, Point2<int>(x, y)});
    }
  if (mixed)
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const Entry& a, const Entry& b) { return order(a.value, b.value); });
  // The values have done their work once sorted; the path keeps just the points.
  data_->positions.reserve(entries.size());
  for (const Entry& e : entries) data_->positions.push_back(e.point);
}

namespace {
bool smaller_first(std::uint32_t a, std::uint32_t b) { return a < b; }
}  // namespace

PositionsPath::PositionsPath(const Quib::MemoryImage& mask) { build(mask); }
PositionsPath::PositionsPath(const Quib::MemoryImage& mask, const MaskOrder& order) {
  build(mask, order);
}
void PositionsPath::build(const Quib::MemoryImage& mask) { build_from_mask_(mask, smaller_first); }
void PositionsPath::build(const Quib::MemoryImage& mask, const MaskOrder& order) {
  // Calling an empty std::function throws, so an empty order falls back to smaller values first.
  build_from_mask_(mask, order ? order : MaskOrder(smaller_first));
}
Point2<int> PositionsPath::position(int index) const {
  return checked_position_(index, "PositionsPath", 245, "orvan::tandel::PositionsPath::position");
}

GravityPath::GravityPath(const Quib::MemoryImage& mask) { build(mask); }
// Equal values keep their scan order.
void GravityPath::build(const Quib::MemoryImage& mask) { build_from_mask_(mask, smaller_first); }
Point2<int> GravityPath::position(int index) const {
  return checked_position_(index, "GravityPath", 236, "orvan::tandel::GravityPath::position");
}

// --- mover -------------------------------------------------------------------

struct PositionsPathMover::State {
  const PositionsPath* path = nullptr;
  float speed = 1.0f;
  // Time rather than distance: place_ multiplies it by the current speed, so a new speed applies
  // to all the time spent on the segment so far.
  float segment_time = 0.0f;
  int index = 0;
  Vector2<float> segment_start{0.0f, 0.0f};
  Vector2<float> segment_vector{0.0f, 0.0f};
  float segment_length = 0.0f;
  Vector2<float> position{0.0f, 0.0f};
  bool segment_ready = false;
  bool finished = true;
  bool backwards = false;
  bool looping = false;
  float travelled = 0.0f;
  float total_length = 0.0f;

  // -1 when there is none.
  int next_index() const {
    // With three points, going forwards from index 2 gives -1, or 0 when looping. A looping path
    // of one point gives that same point as its own successor.
    const int n = path->size();
    if (backwards) {
      if (index - 1 >= 0) return index - 1;
      return looping ? n - 1 : -1;
    }
    if (index + 1 < n) return index + 1;
    return looping ? 0 : -1;
  }
  // The update that ends the path returns before adding its distance, so travelled is set to the
  // total here and progress reads exactly 1 on a path with length.
  void finish() {
    travelled = total_length;
    finished = true;
  }
};

PositionsPathMover::PositionsPathMover(const PositionsPath& path)
    : state_(std::make_unique<State>()) {
  state_->path = &path;
}
PositionsPathMover::~PositionsPathMover() = default;

// Can be called again to restart; speed and looping are kept. On an empty path the index is 0 or
// -1, so the position call raises before finished is cleared.
void PositionsPathMover::start(bool backwards) {
  State& s = *state_;
  const PositionsPath& path = *s.path;
  const int n = path.size();
  s.backwards = backwards;
  s.index = backwards ? n - 1 : 0;
  s.position = math::to_vector2f(path.position(s.index));
  s.total_length = 0.0f;
  // Sums the open path from first to last point; the closing segment of a loop is not counted.
  for (int k = 0; k + 1 < n; ++k)
    s.total_length += distance(path.position(k), path.position(k + 1));
  s.travelled = 0.0f;
  s.segment_vector = Vector2<float>(0.0f, 0.0f);
  s.segment_time = 0.0f;
  s.segment_ready = false;
  s.finished = false;
}

// Returns false when no point follows the current index. The position is left alone then, so it
// stays where place_ put it, on the last point.
bool PositionsPathMover::set_up_segment_() {
  State& s = *state_;
  s.segment_start = math::to_vector2f(s.path->position(s.index));
  const int next = s.next_index();
  if (next < 0) return false;
  const Point2<int> end = s.path->position(next);
  s.segment_vector = Vector2<float>(static_cast<float>(end.x()) - s.segment_start.x(),
                                    static_cast<float>(end.y()) - s.segment_start.y());
  s.segment_length = std::sqrt(s.segment_vector.x() * s.segment_vector.x() +
                               s.segment_vector.y() * s.segment_vector.y());
  s.segment_ready = true;
  return true;
}

// At speed 10 on a segment 10 long, 1.25 s gives a distance of 12.5: the position stops at the
// segment's end and (12.5 - 10) / 10 = 0.25 s is returned. Landing exactly on the end returns 0,
// so the mover stays on this segment until more time arrives.
float PositionsPathMover::place_() {
  State& s = *state_;
  const float d = s.segment_time * s.speed;
  if (s.segment_length == 0.0f) {
    // Two equal points: passed at once, carrying all the segment's time on.
    s.position = s.segment_start;
    // Without speed or time nothing may be passed on; the 0 keeps the mover at this point and ends
    // the loop in update.
    return d > 0.0f ? s.segment_time : 0.0f;
  }
  float f = d / s.segment_length;
  float leftover = 0.0f;
  if (f > 1.0f) {
    leftover = (d - s.segment_length) / s.speed;
    f = 1.0f;
  }
  s.position = Vector2<float>(s.segment_start.x() + s.segment_vector.x() * f,
                              s.segment_start.y() + s.segment_vector.y() * f);
  return leftover;
}

void PositionsPathMover::update(float dt) {
  State& s = *state_;
  if (s.finished) return;
  // The first segment is set up here rather than in start, so looping may still be set in between.
  // A single point without looping finishes at this step.
  if (!s.segment_ready && !set_up_segment_()) {
    s.finish();
    return;
  }
  s.segment_time += dt;
  // A looping path whose points all coincide would pass its time on forever.
  if (s.looping && s.total_length == 0.0f) {
    s.position = s.segment_start;
    return;
  }
  // One update may cross several segments. Each pass moves the index one point on and gives the
  // new segment the leftover as its whole time, until place_ reports none.
  for (float leftover = place_(); leftover != 0.0f; leftover = place_()) {
    const int n = s.path->size();
    if (s.backwards) {
      s.index = s.index - 1;
      if (s.looping && s.index < 0) s.index = n - 1;
    } else {
      s.index = s.index + 1;
      if (s.looping && s.index >= n) s.index = 0;
    }
    if (!set_up_segment_()) {
      s.finish();
      return;
    }
    s.segment_time = leftover;
  }
  s.travelled += dt * s.speed;
}

void PositionsPathMover::set_speed(float pixels_per_second) { state_->speed = pixels_per_second; }
float PositionsPathMover::speed() const { return state_->speed; }
void PositionsPathMover::set_looping(bool looping) { state_->looping = looping; }
Vector2<float> PositionsPathMover::position() const { return state_->position; }
bool PositionsPathMover::is_finished() const { return state_->finished; }

float PositionsPathMover::progress() const {
  const State& s = *state_;
  // Avoids dividing by zero when the path has no length.
  if (s.total_length == 0.0f) return s.finished ? 1.0f : 0.0f;
  return s.travelled / s.total_length;
}

}  // namespace orvan::tandel
