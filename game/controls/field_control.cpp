/*
 * Draws a farm's field and turns presses and keys into calls on the farm. Both the update and the
 * draw begin by gathering the farm's objects anew, so what the farm adds or drops shows up without
 * any registration. Drawing then sorts that list by priority, while prizes still dropping are held
 * out of it and painted on top. Selecting and context presses go straight to the farm, and the
 * cheat keys switch debug views or push the day and the waves along. The field also owns the hint
 * layer and connects it to the game's events for as long as it lives.
 */
#include "game/controls/field_control.h"

#include <algorithm>
#include <set>

#include "framework/app/quib_app_base.h"
#include "framework/fonts/sys_font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/util/app_instance.h"
#include "game/app/app.h"
#include "game/app/config_values.h"
#include "game/app/custom_cursor.h"
#include "game/app/resource_manager.h"
#include "game/controls/hint_layer.h"
#include "game/objects/bug.h"
#include "game/objects/bug_arriver.h"
#include "game/objects/drop_bug_prize_controller.h"
#include "game/objects/dropped_item.h"
#include "game/objects/helper.h"
#include "game/objects/owl.h"
#include "game/objects/power_up_object.h"
#include "game/objects/quest_item.h"
#include "game/objects/vegetation.h"
#include "game/world/cursor_manager.h"
#include "game/world/effects_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/obstacle.h"
#include "game/world/ridge.h"
#include "game/world/visual_object.h"
#include "game/world/way_map.h"

namespace orvan::velmora {

namespace {

// Cheat keys, by virtual-key code.
constexpr int key_b = 66, key_f = 70, key_i = 73, key_o = 79, key_p = 80, key_t = 84, key_v = 86,
              key_w = 87;

// Prizes still flying to their spot: drawn on top, not updated by the field.
std::set<const DroppedItem*> dropping_items(Farm& farm) {
  // The set holds plain addresses for comparison, so it is built again for each pass and not kept.
  std::set<const DroppedItem*> out;
  for (const ControllerPtr& controller : farm.controllers()) {
    const auto* drop = dynamic_cast<const DropBugPrizeController*>(controller.get());
    if (drop != nullptr && !drop->is_finished() && drop->prize()) out.insert(drop->prize().get());
  }
  return out;
}

// Joins neighbouring cells of the path, so a path of fewer than two cells draws nothing. Each
// segment is drawn five times, once in place and once shifted a pixel to each side, to make the
// line thicker.
void draw_cell_path(Quib::Graphics& g, const WayMap& grid, const std::deque<WayMap::Cell>& cells) {
  for (size_t i = 1; i < cells.size(); ++i) {
    const math::Point2<int> a = grid.cell_to_point(cells[i - 1].column, cells[i - 1].row);
    const math::Point2<int> b = grid.cell_to_point(cells[i].column, cells[i].row);
    static const int shifts[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& s : shifts) g.DrawLine(a.x() + s[0], a.y() + s[1], b.x() + s[0], b.y() + s[1]);
  }
}

}  // namespace

// Weather 1 picks the "_sun" picture and 2 the "_rain" one; any other value has no overlay. For
// location_1 and weather 2 the path is data/game/farms/location_1_rain.
Quib::MemoryImage* FieldControl::weather_overlay_image(const std::string& location, int weather) {
  const char* suffix = weather == 1 ? "_sun" : weather == 2 ? "_rain" : nullptr;
  if (suffix == nullptr) return nullptr;
  return ResourceManager::instance().get_image("common", "data/game/farms/" + location + suffix);
}

FieldControl::FieldControl(tandel::Control& parent, Farm* farm)
    : tandel::Control(parent, std::string()), farm_(farm) {
  const std::string location = farm_ != nullptr ? farm_->location_name() : std::string();
  if (!location.empty())
    background_ = ResourceManager::instance().get_image(location, "data/game/farms/" + location);
  if (farm_ != nullptr) weather_overlay_ = weather_overlay_image(location, farm_->weather());
  set_position({0, 0});
  set_dimensions(parent.dimensions());
  // The layer has to exist before its listener can be handed to the game's events.
  hint_layer_ = std::make_unique<HintLayer>(*this, farm_);
  if (farm_ != nullptr && farm_->game() != nullptr)
    farm_->game()->events().add_listener(hint_layer_->listener());
}

FieldControl::~FieldControl() {
  // The listener leaves the game's events before the layer that provides it is destroyed. This
  // reads the farm and its game, so both must still exist when the field goes.
  if (farm_ != nullptr && farm_->game() != nullptr)
    farm_->game()->events().remove_listener(hint_layer_->listener());
  hint_layer_.reset();
}

// Refills the shared objects_ list and returns a reference to it, so the next call overwrites the
// result. The pointers are not owned, and null entries are left out. The order of adding matters:
// it decides which of two objects with equal draw priority is painted first.
const std::vector<VisualObject*>& FieldControl::collect_objects() {
  objects_.clear();
  if (farm_ == nullptr) return objects_;
  Farm& farm = *farm_;
  const auto add = [this](VisualObject* object) {
    if (object != nullptr) objects_.push_back(object);
  };
  add(dynamic_cast<VisualObject*>(farm.well_control().get()));
  for (const std::shared_ptr<Obstacle>& obstacle : farm.obstacles()) add(obstacle.get());
  for (const std::shared_ptr<Ridge>& ridge : farm.ridges()) {
    if (!ridge) continue;
    add(ridge->obstacle().get());
    add(dynamic_cast<VisualObject*>(ridge->vegetation().get()));
  }
  for (FlyingProduct& product : farm.flying_products()) add(&product);
  for (const std::shared_ptr<Bug>& bug : farm.bugs()) add(bug.get());
  // Prizes under an unfinished drop controller are left out, which keeps update_objects from
  // stepping them as well; draw paints them separately.
  const std::set<const DroppedItem*> dropping = dropping_items(farm);
  for (const auto& [id, item] : farm.prizes())
    if (item && dropping.count(item.get()) == 0) add(item.get());
  for (const std::shared_ptr<EffectsObject>& effect : farm.effects()) add(effect.get());
  if (farm.game() != nullptr) add(farm.game()->helper().get());
  add(&farm.owl());
  for (PowerUpObject* power_up : farm.power_ups()) add(power_up);
  add(&farm.water_storage());
  add(&farm.product_storage());
  add(&farm.marks_obstacle());
  return objects_;
}

void FieldControl::update_objects(float dt) {
  collect_objects();
  // A copy: an update may change what the farm holds.
  const std::vector<VisualObject*> objects = objects_;
  for (VisualObject* object : objects) object->update(dt);
}

void FieldControl::show_vegetation_hunger(Vegetation* plant) {
  hint_layer_->show_vegetation_hunger(plant);
}

// Paints from back to front: background, weather overlay, quest items, the sorted objects, the
// dropping prizes and last the debug views. Without a farm it stops after the pictures.
void FieldControl::draw(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  if (weather_overlay_ != nullptr) g.DrawImage(weather_overlay_, 0, 0);
  if (farm_ == nullptr) return;
  for (const auto& [id, item] : farm_->quest_items())
    if (item) item->draw(g);
  collect_objects();
  // Lower priorities are painted first and end up underneath. The sort is stable so that objects
  // of equal priority keep the order of collect_objects; otherwise overlapping ones could swap
  // from one frame to the next.
  std::stable_sort(objects_.begin(), objects_.end(), [](VisualObject* a, VisualObject* b) {
    return a->draw_priority() < b->draw_priority();
  });
  for (VisualObject* object : objects_) object->draw(g);
  const std::set<const DroppedItem*> dropping = dropping_items(*farm_);
  for (const auto& [id, item] : farm_->prizes())
    if (item && dropping.count(item.get()) != 0) item->draw(g);
  draw_debug_(g);
}

void FieldControl::draw_debug_(Quib::Graphics& g) {
  // The debug views change the drawing colour, so it is kept here and put back at the end.
  const Quib::Color saved = g.GetColor();
  if (show_objects_) {
    g.SetColor(Quib::Color(0, 0, 0, 255));
    for (const std::shared_ptr<Obstacle>& obstacle : farm_->obstacles()) {
      if (!obstacle) continue;
      const math::Point2<int> p = obstacle->position();
      const math::Dimensions2<int> d = obstacle->dimensions();
      g.DrawRect(p.x(), p.y(), d.width(), d.height());
    }
  }
  WayMap& grid = farm_->way_map_2();
  if (show_walk_grid_) {
    g.SetColor(Quib::Color(125, 0, 0, 255));
    // Column and row steps to four of the eight neighbours. The opposite four are left out because
    // the cell on the other side draws that link: the one between columns 2 and 3 of a row comes
    // from column 3 by the step {-1, 0}.
    static const int neighbours[4][2] = {{-1, 0}, {-1, 1}, {0, 1}, {-1, -1}};
    for (int i = 0; i < grid.rows(); ++i)
      for (int j = 0; j < grid.columns(); ++j) {
        if (!grid.is_free(j, i)) continue;
        const math::Point2<int> a = grid.cell_to_point(j, i);
        for (const auto& n : neighbours) {
          // At the edges this asks about column -1, row -1 or the row after the last, so is_free
          // has to answer for cells off the grid.
          if (!grid.is_free(j + n[0], i + n[1])) continue;
          const math::Point2<int> b = grid.cell_to_point(j + n[0], i + n[1]);
          g.DrawLine(a.x(), a.y(), b.x(), b.y());
        }
      }
  }
  if (show_paths_) {
    g.SetColor(Quib::Color(0, 255, 0, 255));
    for (const std::shared_ptr<Bug>& bug : farm_->bugs())
      if (bug) draw_cell_path(g, grid, bug->mover().path());
  }
  if (show_wave_info_) {
    if (BugArriver* arriver = farm_->bug_arriver()) {
      Quib::SysFont font("Times New Roman", 14);
      const std::wstring lines[4] = {L"Current Wave: " + std::to_wstring(arriver->current_index()),
                                     L"Current Group: " + std::to_wstring(arriver->groups_done()),
                                     L"Wait : " + std::to_wstring(arriver->wait()),
                                     L"Next wave: " + std::to_wstring(arriver->next_index())};
      const Quib::Rect clip(0, 0, 800, 600);
      int top = 0;
      for (const std::wstring& line : lines) {
        // Centres each line on x = 400: a text 120 wide starts at 340. The ascent is added because
        // the text is placed by its baseline, while top counts from the upper edge of the line.
        font.DrawString(&g, 400 - font.StringWidth(line) / 2, top + font.GetAscent(), line,
                        Quib::Color(255, 255, 255, 255), clip);
        top += font.GetHeight();
      }
    }
  }
  g.SetColor(saved);
}

// Cursor and keyboard events are let through as whole families; on_event then picks out the
// presses it handles.
tandel::EventInterest FieldControl::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::events::CursorEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::events::KeyboardEvent*>(&event) != nullptr;
}

int FieldControl::pointer_shape(math::Point2<int> point) const {
  if (farm_ == nullptr) return cursor_normal;
  // What a press here would do: pick, water, hit; the arrow over nothing.
  const int kind = farm_->cursor_kind_at(point);
  // No action under the pointer still needs a visible cursor, so cursor_none becomes the normal
  // arrow. The result is also remembered in cursor_kind_, even though the method is const.
  cursor_kind_ = kind == cursor_none ? cursor_normal : kind;
  return cursor_kind_;
}

// Ignores events that something else has already taken. It returns false on every path, even after
// the farm has acted on a press.
tandel::EventTaken FieldControl::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr || farm_ == nullptr) return false;
  // A move changes nothing here: the screen system asks for the pointer's shape.
  if (const auto* select = dynamic_cast<const tandel::SelectPressEvent*>(&event)) {
    farm_->on_select_press(select->position());
    // A press picks, waters or hits at once, also while a hint over the
    // field holds the farm's steps (which mark the field otherwise).
    mark_dirty();
  } else if (const auto* context = dynamic_cast<const tandel::ContextPressEvent*>(&event)) {
    farm_->on_context_press(context->position());
    mark_dirty();
  } else if (const auto* key = dynamic_cast<const tandel::KeyPressEvent*>(&event)) {
    if (cheats_enabled()) on_cheat_key_(key->key());
  }
  return false;
}

// A key with a case here ends in a redraw, as the debug views are painted by draw; other keys
// return without one.
void FieldControl::on_cheat_key_(int key) {
  Game* game = farm_->game();
  switch (key) {
    case key_o:
      show_objects_ = !show_objects_;
      break;
    case key_f:
      farm_->end_day_now();
      break;
    case key_w:
      show_walk_grid_ = !show_walk_grid_;
      break;
    case key_b:
      show_paths_ = !show_paths_;
      break;
    case key_i:
      show_wave_info_ = !show_wave_info_;
      break;
    case key_t:
      if (game != nullptr) {
        // Goes from the highest stage down so that each mark moves on by one stage per press. With
        // only treemark_1 set, a press adds treemark_2 and no more; counting upwards, the new mark
        // would be found again at the next step and the chain would run through to treemark_6.
        for (int stage = 5; stage >= 1; --stage)
          if (game->has_mark("treemark_" + std::to_string(stage)))
            game->set_mark("treemark_" + std::to_string(stage + 1));
        game->set_mark("treemark_1");
      }
      break;
    case key_v:
      // A farm without a bug arriver ignores the wave keys.
      if (BugArriver* arriver = farm_->bug_arriver()) arriver->next_wave();
      break;
    case key_p:
      if (BugArriver* arriver = farm_->bug_arriver()) arriver->previous_wave();
      break;
    default:
      return;
  }
  mark_dirty();
}

}  // namespace orvan::velmora
