/*
 * Keeps skill levels and the factors they change. The constructor reads level definitions and
 * limits from a document; collect_offers turns the current levels into offers, and raise_skill
 * sends an offer's effects through apply_effect, which moves factors_ and totals_ together and
 * holds both at the limit. Factors are kept per full key, while limits are looked up through
 * limit_key, so specific keys of one family have separate totals measured against the same limit.
 */
#include "game/objects/skills.h"

#include <algorithm>
#include <cmath>

#include "game/objects/item_resources.h"
#include "libs/config/xml_document.h"
#include "libs/io/container_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t skills_version = 0;
constexpr float at_limit_tolerance = 0.0005f;

bool starts_with(const std::string& text, const char* prefix) {
  // Searching backwards from index 0 can match only at the very start, so the rest of the text
  // isn't scanned.
  return text.rfind(prefix, 0) == 0;
}

// Effects lowering prices and growth times are stored positive in the data.
bool lowers(const std::string& key) {
  return key == "buy_goods" || key == "new_product" || starts_with(key, "new_product_specific");
}

}  // namespace

std::string limit_key(const std::string& key) {
  if (starts_with(key, "new_product_specific")) return "new_product_specific";
  if (starts_with(key, "attack_specific")) return "attack_specific";
  return key;
}

Skills::Skills() : Skills(skills_document()) {}

Skills::Skills(const tandel::xml::Document& document) {
  if (tandel::xml::NodePtr skills = document.find_node("character/skills")) {
    for (const tandel::xml::NodePtr& skill : skills->children()) {
      levels_[skill->name()] = 0;
      std::vector<SkillEffects>& levels = definitions_[skill->name()];
      for (const tandel::xml::NodePtr& level : skill->children()) {
        SkillEffects& effects = levels.emplace_back();
        for (const tandel::xml::NodePtr& effect : level->children()) {
          float k = 0;
          if (!node_attribute(*effect, "k", k)) continue;
          effects[effect->name()] = k;
          // Without a listed limit, a key may move as far as all levels together take it.
          limits_[effect->name()] += k;
        }
      }
    }
  }
  // Must come after the levels, since a listed limit replaces their sum: two effects of 0.1 give
  // 0.2, and a listed 0.15 then wins.
  if (tandel::xml::NodePtr limits = document.find_node("character/skill_limits")) {
    for (const tandel::xml::Attribute& attribute : limits->attributes()) {
      limits_[attribute.name()] = attribute.to_float();
    }
  }
}

float Skills::skill_factor(const std::string& key) const {
  auto found = factors_.find(key);
  return found == factors_.end() ? 1.0f : found->second;
}

std::int32_t Skills::skill_level(const std::string& skill) const {
  auto found = levels_.find(skill);
  return found == levels_.end() ? 0 : found->second;
}

float Skills::limit_of(const std::string& key) const {
  auto found = limits_.find(limit_key(key));
  return found == limits_.end() ? 0.0f : found->second;
}

// For buy_goods with limit 0.15, a first 0.1 gives factor 0.9 and total 0.1. A second brings the
// total to 0.2, over the limit, so the total is set to 0.15 and the factor to 0.85. With limit 0
// the factor goes back to 1.
void Skills::apply_effect(const std::string& key, float value) {
  if (lowers(key)) value = -value;
  factors_[key] = skill_factor(key) + value;
  float& total = totals_[key];
  total += std::fabs(value);
  const float limit = limit_of(key);
  // The sign of value picks the side to hold at, so zero, which has none, is left out.
  if (total > limit && value != 0) {
    total = limit;
    factors_[key] = value > 0 ? 1 + limit : 1 - limit;
  }
}

// The effects come from the offer and not from the definitions, so it has to be collected after
// the last raise; an older one would apply its level's effects again.
void Skills::raise_skill(const SkillOffer& offer) {
  auto definition = definitions_.find(offer.name);
  std::int32_t& level = levels_[offer.name];
  // A skill at its last level has nothing left to raise.
  if (definition == definitions_.end() ||
      level >= static_cast<std::int32_t>(definition->second.size()))
    return;
  for (const auto& [key, value] : offer.effects) apply_effect(key, value);
  ++level;
}

void Skills::collect_offers(std::map<std::string, SkillOffer>& offers) const {
  offers.clear();
  for (const auto& [name, level] : levels_) {
    auto definition = definitions_.find(name);
    if (definition == definitions_.end()) continue;
    const std::vector<SkillEffects>& levels = definition->second;
    const std::size_t n = levels.size();
    // A level read from a save may lie outside the defined range, so it is clamped before it is
    // used as an index.
    const std::size_t reached = static_cast<std::size_t>(std::clamp<std::int32_t>(level, 0, static_cast<std::int32_t>(n)));
    SkillOffer offer;
    offer.name = name;
    offer.level = level;
    // Collects each key once, so that a key found in several levels adds its limit to the range a
    // single time.
    std::map<std::string, bool> keys;
    float current = 0;
    for (std::size_t i = 0; i < n; ++i) {
      for (const auto& [key, value] : levels[i]) {
        keys[key] = true;
        if (i < reached) current += value;
      }
    }
    float next = current;
    if (reached < n) {
      offer.effects = levels[reached];
      for (const auto& [key, value] : offer.effects) next += value;
    }
    float range = 0;
    for (const auto& [key, unused] : keys) {
      auto limit = limits_.find(limit_key(key));
      if (limit != limits_.end()) range += limit->second;
    }
    // Keys without any limit give no range: nothing of it is reached.
    offer.current_fraction = range != 0 ? current / range : 0.0f;
    // Not capped at 1: effects of 0.3 over a range of 0.25 give 1.2.
    offer.next_fraction = range != 0 ? next / range : 0.0f;
    offers.emplace(name, std::move(offer));
  }
}

float Skills::progress(const std::string& key) const {
  auto total = totals_.find(key);
  if (total == totals_.end()) return 0;
  auto limit = limits_.find(limit_key(key));
  if (limit == limits_.end() || limit->second == 0) return 0;
  const float share = total->second / limit->second;
  // A damaged saved total (not a number) shows no progress.
  return share >= 0 ? std::min(share, 1.0f) : 0.0f;
}

// A key that had no effect applied is not at its limit, even when that limit is 0. The tolerance
// absorbs rounding in the summed floats.
bool Skills::at_limit(const std::string& key) const {
  auto total = totals_.find(key);
  if (total == totals_.end()) return false;
  return std::fabs(total->second - limit_of(key)) < at_limit_tolerance;
}

bool Skills::can_raise() const {
  for (const auto& [name, level] : levels_) {
    auto definition = definitions_.find(name);
    if (definition != definitions_.end() &&
        level < static_cast<std::int32_t>(definition->second.size()))
      return true;
  }
  return false;
}

void Skills::write(io::OStream& out) const {
  io::write_int32(out, skills_version);
  io::write_map(out, factors_);
  io::write_map(out, totals_);
  io::write_map(out, levels_);
}

void Skills::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  // Each check stops before the next map, so maps not yet reached keep their values.
  if (in.fail()) return;
  io::read_map(in, factors_);
  if (in.fail()) return;
  io::read_map(in, totals_);
  if (in.fail()) return;
  io::read_map(in, levels_);
}

}  // namespace orvan::velmora
