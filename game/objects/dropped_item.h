#pragma once
// A pick-up lying on the farm field: what a killed bug drops, or the prize a
// bug carried. Its picture and value come from "root/dropped_items/<name>";
// the farm tests clicks on it and hands picked ones to the game, the drop
// controllers move it.
#include <memory>
#include <string>
#include <vector>

#include "game/objects/inventory_item.h"
#include "game/world/aura.h"
#include "game/world/visual_object.h"
#include "libs/core/point2.h"

namespace Quib {
class Image;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class TandelPropertyHolder;
}

namespace orvan::velmora {

class DroppedItem : public InventoryItem, public VisualObject {
 public:
  static constexpr const char* factory_name = "class orvan::velmora::DroppedItem";
  // Where a missing picture is taken from instead, and the group of the
  // image cache the pictures are loaded in.
  static constexpr const char* fallback_image_path = "root/prize_items/default";
  static constexpr const char* image_group = "common";

  // The game's image cache, installed by the application; without one no
  // picture file loads and every item takes the fallback picture.
  static void set_image_lookup(ImageLookup lookup);

  DroppedItem();
  ~DroppedItem() override;
  // The property updaters it registers point back at it.
  DroppedItem(const DroppedItem&) = delete;
  DroppedItem& operator=(const DroppedItem&) = delete;

  // Takes the definition of the name: the folder, picture and value; clears
  // the prize flag and the trail.
  void set_name(const std::string& name);
  // The picture file inside the folder; a picture that does not load is
  // reported in a message box and the skin's fallback picture is used.
  void set_image(const std::string& image_name);

  const math::Point2<int>& position() const { return position_; }
  void set_position(const math::Point2<int>& position) { position_ = position; }
  // Moves the item there and records the point in its trail.
  void add_trail_point(const math::Point2<int>& point);
  const std::vector<math::Point2<int>>& trail() const { return trail_; }
  // Off in the game (nothing there turns it on); tests draw the trail.
  void set_show_trail(bool show) { show_trail_ = show; }
  void set_prize(bool prize) { is_prize_ = prize; }
  virtual bool is_prize() const { return is_prize_; }
  int value() const { return value_; }
  const std::string& image_name() const { return image_name_; }
  const std::string& folder() const { return folder_; }
  Quib::Image* image() const { return image_; }

  // A click closer than this to the position picks the item.
  int pick_radius() const { return 20; }
  // On an opaque pixel of the picture centred on the position (right and
  // bottom edges excluded); false without a picture.
  bool hit_test(const math::Point2<int>& point) const;
  // The farm's rule: within the pick radius, or else on the picture.
  bool is_picked_at(const math::Point2<int>& point) const;

  int draw_priority() const override { return position_.y(); }
  void draw(Quib::Graphics& graphics) override;

  void write(io::OStream& out) const override;
  void read(io::IStream& in) override;

  int buy_price() const override { return 0; }
  int sell_price() const override { return 0; }
  std::string name() const override { return name_; }
  std::string group() const override { return "dropped_item"; }
  std::shared_ptr<tandel::AnimationSpot> make_spot() const override { return nullptr; }
  std::shared_ptr<InventoryItem> clone() const override;
  bool can_buy(Game& game) const override {
    (void)game;
    return false;
  }

 private:
  std::string name_;
  std::string folder_;
  std::string image_name_;
  math::Point2<int> position_{0, 0};
  bool is_prize_ = false;
  bool show_trail_ = false;
  int value_ = 0;
  Quib::Image* image_ = nullptr;
  std::shared_ptr<Quib::MemoryImage> mask_;
  std::vector<math::Point2<int>> trail_;
  std::shared_ptr<tandel::TandelPropertyHolder> holder_;
};

}  // namespace orvan::velmora
