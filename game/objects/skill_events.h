#pragma once
// Skill-ups that come from play: killing bugs of one kind and gathering the
// products of one plant kind count towards steps read from the skills
// document; a completed step's increment waits here until the game screen
// takes it and applies it to the skill table.
#include <functional>
#include <list>
#include <map>
#include <optional>
#include <string>

#include "game/objects/skills.h"
#include "game/world/game_event_hub.h"

namespace orvan::velmora {

struct SkillEventStep {
  // Events still needed.
  float count = 0;
  SkillEffects effects;
};

class SkillEvents : public GameEventsListener {
 public:
  using Steps = std::list<SkillEventStep>;
  // How the listener learns the kind name of a killed bug, and of a plant
  // whose product was gathered (none when the plant belongs to no game). The
  // program installs these with the world's services; without them nothing
  // is counted.
  using BugName = std::function<std::string(const Bug& bug)>;
  using PlantName = std::function<std::optional<std::string>(const Vegetation& plant)>;
  static void set_bug_name(BugName source);
  static void set_plant_name(PlantName source);

  // Counts against the limits of this table, which must outlive it.
  explicit SkillEvents(const Skills& skills) : skills_(&skills) {}

  // Fills the steps from the game's skills document (a new game).
  void load_events();
  void load_events(const tandel::xml::Document& document);

  void on_bug_killed(Bug* bug) override;
  void on_product_gathered(Vegetation* plant, Product* product) override;

  // The two kinds of counted events, by the bug's and the plant's kind name.
  void count_bug_killed(const std::string& bug_name);
  void count_product_gathered(const std::string& plant_name);
  // One event of a key, whose steps start as a copy of the template's.
  void count_event(const std::string& key, const std::string& template_key);

  // Hands the increments over and forgets them; false when there are none.
  bool take_pending(std::map<std::string, float>& out);

  const std::map<std::string, float>& pending() const { return pending_; }
  const std::map<std::string, Steps>& events() const { return events_; }

  void write(io::OStream& out) const;
  void read(io::IStream& in);

 private:
  const Skills* skills_;
  std::map<std::string, float> pending_;
  std::map<std::string, Steps> events_;
};

}  // namespace orvan::velmora
