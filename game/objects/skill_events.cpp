/*
 * Turns kills and gathered products into pending skill increments. Listener calls get a kind name
 * from an installed source and end in count_event, which works through a list of steps kept per
 * key. Finished steps add to pending_, which take_pending empties. The Skills table is only asked
 * whether a key is at its limit; applying the increments is left to the caller.
 */
#include "game/objects/skill_events.h"

#include "game/objects/item_resources.h"
#include "libs/config/xml_document.h"
#include "libs/io/container_io.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

namespace {

constexpr std::int32_t events_version = 0;
constexpr std::int32_t step_version = 0;

void write_step(io::OStream& out, const SkillEventStep& step) {
  io::write_int32(out, step_version);
  io::write_int32(out, step.count);
  io::write_map(out, step.effects);
}

void read_step(io::IStream& in, SkillEventStep& step) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  io::read_int32(in, step.count);
  if (in.fail()) return;
  io::read_map(in, step.effects);
}

// One functor serves both halves of a map entry; the overload is picked by the argument's type.
struct EventWriter {
  void operator()(io::OStream& out, const std::string& key) const { out << key; }
  void operator()(io::OStream& out, const SkillEvents::Steps& steps) const {
    io::write_container(out, steps, [](io::OStream& s, const SkillEventStep& step) { write_step(s, step); });
  }
};

// A static inside the function is built on first use, so a source can be installed during start-up
// in any order. All SkillEvents objects share it.
SkillEvents::BugName& bug_name_source() {
  static SkillEvents::BugName source;
  return source;
}

SkillEvents::PlantName& plant_name_source() {
  static SkillEvents::PlantName source;
  return source;
}

}  // namespace

void SkillEvents::set_bug_name(BugName source) { bug_name_source() = std::move(source); }
void SkillEvents::set_plant_name(PlantName source) { plant_name_source() = std::move(source); }

void SkillEvents::on_bug_killed(Bug* bug) {
  if (bug && bug_name_source()) count_bug_killed(bug_name_source()(*bug));
}

void SkillEvents::on_product_gathered(Vegetation* plant, Product* product) {
  (void)product;
  if (!plant || !plant_name_source()) return;
  if (const std::optional<std::string> name = plant_name_source()(*plant))
    count_product_gathered(*name);
}

void SkillEvents::load_events() { load_events(skills_document()); }

// Replaces the steps, including half-counted ones, but leaves pending_ alone.
void SkillEvents::load_events(const tandel::xml::Document& document) {
  events_.clear();
  tandel::xml::NodePtr root = document.find_node("character/events");
  if (!root) return;
  for (const tandel::xml::NodePtr& event : root->children()) {
    Steps& steps = events_[event->name()];
    for (const tandel::xml::NodePtr& entry : event->children()) {
      SkillEventStep& step = steps.emplace_back();
      node_attribute(*entry, "value", step.count);
      for (const tandel::xml::NodePtr& effect : entry->children()) {
        float k = 0;
        // Effects of one name within a step add up instead of replacing each other.
        if (node_attribute(*effect, "k", k)) step.effects[effect->name()] += k;
      }
    }
  }
}

void SkillEvents::count_bug_killed(const std::string& bug_name) {
  count_event("attack_specific_" + bug_name, "kill_bugs_specific");
}

void SkillEvents::count_product_gathered(const std::string& plant_name) {
  count_event("new_product_specific_" + plant_name, "gather_product");
}

// Counts one event on the key's front step. With steps needing 3 and then 1, the first event
// copies the template and leaves 2, the third finishes the step, and the fourth finishes the last
// one and erases the entry. A later event then starts a new copy, unless the key is at its limit.
void SkillEvents::count_event(const std::string& key, const std::string& template_key) {
  auto entry = events_.find(key);
  if (entry == events_.end()) {
    // The limit is asked only before a new copy is made; steps already begun run on to their end.
    if (skills_->at_limit(key)) return;
    auto pattern = events_.find(template_key);
    if (pattern == events_.end()) return;
    entry = events_.emplace(key, pattern->second).first;
  }
  Steps& steps = entry->second;
  if (!steps.empty()) {
    SkillEventStep& step = steps.front();
    step.count -= 1;
    if (step.count <= 0) {
      // Values are added under the event's key, whatever name the effect has.
      for (const auto& [name, value] : step.effects) pending_[key] += value;
      steps.pop_front();
    }
  }
  // This also drops a copy made from a template without steps.
  if (steps.empty()) events_.erase(entry);
}

bool SkillEvents::take_pending(std::map<std::string, float>& out) {
  if (pending_.empty()) return false;
  out = pending_;
  pending_.clear();
  return true;
}

void SkillEvents::write(io::OStream& out) const {
  io::write_int32(out, events_version);
  io::write_map(out, pending_);
  io::write_map(out, events_, EventWriter{});
}

void SkillEvents::read(io::IStream& in) {
  std::int32_t version = 0;
  io::read_int32(in, version);
  if (in.fail()) return;
  io::read_map(in, pending_);
  if (in.fail()) return;
  io::read_map(in, events_, io::StreamReadElement{}, [](io::IStream& s, Steps& steps) {
    io::read_sequence(s, steps, [](io::IStream& t, SkillEventStep& step) { read_step(t, step); });
  });
}

}  // namespace orvan::velmora
