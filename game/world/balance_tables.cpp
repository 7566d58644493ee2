/*
 * Holds the game's balance values and the arithmetic built on them: starting values, factors per
 * difficulty, experience levels and the automatic bouquet level. The tables bind their members to
 * property holders through updaters that keep pointers into the objects. The difficulty table
 * registers itself as the current one while it lives, and build_exp_levels takes its experience
 * factor from there. Results that could leave the int32 range are mostly clamped, while the flower
 * count uses unsigned arithmetic.
 */
#include "game/world/balance_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"
#include "libs/properties/tandel_property_holder.h"

namespace orvan::velmora {

namespace {

// Points to the table constructed last and does not own it; null when that table is gone.
DifficultParams* balance_tables_current_table = nullptr;

std::int32_t clamp32(long long value) {
  return static_cast<std::int32_t>(std::clamp<long long>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// trunc(value) kept inside the int32 range.
std::int32_t truncate32(double value) {
  // NaN is the one value unequal to itself. It becomes 0 here because clamping would let it
  // through to the integer cast.
  if (!(value == value)) return 0;
  // 9.0e18 lies just inside the long long range, so the cast is defined even for infinities;
  // clamp32 then narrows the result. 2.9 gives 2 and -2.9 gives -2.
  return clamp32(static_cast<long long>(std::clamp(std::trunc(value), -9.0e18, 9.0e18)));
}

// Tries the direct path first, then looks one level below each top node, so the levels are found
// with or without a root element around them. An empty pointer means neither held them.
tandel::xml::NodePtr find_exp_levels(const tandel::xml::Document& skills) {
  if (auto node = skills.find_node("exp_levels")) return node;
  for (const auto& top : skills.top_nodes())
    for (const auto& child : top->children())
      if (child->name() == "exp_levels") return child;
  return {};
}

}  // namespace

std::string difficult_name(int difficult) {
  switch (difficult) {
    case 0:
      return "casual";
    case 1:
      return "hardcore";
    default:
      return "unknown";
  }
}

// --- CommonParam ------------------------------------------------------------

CommonParam& CommonParam::instance() {
  static CommonParam one;
  return one;
}

// Each member's present value serves as the default for its property. The updaters keep pointers
// to this object's members, which the single static instance keeps in place.
CommonParam::CommonParam()
    : holder_(std::make_shared<tandel::TandelPropertyHolder>("root/common", true)) {
  holder_->value_int("gold_at_start", gold_at_start_,
                     properties::make_value_updater(&gold_at_start_));
  holder_->value("vegetations_at_start", "",
                 properties::make_property_value_updater<const std::string&>(
                     [this](const std::string& text) { split_list(vegetations_at_start_, text); }));
  holder_->value_int("water_at_start", water_at_start_,
                     properties::make_value_updater(&water_at_start_));
  holder_->value_float("bouquet_price_k", bouquet_price_k_,
                       properties::make_value_updater(&bouquet_price_k_));
}

CommonParam::~CommonParam() = default;

// Drops the holder only; the values already read stay in the members.
void CommonParam::release() { holder_.reset(); }

// --- DifficultParams --------------------------------------------------------

DifficultParams::DifficultParams()
    : buy_price_(count, 1.0f),
      sell_price_(count, 1.0f),
      bug_life_(count, 1.0f),
      pour_count_(count, 1.0f),
      exp_k_(count, 1.0f),
      holders_(count) {
  // Index 0 reads "root/difficult/dif_0_casual" and index 1 "root/difficult/dif_1_hardcore". An
  // index that difficult_name does not know would read a path ending in "unknown".
  for (int i = 0; i < count; ++i) {
    const std::string path =
        "root/difficult/dif_" + std::to_string(i) + "_" + difficult_name(i);
    auto holder = std::make_shared<tandel::TandelPropertyHolder>(path, true);
    holders_[i] = holder;
    const std::pair<const char*, std::vector<float>*> bindings[] = {
        {"buy_price", &buy_price_}, {"sell_price", &sell_price_}, {"bug_life", &bug_life_},
        {"pour_count", &pour_count_}, {"exp_k", &exp_k_}};
    for (const auto& [name, factors] : bindings) {
      // The updater keeps this slot's address, so the vectors get their full size in the
      // initializer list and must not be resized while the holders live.
      float& slot = (*factors)[i];
      holder->value_float(name, slot, properties::make_value_updater(&slot));
    }
  }
  balance_tables_current_table = this;
}

DifficultParams::~DifficultParams() {
  // A newer table may have taken the place already; the test keeps an older one from clearing it.
  if (balance_tables_current_table == this) balance_tables_current_table = nullptr;
}

float DifficultParams::factor_(const std::vector<float>& factors) const {
  // A difficulty outside the table gives the neutral factor 1.0, which leaves prices and counts
  // unscaled.
  if (current_ < 0 || static_cast<std::size_t>(current_) >= factors.size()) return 1.0f;
  return factors[current_];
}

int DifficultParams::scaled_(float factor, int value) {
  // Adding a half before truncating rounds positive results to the nearest whole number: factor
  // 1.5 and value 3 give 4.5, then 5.0, so 5.
  return truncate32(static_cast<double>(factor * static_cast<float>(value) + 0.5f));
}

DifficultParams* difficult_params() { return balance_tables_current_table; }

// --- experience levels ------------------------------------------------------

std::vector<std::int32_t> build_exp_levels(const tandel::xml::Document& skills) {
  const DifficultParams* table = difficult_params();
  // Without a current difficulty table the levels are built unscaled.
  return build_exp_levels(skills, table ? table->exp_k() : 1.0f);
}

std::vector<std::int32_t> build_exp_levels(const tandel::xml::Document& skills, float exp_k) {
  std::vector<std::int32_t> levels;
  const auto node = find_exp_levels(skills);
  if (!node) return levels;
  long long sum = 0;
  for (const auto& child : node->children()) {
    const tandel::xml::Attribute* l = child->find_attribute("l");
    // A child without "l" adds no level, so table positions count only the children that have it.
    if (!l) continue;
    sum = clamp32(sum + truncate32(static_cast<double>(exp_k * static_cast<float>(l->to_int()))));
    levels.push_back(static_cast<std::int32_t>(sum));
  }
  return levels;
}

// Counts the thresholds reached, then goes on past the table in steps as wide as its last one.
// With {100, 250}, 99 gives 0, 100 gives 1 and 250 gives 2; beyond that the step is 150, so 400
// gives 3.
int exp_level_of(const std::vector<std::int32_t>& table, int experience) {
  const int n = static_cast<int>(std::min<std::size_t>(table.size(), 1 << 30));
  for (int i = 0; i < n; ++i)
    if (experience < table[i]) return i;
  if (n == 0) return 0;
  // With a single entry the step is measured from 0, so it equals that entry.
  const long long prev = n >= 2 ? table[n - 2] : 0;
  const long long last = table[n - 1];
  const long long step = last - prev;
  // A last step of 0 (or less) would divide by zero: stay at the last level.
  if (step <= 0) return n;
  return clamp32(n + (experience - last) / step);
}

// Gives the experience at which a level starts, extended past the table by its last step: with
// {100, 250}, level 2 gives 250 and level 3 gives 250 + 150 = 400.
int exp_for_level(const std::vector<std::int32_t>& table, int level) {
  const long long n = static_cast<long long>(table.size());
  if (level <= 0) return 0;
  if (level - 1 < n) return table[level - 1];
  // The extension needs two entries to measure a step, so a shorter table answers 0 here.
  if (n <= 1) return 0;
  return clamp32(table[n - 1] + (level - n) * (static_cast<long long>(table[n - 1]) - table[n - 2]));
}

// --- AutoBouquetLevel -------------------------------------------------------

AutoBouquetLevel::AutoBouquetLevel(Farm* farm, const std::string& location)
    : farm_(farm),
      path_("root/auto_bouquet_level/" + location),
      holder_(std::make_shared<tandel::TandelPropertyHolder>(path_, true)) {
  // The text returned now is applied at once, and the updater applies later changes through the
  // same function.
  set_levels_(holder_->value("levels_array", "",
                             properties::make_property_value_updater<const std::string&>(
                                 [this](const std::string& text) { set_levels_(text); })));
}

// The updater captures this object, so the holder is released before any other member is
// destroyed.
AutoBouquetLevel::~AutoBouquetLevel() { holder_.reset(); }

void AutoBouquetLevel::set_levels_(const std::string& text) {
  parse_int_words(levels_, text);
  // The total stays the same but the thresholds have changed, so level and sum must be worked out
  // again.
  recompute_();
}

void AutoBouquetLevel::add_flowers(int count) {
  // Unsigned addition makes wrapping well defined, and a negative count subtracts.
  total_ += static_cast<std::uint32_t>(count);
  recompute_();
}

// Each entry is the cost of one further level, not a running total. With {10, 20} and 25 flowers,
// the first costs 10 and leaves 15, which is short of 20: level_ is 1 and reached_sum_ is 10.
void AutoBouquetLevel::recompute_() {
  std::uint32_t rest = total_;
  std::uint32_t reached = 0;
  level_ = 0;
  for (int a : levels_) {
    const auto threshold = static_cast<std::uint32_t>(a);
    if (rest < threshold) break;
    reached += threshold;
    ++level_;
    rest -= threshold;
  }
  reached_sum_ = static_cast<std::int32_t>(reached);
}

bool AutoBouquetLevel::is_max() const {
  // An empty list counts as the maximum. The callers below rely on this test before they index
  // levels_.
  return static_cast<std::size_t>(level_) >= levels_.size();
}

int AutoBouquetLevel::remaining() const {
  if (is_max()) return 0;
  // Flowers still needed for the next level: with {10, 20} and a total of 25, 20 + 10 - 25 = 5.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(levels_[level_]) +
                                   static_cast<std::uint32_t>(reached_sum_) - total_);
}

float AutoBouquetLevel::progress() const {
  if (is_max()) return 0;
  const int b = levels_[level_];
  // Keeps the division below from a zero or negative cost.
  if (b <= 0) return 0;
  // Share of the present level already filled: with {10, 20} and a total of 25, (25 - 10) / 20 =
  // 0.75.
  const float share = static_cast<float>(total_ - static_cast<std::uint32_t>(reached_sum_)) /
                      static_cast<float>(b);
  return std::clamp(share, 0.0f, 1.0f);
}

// Only the total is saved after the version, since level and sum follow from it and the property's
// thresholds.
void AutoBouquetLevel::write(io::OStream& out) const { out << std::int32_t{0} << total_; }

void AutoBouquetLevel::read(io::IStream& in) {
  std::int32_t version = 0;
  std::uint32_t total = total_;
  in >> version >> total;
  // A failed read keeps the previous total. The recomputation runs either way, so the derived
  // fields match whichever total stands.
  if (!in.fail()) total_ = total;
  recompute_();
}

}  // namespace orvan::velmora
