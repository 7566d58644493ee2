#pragma once
// The player's skills: named lists of levels whose effects move named factors
// away from 1.0 (prices, growth times, damage, the helper's speeds), each
// factor no further than its limit.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io
namespace orvan::tandel::xml {
class Document;
}

namespace orvan::velmora {

using SkillEffects = std::map<std::string, float>;

// One entry of the level-up list.
struct SkillOffer {
  std::string name;
  std::int32_t level = 0;
  // The next level's effects; empty at the last level.
  SkillEffects effects;
  // Share of the skill's whole range reached now and after the next level.
  float current_fraction = 0;
  float next_fraction = 0;
};

class Skills {
 public:
  // From the game's skills document.
  Skills();
  explicit Skills(const tandel::xml::Document& document);

  // 1.0 for a key no effect has changed.
  float skill_factor(const std::string& key) const;
  // 0 for a skill the table lacks.
  std::int32_t skill_level(const std::string& skill) const;
  // The limit of a key; specific keys share the limit of their family. 0 when none.
  float limit_of(const std::string& key) const;
  void apply_effect(const std::string& key, float value);
  void raise_skill(const SkillOffer& offer);
  void collect_offers(std::map<std::string, SkillOffer>& offers) const;
  // Total applied over the limit, in [0, 1]; 0 without a total or a limit.
  float progress(const std::string& key) const;
  bool at_limit(const std::string& key) const;
  bool can_raise() const;

  const std::map<std::string, float>& factors() const { return factors_; }
  const std::map<std::string, float>& totals() const { return totals_; }
  const std::map<std::string, float>& limits() const { return limits_; }

  // Factors, totals and levels; definitions and limits come from the data.
  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  std::map<std::string, float> factors_;
  std::map<std::string, std::vector<SkillEffects>> definitions_;
  std::map<std::string, std::int32_t> levels_;
  std::map<std::string, float> limits_;
  std::map<std::string, float> totals_;
};

// The key under which a factor's limit is kept.
std::string limit_key(const std::string& key);

}  // namespace orvan::velmora
