#pragma once
#include <cstdint>
#include <set>

#include "animation/interpolators/keys.h"
#include "libs/io/object.h"

namespace orvan::g {

// A value that holds from its key's time until the next key's time.
class DiscreteInterpolator : public io::Object {
 public:
  using Key = DiscreteKey<std::int32_t>;
  using KeySet = std::set<Key, KeyTimeLess>;
  static constexpr const char* factory_name =
      "class orvan::g::DiscreteInterpolator<struct orvan::g::DiscreteKey<int> >";

  DiscreteInterpolator() = default;
  DiscreteInterpolator(const DiscreteInterpolator&) = default;
  DiscreteInterpolator& operator=(const DiscreteInterpolator&) = default;
  DiscreteInterpolator(DiscreteInterpolator&&) noexcept = default;
  DiscreteInterpolator& operator=(DiscreteInterpolator&&) noexcept = default;

  float min_time = no_min_time;
  float max_time = no_max_time;
  KeySet keys;

  bool empty() const { return keys.empty(); }
  // The value of the last key at or before `time` (the first key's before
  // the keys); 0 without keys.
  std::int32_t value_at(float time) const;
  // Inserts the key (none when one of that time exists); max_time becomes
  // this key's time and min_time the earliest key's.
  void add_key(float time, std::int32_t value);
  void clear();

  void write(io::OStream& out) const override;
  // Empties the table, then reads; stops at the first failed read.
  void read(io::IStream& in) override;
};

}  // namespace orvan::g
