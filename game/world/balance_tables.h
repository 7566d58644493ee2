#pragma once
// The game's tuning numbers that belong to no single object kind: the start
// of a new game, the factors of each difficulty, the experience levels and
// the automatic-bouquet levels of a farm. Each value is bound to a property
// of the common property tree and follows its changes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::tandel {
class TandelPropertyHolder;
namespace xml {
class Document;
}
}  // namespace orvan::tandel

namespace orvan::velmora {

class Farm;

enum class Difficult : std::int32_t { casual = 0, hardcore = 1 };

// "casual", "hardcore", or "unknown" for any other value.
std::string difficult_name(int difficult);
inline std::string difficult_name(Difficult difficult) {
  return difficult_name(static_cast<int>(difficult));
}

// The start values of a new game, from "root/common".
class CommonParam {
 public:
  // The program's one instance, made on the first call.
  static CommonParam& instance();

  CommonParam();
  ~CommonParam();
  CommonParam(const CommonParam&) = delete;
  CommonParam& operator=(const CommonParam&) = delete;

  int gold_at_start() const { return gold_at_start_; }
  const std::vector<std::string>& vegetations_at_start() const { return vegetations_at_start_; }
  int water_at_start() const { return water_at_start_; }
  float bouquet_price_k() const { return bouquet_price_k_; }

  // Stops following the property tree; the values read so far stay.
  void release();

 private:
  std::int32_t gold_at_start_ = 0;
  std::vector<std::string> vegetations_at_start_;
  std::int32_t water_at_start_ = 5;
  float bouquet_price_k_ = 1.3f;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

// The factors of both difficulties, from "root/difficult/dif_0_casual" and
// "root/difficult/dif_1_hardcore", and the difficulty in force. Building
// one publishes it through difficult_params() until it is destroyed.
class DifficultParams {
 public:
  static constexpr int count = 2;

  DifficultParams();
  ~DifficultParams();
  DifficultParams(const DifficultParams&) = delete;
  DifficultParams& operator=(const DifficultParams&) = delete;

  void set_current(int index) { current_ = index; }
  int current() const { return current_; }

  // The factor of the current difficulty; 1.0 when the index is out of range.
  float buy_price_k() const { return factor_(buy_price_); }
  float sell_price_k() const { return factor_(sell_price_); }
  float bug_life_k() const { return factor_(bug_life_); }
  float pour_count_k() const { return factor_(pour_count_); }
  float exp_k() const { return factor_(exp_k_); }

  // trunc(factor x value + 0.5).
  int scaled_buy_price(int value) const { return scaled_(buy_price_k(), value); }
  int scaled_sell_price(int value) const { return scaled_(sell_price_k(), value); }
  int scaled_bug_life(int value) const { return scaled_(bug_life_k(), value); }
  int scaled_pour_count(int value) const { return scaled_(pour_count_k(), value); }

 private:
  float factor_(const std::vector<float>& factors) const;
  static int scaled_(float factor, int value);

  std::int32_t current_ = 0;
  std::vector<float> buy_price_;
  std::vector<float> sell_price_;
  std::vector<float> bug_life_;
  std::vector<float> pour_count_;
  std::vector<float> exp_k_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> holders_;
};

// The table of the run, or null outside it.
DifficultParams* difficult_params();

// Running sums of trunc(exp_k x "l") over the children of the skills
// document's "exp_levels" node that have an "l"; empty without the node.
// The first form takes exp_k of the difficulty in force (1.0 without one).
std::vector<std::int32_t> build_exp_levels(const tandel::xml::Document& skills);
std::vector<std::int32_t> build_exp_levels(const tandel::xml::Document& skills, float exp_k);
// The level of an experience; beyond the table the last step repeats, and a
// table whose last step is not positive stops at its last level.
int exp_level_of(const std::vector<std::int32_t>& table, int experience);
// The experience a level needs.
int exp_for_level(const std::vector<std::int32_t>& table, int level);

// A farm's automatic-bouquet level: flowers delivered in bouquet orders,
// counted against the thresholds of "root/auto_bouquet_level/<location>".
class AutoBouquetLevel {
 public:
  AutoBouquetLevel(Farm* farm, const std::string& location);
  ~AutoBouquetLevel();
  AutoBouquetLevel(const AutoBouquetLevel&) = delete;
  AutoBouquetLevel& operator=(const AutoBouquetLevel&) = delete;

  const std::string& path() const { return path_; }
  Farm* farm() const { return farm_; }

  void add_flowers(int count);
  int level() const { return level_; }
  // Flowers still missing for the next level; 0 at the top.
  int remaining() const;
  bool is_max() const;
  // Share of the next level reached, 0 to 1; 0 at the top.
  float progress() const;
  std::uint32_t total() const { return total_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  void set_levels_(const std::string& text);
  void recompute_();

  Farm* farm_;
  std::string path_;
  std::uint32_t total_ = 0;
  std::int32_t level_ = 0;
  std::int32_t reached_sum_ = 0;
  std::vector<int> levels_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
