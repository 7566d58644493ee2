#pragma once
// The farm shop's ridges: buying new ridges, buying a plant onto an empty
// ridge and selling the plant standing on a ridge. Three panels follow the
// ridge under the cursor; the purchases go through popups of the view.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "game/economy/shop_item.h"
#include "game/economy/shop_ridge_node.h"

namespace orvan::velmora {

class Farm;
class Ridge;
class ShopPanel;
class ShopPopup;
class Vegetation;
class VegetationBalloon;

// True when the current farm offers a plant whose buy price the player can pay.
bool can_afford_any_vegetation(Game* game);
// True when no bed of the current farm that the player may sow stands empty
// while the player can pay for a seed: what the day's start waits for.
bool affordable_beds_sown(Game* game);
// What a bed for sale on the current farm costs the player.
int bed_price(Game& game);

class RidgesShopItem : public ShopItem {
 public:
  explicit RidgesShopItem(Game* game);
  ~RidgesShopItem() override;

  bool update(float dt) override;
  void draw(Quib::Graphics& graphics) override;
  bool on_click(ShopControl* shop) override;
  void buy() override;
  void rebuild_texts() override;
  void create_controls(ShopControl* shop) override;
  const std::wstring& name() const override { return name_; }
  int price() const override { return ridge_price_; }
  Quib::MemoryImage* image() const override { return image_; }
  const std::wstring& description() const override { return description_; }
  bool is_disabled() const override { return false; }
  bool hit_test(const math::Point2<int>& position) override;
  bool keeps_hover_at(const math::Point2<int>& position) const override {
    return on_offer_of_hovered_bed_(position);
  }
  std::shared_ptr<ShopItem> clone() const override;
  int cursor_kind() const override;
  void on_hover_in() override;
  void on_hover_out() override;

  // For the shop's first-plant tutorial: the ridge the plant panel serves.
  bool vegetation_panel_position(math::Point2<int>& out) const;
  bool is_vegetation_balloon_open() const;

  // Panel buttons.
  void on_vegetation_button(const std::shared_ptr<ShopRidgeNode>& node);
  void on_sell_button(const std::shared_ptr<ShopRidgeNode>& node);
  void on_ridge_button(const std::shared_ptr<ShopRidgeNode>& node);

  void show_ridge_popup(ShopRidgeNode* node, const math::Point2<int>& point);
  void close_ridge_popup();
  void show_vegetation_balloon(const math::Point2<int>& point);
  void buy_vegetation(const std::shared_ptr<Vegetation>& vegetation,
                      const std::weak_ptr<ShopRidgeNode>& node);
  void close_balloon();
  void show_sell_popup(ShopRidgeNode* node, const math::Point2<int>& point);
  void sell_vegetation(Vegetation* vegetation);
  void close_sell_popup();
  math::Point2<int> cursor_position() const;

  const std::list<std::shared_ptr<ShopRidgeNode>>& nodes() const { return nodes_; }
  ShopRidgeNode* hovered_node() const { return hovered_node_; }
  ShopRidgeNode* ridge_node_to_buy() const { return ridge_node_to_buy_; }
  const std::shared_ptr<ShopPanel>& vegetation_panel() const { return vegetation_panel_; }
  const std::shared_ptr<ShopPanel>& sell_panel() const { return sell_panel_; }
  const std::shared_ptr<ShopPanel>& ridge_panel() const { return ridge_panel_; }

  // Where an offer was last sent (it may still be fading there) and the bed
  // it serves, null for none.
  math::Point2<int> offer_target(const ShopPanel& panel) const { return panel_target_of_(panel); }
  Ridge* offer_bed(const ShopPanel& panel) const;

  void create_vegetation_panel();
  void create_sell_panel();
  void create_ridge_panel();

 private:
  std::shared_ptr<ShopRidgeNode> node_ptr_(const ShopRidgeNode* node) const;
  std::shared_ptr<ShopRidgeNode> first_empty_node_() const;
  // The point is on an offer of the hovered bed or between it and the bed.
  bool on_offer_of_hovered_bed_(const math::Point2<int>& position) const;
  // The first bed the panel serves where it stays clear of the other panels
  // shown, else null.
  std::shared_ptr<ShopRidgeNode> node_clear_of_panels_(const std::shared_ptr<ShopPanel>& panel,
                                                       bool (*serves)(const ShopRidgeNode&)) const;
  // Where the panel was last sent (else where it stands).
  math::Point2<int> panel_target_of_(const ShopPanel& panel) const;
  // The panel at the point covers where the other one was sent.
  bool panel_covers_(const ShopPanel& panel, const math::Point2<int>& at, const ShopPanel& other) const;
  // Another panel shown stands (or is on its way) where the panel would cover it at the point.
  bool covers_other_panel_(const ShopPanel& panel, const math::Point2<int>& at) const;
  // The offers shown, `first` first, each on a bed it serves and clear of
  // those before it: an offer on a bed that no longer takes it or under
  // another goes to another bed of its kind, or hides till one is hovered.
  void settle_offers_(const ShopPanel* first);
  // Every offer placed again, as after a purchase or a sale.
  void place_offers_();
  std::shared_ptr<ShopPanel> make_panel_(const std::string& button, const std::string& label,
                                         const std::string& price_line, bool& created);
  void place_panel_(ShopPanel& panel, const ShopRidgeNode& node, bool at_once) const;
  math::Point2<int> panel_target_(const ShopPanel& panel, const ShopRidgeNode& node) const;
  void bind_vegetation_(const std::shared_ptr<ShopRidgeNode>& node);
  void bind_sell_(const std::shared_ptr<ShopRidgeNode>& node);
  void bind_ridge_(const std::shared_ptr<ShopRidgeNode>& node);
  void choose_backgrounds_();
  std::string panels_path_() const;
  bool vegetation_on_offer_() const;

  Game* game_;
  ShopRidgeNode* hovered_node_ = nullptr;
  ShopRidgeNode* ridge_node_to_buy_ = nullptr;
  math::Point2<int> popup_origin_{0, 0};
  ShopControl* shop_ = nullptr;
  std::wstring name_;
  std::wstring description_;
  std::int32_t ridge_price_ = 0;
  Quib::MemoryImage* image_ = nullptr;
  std::list<std::shared_ptr<ShopRidgeNode>> nodes_;
  std::shared_ptr<ShopPopup> popup_;
  std::shared_ptr<VegetationBalloon> vegetation_balloon_;
  std::shared_ptr<ShopPanel> vegetation_panel_;
  Ridge* vegetation_panel_ridge_ = nullptr;
  std::shared_ptr<ShopPanel> sell_panel_;
  // Where each panel was last sent; it may still be fading there.
  mutable std::map<const ShopPanel*, math::Point2<int>> panel_targets_;
  Ridge* sell_panel_ridge_ = nullptr;
  std::shared_ptr<ShopPanel> ridge_panel_;
  Ridge* ridge_panel_ridge_ = nullptr;
  std::int32_t cached_money_ = 0;
};

}  // namespace orvan::velmora
