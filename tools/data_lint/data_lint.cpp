/*
 * Checks the game's XML data for names and pictures that lead nowhere and returns a list of
 * findings with file, line and message. A run first fills catalogues of items, property groups,
 * resource ids, skin and texts, then walks the locations and their quests, and ends with checks
 * over the whole set. Important files are read twice: the game's own readers tell what the game
 * can use, and the located documents supply line numbers. The quest walk also copies conditions
 * and actions into a list from which the reachability check works out which quests can be enabled.
 * The catalogues must therefore be filled first, and reachability must follow the last location.
 */
#include "tools/data_lint/data_lint.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <set>

#include "framework/util/pak_interface.h"
#include "game/app/data_paths.h"
#include "game/economy/quest_contract.h"
#include "game/economy/quests.h"
#include "game/objects/item_creator.h"
#include "game/objects/item_resources.h"
#include "game/objects/skills.h"
#include "game/world/aura.h"
#include "game/world/game_utilities.h"
#include "libs/config/xml_document.h"
#include "libs/core/text_conversion.h"
#include "libs/properties/property_file.h"
#include "tools/data_lint/located_xml.h"

namespace orvan::velmora::lint {
namespace {

const char* const image_extensions[] = {".png", ".jpg", ".gif"};
// Bounds the loop over locations, the names accepted by check_locations and the town in which the
// game is won, here location_5.
constexpr int location_count = 5;

bool file_exists(const std::string& path) { return Quib::PakFileExists(path.c_str()); }

// Paths in the data usually carry no extension, so "data/bugs/snail/move/right" is tried with each
// ending in turn. The bare path comes last, for names that already include their ending.
bool image_file_exists(const std::string& path) {
  for (const char* extension : image_extensions)
    if (file_exists(path + extension)) return true;
  return file_exists(path);
}

// Returns the list by value, so a range-for can loop over the call directly: the loop keeps the
// temporary vector alive.
std::vector<std::string> names_of(const std::string& list) {
  std::vector<std::string> names;
  split_list(names, list);
  return names;
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

// Group name -> line of a property file, numbered as the property reader
// numbers repeated elements whose names end with '.'.
void group_lines(const LocatedNode& node, const std::string& prefix,
                 std::map<std::string, int>& counters, std::map<std::string, int>& lines) {
  // Counters are keyed by the full path, including the numbers already given to the parents, so
  // counting starts again in each parent. Two "wave." elements become wave.00001 and wave.00002,
  // and the first "group." in either one is group.00001.
  std::string group = prefix.empty() ? node.name : prefix + "/" + node.name;
  if (!group.empty() && group.back() == '.') {
    char number[16];
    std::snprintf(number, sizeof number, "%05d", ++counters[group]);
    group += number;
  }
  // When a name without a final dot repeats, emplace keeps the line of its first occurrence.
  lines.emplace(group, node.line);
  for (const auto& child : node.children) group_lines(*child, group, counters, lines);
}

// Holds the catalogues and the findings of a single run. The checks add to findings_ through
// report() and go on after a problem, so one run shows as much as it can.
class Linter {
 public:
  explicit Linter(std::string language) : language_(std::move(language)) {}

  std::vector<Finding> run() {
    read_catalogues();
    for (int n = 1; n <= location_count; ++n) {
      const std::string location = "location_" + std::to_string(n);
      // The first location is linted even when its file is absent, so that the absence is
      // reported. The later ones are optional and are skipped without a finding.
      if (n == 1 || file_exists(location_xml_path(location))) lint_location(location);
      if (file_exists(location_quests_path(location))) lint_quests(location);
    }
    lint_plants_and_products();
    lint_bugs();
    lint_skin_ids();
    lint_hints();
    lint_default_scores();
    // Needs the quests of every location, which lint_quests gathered in the loop above: a quest in
    // one town may open another town.
    lint_reachability();
    // The move empties the member, so run() is meant to be called once for each Linter.
    return std::move(findings_);
  }

 private:
  void report(const std::string& file, int line, const std::string& what) {
    findings_.push_back({file, line, what});
  }

  // A document every part of the game needs: read and remembered with lines.
  LocatedDocument read_required(const std::string& path) {
    // An error is reported but the document is still returned. Callers have to cope with one in
    // which find() gives null.
    LocatedDocument document = read_located(path);
    if (!document.error.empty()) report(path, document.error_line, document.error);
    return document;
  }

  void read_catalogues() {
    // With the language "en" the paths below xml_root() are properties_en.xml, en/skin_en.xml and
    // en/en.xml.
    common_path_ = xml_root() + "/properties.xml";
    language_properties_path_ = xml_root() + "/properties_" + language_ + ".xml";
    skin_path_ = xml_root() + "/" + language_ + "/skin_" + language_ + ".xml";
    texts_path_ = xml_root() + "/" + language_ + "/" + language_ + ".xml";
    resources_path_ = xml_root() + "/resource.xml";

    items_ = read_required(items_xml_path());
    // Asked only when the located read succeeded, so that a broken file does not give two findings
    // for one cause.
    if (items_.error.empty() && items_xml().top_nodes().empty())
      report(items_xml_path(), 0, "the game reads no items");
    // The catalogue as the game makes it; the power-ups besides.
    catalogue_ = {"owl", "altar", "neptun", "horn", "clock"};
    // The creator gets its document through this setting, which lives outside the Linter. It has
    // to be in place before load() and is cleared again below.
    ItemResources item_resources;
    item_resources.items_document = []() -> const tandel::xml::Document& { return items_xml(); };
    set_item_resources(item_resources);
    try {
      ItemCreator creator;
      creator.load(nullptr);
      // Names are added only after a complete load. If load() throws, the catalogue keeps just the
      // five power-ups, and later checks will also call ordinary items unknown; the finding from
      // the catch block is then the one to look at first.
      for (const auto& [name, item] : creator.prototypes()) catalogue_.insert(name);
    } catch (const std::exception& e) {
      report(items_xml_path(), 0, std::string("the game cannot make its items: ") + e.what());
    }
    // Reached after a caught exception too, so the setting does not outlast this step.
    set_item_resources({});
    if (const LocatedNode* wells = items_.find("items/wells"))
      for (const auto& well : wells->children) wells_.insert(well->name);
    if (const LocatedNode* weapons = items_.find("weapons"))
      for (const auto& weapon : weapons->children) weapons_.insert(weapon->name);

    (void)read_required(skills_xml_path());
    // The object is built only to see whether the constructor throws; nothing is kept from it.
    try {
      Skills skills(skills_xml());
    } catch (const std::exception& e) {
      report(skills_xml_path(), 0, std::string("the game cannot read the skills: ") + e.what());
    }

    const LocatedDocument common = read_required(common_path_);
    if (common.error.empty() && !common_properties_.load(common_path_.c_str()))
      report(common_path_, 0, "the property reader cannot read it");
    // These counters serve one file. The language file below gets its own, because its numbered
    // groups start again at 00001.
    std::map<std::string, int> counters;
    for (const auto& top : common.top) group_lines(*top, "", counters, common_lines_);
    // This file is optional. Without it language_properties_ stays empty and lint_bugs finds no
    // loading group to check.
    if (file_exists(language_properties_path_)) {
      const LocatedDocument language = read_required(language_properties_path_);
      (void)language_properties_.load(language_properties_path_.c_str());
      std::map<std::string, int> language_counters;
      for (const auto& top : language.top)
        group_lines(*top, "", language_counters, language_lines_);
    }

    const LocatedDocument resources = read_required(resources_path_);
    collect_resource_ids(resources.top);
    // A missing id has no element to point at, so lint_skin_ids uses the line of the first top
    // element instead.
    if (!resources.top.empty()) resources_line_ = resources.top.front()->line;
    (void)read_required(skin_path_);
    // The result is not tested here: a skin that did not load shows up later as missing pictures
    // in check_skin_picture.
    skin_.load(skin_path_);
    // The texts are held twice: this copy gives lines and structure, while texts_ answers as the
    // game's reader would.
    texts_located_ = read_required(texts_path_);
    if (const LocatedNode* tutorial = texts_located_.find("root/tutorial"))
      tutorial_line_ = tutorial->line;
    texts_.load(texts_path_);
  }

  // Descends through all levels, so an id counts whichever resource group holds it.
  void collect_resource_ids(const std::vector<std::unique_ptr<LocatedNode>>& nodes) {
    for (const auto& node : nodes) {
      if (node->name == "Image") image_ids_.insert(node->attribute("id"));
      if (node->name == "Font") font_ids_.insert(node->attribute("id"));
      collect_resource_ids(node->children);
    }
  }

  // Asks the game's property reader and not the located document, so a group counts as present
  // only if the game would find it.
  bool has_group(const std::string& group) const {
    return common_properties_.find_group(group) != nullptr;
  }

  bool is_plant(const std::string& name) const { return has_group("root/vegetations/" + name); }
  bool is_product(const std::string& name) const { return has_group("root/products/" + name); }
  // An item may come from the catalogue in items.xml or be a plant or product that exists only as
  // a property group. "daisy_1" is known if root/vegetations/daisy_1 is there.
  bool is_item(const std::string& name) const {
    return catalogue_.count(name) || is_plant(name) || is_product(name);
  }

  void check_plant(const std::string& name, const std::string& file, int line) {
    if (!is_plant(name))
      report(file, line,
             "plant " + quoted(name) + " has no property group root/vegetations/" + name);
  }

  // Without one of these attributes the game skips the element.
  void check_required(const LocatedNode& node, std::initializer_list<const char*> names,
                      const std::string& what, const std::string& file) {
    // Each missing name gives a finding of its own, so an element without two of them is reported
    // twice.
    for (const char* name : names)
      if (!node.has(name))
        report(file, node.line, what + " " + quoted(node.name) + " lacks " + quoted(name));
  }

  // An empty image or "none" asks for no picture. Any other value is completed to a resource id:
  // "fence" must be listed in resource.xml as root/obstacles/fence.
  void check_obstacle_image(const LocatedNode& node, const std::string& file) {
    const std::string image = node.attribute("image");
    if (!image.empty() && image != "none" && !image_ids_.count("root/obstacles/" + image))
      report(file, node.line, "obstacle image root/obstacles/" + image + " is no image resource");
  }

  // Works from the children of the farm element and chooses the checks by element name; elements
  // with other names are passed over without a finding.
  void lint_location(const std::string& location) {
    const std::string file = location_xml_path(location);
    const LocatedDocument document = read_required(file);
    // The game's reader decides whether there is anything to check. An empty result is reported
    // only if the located read had no error of its own to show.
    if (location_xml(location).top_nodes().empty()) {
      if (document.error.empty()) report(file, 0, "the game reads nothing from it");
      return;
    }
    const LocatedNode* farm = document.find("farm");
    if (!farm) {
      report(file, 0, "no <farm> element");
      return;
    }
    // Collected in a pass of its own, because a well or storage may name an obstacle that stands
    // further down in the file.
    std::set<std::string> dynamic;
    for (const auto& child : farm->children)
      if (child->name == "dynamic_obstacle") dynamic.insert(child->attribute("name"));

    for (const auto& child : farm->children) {
      const LocatedNode& node = *child;
      if (node.name == "obstacle" || node.name == "dynamic_obstacle") {
        check_obstacle_image(node, file);
        if (node.name == "dynamic_obstacle") check_required(node, {"name"}, "obstacle", file);
      } else if (node.name == "marks_obstacle") {
        for (const auto& stage : node.children) {
          check_obstacle_image(*stage, file);
          check_required(*stage, {"mark", "position", "dimensions", "image"}, "marks stage", file);
        }
      } else if (node.name == "water_storage" || node.name == "product_storage") {
        for (const auto& level : node.children) {
          check_required(*level, {"object", "position", "progress_height", "capacity", "price"},
                         node.name + " level", file);
          // Tested only when the attribute is present; its absence has just been reported by
          // check_required.
          if (level->has("object") && !dynamic.count(level->attribute("object")))
            report(file, level->line,
                   node.name + " object " + quoted(level->attribute("object")) +
                       " is no dynamic obstacle");
        }
      } else if (node.name == "buy_vegetation_set") {
        for (const std::string& plant : names_of(node.attribute("vegetations")))
          check_plant(plant, file, node.line);
      } else if (node.name == "well_object") {
        // Every attribute value here must name a dynamic obstacle. Attributes called "well" or
        // starting with "well_" must also name an entry of items/wells; the others are treated as
        // pails.
        for (const auto& [name, value] : node.attributes) {
          const bool well = name == "well" || name.rfind("well_", 0) == 0;
          if (well && !wells_.count(value))
            report(file, node.line, "well " + quoted(value) + " is not in items/wells");
          if (!dynamic.count(value))
            report(
                file, node.line,
                std::string(well ? "well " : "pail ") + quoted(value) + " is no dynamic obstacle");
          // A well brings its own pail. With well="well_1" and an item well_1 whose pail is
          // "pail_1", both well_1 and pail_1 must be dynamic obstacles. A well outside the
          // catalogue has no item to ask and was reported above.
          if (well && wells_.count(value)) {
            const LocatedNode* item = items_.find("items/wells/" + value);
            const std::string pail = item ? item->attribute("pail") : std::string();
            if (!pail.empty() && !dynamic.count(pail))
              report(
                  file, node.line,
                  "pail " + quoted(pail) + " of well " + quoted(value) + " is no dynamic obstacle");
          }
        }
      } else if (node.name == "shop") {
        if (const LocatedNode* buy = node.child("buy")) {
          for (const std::string& kind : names_of(buy->attribute("items"))) {
            bool known = false;
            for (const std::string& k : shop_item_kinds()) known = known || k == kind;
            if (!known) report(file, buy->line, "unknown shop item kind " + quoted(kind));
          }
        }
      } else if (node.name == "traders") {
        // Each attribute is a trader's name with a list of goods groups, and each group must be a
        // child of old_shop. If the farm has no old_shop, all the listed groups are reported.
        const LocatedNode* old_shop = farm->child("old_shop");
        for (const auto& [trader, groups] : node.attributes)
          for (const std::string& group : names_of(groups))
            if (!old_shop || !old_shop->child(group))
              report(file, node.line,
                     "goods group " + quoted(group) + " of " + trader + " is not in old_shop");
      } else if (node.name == "old_shop") {
        // Both lists of a goods group are checked, and an unknown item is reported at the line of
        // its group.
        for (const auto& group : node.children)
          for (const char* way : {"buy", "sell"})
            for (const std::string& item : names_of(group->attribute(way)))
              if (!is_item(item)) report(file, group->line, "item " + quoted(item) + " is unknown");
      }
    }
  }

  // Everyone who speaks needs a talker picture. A quest giver needs a second one for standing in
  // the town, so a giver with neither gets two findings.
  void check_person(const std::string& person, bool holder, const std::string& file, int line) {
    if (!image_file_exists("data/game/towns/quests/talkers/" + person))
      report(
          file, line,
          "talker " + quoted(person) + " has no picture data/game/towns/quests/talkers/" + person);
    if (holder && !image_file_exists("data/game/towns/quests/" + person))
      report(file, line,
             "quest giver " + quoted(person) + " has no picture data/game/towns/quests/" + person);
  }

  // The pointers borrow nodes from the document held by lint_quests and are valid only while that
  // call runs. The quest pointer moves on with each quest, so that nested checks look up
  // sub-quests in the right one.
  struct QuestContext {
    std::string file;
    const LocatedNode* quests = nullptr;
    const LocatedNode* quest = nullptr;
  };

  void lint_quests(const std::string& location) {
    const std::string file = location_quests_path(location);
    const LocatedDocument document = read_required(file);
    // Loaded only to learn whether the game accepts the file and its texts. The checks below work
    // on the located document, which has the lines.
    Quests quests;
    if (!quests.load(file)) {
      if (document.error.empty()) report(file, 0, "the game reads no quests from it");
      return;
    }
    if (file_exists(texts_path_) && !quests.load_texts(texts_path_, "root/quests/" + location))
      report(texts_path_, 0, "the quest texts cannot be read");
    QuestContext context{file, document.find("quests"), nullptr};
    if (!context.quests) return;
    // Must happen here, while the document is alive; it copies what the later check needs.
    gather_reachability(location, file, *context.quests);
    lint_text_overrides(location, *context.quests);
    for (const auto& quest : context.quests->children) {
      context.quest = quest.get();
      const LocatedNode* subs = quest->child("sub_quests");
      // A quest that lists sub-quests to enable but has no sub_quests element gets a finding for
      // each listed name.
      for (const std::string& name : names_of(quest->attribute("enabled_sub_quests")))
        if (!subs || !subs->child(name))
          report(file, quest->line,
                 "sub-quest " + quoted(name) + " of " + quest->name + " does not exist");
      for (const auto& child : quest->children) {
        if (child->name == "enable_condition") lint_conditions(*child, context);
        if (child->name != "sub_quests") continue;
        for (const auto& sub : child->children) {
          // A sub-quest without a holder is allowed and needs neither pictures nor a place in the
          // town.
          if (sub->has("holder")) {
            const std::string holder = sub->attribute("holder");
            check_person(holder, true, file, sub->line);
            // A giver who does not stand in the town never offers the sub-quest.
            const std::string group = "root/locations/" + location + "/quest_holders/" + holder;
            if (!has_group(group))
              report(file, sub->line,
                     "quest giver " + quoted(holder) + " does not stand in the town: no group " +
                         group);
          }
          if (const LocatedNode* dialog = sub->child("dialog")) lint_dialog(*dialog, context);
          if (const LocatedNode* actions = sub->child("actions")) lint_actions(*actions, context);
        }
      }
    }
  }

  // --- reachability: can each quest's enable condition ever hold? ------------------
  //
  // A new game has no marks and only the first town open. A quest can be
  // enabled once its town is open and each of its conditions can hold: another
  // quest's status "done" once that quest can be enabled and sets it, a mark once
  // a quest that can be enabled sets it (or the game sets it in play). Items,
  // money, days and free ridges come with play. Every action of a quest counts,
  // whatever answer leads to it.

  struct QuestOp {
    // One condition or action, kept as plain strings so that it does not depend on the XML nodes.
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string attribute(const std::string& key) const {
      // Uses find because operator[] would insert the key and cannot be called on a const map. A
      // missing attribute reads as empty.
      const auto found = attributes.find(key);
      return found == attributes.end() ? std::string() : found->second;
    }
  };

  // What the reachability check knows of one quest: where it stands, what must hold before it can
  // be enabled, and what it can change afterwards.
  struct QuestNode {
    std::string location, name, file;
    int line = 0;
    // Copies: the quests file's nodes are gone when the check runs.
    std::vector<QuestOp> conditions;
    // The actions of all sub-quests and answers in one flat list, without regard to which answer
    // leads to them.
    std::vector<QuestOp> actions;
    // Set if some action in the quest gives the status "done". Once the quest can be enabled,
    // conditions waiting for it are taken as met.
    bool sets_done = false;
  };

  // The flag says whether the given node is itself an actions element, whose children are then
  // recorded. The recursion goes through every child, so actions below dialog, question and answer
  // are found as well as those directly in a sub-quest.
  static void gather_actions(const LocatedNode& node, bool inside, QuestNode& quest) {
    for (const auto& child : node.children) {
      if (inside) {
        quest.actions.push_back({child->name, child->attributes});
        if (child->name == "set_quest_status" && child->attribute("status") == "done")
          quest.sets_done = true;
      }
      gather_actions(*child, child->name == "actions", quest);
    }
  }

  void gather_reachability(const std::string& location, const std::string& file,
                           const LocatedNode& quests) {
    for (const auto& quest : quests.children) {
      // The braces fill the fields by position, so a change in the field order of QuestNode has to
      // be repeated here.
      QuestNode node{location, quest->name, file, quest->line, {}, {}, false};
      if (const LocatedNode* conditions = quest->child("enable_condition"))
        for (const auto& condition : conditions->children) node.conditions.push_back({condition->name, condition->attributes});
      // Starts with false because the children of sub_quests are sub-quests and not actions.
      if (const LocatedNode* subs = quest->child("sub_quests")) gather_actions(*subs, false, node);
      quest_nodes_.push_back(std::move(node));
    }
  }

  void lint_reachability() {
    // Also protects the call of back() at the end, which needs at least one quest.
    if (quest_nodes_.empty()) return;
    // Marks the game sets by itself: the last farm counts its days after "finish_quest".
    const std::map<std::string, std::string> game_marks = {
        {"end_day1", "finish_quest"}, {"end_day2", "end_day1"}, {"end_day3", "end_day2"}};
    std::set<std::string> marks, towns = {"location_1"}, done;  // done: location + "/" + quest
    std::vector<bool> enabled(quest_nodes_.size(), false);
    // Only a status of "done" and a mark can fail. Another status, such as "none", is taken to
    // hold, as are all other conditions. The key includes the location, so quests with the same
    // name in two towns stay apart.
    const auto holds = [&](const QuestNode& quest, const QuestOp& condition) {
      if (condition.name == "quest_status")
        return condition.attribute("status") != "done" ||
               done.count(quest.location + "/" + condition.attribute("name")) > 0;
      if (condition.name == "have_mark") return marks.count(condition.attribute("mark")) > 0;
      return true;
    };
    // Repeats until a pass adds nothing. Suppose the file lists C, B, A, where A sets a mark, B
    // needs it and sets "done", and C waits for B: the passes enable A, then B, then C, and the
    // fourth changes nothing. The sets and flags only grow, so the loop must end.
    for (bool changed = true; changed;) {
      changed = false;
      // insert().second is true only for a new mark. Without that test a mark already present
      // would keep the loop running for ever.
      for (const auto& [mark, after] : game_marks)
        if (marks.count(after) && marks.insert(mark).second) changed = true;
      for (std::size_t i = 0; i < quest_nodes_.size(); ++i) {
        const QuestNode& quest = quest_nodes_[i];
        // A quest is enabled once and never taken back; a closed town merely postpones its quests
        // to a later pass.
        if (enabled[i] || !towns.count(quest.location)) continue;
        bool all = true;
        for (const QuestOp& condition : quest.conditions) all = all && holds(quest, condition);
        if (!all) continue;
        enabled[i] = changed = true;
        // The status counts from the moment the quest can be enabled, so quests later in this same
        // pass can already use it.
        if (quest.sets_done) done.insert(quest.location + "/" + quest.name);
      }
      for (std::size_t i = 0; i < quest_nodes_.size(); ++i) {
        if (!enabled[i]) continue;
        // The actions of enabled quests are gone through again in each pass, because the mark that
        // set_mark_if_mark waits for may be added only later.
        for (const QuestOp& action : quest_nodes_[i].actions) {
          if (action.name == "set_mark" && marks.insert(action.attribute("mark")).second)
            changed = true;
          if (action.name == "set_mark_if_mark" && marks.count(action.attribute("condition_mark")) &&
              marks.insert(action.attribute("mark")).second)
            changed = true;
          // One action may open several towns, so its name is split as a list.
          if (action.name == "enable_town")
            for (const std::string& town : names_of(action.attribute("name")))
              if (towns.insert(town).second) changed = true;
        }
      }
    }
    // What is still not enabled can never be. The message separates a quest whose town stays
    // closed from one whose own conditions cannot be met.
    for (std::size_t i = 0; i < quest_nodes_.size(); ++i) {
      const QuestNode& quest = quest_nodes_[i];
      if (enabled[i]) continue;
      report(quest.file, quest.line,
             towns.count(quest.location)
                 ? "quest " + quoted(quest.name) + " can never be enabled from a new game"
                 : "quest " + quoted(quest.name) + ": no quest opens the town " + quest.location);
    }
    // The campaign ends in the last town: one of its quests must set "win".
    const QuestNode& last = quest_nodes_.back();
    // Locations are read in rising order, so the last quest belongs to the highest town that has
    // quests. If that is not location_5, the question of winning is not asked.
    if (last.location == "location_" + std::to_string(location_count) && !marks.count("win"))
      report(last.file, 0, "no quest can set the mark \"win\": the game cannot be won");
  }

  // Texts in the language file for quests and sub-quests the town lacks are
  // never shown: a renamed quest left its texts behind.
  void lint_text_overrides(const std::string& location, const LocatedNode& quests) {
    const LocatedNode* town = texts_located_.find("root/quests/" + location + "/quests");
    if (!town) return;
    for (const auto& quest : town->children) {
      // Texts are matched to quests by name. The findings point into the language file, since that
      // is where the leftover stands.
      const LocatedNode* own = quests.child(quest->name);
      if (!own) {
        report(texts_path_, quest->line,
               "texts of quest " + quoted(quest->name) + " of " + location + ": no such quest");
        // Without the quest there is nothing to compare its sub-quests with, so one finding covers
        // them all.
        continue;
      }
      const LocatedNode* texts = quest->child("sub_quests");
      if (!texts) continue;
      const LocatedNode* subs = own->child("sub_quests");
      for (const auto& sub : texts->children) {
        const LocatedNode* own_sub = subs ? subs->child(sub->name) : nullptr;
        if (!own_sub) {
          report(texts_path_, sub->line,
                 "texts of sub-quest " + quoted(sub->name) + " of " + quest->name +
                     ": no such sub-quest");
        } else if (const LocatedNode* dialog = sub->child("dialog")) {
          // The sub-quest's own dialog may be null here; lint_dialog_texts then treats all
          // numbered phrases and the question as having no counterpart.
          lint_dialog_texts(*dialog, own_sub->child("dialog"),
                            "root/quests/" + location + "/quests/" + quest->name + "/sub_quests/" +
                                sub->name + "/dialog");
        }
      }
    }
  }

  // Gives 12 for "phrase_12", and -1 if the name does not start with the prefix. atoi returns 0
  // when no digits follow, which the callers turn down because counting starts at 1.
  static int number_after(const std::string& name, const std::string& prefix) {
    if (name.rfind(prefix, 0) != 0) return -1;
    return std::atoi(name.c_str() + prefix.size());
  }

  // A dialogue level's texts: "phrase_" + n is the level's n-th item (phrases
  // and questions counted), "question" its question, and "answer_" + k the
  // question's k-th answer, whose children are the texts of its dialogue.
  void lint_dialog_texts(const LocatedNode& texts, const LocatedNode* dialog,
                         const std::string& where) {
    // Phrases and questions share one numbering. In a dialogue of phrase, question, phrase, the
    // texts phrase_1 and phrase_3 are right, while phrase_2 is reported because the second item is
    // a question.
    std::vector<const LocatedNode*> items;
    const LocatedNode* question = nullptr;
    if (dialog) {
      for (const auto& item : dialog->children) {
        if (item->name != "phrase" && item->name != "question") continue;
        items.push_back(item.get());
        // The text name "question" has no number, so it is matched with the first question of the
        // level.
        if (!question && item->name == "question") question = item.get();
      }
    }
    for (const auto& text : texts.children) {
      const int n = number_after(text->name, "phrase_");
      // The range tests must stand before the index: n counts from 1, the vector from 0.
      if (n != -1 &&
          (n < 1 || n > static_cast<int>(items.size()) || items[n - 1]->name != "phrase")) {
        report(texts_path_, text->line, "text " + where + "/" + text->name + ": no such phrase");
      } else if (text->name == "question" && !question) {
        report(texts_path_, text->line, "text " + where + "/question: no such question");
      } else if (text->name == "question") {
        // Only answer elements are counted, so other children of the question do not shift the
        // numbers.
        std::vector<const LocatedNode*> answers;
        for (const auto& answer : question->children)
          if (answer->name == "answer") answers.push_back(answer.get());
        for (const auto& answer : text->children) {
          // Children not named as answers are passed over. A valid answer leads to a call of this
          // method on its own dialogue, with numbering starting again at 1.
          const int k = number_after(answer->name, "answer_");
          if (k == -1) continue;
          if (k < 1 || k > static_cast<int>(answers.size()))
            report(texts_path_, answer->line,
                   "text " + where + "/question/" + answer->name + ": no such answer");
          else
            lint_dialog_texts(*answer, answers[k - 1]->child("dialog"),
                              where + "/question/" + answer->name);
        }
      }
    }
  }

  // Follows a dialogue through the answers of its questions and calls itself for the dialogue
  // inside an answer, so conditions and actions are checked at any depth.
  void lint_dialog(const LocatedNode& dialog, const QuestContext& context) {
    for (const auto& item : dialog.children) {
      if (item->name != "phrase" && item->name != "question") continue;
      // A talker is optional. The false asks for the talker picture only, since a speaker need not
      // be a quest giver.
      if (item->has("talker"))
        check_person(item->attribute("talker"), false, context.file, item->line);
      for (const auto& answer : item->children) {
        if (answer->name != "answer") continue;
        if (const LocatedNode* active_if = answer->child("active_if"))
          lint_conditions(*active_if, context);
        if (const LocatedNode* actions = answer->child("actions")) lint_actions(*actions, context);
        if (const LocatedNode* nested = answer->child("dialog")) lint_dialog(*nested, context);
      }
    }
  }

  // Turns a located node into the element type the quest contract works with, so that the linter
  // asks the same functions about names, attributes and lists. The line stays behind in the node,
  // so the checks take it separately.
  static QuestElement element_of(const LocatedNode& node) {
    QuestElement element(node.name);
    for (const auto& [name, value] : node.attributes) element.set_attribute(name, value);
    return element;
  }

  // Compares in both directions: what the operation needs but the element lacks, and what the
  // element has but the operation does not know. A misspelled required attribute can therefore
  // give two findings.
  void check_attributes(const QuestOperation& operation, const QuestElement& element,
                        const std::string& kind, const std::string& file, int line) {
    for (const std::string& name : missing_quest_attributes(operation, element))
      report(file, line, kind + " " + quoted(element.name()) + " lacks " + quoted(name));
    for (const std::string& name : unknown_quest_attributes(operation, element))
      report(file, line, kind + " " + quoted(element.name()) + " has no attribute " + quoted(name));
  }

  // Looks only in the quest the action belongs to; a sub-quest of another quest does not count.
  void check_sub_quest(const std::string& name, const QuestContext& context, int line) {
    const LocatedNode* subs = context.quest->child("sub_quests");
    if (!subs || !subs->child(name))
      report(context.file, line,
             "sub-quest " + quoted(name) + " of " + context.quest->name + " does not exist");
  }

  void check_items(const QuestElement& element, const std::string& file, int line) {
    // Money entries are left out because they name no item.
    for (const QuestItemCount& item : quest_item_counts(element))
      if (!item.is_money() && !is_item(item.name))
        report(file, line, "item " + quoted(item.name) + " of " + element.name() + " is unknown");
  }

  void check_locations(const QuestElement& element, const std::string& file, int line) {
    for (const std::string& name : quest_names(element, "name")) {
      // Accepts location_1 to location_5, whether or not those locations have files.
      bool known = false;
      for (int n = 1; n <= location_count; ++n)
        known = known || name == "location_" + std::to_string(n);
      if (!known)
        report(file, line, "location " + quoted(name) + " of " + element.name() + " is unknown");
    }
  }

  void lint_actions(const LocatedNode& actions, const QuestContext& context) {
    for (const auto& node : actions.children) {
      const QuestElement element = element_of(*node);
      const QuestOperation* operation = find_quest_action(element.name());
      // Without an operation there is no list of attributes to compare with, so the remaining
      // checks are left out for this node.
      if (!operation) {
        report(context.file, node->line, "unknown quest action " + quoted(element.name()));
        continue;
      }
      check_attributes(*operation, element, "quest action", context.file, node->line);
      const std::string& name = element.name();
      const std::string value = node->attribute("name");
      // disable_sub_quest may come without a name and then has nothing to look up. The three
      // others are always checked.
      if (name == "enable_sub_quest" || name == "next_sub_quest" || name == "open_next_sub_quest" ||
          (name == "disable_sub_quest" && !value.empty())) {
        check_sub_quest(value, context, node->line);
      } else if (name == "add_weapon" && node->has("name") && !weapons_.count(value)) {
        report(context.file, node->line, "weapon " + quoted(value) + " is not in items.xml");
      } else if (name == "add_items" || name == "remove_items") {
        check_items(element, context.file, node->line);
      } else if (name == "add_vegetation" || name == "remove_vegetation" ||
                 name == "enable_buy_vegetation" || name == "disable_buy_vegetation") {
        for (const std::string& plant : quest_names(element, "name"))
          check_plant(plant, context.file, node->line);
      } else if (name == "enable_farm" || name == "enable_town" || name == "disable_farm" ||
                 name == "disable_town") {
        check_locations(element, context.file, node->line);
      } else if (name == "set_quest_status" && node->has("status") &&
                 node->attribute("status") != "done" && node->attribute("status") != "none") {
        report(context.file, node->line,
               "quest status " + quoted(node->attribute("status")) + " is neither done nor none");
      }
    }
  }

  // Serves both a quest's enable_condition and the active_if of an answer, so the two follow the
  // same contract.
  void lint_conditions(const LocatedNode& conditions, const QuestContext& context) {
    for (const auto& node : conditions.children) {
      const QuestElement element = element_of(*node);
      const QuestOperation* operation = find_quest_condition(element.name());
      if (!operation) {
        report(context.file, node->line, "unknown quest condition " + quoted(element.name()));
        continue;
      }
      check_attributes(*operation, element, "quest condition", context.file, node->line);
      if (element.name() == "have_items") {
        check_items(element, context.file, node->line);
      } else if (element.name() == "quest_status" && node->has("status") &&
                 node->attribute("status") != "done" && node->attribute("status") != "none") {
        report(context.file, node->line,
               "quest status " + quoted(node->attribute("status")) + " is neither done nor none");
      } else if (element.name() == "quest_status" && node->has("name") &&
                 !context.quests->child(node->attribute("name"))) {
        report(context.file, node->line,
               "quest " + quoted(node->attribute("name")) + " does not exist");
      }
    }
  }

  // Gives 0 for a group without a known line, which report() accepts like any other line.
  static int line_of(const std::map<std::string, int>& lines, const std::string& group) {
    const auto found = lines.find(group);
    return found == lines.end() ? 0 : found->second;
  }
  int common_line(const std::string& group) const { return line_of(common_lines_, group); }

  // A skin node with a "path" whose picture lies below "data/".
  void check_skin_picture(const std::string& node_path, const std::string& what,
                          const std::string& group) {
    // A missing attribute and a missing file give the same finding. It points at the property
    // group that needs the picture, not at the skin file.
    std::wstring path;
    if (!skin_.get_attribute(node_path, "path", path) ||
        !image_file_exists("data/" + to_narrow_string(path)))
      report(common_path_, common_line(group), what + " has no skin picture " + node_path);
  }

  void lint_plants_and_products() {
    const std::string prefix = "root/vegetations/";
    for (const auto& [group, properties] : common_properties_.groups()) {
      // Keeps only groups directly below the prefix: root/vegetations/daisy_1 passes, while a
      // deeper group such as root/vegetations/daisy_1/anims has another slash after the prefix and
      // is skipped.
      if (group.rfind(prefix, 0) != 0 || group.find('/', prefix.size()) != std::string::npos)
        continue;
      const std::string plant = group.substr(prefix.size());
      check_skin_picture(group, "plant " + quoted(plant), group);
      for (const char* key : {"product", "upgrade_to_vegetation", "degrade_to_vegetation"}) {
        const properties::Property* property = properties->find_own_property(key);
        // A plant need not have a product or a further stage, so an absent or empty property is no
        // problem.
        if (!property || property->value().empty()) continue;
        const std::string name = property->value();
        // The key is a plain character pointer, and comparing it directly would compare addresses;
        // the string makes it a comparison of text.
        if (std::string(key) == "product") {
          if (!is_product(name))
            report(common_path_, common_line(group),
                   "product " + quoted(name) + " has no property group root/products/" + name);
          else
            check_skin_picture("root/products/" + name, "product " + quoted(name), group);
        } else if (!is_plant(name)) {
          report(common_path_, common_line(group),
                 "plant " + quoted(name) + " has no property group root/vegetations/" + name);
        }
      }
    }
  }

  void check_bug(const std::string& bug, const std::string& file, int line) {
    const properties::Properties* group = common_properties_.find_group("root/bugs/" + bug);
    if (!group) {
      report(file, line, "creature " + quoted(bug) + " has no property group root/bugs/" + bug);
      return;
    }
    // The folder property replaces the creature's name in the picture path. A snail without it
    // needs data/bugs/snail/move/right, with any of the image endings.
    const properties::Property* folder = group->find_own_property("folder");
    const std::string picture =
        "data/bugs/" + (folder && !folder->value().empty() ? folder->value() : bug) + "/move/right";
    if (!image_file_exists(picture))
      report(file, line, "creature " + quoted(bug) + " has no picture " + picture);
  }

  // The creature kind of a wave entry: aura markers, the steady mark, a
  // difficulty prefix and what stands before the last '*' are not part of it.
  static std::string bug_kind(std::string name) {
    // The parameter is a copy, so cutting it leaves the caller's list alone. The Aura object
    // itself is not needed afterwards.
    Aura aura;
    (void)aura.parse(name);
    // If parsing leaves "x-2*snail!", this cut gives "x-2*snail", the first dash leaves "2*snail"
    // and the last star leaves "snail". Without a '!' find returns npos and the whole name is
    // kept.
    name = name.substr(0, name.find('!'));
    const std::size_t dash = name.find('-');
    if (dash != std::string::npos) name = name.substr(dash + 1);
    const std::size_t star = name.rfind('*');
    if (star != std::string::npos) name = name.substr(star + 1);
    return name;
  }

  void lint_bugs() {
    for (const auto& [group, properties] : common_properties_.groups()) {
      // Takes groups at any depth below bug_arriver, such as waves/wave.00001/group.00003. Their
      // line is found because group_lines numbers the names in the same way as the reader.
      if (group.rfind("root/locations/", 0) != 0 ||
          group.find("/bug_arriver/") == std::string::npos)
        continue;
      const properties::Property* bugs = properties->find_own_property("bugs");
      if (!bugs) continue;
      for (const std::string& bug : names_of(bugs->value()))
        check_bug(bug_kind(bug), common_path_, common_line(group));
    }
    // The names for the loading screen are checked as they stand, without bug_kind, and findings
    // point into the language's property file.
    if (const properties::Properties* loading = language_properties_.find_group("root/loading"))
      if (const properties::Property* bugs = loading->find_own_property("bugs"))
        for (const std::string& bug : names_of(bugs->value()))
          check_bug(bug, language_properties_path_, line_of(language_lines_, "root/loading"));
  }

  void lint_skin_ids() {
    // These ids are needed by code and not named in the checked data, so the lists at the end are
    // the only source for them.
    for (const std::string& id : required_image_ids())
      if (!image_ids_.count(id))
        report(resources_path_, resources_line_, "image id " + quoted(id) + " is no resource");
    for (const std::string& id : required_font_ids())
      if (!font_ids_.count(id))
        report(resources_path_, resources_line_, "font id " + quoted(id) + " is no resource");
  }

  // Each row of the default high scores needs its name, days and money.
  void lint_default_scores() {
    const std::string path = xml_root() + "/" + language_ + "/default_scores_" + language_ + ".xml";
    const LocatedDocument scores = read_required(path);
    const LocatedNode* tables = scores.find("root/scores");
    // A file that could not be read has been reported by read_required; a readable one without
    // root/scores is passed over.
    if (!tables) return;
    for (const auto& table : tables->children)
      for (const auto& row : table->children)
        check_required(*row, {"name", "days", "money"}, "score row of " + table->name, path);
  }

  void lint_hints() {
    std::wstring text;
    // Each hint is an attribute of the one tutorial element, so all findings share its line, or 0
    // if the element is absent.
    for (const std::string& hint : hint_names())
      if (!texts_.get_attribute("root/tutorial", hint, text))
        report(texts_path_, tutorial_line_, "hint text root/tutorial/@" + hint + " is missing");
  }

  std::string language_;
  std::vector<Finding> findings_;
  // Filled by lint_quests for one location after another, and read only by lint_reachability,
  // which relies on that order for its last check.
  std::vector<QuestNode> quest_nodes_;
  std::string common_path_, language_properties_path_, skin_path_, texts_path_, resources_path_;
  // Kept for the whole run because lint_location looks up the pail of a well in it.
  LocatedDocument items_;
  std::set<std::string> catalogue_, wells_, weapons_;
  std::set<std::string> image_ids_, font_ids_;
  tandel::TandelPropertyManager common_properties_;
  tandel::TandelPropertyManager language_properties_;
  // Keys have the same form as the group names of common_properties_, so a group found there can
  // be given its line.
  std::map<std::string, int> common_lines_;
  std::map<std::string, int> language_lines_;
  LocatedDocument texts_located_;
  // Stays 0 until read_catalogues finds the element, and so does tutorial_line_.
  int resources_line_ = 0;
  int tutorial_line_ = 0;
  tandel::xml::Document skin_;
  tandel::xml::Document texts_;
};

}  // namespace

std::string format_finding(const Finding& finding) {
  return finding.file + ":" + std::to_string(finding.line) + ": " + finding.what;
}

// The data paths are shared state outside the Linter, so they are reset before the run, to start
// from a known point, and again after it, for the sake of later users in the same process.
std::vector<Finding> lint_game_data(const std::string& language) {
  reset_data_paths();
  std::vector<Finding> findings = Linter(language).run();
  reset_data_paths();
  return findings;
}

// Five of these, from owl to clock, are also the power-ups that read_catalogues puts into the
// catalogue. A new power-up has to be added in both places.
const std::vector<std::string>& shop_item_kinds() {
  static const std::vector<std::string> kinds = {"well",   "water_storage", "product_storage",
                                                 "ridges", "owl",           "altar",
                                                 "neptun", "horn",          "clock"};
  return kinds;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The same holds for the other lists here.
const std::vector<std::string>& required_image_ids() {
  static const std::vector<std::string> ids = {"root/loading/progress", "root/tutorial/baloon",
                                               "root/bouquets_screen_loc5/background"};
  return ids;
}

// A font id added here must exist as a Font element in resource.xml, or each run will report it.
const std::vector<std::string>& required_font_ids() {
  static const std::vector<std::string> ids = {
      "root/loading/font",        "root/credits/font",    "root/button/normal/font",
      "root/font/buy_vegetation", "root/font/default",    "root/font/default_text",
      "root/shop_large/font",     "root/shop_medium/font"};
  return ids;
}

// Every name here must be an attribute of root/tutorial in the texts of each language that is
// linted.
const std::vector<std::string>& hint_names() {
  static const std::vector<std::string> names = {"first_town",
                                                 "town_talker",
                                                 "town_talker_large",
                                                 "town_show_farm_baloon",
                                                 "global_map_show_town_baloon",
                                                 "start_day_baloon",
                                                 "first_vegetation",
                                                 "first_flower",
                                                 "well_tt",
                                                 "buy_water",
                                                 "sell_prod",
                                                 "level_up",
                                                 "quest_tooltip",
                                                 "game_quests_done",
                                                 "game_fin",
                                                 "bouquet_take_flower",
                                                 "bouquet_drag_to_target",
                                                 "bouquet_show_sell_button",
                                                 "bouquet_show_back",
                                                 "flower",
                                                 "start_day",
                                                 "box",
                                                 "first_no_room",
                                                 "auto_fill_bouquet"};
  return names;
}

}  // namespace orvan::velmora::lint
