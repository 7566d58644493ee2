/*
 * Shows the player's stocks, money, day and experience, and turns clicks and key presses into
 * changes of the game or newly opened screens. Water and product counts are pushed by inventory
 * listeners, while money, day and experience are polled in update_quest_button. The water, product
 * and money counters pass through set_counter_, which resizes the text, starts a burst on a later
 * change and marks the panel dirty. Drawing records the experience and level it painted, and the
 * next update compares these with the game to decide on a redraw. Screens open through functions
 * that must be installed beforehand and that every panel shares.
 */
#include "game/controls/stats_panel.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/config_values.h"
#include "game/app/resource_manager.h"
#include "game/controls/progress_anim_spot.h"
#include "game/controls/property_image_spot.h"
#include "game/economy/quest_log.h"
#include "game/objects/product.h"
#include "game/objects/water.h"
#include "game/world/effects_object.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "libs/properties/property_manager_registry.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/string_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/property_spot_holder.h"
#include "tandel/widgets/static_particles.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {

namespace {

// A short name for the class's own path, used as the prefix of the skin paths of the panel's
// parts.
constexpr const char* panel_path = ItemStatControl::skin_path;
constexpr int key_capacity = 67;    // C
constexpr int key_experience = 69;  // E
constexpr int key_money = 77;       // M
constexpr int key_zero_money = 90;  // Z

// The value is created on the first call, so installing the openers does not depend on the order
// in which static objects are initialised. Callers get a reference and can replace it in place.
ItemStatControl::ScreenOpeners& openers() {
  static ItemStatControl::ScreenOpeners value;
  return value;
}

// Without a skin the text is empty, so the panel can still be built and its titles stay blank.
std::wstring stats_panel_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring();
}

// Null means no skin, an empty id or a font the skin lacks; both callers test for it before using
// the font.
Quib::Font* skin_font(const std::string& id) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr && !id.empty() ? skin->find_font(id) : nullptr;
}

// The experience needed for a level: entries of the table inside it, a
// straight continuation of the last step beyond it.
int experience_threshold(const std::vector<std::int32_t>& table, int level) {
  // Level 0 starts from nothing, so the first bar runs from 0 to the first table entry.
  if (level <= 0) return 0;
  const int size = static_cast<int>(table.size());
  // Levels count from one and entries from zero: with the table {100, 250, 450}, level 2 gives
  // table[1], which is 250.
  if (level <= size) return table[level - 1];
  // Fewer than two entries give no step to continue. The 0 returned for the next level is then not
  // above a base of zero or more, and experience_fraction reports a full bar.
  if (size < 2) return 0;
  // Widened before subtracting, so that two distant entries cannot overflow an int.
  const std::int64_t step = std::int64_t{table[size - 1]} - table[size - 2];
  // With {100, 250, 450} the last step is 200, so level 4 gives 450 + 1 * 200 = 650 and level 5
  // gives 850.
  const std::int64_t value = table[size - 1] + (std::int64_t{level} - size) * step;
  // A high level times a large step can leave the range of int, so the value is limited before it
  // is narrowed.
  return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// Font, colour and angle of a counter, editable with its place.
void read_counter_style(tandel::PropertySpotHolder& holder, tandel::StringSpot& spot) {
  // The updaters capture this pointer, so the spot has to outlive the holder. The class declares
  // its count spots before their holders, which makes the holders go first on destruction.
  tandel::StringSpot* target = &spot;
  (void)holder.value("font", "root/button/shop/font",
                     properties::make_property_value_updater<std::string>([target](std::string id) {
                       // An id without a font keeps the font the spot already has.
                       if (Quib::Font* font = skin_font(id)) target->set_font(font);
                     }));
  (void)holder.value_color("color", Quib::Color(0, 0, 0, 255),
                           properties::make_property_value_updater<Quib::Color>(
                               [target](Quib::Color colour) { target->set_color(colour); }));
  (void)holder.value_float(
      "angle", 0.0f,
      properties::make_property_value_updater<float>([target](float a) { target->set_angle(a); }));
}

}  // namespace

// Both openers are replaced together; one left empty in the new value makes its button do nothing.
void ItemStatControl::set_screen_openers(ScreenOpeners value) { openers() = std::move(value); }

// Experience 15 between 10 and 20 gives 5 / 10 = 0.5. Experience 5 gives -0.5 and 25 gives 1.5,
// which the clamp turns into 0 and 1.
float ItemStatControl::experience_fraction(int experience, int base, int next) {
  // A table without a step between the two levels has nothing left to fill.
  if (next <= base) return 1.0f;
  // The differences are taken in 64 bits because the extended thresholds can lie near the limits
  // of int. The early return above rules out a division by zero.
  const float fraction = static_cast<float>(std::int64_t{experience} - base) /
                         static_cast<float>(std::int64_t{next} - base);
  return std::clamp(fraction, 0.0f, 1.0f);
}

// --- the view zone -------------------------------------------------------------

ItemStatControl::StatViewButton::StatViewButton(tandel::Control& parent)
    : tandel::Control(parent, std::string()) {
  // The zone takes its properties from its own skin path below the panel's, so it can be placed
  // apart from the picture of the bar.
  holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *this, std::string(panel_path) + "/view_button", properties::lang_property_manager_id);
  set_hand_cursor(true);
}

ItemStatControl::StatViewButton::~StatViewButton() = default;

// Only select presses are of interest; on_event repeats the cast because it needs the position of
// the press.
tandel::EventInterest ItemStatControl::StatViewButton::accepts_event(
    const tandel::events::Event& event) {
  return dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr;
}

// A press that another control has taken is left alone. One inside the zone is taken even when no
// action is set, so it does not pass on to what lies behind.
tandel::EventTaken ItemStatControl::StatViewButton::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr) return false;
  const auto* press = dynamic_cast<const tandel::SelectPressEvent*>(&event);
  if (press == nullptr || !contains(press->position())) return false;
  if (action_) action_();
  return true;
}

// --- the panel -------------------------------------------------------------------

ItemStatControl::ItemStatControl(tandel::Control& parent, Game& game)
    : tandel::Control(parent, panel_path), game_(game) {
  const std::string path = panel_path;
  // Temporary items that serve only to ask the game which inventory holds their kind. The pointers
  // kept from the answers are used again in the destructor, so both inventories must outlive the
  // panel.
  const Water water;
  const Product product;
  water_inventory_ = &game_.inventory_for(water);
  product_inventory_ = &game_.inventory_for(product);
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin != nullptr) background_ = skin->image("root/stat_back");

  const char* lang = properties::lang_property_manager_id;
  day_count_ =
      std::make_unique<tandel::TextSpotProp>(this, path + "/day_count", std::string(), lang);
  girl_ = std::make_unique<PropertyImageSpot>(*this, path + "/girl", "common");
  girl_with_helper_ =
      std::make_unique<PropertyImageSpot>(*this, path + "/girl_with_helper", "common");
  money_title_ =
      std::make_unique<tandel::TextSpotProp>(this, path + "/money_title", std::string(), lang);
  storage_title_ =
      std::make_unique<tandel::TextSpotProp>(this, path + "/storage_title", std::string(), lang);
  water_title_ =
      std::make_unique<tandel::TextSpotProp>(this, path + "/water_title", std::string(), lang);
  day_title_ =
      std::make_unique<tandel::TextSpotProp>(this, path + "/day_title", std::string(), lang);

  // The three counters are plain spots, each placed by a separate holder that receives a raw
  // pointer to it; the spot must therefore exist before its holder.
  water_count_ = std::make_unique<tandel::StringSpot>();
  product_count_ = std::make_unique<tandel::StringSpot>();
  money_count_ = std::make_unique<tandel::StringSpot>();
  water_holder_ = std::make_unique<tandel::PropertySpotHolder>(water_count_.get(), this,
                                                               path + "/water_count", false, lang);
  product_holder_ = std::make_unique<tandel::PropertySpotHolder>(
      product_count_.get(), this, path + "/product_count", false, lang);
  money_holder_ = std::make_unique<tandel::PropertySpotHolder>(money_count_.get(), this,
                                                               path + "/money_count", false, lang);

  // Needed before the first listener is added, since a changed counter starts its burst here.
  particles_ = std::make_unique<tandel::StaticParticles>(*this);
  // Its own small letters: the label keeps inside the button's rounded face.
  menu_button_ = std::make_unique<tandel::StringButton>(*this, path + "/menu",
                                                        "root/button_styles/hud_menu", nullptr);
  quest_button_ = std::make_unique<tandel::StringButton>(*this, path + "/quest_button",
                                                         "root/button_styles/quest_small", nullptr);

  experience_ = std::make_unique<ProgressAnimSpot>(*this, "experience_progress");
  experience_holder_ = std::make_unique<tandel::PropertySpotHolder>(
      experience_.get(), this, path + "/experience", false, lang);
  view_button_ = std::make_unique<StatViewButton>(*this);

  // The location is read once, at construction. A panel that already exists keeps its background
  // and money title when the location changes, so a new location needs a new panel.
  const bool crystals = game_.current_location() == "location_5";
  if (crystals && skin != nullptr) background_ = skin->image("root/stat_back_loc5");

  // The quest label is a glyph code: "q" is the resting state and "w" stands for news.
  // update_quest_button compares against these exact strings.
  quest_label_ = L"q";
  quest_button_->set_text(quest_label_);
  quest_button_->set_action([this] { open_quest_screen_(); });
  // The click only sets a flag. The owner polls menu_requested and clears it, so the menu is not
  // opened from inside event handling.
  menu_button_->set_action([this] { menu_requested_ = true; });
  menu_button_->set_text(stats_panel_skin_text("root/button/game_menu/@label"));

  money_title_->spot().set_text(
      stats_panel_skin_text(crystals ? "root/stats/@crystals_title" : "root/stats/@money_title"));
  storage_title_->spot().set_text(stats_panel_skin_text("root/stats/@storage_title"));
  water_title_->spot().set_text(stats_panel_skin_text("root/stats/@water_title"));
  day_title_->spot().set_text(stats_panel_skin_text("root/stats/@day_title"));

  // Added once the counters and particles exist, because the callbacks write to them. The lambdas
  // capture this, which is why the ids are kept for removal in the destructor.
  water_listener_id_ = water_inventory_->add_listener(
      [this](InventoryManager& inventory) { on_water_changed_(inventory); });
  product_listener_id_ = product_inventory_->add_listener(
      [this](InventoryManager& inventory) { on_products_changed_(inventory); });

  // Without a skin, position and size stay at zero and the level number is placed from the panel's
  // corner.
  if (skin != nullptr) {
    exp_position_ = skin->position(path + "/exp");
    exp_size_ = skin->dimensions(path + "/exp");
  }
  view_button_->set_action([this] { open_level_up_screen_(); });

  // Styles are set up before the counters are first filled, because set_counter_ measures the text
  // at the moment it is set.
  read_counter_style(*water_holder_, *water_count_);
  read_counter_style(*product_holder_, *product_count_);
  read_counter_style(*money_holder_, *money_count_);

  for (tandel::TextSpotProp* text : {day_count_.get(), money_title_.get(), storage_title_.get(),
                                     water_title_.get(), day_title_.get()})
    text->spot().set_align(1);
  water_count_->set_centered();
  product_count_->set_centered();
  money_count_->set_centered();

  // Listeners report later changes only as they come, so the starting values are filled in by
  // hand. The counters are still empty here, and so no burst starts.
  on_water_changed_(*water_inventory_);
  on_products_changed_(*product_inventory_);
  refresh_money_();
  refresh_day_();

  // Over the whole panel (not a narrow strip), so a burst shows at every counter.
  particles_->set_dimensions(dimensions());
  particles_->set_position({0, 0});
  particles_->set_self_timed(true);
  add_child(*particles_);
}

// An inventory can outlive the panel and would otherwise call a lambda holding a dead pointer. An
// id below zero means that no listener was registered.
ItemStatControl::~ItemStatControl() {
  if (water_listener_id_ >= 0) water_inventory_->remove_listener(water_listener_id_);
  if (product_listener_id_ >= 0) product_inventory_->remove_listener(product_listener_id_);
}

const std::wstring& ItemStatControl::day_text() const { return day_text_; }
const std::wstring& ItemStatControl::money_text() const { return money_count_->text(); }
const std::wstring& ItemStatControl::water_text() const { return water_count_->text(); }
const std::wstring& ItemStatControl::product_text() const { return product_count_->text(); }

// A heading 60 wide in a place 100 wide starts (100 - 60) / 2 = 20 from the place's left edge.
// Words larger than the place are cut to it, and a heading with no measured size reports the whole
// place.
std::vector<math::Rect2> ItemStatControl::title_rects() const {
  const math::Point2<int> at = absolute_position();
  std::vector<math::Rect2> rects;
  for (tandel::TextSpotProp* title : {money_title_.get(), storage_title_.get(), water_title_.get(), day_title_.get()}) {
    // The words, centred in the heading's place.
    const tandel::TextSpot& spot = title->spot();
    const math::Dimensions2<int> place = spot.dimensions();
    const math::Dimensions2<int> words = spot.text_size();
    const int width = words.width() > 0 ? std::min(words.width(), place.width()) : place.width();
    const int height = words.height() > 0 ? std::min(words.height(), place.height()) : place.height();
    rects.emplace_back(math::Point2<int>(at.x() + spot.position().x() + (place.width() - width) / 2,
                                         at.y() + spot.position().y()),
                       math::Dimensions2<int>(width, height));
  }
  return rects;
}

// Compares the finished text, not the number, so adding or removing the capacity part counts as a
// change too. The old text must be tested for emptiness before it is replaced, or the first fill
// could not be told from a later one.
void ItemStatControl::set_counter_(tandel::StringSpot& spot, const std::wstring& text,
                                   const char* particles) {
  const bool was_empty = spot.text().empty();
  if (text != spot.text()) {
    spot.set_text(text);
    // The spot is fitted to the new text before its position is read for the burst, as "99" and
    // "100" differ in width.
    spot.set_dimensions(spot.text_size());
    // The first fill is no change the player should see.
    if (!was_empty && particles != nullptr) {
      particles_->add_emitter(particles, spot.position());
      ++burst_count_;
    }
  }
  mark_dirty();
}

// Runs as a listener and is also called directly by the constructor and the capacity key. With 5
// water and room for 20 it gives "5/20", or "5" when capacities are off or there is no current
// farm.
void ItemStatControl::on_water_changed_(InventoryManager& inventory) {
  const Water water;
  std::wstring text = std::to_wstring(inventory.count_of(water));
  if (config_show_capacity.get() != 0) {
    if (std::shared_ptr<Farm> farm = game_.current_farm())
      text += L"/" + std::to_wstring(farm->water_capacity());
  }
  set_counter_(*water_count_, text, "root/particles/water-changes");
}

// With 12 products stored and 3 of them lent, the count is 9. It stops at 0 if more are lent than
// stored, and a missing product group counts as 0.
void ItemStatControl::on_products_changed_(InventoryManager& inventory) {
  InventoryGroup* group = inventory.find_group("product");
  // Flowers lent for a lesson are in no box: the count is the box's, as on
  // every other screen (Game::products_in_box).
  const int stored = group != nullptr ? group->total_count() : 0;
  std::wstring text = std::to_wstring(std::max(stored - game_.lent_products_held(), 0));
  if (config_show_capacity.get() != 0) {
    if (std::shared_ptr<Farm> farm = game_.current_farm())
      text += L"/" + std::to_wstring(farm->product_capacity());
  }
  set_counter_(*product_count_, text, "root/particles/products-changes");
}

// Called on every update and every draw, so the number is compared before any text is built. The
// early return also keeps a draw from marking the panel dirty again when nothing changed.
void ItemStatControl::refresh_money_() {
  const int money = game_.money();
  if (money == shown_money_) return;
  shown_money_ = money;
  set_counter_(*money_count_,
               format_thousands(money, stats_panel_skin_text("root/delimiter/@text")),
               "root/particles/money-changes");
}

// The day starts no burst and its spot has a fixed size, unlike the other counters. The text is
// kept in a member because day_text hands out a reference to it.
void ItemStatControl::refresh_day_() {
  // The day as the saved games' lists and the day-end scroll tell it.
  const int day = game_.day_of_play();
  if (day == shown_day_) return;
  shown_day_ = day;
  day_text_ = std::to_wstring(day);
  day_count_->spot().set_text(day_text_);
  day_count_->spot().set_dimensions({80, 30});
  mark_dirty();
}

// Needs the time in seconds since the last call. News starts a run of quest_blink_run seconds in
// which the glyph flips every 0.2 s; when the news is gone, the label returns to "q" at once and
// the next news gets a full run.
void ItemStatControl::update_quest_button(float dt) {
  // The counters follow the game even while nothing redraws the panel.
  refresh_money_();
  refresh_day_();
  // The experience bar is drawn from the game: a change asks for a redraw.
  if (game_.experience() != drawn_experience_ || game_.level() + 1 != shown_level_) mark_dirty();
  if (game_.quest_log().is_updated()) {
    // Below zero means that no run has started for this news. A finished run rests at exactly 0,
    // so it is not started again while the news stays unread.
    if (blink_left_ < 0.0f) blink_left_ = quest_blink_run;
    blink_left_ = std::max(blink_left_ - dt, 0.0f);
    glyph_timer_ = std::max(glyph_timer_ - dt, 0.0f);
    // The last flip of the run leaves the news glyph.
    const bool flip = glyph_timer_ <= 0 && (blink_left_ > 0.0f || quest_label_ == L"q");
    if (flip) {
      quest_label_ = quest_label_ == L"q" ? L"w" : L"q";
      glyph_timer_ = 0.2f;
      quest_button_->set_text(quest_label_);
    }
  } else {
    blink_left_ = -1.0f;
    if (quest_label_ == L"w") {
      quest_label_ = L"q";
      quest_button_->set_text(quest_label_);
    }
  }
}

math::Point2<int> ItemStatControl::money_position() const {
  // On the field's coordinates: prizes fly there from where they were picked.
  const math::Point2<int> at = absolute_position();
  const math::Point2<int> spot = money_count_->position();
  return {at.x() + spot.x(), at.y() + spot.y()};
}

// The member is worked out anew on each call, so a kept reference changes when someone calls
// again. A portrait 80 wide at x = 8 in a panel at x = 0 gives 8 + 40 = 48. The plain portrait is
// measured even while the one with the helper is shown.
math::Point2<int>& ItemStatControl::portrait_center() {
  const tandel::ImageSpot& spot = girl_->spot();
  const math::Point2<int> at = absolute_position();
  const math::Point2<int> p = spot.position();
  const math::Dimensions2<int> size = spot.dimensions();
  portrait_center_ = {at.x() + p.x() + size.width() / 2, at.y() + p.y() + size.height() / 2};
  return portrait_center_;
}

tandel::EventInterest ItemStatControl::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::KeyEvent*>(&event) != nullptr;
}

// Returns false for keys it acts on as well, so other controls still receive them.
tandel::EventTaken ItemStatControl::on_event(const tandel::events::Event& event) {
  if (event.taken_by() != nullptr) return false;
  const auto* press = dynamic_cast<const tandel::KeyPressEvent*>(&event);
  if (press == nullptr) return false;
  switch (press->key()) {
    case key_capacity: {
      config_show_capacity.set(config_show_capacity.get() == 0 ? 1 : 0);
      // The current farm's inventory is preferred, as the capacity shown beside the count comes
      // from that farm; without a farm the inventories found at construction are used.
      if (std::shared_ptr<Farm> farm = game_.current_farm()) {
        on_water_changed_(farm->inventory());
        on_products_changed_(farm->inventory());
      } else {
        on_water_changed_(*water_inventory_);
        on_products_changed_(*product_inventory_);
      }
      break;
    }
    case key_experience:
      // The cheat keys change only the game. The panel picks up the new values through its usual
      // polling.
      if (cheats_enabled()) game_.add_experience(100);
      break;
    case key_money:
      if (cheats_enabled()) game_.add_money(100);
      break;
    case key_zero_money:
      if (cheats_enabled()) game_.set_money(0);
      break;
    default:
      break;
  }
  return false;
}

// Paints from back to front: background, portrait, counters, titles, the bar, then the prize
// effects on top. Money and day are polled first so that a draw between two updates does not show
// old values.
void ItemStatControl::draw(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  (game_.helper() ? girl_with_helper_ : girl_)->spot().draw(g);
  refresh_money_();
  refresh_day_();
  water_count_->draw(g);
  product_count_->draw(g);
  money_count_->draw(g);
  day_count_->spot().draw(g);
  money_title_->spot().draw(g);
  storage_title_->spot().draw(g);
  water_title_->spot().draw(g);
  day_title_->spot().draw(g);
  draw_experience_(g);
  if (std::shared_ptr<Farm> farm = game_.current_farm()) {
    // Prize effects move on the field's coordinates.
    Quib::Graphics field(g);
    const math::Point2<int> at = absolute_position();
    // Shifting a copy of the graphics by the panel's position makes field coordinates land
    // correctly: with the panel at y = 500, an effect at y = 520 is drawn 20 below its top. The
    // original graphics keeps its own offset.
    field.Translate(-at.x(), -at.y());
    for (const std::shared_ptr<EffectsObject>& effect : farm->effects())
      if (effect) effect->draw(field);
  }
}

// The game counts levels from 0 and the panel shows them from 1. At level 0 the bar runs from 0 to
// the first table entry and the number reads 1.
void ItemStatControl::draw_experience_(Quib::Graphics& g) {
  const int level = game_.level();
  const std::vector<std::int32_t>& table = game_.experience_levels();
  const int base = experience_threshold(table, level);
  const int next = experience_threshold(table, level + 1);
  experience_fraction_ = experience_fraction(game_.experience(), base, next);
  experience_->set_progress(experience_fraction_);
  experience_->draw(g);
  // Recorded before the font check, so that a missing font does not leave the panel asking for a
  // redraw on every update.
  drawn_experience_ = game_.experience();
  shown_level_ = level + 1;
  Quib::Font* font = skin_font("root/font/stat_control_2");
  if (font == nullptr) return;
  const std::wstring text = std::to_wstring(shown_level_);
  // Half the text's width is taken off so that numbers of one and two digits share the same
  // middle, which lies 44 left of the area's centre.
  const int x = exp_position_.x() + exp_size_.width() / 2 - font->StringWidth(text) / 2 - 44;
  const int y = exp_position_.y() + 18;
  font->DrawString(&g, x, y, text, Quib::Color(255, 255, 255, 255), g.clipRect);
}

// Does nothing without an opener. If the opener returns null, the screen held from an earlier
// click stays; otherwise the panel lets go of the old one.
void ItemStatControl::open_quest_screen_() {
  if (!openers().quest_screen) return;
  if (std::shared_ptr<tandel::BasicScreen> screen = openers().quest_screen(game_))
    quest_screen_ = std::move(screen);
}

// Follows the same rules as the quest screen, with its own opener and its own held screen.
void ItemStatControl::open_level_up_screen_() {
  if (!openers().level_up_screen) return;
  if (std::shared_ptr<tandel::BasicScreen> screen = openers().level_up_screen(game_))
    level_up_screen_ = std::move(screen);
}

}  // namespace orvan::velmora
