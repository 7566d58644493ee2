#pragma once
// A plant: bought and owned as an item (group "vegetation", kept on the
// farm) and, once planted on a ridge, a field object that bears products,
// runs dry and must be watered, can be eaten by bugs, and changes its kind
// after enough waterings (upgrade) or when it runs dry or is eaten
// (degrade; without a degrade target it dies). Its definition is the
// property group "root/vegetations/<name>", followed live.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "framework/graphics/rect.h"
#include "game/objects/inventory_item.h"
#include "game/objects/vegetation_products.h"
#include "game/world/visual_object.h"
#include "game/world/way_map.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Image;
class MemoryImage;
}  // namespace Quib
namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class DropProductController;
class Farm;
class InventoryManager;
class Product;
class Ridge;

// A product thrown off a plant: where it lands on the walk grid, the flight
// there and the product. The farm keeps it until the flight has ended.
struct ShotProduct {
  int grid_id = -1;
  std::shared_ptr<DropProductController> controller;
  std::shared_ptr<Product> product;
  Vegetation* plant = nullptr;
};

class Vegetation : public InventoryItem, public VisualObject {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::Vegetation";
  static constexpr const char* definitions_group = "root/vegetations/";
  // A click closer than this to the ridge's centre waters the plant.
  static constexpr int pour_radius = 25;
  static constexpr int pour_cursor = 5;

  // The farm takes shot products (adds the flight to its controllers and the
  // product to its flying products); without a sink a shot is dropped.
  using ShotSink = std::function<void(Farm& farm, const ShotProduct& shot)>;
  static void set_shot_sink(ShotSink sink);
  // Whether the current profile has been shown a hint; without a check every
  // hint counts as shown.
  using HintShown = std::function<bool(const std::string& key)>;
  static void set_hint_shown_check(HintShown check);
  // The user setting "options/@debug_fast_upgrade", read at each use.
  static bool fast_upgrade();

  Vegetation();
  ~Vegetation() override;
  Vegetation(const Vegetation&) = delete;
  Vegetation& operator=(const Vegetation&) = delete;

  // Expires when the plant is destroyed: whoever keeps a plain pointer to
  // it checks this before each use.
  std::weak_ptr<const void> lifetime() const { return lifetime_; }

  // Resets the plant and loads the definition of the name.
  void set_name(const std::string& name);

  void set_ridge(Ridge* ridge) { ridge_ = ridge; }
  Ridge* ridge() const { return ridge_; }
  // The ridge's centre plus the image offset; the offset alone off a ridge.
  math::Point2<int> position() const;
  // The shared pointer its ridge holds it by; empty off a ridge.
  std::shared_ptr<Vegetation> shared_self() const;

  // The farm's new-day step: products restart, water and life are full.
  void start_day();
  // The farm's step per frame, after it carried out pending name changes.
  void advance(float dt);
  // A bug eats `amount` of the plant's life.
  void attack(float amount);
  // Waters a thirsty plant; by_player is false for the helper.
  void pour(bool by_player);
  // Starts the next product at once (the new-product step).
  void start_products();

  // Harvests a product under the point or waters the plant; true when the
  // click was taken.
  bool on_select_press(const math::Point2<int>& point, Ridge& ridge, Game& game);
  // Waters a thirsty plant with a portion of the farm's water; a player
  // without water is told so. True when the plant was thirsty.
  bool pour_from_storage(Game& game);
  // Whether the point falls on the plant as the field shows it: its
  // picture, its blooms, its bed and, while thirsty, the watering can over
  // the bed.
  bool is_drawn_at(const math::Point2<int>& point);
  int cursor_kind_at(const math::Point2<int>& point, Ridge& ridge, InventoryManager& inventory);

  // A pending name change, handed out once.
  bool take_upgrade(std::string& name);
  bool take_degrade(std::string& name);

  // Throws the product off the plant from the point to a random free cell
  // below it; nothing happens when none of the tries finds one.
  void shoot_product(const math::Point2<int>& from, const std::shared_ptr<Product>& product);

  bool is_dead() const { return dead_; }
  bool is_thirsty() const { return thirsty_; }
  // Below this share of its water a plant reddens: it is near drying.
  static constexpr float drying_share = 0.25f;
  bool is_near_drying() const {
    return !dead_ && thirsty_ && water_full_ > 0 && water_ < water_full_ * drying_share;
  }
  bool is_degraded() const { return degraded_; }
  float life() const { return life_; }
  float life_max() const { return life_max_; }
  int exp_for_pour() const { return exp_for_pour_; }
  float water_left() const { return water_; }
  float water_full() const { return water_full_; }
  float product_timer() const { return product_timer_; }
  void set_product_timer(float seconds) { product_timer_ = seconds; }
  int pours_left() const { return pours_left_; }
  int upgrade_pours() const { return upgrade_pours_; }
  const math::Vector2<int>& image_offset() const { return image_offset_; }
  bool can_attack() const { return can_attack_; }
  bool poured_by_player() const { return poured_by_player_; }
  int min_product_delay() const { return min_product_delay_; }
  int max_product_delay() const { return max_product_delay_; }
  int hunger_min() const { return hunger_min_; }
  int hunger_max() const { return hunger_max_; }
  const std::string& upgrade_to() const { return upgrade_to_vegetation_; }
  const std::string& degrade_to() const { return degrade_to_vegetation_; }
  // Null while no product maker is installed.
  VegetationProducts* products() { return products_.get(); }
  bool has_products() const { return products_ && products_->has_products(); }
  bool has_plain_product() const { return products_ && products_->has_storable_product(); }
  Quib::Image* image();
  // What a player sees of the plant on the field: its picture's drawn part
  // and, while it is thirsty, the watering can over its bed.
  Quib::Rect shown_area();

  // The current time until the next product and length of a watering,
  // drawn between the skill- and weather-scaled bounds.
  float product_delay() const;
  void reset_hunger();

  // Item.
  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;
  int buy_price() const override { return price_buy_; }
  int sell_price() const override { return price_sell_; }
  std::string name() const override { return name_; }
  std::string group() const override { return "vegetation"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override;
  std::shared_ptr<InventoryItem> clone() const override;
  bool kept_on_farm() const override { return true; }
  // The current farm has no ridge left without a plant.
  bool is_full(Game& game) const override;

  // Field object: drawn by the ridge's row; the farm advances it itself.
  int draw_priority() const override;
  void update(float dt) override { (void)dt; }
  void draw(Quib::Graphics& graphics) override;

 private:
  std::shared_ptr<const int> lifetime_ = std::make_shared<const int>(0);

  void reset_fields_();
  void load_definition_();
  void upgrade_pours_changed_();
  void die_or_degrade_();
  Farm* farm_() const;
  // The watering can drawn over the bed of a thirsty plant, and its corner.
  Quib::Image* watering_can_();
  math::Point2<int> watering_can_corner_();
  Game* game_() const;
  // The factor of the current farm's weather, 1 without one.
  float weather_factor_(bool product) const;
  float skill_factor_(const std::string& key) const;
  bool owns_item_(const std::string& name) const;

  std::string name_;
  math::Vector2<int> image_offset_{0, 0};
  std::int32_t upgrade_pours_ = -1;
  std::int32_t upgrade_raw_ = -1;
  std::int32_t pours_left_ = -1;
  std::int32_t reserved_int_ = 0;
  std::string upgrade_to_vegetation_;
  std::string degrade_to_vegetation_;
  std::string product_after_upgrade_;
  std::int32_t min_product_delay_ = 0;
  std::int32_t max_product_delay_ = 0;
  std::int32_t hunger_min_ = 0;
  std::int32_t hunger_max_ = 0;
  float life_max_ = 0;
  float life_ = 0;
  std::int32_t exp_for_pour_ = 1;
  std::int32_t price_sell_ = 0;
  std::int32_t price_buy_ = 0;
  std::string reserved_text_;
  Quib::Image* image_ = nullptr;
  bool image_loaded_ = false;
  Quib::Image* pot_image_ = nullptr;
  // The drawn part of the picture it was found for.
  Quib::Image* visible_for_ = nullptr;
  Quib::Rect visible_;
  bool pot_loaded_ = false;
  float product_timer_ = 0;
  float water_ = 0;
  float water_full_ = 0;
  bool dead_ = false;
  bool degraded_ = false;
  bool product_after_upgrade_pending_ = true;
  Ridge* ridge_ = nullptr;
  bool thirsty_ = false;
  bool can_attack_ = true;
  bool poured_by_player_ = false;
  std::string pending_upgrade_;
  std::string pending_degrade_;
  std::unique_ptr<VegetationProducts> products_;
  std::shared_ptr<Quib::MemoryImage> tint_image_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

// A plant item loaded by its name, as the catalogue makes them.
InventoryItemPtr make_plant_item(const std::string& name);

// The landing cell of a shot from `from`: 20 tries over the columns 200
// pixels either side and the rows from `top_row` to 200 pixels below; the
// last free one. False when none was free.
bool pick_landing_cell(const WayMap& grid, const math::Point2<int>& from, int top_row,
                       WayMap::Cell& out);

}  // namespace orvan::velmora
