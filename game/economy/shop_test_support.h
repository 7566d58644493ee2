/*
 * Stands in for the shop view and builds a small farm game for tests. The recording classes store
 * what an item asks of the view in public fields and open nothing, so a test can read the request
 * back and run the stored callbacks itself. ShopGame sets up the world data before it makes the
 * game and undoes its static hooks in the destructor; ShopWorld adds money, an optional skin and
 * the recording shop on top. Member order matters in both, since later members use earlier ones
 * and are destroyed before them.
 */
#pragma once
// Farm shop tests: a recording shop view (panels, popups, the plant choice
// balloon) and a game on "location_1" of testdata/shop (three ridges and
// two for sale, base ridge price 90) with a skin holding the shop's texts.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/economy/trader.h"
#include "game/objects/item_test_support.h"
#include "game/economy/shop_item.h"
#include "game/economy/shop_view.h"
#include "game/objects/vegetation.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/user.h"
#include "game/world/world_test_support.h"
#include "libs/config/xml_document.h"
#include "libs/properties/property_manager.h"
#include "tandel/skin/skinned_test_support.h"

namespace orvan::velmora::shop_test {

// Keeps the last value given to each setter, so a second call overwrites the first. Nothing is
// laid out or faded: position returns the last target immediately, and update reports no redraw.
class RecordingPanel : public ShopPanel {
 public:
  RecordingPanel(std::string path, bool fading) : skin_path(std::move(path)), fading(fading) {}
  void set_background(const std::string& image_path) override { background = image_path; }
  void add_button(const std::string& path, const std::wstring& text) override {
    button_path = path;
    label = text;
  }
  void set_action(Action a) override { action = std::move(a); }
  void add_price_line(const std::string& path) override { price_path = path; }
  void set_price_line(const std::wstring& text) override { price = text; }
  // The panel jumps in both cases; at_once only records which kind of move was asked for.
  void move_to(const math::Point2<int>& point, bool now) override {
    where = point;
    at_once = now;
  }
  math::Point2<int> position() const override { return where; }
  int width() const override { return panel_width; }
  int height() const override { return 20; }
  void set_visible(bool v) override { visible = v; }
  bool is_visible() const override { return visible; }
  bool update(float) override { return false; }
  // Plays a button press by running the stored action with the centre (0, 0); without an action it
  // does nothing.
  void press() {
    if (action) action(math::Point2<int>(0, 0));
  }

  int panel_width = 40;
  std::string skin_path;
  bool fading;
  std::string background;
  std::string button_path;
  std::wstring label;
  std::string price_path;
  std::wstring price;
  Action action;
  math::Point2<int> where{0, 0};
  bool at_once = false;
  bool visible = true;
};

// Closing only notes the target point. The object stays in RecordingShop::popups, so a test can
// look at it afterwards.
class RecordingPopup : public ShopPopup {
 public:
  void close(const math::Point2<int>& point) override {
    closed = true;
    to = point;
  }
  bool closed = false;
  math::Point2<int> to{0, 0};
};

// Starts open and changes only through close or a direct write to the field, which lets a test
// play a balloon that was closed from elsewhere.
class RecordingBalloon : public VegetationBalloon {
 public:
  bool update(float) override { return false; }
  bool is_open() const override { return open; }
  void close() override { open = false; }
  bool open = true;
};

class RecordingOnClick : public ShopItemOnClickControl {};

// Contents go into lists in call order, and plain requests raise counters. The lists share
// ownership of the panels and popups, so these live as long as the shop even when the item lets go
// of them.
class RecordingShop : public ShopControl {
 public:
  // Records the item only. resolve_shop_click is not run, so the item's on_click is not asked and
  // no popup content is built.
  void show_buy_popup(ShopItem* item, const math::Point2<int>&) override {
    buy_popup_items.push_back(item);
  }
  void hide_tutorial_balloon() override { ++tutorial_hidden; }
  math::Point2<int> cursor_position() const override { return cursor; }
  std::shared_ptr<ShopPanel> create_panel(const std::string& path, bool fading) override {
    panels.push_back(std::make_shared<RecordingPanel>(path, fading));
    // Copied at creation, so a test must set the shop's panel_width before the item makes its
    // controls.
    panels.back()->panel_width = panel_width;
    return panels.back();
  }
  std::shared_ptr<ShopPopup> open_buy_item_popup(const BuyItemPopupContent& content,
                                                 const math::Point2<int>&) override {
    // The content is copied with its buy and close callbacks, which a test can call to play the
    // player's choice. Buy and sell popups share the popups list, so its indexes match buy_popups
    // only while no sell popup was opened.
    buy_popups.push_back(content);
    popups.push_back(std::make_shared<RecordingPopup>());
    return popups.back();
  }
  std::shared_ptr<ShopPopup> open_sell_vegetation_popup(const SellVegetationPopupContent& content,
                                                        const math::Point2<int>&) override {
    sell_popups.push_back(content);
    popups.push_back(std::make_shared<RecordingPopup>());
    return popups.back();
  }
  std::shared_ptr<VegetationBalloon> open_vegetation_balloon(Farm&, BuyVegetation buy,
                                                             std::function<void()>,
                                                             const math::Point2<int>& point) override {
    // Only the latest balloon is kept. Calling balloon_buy with a plant plays the player's choice;
    // the close callback is dropped.
    balloon_buy = std::move(buy);
    balloon_point = point;
    balloon = std::make_shared<RecordingBalloon>();
    return balloon;
  }
  std::shared_ptr<ShopItemOnClickControl> create_buy_water_control(
      Game&, std::function<void()> bought) override {
    // The callback is kept but not run, since no water is bought here; a test calls water_bought
    // to play a purchase.
    water_bought = std::move(bought);
    ++water_controls;
    return std::make_shared<RecordingOnClick>();
  }
  void show_bouquets_screen() override { ++bouquet_screens; }

  std::vector<ShopItem*> buy_popup_items;
  int tutorial_hidden = 0;
  math::Point2<int> cursor{0, 0};
  // Width of the panels made from now on.
  int panel_width = 40;
  std::vector<std::shared_ptr<RecordingPanel>> panels;
  std::vector<BuyItemPopupContent> buy_popups;
  std::vector<SellVegetationPopupContent> sell_popups;
  std::vector<std::shared_ptr<RecordingPopup>> popups;
  BuyVegetation balloon_buy;
  math::Point2<int> balloon_point{0, 0};
  std::shared_ptr<RecordingBalloon> balloon;
  std::function<void()> water_bought;
  int water_controls = 0;
  int bouquet_screens = 0;
};

inline const std::string folder = std::string(TESTDATA_DIR) + "/shop";
inline const std::string panels_path = "root/locations/location_1/shop_control/click_obj_buttons/";

// A language skin from an empty text file, made after the farm (whose
// storages would ask it for pictures it does not have) and over the
// property managers of the game's world.
class ShopSkin {
 public:
  // The old paths are saved before they are replaced, and the skin is created last, when both
  // paths already lead to the file written here.
  ShopSkin() {
    tandel::test::write_file(folder_ / "xml/skin.xml", "<?xml version=\"1.0\"?>\n<texts/>\n");
    saved_skin_ = tandel::skin_file_path();
    saved_language_ = tandel::skin_language_file();
    tandel::set_skin_file_path(folder_ / "xml/skin.xml");
    tandel::set_skin_language_file(folder_ / "xml/skin.xml");
    tandel::create_skin(nullptr);
  }
  // The skin goes first, while its paths still lead to the temporary folder; folder_ itself is
  // destroyed after this body.
  ~ShopSkin() {
    tandel::destroy_skin();
    tandel::set_skin_file_path(saved_skin_);
    tandel::set_skin_language_file(saved_language_);
  }
  ShopSkin(const ShopSkin&) = delete;
  ShopSkin& operator=(const ShopSkin&) = delete;

 private:
  platform::test_support::TempFolder folder_{"shop_skin"};
  std::string saved_skin_;
  std::string saved_language_;
};

// The items, skills and "location_1" farm of the shop's data folder, with
// three ridges installed and two for sale.
class ShopGame {
 public:
  ShopGame() : items(folder) {
    Game::set_farm_maker(nullptr);
    document.load(folder + "/location_1.xml");
    // The hooks are static and capture this, so they must be cleared before the object goes away.
    // A name other than "location_1" gets null.
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
    Trader::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
    const std::string ridges = "root/locations/location_1/farm/ridges/";
    items.set_property(ridges + "at_start", "ridges_count", "3");
    items.set_property(ridges + "not_installed", "ridges_count", "2");
    // Places the installed ridges at 100, 200 and 300 across, 300 down; the loop after it puts
    // those for sale at 100 and 200 across, 500 down.
    for (int i = 1; i <= 3; ++i)
      items.set_property(ridges + "at_start/ridge_" + std::to_string(i), "position",
                         std::to_string(100 * i) + "; 300");
    for (int i = 1; i <= 2; ++i)
      items.set_property(ridges + "not_installed/ridge_" + std::to_string(i), "position",
                         std::to_string(100 * i) + "; 500");
    FarmHost host;
    host.profile = [this] { return &user; };
    Farm::set_host(std::move(host));
    // Made only after the documents, ridge properties and profile are in place, so that they are
    // there when set_location gives the game its farm.
    game = std::make_unique<Game>();
    game->events().set_sound_player({});
    game->set_location("location_1");
    farm = game->current_farm();
  }
  // Farm and game are released while the hooks still answer; clearing the hooks first would leave
  // a lookup during teardown without data.
  ~ShopGame() {
    farm.reset();
    game.reset();
    Farm::set_host({});
    Trader::set_location_documents(nullptr);
    Farm::set_location_documents(nullptr);
  }
  ShopGame(const ShopGame&) = delete;
  ShopGame& operator=(const ShopGame&) = delete;

  test::ItemWorld items;
  tandel::xml::Document document;
  User user{"tester", "1"};
  std::unique_ptr<Game> game;
  std::shared_ptr<Farm> farm;
};

class ShopWorld {
 public:
  // Without the skin the storages' levels can be installed (they ask the
  // skin for pictures it does not have); texts are empty then.
  explicit ShopWorld(bool skinned = true) {
    world.game->set_money(1000);
    if (!skinned) return;
    skin_world.emplace();
    tandel::Skin* skin = tandel::Skin::instance();
    skin->set_text("root/delimiter/@text", L",");
    skin->set_text("root/shop_screen_farm/price/@text", L"%price%");
    skin->set_text("root/shop_screen_farm/buy_item_price/@text", L"Price: %price%");
    skin->set_text("root/shop_screen_farm/sell_item_price/@text", L"%price%");
    skin->set_text("root/item_names/@ridge", L"Bed");
    skin->set_text("root/item_names/@rose", L"Rose");
    skin->set_text("root/shop_screen_farm/desc/@ridge", L"One more bed");
    skin->set_text("root/button/buy_ridge/@label", L"Buy bed");
    // Each of the 28 properties (4 kinds by 7 keys) has its own key as value, so a panel's
    // recorded background tells which key the item chose.
    for (const char* kind : {"ridges", "well", "water_storage", "product_storage"})
      for (const char* key : {"buy_img", "cant_buy_img", "buy_veg_img", "cant_buy_veg_img",
                              "sell_veg_img", "buy_rig_img", "cant_buy_rig_img"})
        lang(panels_path + kind, key, key);
  }

  static void lang(const std::string& group, const std::string& name, const std::string& value) {
    test::set_property_value(*properties::lang_property_manager(), group, name, value);
  }
  std::shared_ptr<Vegetation> plant(const std::string& name) {
    auto vegetation = std::make_shared<Vegetation>();
    vegetation->set_name(name);
    return vegetation;
  }

  ShopGame world;
  std::optional<ShopSkin> skin_world;
  // Bound to the game that world owns, so world has to stay declared above it.
  Game& game = *world.game;
  Farm& farm = *world.farm;
  RecordingShop shop;
};

}  // namespace orvan::velmora::shop_test
