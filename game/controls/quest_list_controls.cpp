/*
 * Builds the quest list from the game's quest log and lays it out by hand. The screen control
 * makes one block per log entry and stacks the blocks downwards by their heights; a block puts its
 * header on top, the person's picture below it and the tasks to the right. All texts, colours and
 * positions are settled in the block's constructor, so a change in the log, the amounts or the
 * count setting shows only after rebuild().
 */
#include "game/controls/quest_list_controls.h"

#include <algorithm>

#include "framework/graphics/memory_image.h"
#include "game/app/config_values.h"
#include "game/app/resource_manager.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/item_creator.h"
#include "game/world/game.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/events.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* list_path = "root/quest_screen/quest_screen_control";
constexpr const char* people = "data/game/towns/quests/miniimages/";
constexpr const char* needs = "data/game/towns/quests/miniimages/need/";

Quib::MemoryImage* picture(const std::string& file) {
  return ResourceManager::instance().get_image("quests", file);
}

math::Dimensions2<int> size_of(const tandel::ImageSpot& spot) { return spot.image_size(); }

// Thousands are separated by a comma when there is no skin to ask.
std::wstring separator() {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text("root/delimiter/@text") : std::wstring(L",");
}

// The player's amount of a task's item, or false when it is not counted;
// what a farm keeps from the farm of the quest's town (none made yet holds
// nothing), money from the purse of that town.
bool amount_of(Game& game, const std::string& location, const std::string& item, int& out) {
  // An item known to the creator is counted by way of a fresh prototype, which decides both the
  // inventory and what matches in it. The money names are tried only when the creator does not
  // know the name.
  if (game.item_creator().has(item)) {
    const InventoryItemPtr prototype = game.item_creator().create(item);
    if (!prototype) return false;
    if (!prototype->kept_on_farm() || location.empty() || location == game.current_location())
      out = game.inventory_for(*prototype).count_of(*prototype);
    else if (FarmServices* farm = game.has_farm(location) ? game.farm_services(location) : nullptr)
      out = farm->inventory().count_of(*prototype);
    else
      out = 0;
    return true;
  }
  if (item == "money" || item == "crystal") {
    out = game.money_at(location);
    return true;
  }
  // `out` is left untouched here, and the caller then shows just the needed count in the ordinary
  // colour.
  return false;
}

}  // namespace

QuestsInfoControl::QuestsInfoControl(Game& game, const std::string& location, const std::string& person,
                                     const std::wstring& title,
                                     const std::vector<QuestLogTask>& tasks)
    : tandel::Control(std::string()) {
  header_ =
      std::make_unique<tandel::TextSpotProp>(this, "root/quest_screen/header_quest_text",
                                             std::string(), properties::lang_property_manager_id);
  tandel::TextSpot& header = header_->spot();
  header.set_text(title);
  // The layout has to be updated after the text is set and before position and size are read,
  // since everything below hangs on the header's height.
  header.update_layout();
  const math::Point2<int> header_at = header.position();
  const math::Dimensions2<int> header_size = header.dimensions();
  const int header_height = header_size.height();

  person_ = std::make_unique<tandel::ImageSpot>();
  person_->set_image(picture(people + person));
  person_->set_dimensions(size_of(*person_));
  person_->set_position({0, header_height});
  const int person_height = person_->dimensions().height();

  tandel::TandelPropertyHolder offsets("root/quest_screen/quests_tasks",
                                       properties::common_property_manager_id);
  tandel::TandelPropertyHolder counts("root/quest_screen/count_text",
                                      properties::common_property_manager_id);
  // The "0" default covers an absent property; std::stoi throws on text that does not begin with a
  // number.
  const int offset_per_x = std::stoi(offsets.value("offset_per_x", "0"));
  const int offset_task_x = std::stoi(offsets.value("offset_task_x", "0"));
  const int offset_text_x = std::stoi(offsets.value("offset_text_x", "0"));
  const std::string font_name = counts.value("font", "");
  const Quib::Color colour = counts.value_color("color", {255, 255, 255, 255});
  const Quib::Color complete = counts.value_color("complete_color", {0, 255, 0, 255});
  tandel::Skin* skin = tandel::Skin::instance();
  Quib::Font* font = (!font_name.empty() && skin != nullptr) ? skin->find_font(font_name) : nullptr;
  const std::wstring sep = separator();
  const bool show_capacity = config_show_capacity.get() != 0;

  // x is a running cursor: each picture and count moves it on by its own width plus an offset, and
  // the second row starts again from start_x.
  const int start_x = person_->position().x() + person_->dimensions().width() + offset_per_x;
  int x = start_x;
  int row_offset = 0;
  bool second_row = false;
  int row_end = 0;
  int n = 0;
  for (const QuestLogTask& task : tasks) {
    // The sixth task is the first with n > 5 and opens the second row. The flag keeps later tasks
    // from wrapping again, so the seventh and those after it simply continue that row.
    if (++n > tasks_per_row && !second_row) {
      second_row = true;
      // The offset is counted from the first row: with a header 30 high the person stands at y 30,
      // the offset is 30 + 20 = 50, and the second row's pictures lie at 80.
      row_offset = person_->position().y() + second_row_gap;
      row_end = x;
      x = start_x;
    }
    Task shown;
    shown.picture = std::make_shared<tandel::ImageSpot>();
    // Money asked for is shown as the money the quest's town pays in,
    // wherever the log is read.
    const bool crystals = task.item == "money" && game.pays_in_crystals_at(location);
    shown.picture->set_image(picture(needs + (crystals ? std::string("crystal") : task.item)));
    shown.picture->set_dimensions(size_of(*shown.picture));
    shown.picture->set_position({x, person_->position().y() + row_offset});
    x += shown.picture->dimensions().width() + offset_task_x;
    if (task.with_count) {
      auto text = std::make_shared<tandel::TextSpot>();
      std::wstring value = format_thousands(task.count, sep);
      Quib::Color used = colour;
      // For 5 needed, an amount of 7 gives "5" in the complete colour; an amount of 3 gives "3/5"
      // when the capacity setting is on and a plain "5" when it is off.
      int amount = 0;
      if (amount_of(game, location, task.item, amount)) {
        if (amount >= task.count)
          used = complete;
        else if (show_capacity)
          value = format_thousands(amount, sep) + L"/" + format_thousands(task.count, sep);
      }
      if (font != nullptr) text->set_font(font);
      text->set_color(used);
      text->set_break_words(false);
      text->set_align(0);
      // The text is first laid out in a box 200 wide to be measured, then the box shrinks to the
      // measured width, so that the next task follows right behind the number.
      text->set_dimensions({200, person_height});
      text->set_text(value);
      text->update_layout();
      text->set_dimensions({text->text_size().width(), person_height});
      text->set_rect_alignment_ver(1);
      text->set_position({x, shown.picture->position().y()});
      x += text->dimensions().width() + offset_text_x;
      shown.count = std::move(text);
    }
    tasks_.push_back(std::move(shown));
  }
  // row_end is the right end of the first row in either case; with a second row it was saved at
  // the wrap.
  if (!second_row) row_end = x;
  set_dimensions({std::max(header_at.x() + header_size.width(), row_end),
                  header_height + person_height + row_offset});
}

QuestsInfoControl::~QuestsInfoControl() = default;

// The spots are members and not child controls, so the block draws them itself. A task without a
// count has a null count spot.
void QuestsInfoControl::draw(Quib::Graphics& g) {
  person_->draw(g);
  header_->spot().draw(g);
  for (const Task& task : tasks_) {
    task.picture->draw(g);
    if (task.count) task.count->draw(g);
  }
}

QuestScreenControl::QuestScreenControl(tandel::Control& parent, Game& game)
    : tandel::Control(parent, list_path), game_(&game) {
  rebuild();
}

QuestScreenControl::~QuestScreenControl() = default;

// Throws all blocks away and makes them anew from the log. Blocks 80 and 100 high land at y 0 and
// 80, and the list becomes 180 high.
void QuestScreenControl::rebuild() {
  // Blocks are detached from this control before the vector lets go of them, so that no child
  // outlives its owner's reference in the tree.
  for (const auto& block : blocks_) block->detach();
  blocks_.clear();
  int y = 0;
  for (const auto& [key, entry] : game_->quest_log().entries()) {
    auto block =
        std::make_shared<QuestsInfoControl>(*game_, entry.location, entry.person, entry.title, entry.tasks);
    block->set_position({0, y});
    y += block->dimensions().height();
    blocks_.push_back(std::move(block));
  }
  for (const auto& block : blocks_) add_child(*block);
  // Only the width comes from the property; the height is the sum of the blocks.
  tandel::TandelPropertyHolder place(list_path, properties::common_property_manager_id);
  const math::Dimensions2<int> size = place.value_dimensions("dimensions", {0, 0});
  set_dimensions({size.width(), y});
  set_position({0, 0});
}

tandel::EventInterest QuestScreenControl::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::KeyEvent*>(&event) != nullptr;
}

// Returns false on every path, so the key is left for other controls even after it has switched
// the setting. Events already taken by someone are ignored. The rebuild is needed because the
// count texts are fixed when a block is built.
tandel::EventTaken QuestScreenControl::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr) return false;
  const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event);
  if (key == nullptr || key->key() != capacity_key) return false;
  config_show_capacity.set(config_show_capacity.get() == 0 ? 1 : 0);
  rebuild();
  return false;
}

}  // namespace orvan::velmora
