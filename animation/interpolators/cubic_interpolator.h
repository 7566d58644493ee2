#pragma once
#include <vector>

#include "animation/interpolators/keys.h"
#include "libs/core/vector2.h"
#include "libs/io/object.h"

namespace orvan::g {

// A curve through 2-D keys: cubic Hermite segments whose tangents follow the
// shape parameters bias, tension and continuity (Kochanek-Bartels), or the
// given end tangents at the first and last key. The tangents are computed
// once per change, when the curve is first evaluated after it.
class CubicInterpolator : public io::Object {
 public:
  using Vector2 = math::Vector2<float>;
  static constexpr const char* factory_name =
      "class orvan::g::CubicInterpolator<class orvan::math::Vector2<float> >";
  static constexpr std::int32_t version = 1;

  CubicInterpolator() = default;
  CubicInterpolator(const CubicInterpolator&) = default;
  CubicInterpolator& operator=(const CubicInterpolator&) = default;

  std::vector<CubicKey> keys;
  float bias = 0.0f;
  float tension = 0.0f;
  float continuity = 0.0f;
  bool prepared = false;
  bool has_start_tangent = false;
  bool has_end_tangent = false;
  Vector2 start_tangent{0.0f, 0.0f};
  Vector2 end_tangent{0.0f, 0.0f};

  void add_key(const Vector2& value, float time);
  void clear_keys();
  void set_start_tangent(float x, float y);
  void set_end_tangent(float x, float y);

  // Sorts the keys by time (equal times keep their order) and computes every
  // key's tangents.
  void prepare_tangents();

  // Prepares first when needed. Without keys, (0, 0).
  Vector2 value_at(float time);

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
};

// The cubic key table alone: count, then value, time and the two tangents of
// each key. Loading empties the table, follows a -2 count to the real one
// and stops at the first failed read.
void write_cubic_keys(io::OStream& out, const std::vector<CubicKey>& keys);
void read_cubic_keys(io::IStream& in, std::vector<CubicKey>& keys);

}  // namespace orvan::g
