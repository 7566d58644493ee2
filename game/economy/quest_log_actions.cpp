// The quest actions that keep the player's quest log: entries keyed by the
// location and the quest name, their titles, persons and tasks.
#include <cstdint>
#include <memory>
#include <string>

#include "game/economy/quest_action_context.h"
#include "game/economy/quest_actions.h"
#include "game/economy/quest_log.h"
#include "game/economy/quest_manager.h"
#include "game/economy/quests.h"
#include "game/world/game.h"
#include "libs/core/text_conversion.h"

namespace orvan::velmora {

namespace {

// For location "vale" and quest "alpha" this gives "root/quests/vale/quests/alpha". Callers append
// the rest, such as "/@header", to reach a text below the quest.
std::string quests_path(const std::string& location, const std::string& quest) {
  return "root/quests/" + location + "/quests/" + quest;
}

// With quest debugging on, a title shows its key first.
std::wstring debug_title(const std::string& key, const std::wstring& title) {
  if (!quest_debug_on()) return title;
  // Key "vale/alpha" with title "Roses" becomes "vale/alpha:Roses".
  std::wstring prefix;
  string_to_wide(key, prefix);
  return prefix + L":" + title;
}

// The title is looked up as text by path, so the quest need not be present in the manager's town.
// Compare add_quest_location, which takes the header from the quest object.
void add_quest(QuestActionContext& c) {
  std::string quest;
  std::string person;
  if (!c.text("quest_name", quest) || !c.text("person", person)) return;
  const std::string location = c.location();
  const std::string key = QuestLog::key(location, quest);
  const std::wstring title = quest_text(quests_path(location, quest) + "/@header");
  c.game.quest_log().add_quest(key, person, debug_title(key, title), quest, location);
}

// The entry is filed under the location given in the action, while the quest itself is searched in
// the manager's own town. A quest not found there adds nothing.
void add_quest_location(QuestActionContext& c) {
  std::string quest;
  std::string person;
  std::string location;
  if (!c.text("quest_name", quest) || !c.text("person", person) || !c.text("location", location))
    return;
  // Must come before quests(), which dereferences the town without checking it.
  if (!c.manager.town()) return;
  const std::shared_ptr<Quest> found = c.manager.quests().find(quest);
  if (!found) return;
  c.game.quest_log().add_quest(QuestLog::key(location, quest), person, found->header(), quest,
                               location);
}

// title_from names a sub-quest whose header becomes the entry's new title; the person and the
// tasks stay.
void update_quest_title(QuestActionContext& c) {
  std::string quest;
  std::string title_from;
  if (!c.text("quest_name", quest) || !c.text("title_from", title_from)) return;
  const std::string location = c.location();
  const std::string key = QuestLog::key(location, quest);
  const std::wstring title =
      quest_text(quests_path(location, quest) + "/sub_quests/" + title_from + "/@header");
  c.game.quest_log().set_title(key, debug_title(key, title));
}

// The three values are read before the log is touched: the log makes a missing entry on its own,
// so a call with half the values would leave a stray one.
void add_task_count(QuestActionContext& c) {
  std::string quest;
  std::string item;
  std::int32_t count = 0;
  if (!c.text("quest_name", quest) || !c.text("item", item) || !c.count("count", count)) return;
  c.game.quest_log().add_task_count(QuestLog::key(c.location(), quest), item, count);
}

void add_task(QuestActionContext& c) {
  std::string quest;
  std::string item;
  if (!c.text("quest_name", quest) || !c.text("item", item)) return;
  c.game.quest_log().add_task(QuestLog::key(c.location(), quest), item);
}

// Without a location attribute nothing happens. With one, add_task runs unchanged and forms the
// key from c.location().
void add_task_location(QuestActionContext& c) {
  if (!c.action.attributes().count("location")) return;
  add_task(c);
}

void remove_all_task(QuestActionContext& c) {
  std::string quest;
  if (c.text("quest_name", quest))
    c.game.quest_log().remove_all_tasks(QuestLog::key(c.location(), quest));
}

void remove_quest(QuestActionContext& c) {
  std::string quest;
  if (c.text("quest_name", quest)) c.game.quest_log().remove(QuestLog::key(c.location(), quest));
}

void change_quest_person(QuestActionContext& c) {
  std::string quest;
  std::string person;
  if (!c.text("quest_name", quest) || !c.text("person", person)) return;
  c.game.quest_log().set_person(QuestLog::key(c.location(), quest), person);
}

}  // namespace

// Assignment by name replaces a function already registered under it, so the order of registering
// matters if two groups share a name.
void add_log_quest_actions(QuestActionTable& t) {
  t["add_quest"] = add_quest;
  t["add_quest_location"] = add_quest_location;
  t["update_quest_title"] = update_quest_title;
  t["add_task_count"] = add_task_count;
  t["add_task"] = add_task;
  t["add_task_location"] = add_task_location;
  t["remove_all_task"] = remove_all_task;
  t["remove_quest"] = remove_quest;
  t["change_quest_person"] = change_quest_person;
}

}  // namespace orvan::velmora
