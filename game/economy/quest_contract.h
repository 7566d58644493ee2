#pragma once
// What the game's data may say, and how the readers take it: the quest
// actions and conditions with their attributes, the ';' lists, the item
// counts of "add_items"/"remove_items", the day delays and a farm's day
// length. The quest handlers and the data linter share these tables.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "game/economy/quest_element.h"

namespace orvan::tandel::xml {
class Node;
}  // namespace orvan::tandel::xml

namespace orvan::velmora {

// How an attribute's text is read.
enum class QuestArgument {
  text,     // narrow text
  list,     // names separated by ';' (blanks after each ';' skipped)
  count,    // decimal int
  boolean,  // true only for "true"
};

// Who carries an operation out: the quest engine itself or the town's
// quest manager.
enum class QuestHandler { engine, manager };

struct QuestAttribute {
  std::string_view name;
  QuestArgument argument;
  // Without it the operation does nothing.
  bool required;
};

struct QuestOperation {
  std::string_view name;
  QuestHandler handler;
  std::vector<QuestAttribute> attributes;

  const QuestAttribute* find_attribute(std::string_view attribute) const;
};

const std::vector<QuestOperation>& quest_actions();
const std::vector<QuestOperation>& quest_conditions();
// Null for a name nobody handles.
const QuestOperation* find_quest_action(std::string_view name);
const QuestOperation* find_quest_condition(std::string_view name);

// The required attributes the element lacks, in table order.
std::vector<std::string> missing_quest_attributes(const QuestOperation& operation,
                                                  const QuestElement& element);
// The element's attributes that the operation does not read, in name order.
std::vector<std::string> unknown_quest_attributes(const QuestOperation& operation,
                                                  const QuestElement& element);

// The names of a ';' list attribute; empty when the attribute is absent.
std::vector<std::string> quest_names(const QuestElement& element, const std::string& attribute);

// One entry of "add_items" / "remove_items": "money" or a catalogue name.
struct QuestItemCount {
  std::string name;
  std::int32_t count;
  bool is_money() const { return name == "money"; }
};
// Every name of "name" with "count" (default 1), in list order.
std::vector<QuestItemCount> quest_item_counts(const QuestElement& element);
// What is left of `held` when up to `count` is taken: never below 0.
std::int32_t left_after_taking(std::int32_t held, std::int32_t count);

// "day_delay": the first evaluation of an id records the day; the condition
// holds once day - recorded day >= delay. The records go into saved games.
class QuestDayDelays {
 public:
  bool holds(const std::string& id, std::int32_t delay, std::int32_t day);
  const std::map<std::string, std::int32_t>& recorded() const { return recorded_; }
  void set_recorded(std::map<std::string, std::int32_t> recorded) {
    recorded_ = std::move(recorded);
  }

 private:
  std::map<std::string, std::int32_t> recorded_;
};

// A farm's day timing as its location file gives it.
struct DayLength {
  float minimum = 0;
  float maximum = 0;
  float current = 0;
  float growth = 0;

  // The length of the next day: grown by `growth`, never past `maximum`.
  float next() const;
};
// "time" fixes every day's length; "min_time" (with "max_time", default the
// same, and "inc_time", default 0) starts at the minimum and grows. Values
// the element does not give stay as they were.
void read_day_length(const tandel::xml::Node& farm, DayLength& length);

}  // namespace orvan::velmora
