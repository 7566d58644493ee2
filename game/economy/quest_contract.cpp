/*
 * Holds the tables of quest actions and conditions, with the side that handles each and the
 * attributes it takes, and the small calculations they share. The tables are built once, and
 * lookups return pointers into them. missing_quest_attributes and unknown_quest_attributes compare
 * an element with its table row, looking at attribute names and not at values. The rest reads name
 * lists and counts from elements, records day delays and works out the length of a day.
 */
#include "game/economy/quest_contract.h"

#include <algorithm>

#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"

namespace orvan::velmora {
namespace {

using A = QuestArgument;
constexpr QuestHandler engine = QuestHandler::engine;
constexpr QuestHandler manager = QuestHandler::manager;

// Builds an attribute that the element must carry. Without an argument kind it is plain text.
QuestAttribute needs(std::string_view name, QuestArgument argument = A::text) {
  return {name, argument, true};
}
// Builds an attribute that may be left out, so its absence is not reported as missing.
QuestAttribute may(std::string_view name, QuestArgument argument = A::text) {
  return {name, argument, false};
}

// Operations named alike that take the same attributes.
void add_each(std::vector<QuestOperation>& table, std::initializer_list<std::string_view> names,
              const std::vector<QuestAttribute>& attributes) {
  // The handler is fixed to the manager, so actions of the engine have to be listed singly in
  // make_actions.
  for (std::string_view name : names) table.push_back({name, manager, attributes});
}

// Rows marked manager must match the names in quest_action_names, which a test compares with this
// table, so an action added on one side needs its partner on the other.
std::vector<QuestOperation> make_actions() {
  std::vector<QuestOperation> t = {
      {"enable_sub_quest", engine, {needs("name")}},
      {"disable_sub_quest", engine, {may("name")}},
      {"next_sub_quest", engine, {needs("name")}},
      {"open_next_sub_quest", engine, {needs("name")}},
      {"set_detail", engine, {needs("text")}},
      {"set_quest_status", engine, {needs("status")}},
      {"enable_bug_item", manager, {needs("item"), may("count", A::count)}},
      {"reset_bug_item", manager, {needs("item")}},
      {"add_items", manager, {needs("name"), may("count", A::count)}},
      {"remove_items", manager, {needs("name", A::list), may("count", A::count)}},
      {"set_money", manager, {may("count", A::count)}},
      {"set_pests_key", manager, {needs("key")}},
      {"set_mark_if_mark", manager, {needs("condition_mark"), needs("mark")}},
      {"add_weapon", manager, {needs("name")}},
      {"set_ridges", manager, {needs("installed", A::count), needs("not_installed", A::count)}},
      {"add_quest", manager, {needs("quest_name"), may("person"), may("location")}},
      {"add_quest_location", manager, {needs("quest_name"), needs("person"), needs("location")}},
      {"update_quest_title", manager, {needs("quest_name"), needs("title_from"), may("location")}},
      {"add_task", manager, {needs("quest_name"), needs("item"), may("location")}},
      {"add_task_location", manager, {needs("quest_name"), needs("item"), needs("location")}},
      {"add_task_count",
       manager,
       {needs("quest_name"), needs("item"), needs("count", A::count), may("location")}},
      {"remove_all_task", manager, {needs("quest_name"), may("location")}},
      {"remove_quest", manager, {needs("quest_name"), may("location")}},
      {"change_quest_person", manager, {needs("quest_name"), needs("person"), may("location")}},
  };
  add_each(t,
           {"enable_farm", "enable_town", "disable_farm", "disable_town", "remove_vegetation",
            "add_vegetation", "enable_buy_vegetation", "disable_buy_vegetation"},
           {needs("name", A::list)});
  add_each(t,
           {"store_state", "restore_state", "add_dragon_medal1", "add_dragon_medal2",
            "add_dragon_medal3", "enable_helper", "disable_helper", "clear_bouquets",
            "remove_all_vegetations", "add_well", "remove_well", "add_owl", "add_neptun",
            "add_altar", "add_horn", "add_clock"},
           {});
  add_each(t, {"set_mark", "reset_mark"}, {needs("mark")});
  add_each(t, {"enable_buy_well", "enable_buy_water", "enable_manual_work"},
           {needs("enable", A::boolean)});
  // The count is required here, whereas set_money lists it as optional.
  add_each(t, {"set_max_barrels", "set_barrels", "set_max_boxes", "set_boxes"},
           {needs("count", A::count)});
  return t;
}

std::vector<QuestOperation> make_conditions() {
  return {
      {"quest_status", engine, {needs("name"), needs("status")}},
      {"have_items", manager, {needs("name"), may("count", A::count)}},
      {"day_delay", manager, {needs("delay", A::count), needs("id")}},
      {"have_mark", manager, {needs("mark")}},
      {"have_empty_ridge", manager, {}},
  };
}

// Searches from the front, so the first of two rows with the same name would win. The pointer
// leads into the given table and lasts only as long as that table does.
const QuestOperation* find_in(const std::vector<QuestOperation>& table, std::string_view name) {
  const auto found = std::find_if(table.begin(), table.end(),
                                  [&](const QuestOperation& o) { return o.name == name; });
  return found == table.end() ? nullptr : &*found;
}

}  // namespace

// The result points into this operation's own list. Null means that the operation does not take
// the attribute.
const QuestAttribute* QuestOperation::find_attribute(std::string_view attribute) const {
  const auto found = std::find_if(attributes.begin(), attributes.end(),
                                  [&](const QuestAttribute& a) { return a.name == attribute; });
  return found == attributes.end() ? nullptr : &*found;
}

// The static table is built on the first call and not changed afterwards, so pointers from
// find_quest_action stay valid while the program runs.
const std::vector<QuestOperation>& quest_actions() {
  static const std::vector<QuestOperation> table = make_actions();
  return table;
}

const std::vector<QuestOperation>& quest_conditions() {
  static const std::vector<QuestOperation> table = make_conditions();
  return table;
}

const QuestOperation* find_quest_action(std::string_view name) {
  return find_in(quest_actions(), name);
}

const QuestOperation* find_quest_condition(std::string_view name) {
  return find_in(quest_conditions(), name);
}

std::vector<std::string> missing_quest_attributes(const QuestOperation& operation,
                                                  const QuestElement& element) {
  std::vector<std::string> missing;
  for (const QuestAttribute& attribute : operation.attributes) {
    // Only presence counts: an attribute with an empty or unreadable value is not reported.
    if (attribute.required && !element.attributes().count(std::string(attribute.name)))
      missing.emplace_back(attribute.name);
  }
  return missing;
}

// Optional attributes are known too, so only names that the operation does not list at all are
// returned.
std::vector<std::string> unknown_quest_attributes(const QuestOperation& operation,
                                                  const QuestElement& element) {
  std::vector<std::string> unknown;
  for (const auto& [name, value] : element.attributes())
    if (!operation.find_attribute(name)) unknown.push_back(name);
  return unknown;
}

// An element without the attribute gives an empty list, so callers can loop over the result
// without a check.
std::vector<std::string> quest_names(const QuestElement& element, const std::string& attribute) {
  std::vector<std::string> names;
  std::string text;
  if (element.string(attribute, text)) split_list(names, text);
  return names;
}

std::vector<QuestItemCount> quest_item_counts(const QuestElement& element) {
  // An element that gives no count means one of each name.
  std::int32_t count = 1;
  (void)element.integer("count", count);
  std::vector<QuestItemCount> counts;
  // The one count applies to each name and is not shared out: "money; rose" with a count of 5
  // gives money 5 and rose 5.
  for (std::string& name : quest_names(element, "name")) counts.push_back({std::move(name), count});
  return counts;
}

// The result stops at zero: 100 held less 5 leaves 95, and 2 held less 5 leaves 0.
std::int32_t left_after_taking(std::int32_t held, std::int32_t count) {
  // A zero or negative count takes nothing. Without this line, a negative count would raise the
  // number held.
  if (count <= 0) return held;
  return held > count ? held - count : 0;
}

bool QuestDayDelays::holds(const std::string& id, std::int32_t delay, std::int32_t day) {
  // try_emplace stores the day only for a new id and leaves an earlier one alone, so the delay
  // runs from the first time the id was asked.
  const auto [entry, first] = recorded_.try_emplace(id, day);
  (void)first;
  // With day 5 recorded and a delay of 2, day 6 gives 1 and fails, and day 7 gives 2 and holds. A
  // delay of 0 holds on the first call. The subtraction is done in 64 bits so that it cannot
  // overflow.
  return static_cast<std::int64_t>(day) - entry->second >= delay;
}

// Growth is cut off at the maximum: a current length of 50 with growth 20 and maximum 60 gives 60,
// not 70.
float DayLength::next() const { return std::min(current + growth, maximum); }

// An element with neither time nor min_time leaves the length as the caller passed it.
void read_day_length(const tandel::xml::Node& farm, DayLength& length) {
  // A plain time fixes the day: all three lengths are equal and there is no growth.
  if (const tandel::xml::Attribute* time = farm.find_attribute("time")) {
    length.minimum = length.maximum = length.current = time->to_float();
    length.growth = 0;
  }
  // Read second, so min_time wins when both are given, as it sets all four values again. max_time
  // and inc_time have an effect only beside it.
  if (const tandel::xml::Attribute* min_time = farm.find_attribute("min_time")) {
    length.minimum = length.current = min_time->to_float();
    const tandel::xml::Attribute* max_time = farm.find_attribute("max_time");
    const tandel::xml::Attribute* inc_time = farm.find_attribute("inc_time");
    // Without max_time the maximum equals the minimum, so next() cannot go above the starting
    // length even when inc_time is given.
    length.maximum = max_time ? max_time->to_float() : length.minimum;
    length.growth = inc_time ? inc_time->to_float() : 0;
  }
}

}  // namespace orvan::velmora
