#pragma once
// Medals: the trophies of a player's profile. Every profile holds one medal
// of each kind, written with the profile; a level rises only when a screen
// takes a queued award, and the counting kinds carry the progress that the
// medal managers move between awards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libs/io/object.h"

namespace orvan::velmora {

class Medal : public io::Object {
 public:
  ~Medal() override = default;

  // The Medal part of the record: its version, the name, the level and the
  // new flag. Each kind writes its own version first and its fields after.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  virtual std::int32_t max_level() const = 0;
  // The skin text "root/medals/@<name>_<level>"; level 0 has its own text.
  virtual std::wstring description() const;

  const std::string& name() const { return name_; }
  std::int32_t level() const { return level_; }
  // Raises the level without a bound: callers ask can_level_up first.
  void level_up();
  // Levels compare as unsigned, so a damaged negative level never rises.
  bool can_level_up() const {
    return static_cast<std::uint32_t>(level_) < static_cast<std::uint32_t>(max_level());
  }
  // The trophy room highlights a new medal once, then clears the flag.
  bool is_new() const { return is_new_; }
  void set_new(bool value) { is_new_ = value; }

  // The skin path of the description.
  std::string description_path() const;

 protected:
  explicit Medal(std::string name) : name_(std::move(name)) {}
  Medal(const Medal&) = default;
  Medal& operator=(const Medal&) = default;

 private:
  bool is_new_ = true;
  std::string name_;
  std::int32_t level_ = 0;
};

using MedalPtr = std::shared_ptr<Medal>;
// A profile's medals in their stored order.
using MedalList = std::vector<MedalPtr>;

// A medal kind with one progress counter after the Medal fields.
class CountingMedal : public Medal {
 public:
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  void add_count() { ++counter_; }
  void reset_count() { counter_ = 0; }
  std::int32_t count() const { return counter_; }

 protected:
  using Medal::Medal;
  void add_to_count(std::int32_t amount);

 private:
  std::int32_t counter_ = 0;
};

// A medal kind whose record has no fields after the Medal fields.
class PlainMedal : public Medal {
 public:
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

 protected:
  using Medal::Medal;
};

class FastReactionMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::FastReactionMedal";
  static constexpr const char* kind_name = "fast_reaction";
  FastReactionMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

class DontHitVegetationMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DontHitVegetationMedal";
  static constexpr const char* kind_name = "dont_hit_vegetation";
  DontHitVegetationMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

// One day's clicks on the farm field: every click must hit for the day to count.
class TargetClicksMedal : public Medal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::TargetClicksMedal";
  static constexpr const char* kind_name = "target_clicks";
  TargetClicksMedal() : Medal(kind_name) {}
  std::int32_t max_level() const override { return 1; }

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  void reset() {
    missed_ = false;
    hits_ = 0;
  }
  // Ignored once the day has a miss.
  void count_hit() {
    if (!missed_) ++hits_;
  }
  void count_miss() {
    missed_ = true;
    hits_ = 0;
  }
  std::int32_t hits() const { return hits_; }
  bool missed() const { return missed_; }

 private:
  bool missed_ = false;
  std::int32_t hits_ = 0;
};

class GameCompleteMedal : public PlainMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::GameCompleteMedal";
  static constexpr const char* kind_name = "game_complete";
  GameCompleteMedal() : PlainMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

class DontDieVegetationMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DontDieVegetationMedal";
  static constexpr const char* kind_name = "dont_die_vegetation";
  DontDieVegetationMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

class BugKillMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::BugKillMedal";
  static constexpr const char* kind_name = "bug_kill";
  BugKillMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

class GameWinMedal : public PlainMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::GameWinMedal";
  static constexpr const char* kind_name = "game_win";
  GameWinMedal() : PlainMedal(kind_name) {}
  std::int32_t max_level() const override { return 1; }
};

class BouqetMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::BouqetMedal";
  static constexpr const char* kind_name = "bouqet_medal";
  BouqetMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

// Counts money from sales.
class TradeMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::TradeMedal";
  static constexpr const char* kind_name = "trade_medal";
  TradeMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
  void add_money(std::int32_t amount) { add_to_count(amount); }
};

class GatherProductMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::GatherProductMedal";
  static constexpr const char* kind_name = "gather_product";
  GatherProductMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

// Awarded by quests; its counter is stored but never moved.
class DragonMedal : public CountingMedal {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DragonMedal";
  static constexpr const char* kind_name = "dragon_medal";
  DragonMedal() : CountingMedal(kind_name) {}
  std::int32_t max_level() const override { return 3; }
};

// The first medal of that name (exact, case-sensitive), or empty.
MedalPtr find_medal(const MedalList& medals, const std::string& name);
// Appends a fresh medal of every kind the list lacks, in the kinds' order;
// the medals present stay where they are.
void fill_missing_medals(MedalList& medals);
// The kinds' names in the order a new profile receives them.
const std::vector<std::string>& medal_kind_names();

// The list's record: version, count, then one shared reference per medal.
io::OStream& write_medals(io::OStream& out, const MedalList& medals);
// Clears the list and reads it back, stopping at the first failure. An
// element of a class without a factory is skipped, not kept as a hole.
io::IStream& read_medals(io::IStream& in, MedalList& medals);

// Gives the profiles these list operations. Done when this unit is linked;
// the program's start-up calls it as well so that the linker keeps the
// unit, with the medal factories, in every program that reads profiles.
void install_medal_list_operations();

}  // namespace orvan::velmora
