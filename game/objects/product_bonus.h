#pragma once
// Bonuses that products grant when gathered instead of being stored: extra
// water, watering every plant, or a new product on every plant at once. The
// game keeps one of each kind in its table, keyed by name.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvan::velmora {

class Game;

class Bonus {
 public:
  virtual ~Bonus() = default;
  virtual void apply(Game& game) = 0;
  virtual std::shared_ptr<Bonus> clone() const = 0;
  virtual const char* name() const = 0;
};

// A water portion, when the farm has room for it.
class AddWaterBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<AddWaterBonus>(); }
  const char* name() const override { return "add_water"; }
};

// Every plant of the current farm is watered as if by the player.
class PourAllBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<PourAllBonus>(); }
  const char* name() const override { return "pour_all"; }
};

// Every plant of the current farm starts its next product now.
class NewProductAllBonus : public Bonus {
 public:
  void apply(Game& game) override;
  std::shared_ptr<Bonus> clone() const override { return std::make_shared<NewProductAllBonus>(); }
  const char* name() const override { return "new_product_all"; }
};

class BonusTable {
 public:
  // Holds one bonus of each kind.
  BonusTable();

  // Stores a clone under the bonus's name, replacing one of that name.
  void add(const Bonus& bonus);
  // A new clone of the named bonus, empty for an unknown name.
  std::shared_ptr<Bonus> find(const std::string& name) const;

 private:
  std::map<std::string, std::shared_ptr<Bonus>> bonuses_;
};

// Applies the named bonuses in order; unknown names are skipped.
void apply_bonuses(Game& game, const BonusTable& table, const std::vector<std::string>& names);

}  // namespace orvan::velmora
