/*
 * Shows a farm's shop: the farm picture with its things, the offers on it, and the popups and
 * lesson balloons above them. rebuild_items fills items_ from the location's XML; pointer events
 * then pick an item from that list, and a press leads through show_buy_popup to open_popup and its
 * grow animation. update moves offers, animations and balloons on and marks the view dirty where
 * something changed. Frames put away during an event wait in closed_frames_ until the next update,
 * because the click being handled may come from inside them. Callers get handles that check
 * whether the view still lives before they use it.
 */
#include "game/screens/shop_view_control.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/data_paths.h"
#include "game/app/resource_manager.h"
#include "game/controls/kept_in_view.h"
#include "game/controls/place_balloon.h"
#include "game/controls/shop_button_ctrl.h"
#include "game/controls/stats_panel.h"
#include "game/controls/whether_time_control.h"
#include "game/economy/ridges_shop_item.h"
#include "game/economy/shop_item.h"
#include "game/economy/shop_ridge_node.h"
#include "game/economy/shop_item_prototypes.h"
#include "game/objects/come_up_control_from_point_controller.h"
#include "game/screens/buy_shop_item_control.h"
#include "game/screens/buy_vegetation_control.h"
#include "game/screens/buy_water_control.h"
#include "game/screens/sell_shop_vegetation.h"
#include "game/world/cursor_manager.h"
#include "game/world/farm.h"
#include "game/world/obstacle.h"
#include "game/world/ridge.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/user.h"
#include "libs/config/xml_document.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/basic_static.h"
#include "tandel/controls/static_text.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* popup_frame = "root/buy_shop_item_screen/rubber_back";
constexpr const char* shop_view_balloon_frame = "root/tutorial/baloon";
constexpr const char* panel_button_style = "root/button_styles/shop";

// One opener shared by the setter and show_bouquets_screen. As a static inside a function it is
// built at first use, whatever the start-up order of the other globals.
std::function<std::shared_ptr<tandel::BasicScreen>(Game&)>& bouquets_opener() {
  static std::function<std::shared_ptr<tandel::BasicScreen>(Game&)> opener;
  return opener;
}

// A shop item's button panel on the view: a fading one moves with a
// cross-fade, the others jump.
class ShopButtonPanel : public ShopPanel {
 public:
  // The panel adds its control to the view at once. With an empty skin path or no skin it keeps
  // the control's default place, and the caller has to move it.
  ShopButtonPanel(tandel::Control& parent, const std::string& skin_path, bool fading)
      : fading_(fading), ctrl_(std::make_shared<ShopButtonCtrl>()) {
    parent.add_child(*ctrl_);
    if (!skin_path.empty())
      if (tandel::Skin* skin = tandel::Skin::instance()) {
        const math::Point2<int> at = skin->position(skin_path);
        ctrl_->set_position(at);
        // Place and fade target are set to the same point, so the panel starts at rest and does
        // not fade in from elsewhere.
        ctrl_->move_to(at);
        ctrl_->update(0.0f);
      }
  }
  // The view was given the control by reference, so the control is taken off it before this panel
  // lets go of its share.
  ~ShopButtonPanel() override { ctrl_->detach(); }

  void set_background(const std::string& image_path) override {
    ctrl_->set_background(ResourceManager::instance().get_image("shop", image_path));
    ctrl_->fit_to_background();
  }
  void add_button(const std::string& skin_path, const std::wstring& label) override {
    auto button = std::make_shared<tandel::StringButton>(*ctrl_, skin_path, panel_button_style,
                                                         nullptr);
    button->set_text(label);
    tandel::StringButton* raw = button.get();
    // The button is captured as a plain pointer because the action is stored in that button: a
    // shared pointer would make it own itself and never be freed.
    button->set_action([this, raw] {
      if (!action_) return;
      // The action receives the button's middle on the screen, which popups grow from: a button at
      // (100, 200) of 40 by 20 gives (120, 210).
      const math::Point2<int> at = raw->absolute_position();
      const math::Dimensions2<int> size = raw->dimensions();
      // Runs from a local copy, since the action may set another action or bring this panel down
      // while it is still running.
      Action action = action_;
      action(math::Point2<int>(at.x() + size.width() / 2, at.y() + size.height() / 2));
    });
    ctrl_->add_control(button);
  }
  void set_action(Action action) override { action_ = std::move(action); }
  void add_price_line(const std::string& skin_path) override {
    price_ = std::make_unique<tandel::TextSpotProp>(ctrl_.get(), skin_path, std::string(),
                                                    properties::lang_property_manager_id);
    price_->spot().set_align(1);
    price_->spot().set_rect_alignment_hor(1);
    price_->spot().set_rect_alignment_ver(1);
    // Remembers the size the skin gave before a text is set; set_price_line restores it after each
    // layout.
    price_size_ = price_->spot().dimensions();
    ctrl_->add_spot(price_->spot_ptr());
  }
  void set_price_line(const std::wstring& text) override {
    // A panel without a price line ignores the text, so callers need not know which kind they
    // hold.
    if (!price_) return;
    price_->spot().set_text(text);
    price_->spot().update_layout();
    // The layout shrinks the spot to its text; the line is centred in the place it was given.
    price_->spot().set_dimensions(price_size_);
    ctrl_->mark_dirty();
  }
  std::wstring price_line() const override {
    return price_ ? price_->spot().text() : std::wstring();
  }
  void set_hover_text(const std::wstring& text) override {
    // An empty text takes the tooltip away instead of showing an empty frame.
    ctrl_->set_tooltip(text.empty() ? nullptr : tandel::make_text_tooltip("root/tooltip", text));
  }
  void move_to(const math::Point2<int>& point, bool at_once) override {
    // A hidden panel jumps even if it is a fading one: nobody would see the fade, and it would
    // otherwise appear halfway through it.
    if (at_once || !fading_ || !ctrl_->is_visible()) {
      ctrl_->set_position(point);
      // The fade's target follows so that a later fade starts from here.
      ctrl_->move_to(point);
      // Steps the control until it reports nothing left to do, so a cross-fade already under way
      // ends here and cannot carry on after the jump.
      while (ctrl_->update(1.0f)) {
      }
      return;
    }
    ctrl_->move_to(point);
  }
  math::Point2<int> position() const override { return ctrl_->position(); }
  int width() const override { return ctrl_->dimensions().width(); }
  int height() const override { return ctrl_->dimensions().height(); }
  void set_visible(bool visible) override { ctrl_->set_visible(visible); }
  bool is_visible() const override { return ctrl_->is_visible(); }
  bool update(float dt) override { return ctrl_->update(dt); }

  ShopButtonCtrl& ctrl() const { return *ctrl_; }

 private:
  bool fading_;
  std::shared_ptr<ShopButtonCtrl> ctrl_;
  std::unique_ptr<tandel::TextSpotProp> price_;
  math::Dimensions2<int> price_size_;
  Action action_;
};

// A handle to one popup of the view. It may outlive both: the vitality token is asked before view_
// is touched, and the generation tells the view whether its popup is still the one meant.
class ViewPopup : public ShopPopup {
 public:
  ViewPopup(ShopViewControl& view, std::uint64_t generation)
      : view_(&view), alive_(view.vitality()), generation_(generation) {}
  void close(const math::Point2<int>& to) override {
    if (alive_.alive()) view_->close_popup_of(generation_, to);
  }

 private:
  ShopViewControl* view_;
  VitalityToken alive_;
  std::uint64_t generation_;
};

// A handle to one plant choice. It counts as open while the view lives, still holds this very
// frame, and the frame is attached; choice_ is a plain pointer and is used only behind that test.
class ViewVegetationBalloon : public VegetationBalloon {
 public:
  ViewVegetationBalloon(ShopViewControl& view, std::shared_ptr<tandel::Tooltip> frame,
                        BuyVegetationControl* choice)
      : view_(&view), alive_(view.vitality()), frame_(std::move(frame)), choice_(choice) {}
  bool update(float dt) override { return is_open() && choice_->update_blink(dt); }
  bool is_open() const override {
    // The token comes first: the view pointer may dangle once the view is gone, and && stops
    // before it is followed.
    return alive_.alive() && view_->vegetation_balloon() == frame_.get() &&
           frame_->parent() != nullptr;
  }
  void close() override {
    // Guarded so that an old handle cannot close a choice opened after its own.
    if (is_open()) view_->close_vegetation_balloon();
  }

 private:
  ShopViewControl* view_;
  VitalityToken alive_;
  std::shared_ptr<tandel::Tooltip> frame_;
  BuyVegetationControl* choice_;
};

// Paints a control into a picture of its own size, which the popup animation can scale while the
// control itself is hidden or already detached. Sides are at least 1, so an empty control still
// yields a picture.
std::shared_ptr<Quib::MemoryImage> snapshot_of(tandel::Control& control) {
  const math::Dimensions2<int> size = control.dimensions();
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(std::max(1, size.width()), std::max(1, size.height()));
  image->Clear();
  Quib::Graphics g(image.get());
  // The control is switched visible for the drawing and then put back, as open_popup hides the
  // frame before the animation asks for its picture.
  const bool visible = control.is_visible();
  control.set_visible(true);
  control.draw_to(g, 0, 0);
  control.set_visible(visible);
  return image;
}

}  // namespace

// An empty opener is allowed: show_bouquets_screen then does nothing.
void set_bouquets_screen_opener(std::function<std::shared_ptr<tandel::BasicScreen>(Game&)> opener) {
  bouquets_opener() = std::move(opener);
}

// The size comes from the farm's picture, or 800 by 600 without one, and the view is centred in
// its parent: 800 in a parent 1024 wide starts at 112. The dial must exist before rebuild_items,
// which sets its weather. Without a game there is no stats panel and no offers.
ShopViewControl::ShopViewControl(tandel::Control& parent, Farm& farm)
    : tandel::Control(parent, std::string()), farm_(&farm) {
  Game* game = farm.game();
  if (game != nullptr) stats_panel_ = std::make_unique<ItemStatControl>(*this, *game);
  weather_dial_ = std::make_unique<WhetherTimeControl>(*this, "root/game_screen/whether_time_ctrl");
  weather_dial_->set_small(true);
  weather_overlay_ = weather_overlay_image(farm.location_name(), farm.weather());
  background_ = ResourceManager::instance().get_image(farm.location_name(),
                                                      "data/game/farms/" + farm.location_name());
  const int width = background_ != nullptr ? background_->GetWidth() : 800;
  const int height = background_ != nullptr ? background_->GetHeight() : 600;
  set_dimensions({width, height});
  const math::Dimensions2<int> outer = parent.dimensions();
  set_position({(outer.width() - width) / 2, (outer.height() - height) / 2});
  rebuild_items();
  if (game != nullptr && game->day() > 0) game->set_mark("first_vegetation");
}

ShopViewControl::~ShopViewControl() {
  // Items hold panels made on this view; they go before the view's parts.
  hovered_ = nullptr;
  ridges_item_ = nullptr;
  items_.clear();
  controllers_.clear();
}

// Null is a normal answer, for weather without a picture of its own; draw then leaves the overlay
// out.
Quib::MemoryImage* ShopViewControl::weather_overlay_image(const std::string& location, int weather) {
  if (weather == 1)
    return ResourceManager::instance().get_image("common", "data/game/farms/" + location + "_sun");
  if (weather == 2)
    return ResourceManager::instance().get_image("common", "data/game/farms/" + location + "_rain");
  return nullptr;
}

// Starts the offers afresh from the location's list. Popups are put away without the shrink
// animation, then the plain pointers into items_ are cleared, then the items themselves, so
// nothing points at an item that has gone.
void ShopViewControl::rebuild_items() {
  // Open popups act on the items that go now: they go with them.
  if (popup_) {
    popup_->detach();
    closed_frames_.push_back(std::move(popup_));
  }
  close_vegetation_balloon();
  hovered_ = nullptr;
  ridges_item_ = nullptr;
  items_.clear();
  farm_->marks_obstacle().refresh();
  Game* game = farm_->game();
  std::wstring list;
  if (game != nullptr &&
      location_xml(farm_->location_name()).get_attribute("farm/shop/buy", "items", list)) {
    // Narrows character by character, which holds for plain ASCII item names; other letters would
    // be mangled.
    const std::string kinds(list.begin(), list.end());
    for (const std::shared_ptr<ShopItem>& item : create_offered_shop_items(*game, kinds, this)) {
      items_.push_back(item);
      // The first ridges item in the list is remembered, since the bed balloon and covers_kept_
      // need it; a later one would be an ordinary item here.
      if (ridges_item_ == nullptr)
        ridges_item_ = dynamic_cast<RidgesShopItem*>(item.get());
    }
  }
  weather_dial_->set_weather(farm_->weather());
  // The order is the priority: the water balloon gives way to the first plant's, and the sell
  // balloon to both, so each has to be decided before the next.
  show_first_vegetation_balloon();
  // Water the barrels lack goes before flowers to sell.
  show_buy_water_balloon();
  show_sell_prod_balloon();
  mark_dirty();
}

// Finds where the first plant's balloon points, in the view's coordinates. The bed's own place
// serves until the seeds panel is visible; then it is the middle of the panel's top edge, so a
// panel at (300, 200) and 60 wide gives (330, 200). False means there is nothing to point at, and
// out should not be used.
bool ShopViewControl::balloon_anchor_(math::Point2<int>& out) const {
  if (ridges_item_ == nullptr || !ridges_item_->vegetation_panel_position(out)) return false;
  // The balloon points at the seeds panel over the bed, never covering its button.
  const std::shared_ptr<ShopPanel>& panel = ridges_item_->vegetation_panel();
  if (panel && panel->is_visible())
    out = {panel->position().x() + panel->width() / 2, panel->position().y()};
  return true;
}

void ShopViewControl::update(float dt) {
  // Frames parked by earlier events are released here, when the clicks that closed them have
  // returned.
  closed_frames_.clear();
  if (stats_panel_) stats_panel_->update_quest_button(dt);
  // Every item is updated, and one that reports a change is enough for a redraw.
  for (const std::shared_ptr<ShopItem>& item : items_)
    if (item->update(dt)) mark_dirty();
  if (!controllers_.empty()) {
    update_controllers(controllers_, dt);
    mark_dirty();
  }
  if (ridges_item_ != nullptr) {
    math::Point2<int> anchor;
    if (first_vegetation_balloon_) {
      // The balloon follows its anchor at each update, because the seeds panel moves from bed to
      // bed.
      if (balloon_anchor_(anchor)) place_balloon(*first_vegetation_balloon_, anchor.x(), anchor.y(), 20);
      // A flipped balloon whose right edge passes 800, such as one at 620 that is 200 wide, is
      // dropped and made anew, so that it is placed again from an unflipped start.
      if (first_vegetation_balloon_->is_flipped_horizontally() &&
          first_vegetation_balloon_->position().x() +
                  first_vegetation_balloon_->dimensions().width() >
              800)
        show_first_vegetation_balloon();
    } else if (!ridges_item_->vegetation_panel() || !ridges_item_->vegetation_panel()->is_visible()) {
      // While no seeds panel is visible the balloon is tried again, so it appears as soon as a bed
      // offers an anchor. The call returns without one when the lesson is done.
      show_first_vegetation_balloon();
    }
  }
  // The offers move as beds are hovered and bought.
  if (!lessons_held_) {
    if (buy_water_balloon_) keep_lesson_(*buy_water_balloon_, buy_water_steady_, buy_water_place_, dt);
    if (sell_prod_balloon_) keep_lesson_(*sell_prod_balloon_, sell_prod_steady_, sell_prod_place_, dt);
  }
  // The balloon is tested again here because the step above may have dropped it without making a
  // new one.
  if (blink_timer_ > 0.0f && first_vegetation_balloon_) {
    blink_timer_ -= dt;
    if (blink_timer_ <= 0.0f) {
      // With blink_count_ 5 the balloon, hidden at the start, is toggled at five expiries and ends
      // visible. The sixth finds 0, leaves the timer run out, and the blinking stops. An even
      // count would end hidden.
      if (blink_count_ > 0) {
        blink_timer_ = blink_time_;
        first_vegetation_balloon_->set_visible(!first_vegetation_balloon_->is_visible());
      }
      blink_count_ -= 1;
      mark_dirty();
    }
  }
  farm_->marks_obstacle().update_from_marks(dt);
}

// Takes a point in the view's coordinates. Where items overlap, the earlier in the list wins; the
// pointer returned is good until the items are rebuilt.
ShopItem* ShopViewControl::find_item_at(const math::Point2<int>& point) const {
  for (const std::shared_ptr<ShopItem>& item : items_)
    if (item->hit_test(point)) return item.get();
  return nullptr;
}

// Call this after something opens or closes under a resting pointer: no move event comes then, so
// the screen system has to be told. It needs no view, which lets the opening animation's callback
// use it without capturing one.
void ShopViewControl::pointer_follows_(bool popup_opened) {
  GameSession* session = GameSession::instance();
  if (session == nullptr || session->app() == nullptr) return;
  FarmScreenSystem& screens = session->app()->farm_screen_system();
  // A popup opens over whatever a tooltip explained, as a screen pushed does.
  if (popup_opened) screens.hide_tooltip();
  screens.follow_pointer();
}

// Takes a screen point and turns it into the view's coordinates: (500, 300) with the view at (112,
// 84) is (388, 216). The hit test is repeated because hovered_ may be kept while the pointer is on
// the item's own offer, where the item's cursor would be wrong.
int ShopViewControl::pointer_shape(math::Point2<int> at) const {
  // The item under the pointer says what a press does (buy, sell), never
  // through an open popup or plant choice.
  const math::Point2<int> origin = absolute_position();
  const math::Point2<int> point(at.x() - origin.x(), at.y() - origin.y());
  const bool choice_open = vegetation_frame_ && vegetation_frame_->parent() != nullptr;
  if (hovered_ == nullptr || is_popup_open() || choice_open || !hovered_->hit_test(point))
    return cursor_normal;
  return hovered_->cursor_kind();
}

std::shared_ptr<tandel::Tooltip> ShopViewControl::tooltip() const {
  // Only the item under the pointer speaks, and never through an open popup.
  const math::Point2<int> origin = absolute_position();
  const math::Point2<int> at(cursor_.x() - origin.x(), cursor_.y() - origin.y());
  const bool choice_open = vegetation_frame_ && vegetation_frame_->parent() != nullptr;
  const std::wstring text =
      hovered_ != nullptr && !is_popup_open() && !choice_open && hovered_->hit_test(at)
          ? hovered_->hover_text()
          : std::wstring();
  if (text.empty()) return tandel::Control::tooltip();
  // The last tooltip is kept and handed out again while the text stays the same, so repeated calls
  // give the same object; a changed text, such as a new price, makes a new one.
  if (!item_tooltip_ || item_tooltip_->text() != text)
    item_tooltip_ = tandel::make_text_tooltip("root/tooltip", text);
  return item_tooltip_;
}

// Key presses are left out, so Escape and Enter have to reach an open popup by another way than
// this view.
tandel::EventInterest ShopViewControl::accepts_event(const tandel::events::Event& event) {
  return dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr ||
         dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr;
}

// Returns false on every path, so the view watches the pointer without keeping events from others.
// Events already taken by a control above are looked at too, since they may mean that the pointer
// has left an item.
tandel::EventTaken ShopViewControl::on_event(const tandel::events::Event& event) {
  const auto* cursor = dynamic_cast<const tandel::CursorEvent*>(&event);
  // Kept in screen coordinates and updated for taken events as well, because tooltip() compares it
  // with the item later, outside any event.
  if (cursor != nullptr) cursor_ = cursor->position();
  if (cursor == nullptr) return false;
  const math::Point2<int> origin = absolute_position();
  const math::Point2<int> point(cursor_.x() - origin.x(), cursor_.y() - origin.y());
  const bool moved = dynamic_cast<const tandel::PositionEvent*>(&event) != nullptr;
  if (event.taken_by() != nullptr) {
    // The pointer went onto a control over the view (an offer's button, the
    // screen's buttons): it left the item it was on, unless it is that item's
    // own offer. However fast it went, no offer stays for an item left.
    if (moved && hovered_ != nullptr && !hovered_->keeps_hover_at(point)) {
      ShopItem* left = hovered_;
      // Cleared before hover_out runs, so whatever that call sets off in the view already finds no
      // item under the pointer. The move branch below keeps the same order.
      hovered_ = nullptr;
      left->hover_out();
      mark_dirty();
    }
    return false;
  }
  if (moved) {
    ShopItem* item = find_item_at(point);
    if (hovered_ != nullptr && hovered_ != item) {
      ShopItem* left = hovered_;
      hovered_ = nullptr;
      left->hover_out();
      mark_dirty();
    }
    // An item already hovered is not entered again; it just gets the move, so hover_in and
    // hover_out stay paired.
    if (item != nullptr && item != hovered_) {
      item->hover_in();
      hovered_ = item;
      mark_dirty();
    }
    if (hovered_ != nullptr) hovered_->on_mouse_move(point);
  } else if (dynamic_cast<const tandel::SelectPressEvent*>(&event) != nullptr) {
    // Passes the screen point, not the view's: open_popup stores it as the click point, and
    // animate_ does the conversion.
    if (ShopItem* item = find_item_at(point)) show_buy_popup(item, cursor_);
  }
  return false;
}

// Paints from back to front: farm, weather, marks, things, offers, and last the growing or
// shrinking popup pictures, which must lie over the offers.
void ShopViewControl::draw(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  if (weather_overlay_ != nullptr) g.DrawImage(weather_overlay_, 0, 0);
  farm_->marks_obstacle().draw(g);
  // The farm's things with a picture (barrel, box, well, stones), as the field shows them.
  std::vector<Obstacle*> shown;
  for (const std::shared_ptr<Obstacle>& obstacle : farm_->obstacles())
    if (obstacle && obstacle->image() != nullptr) shown.push_back(obstacle.get());
  // A stable sort keeps the farm's order among equal priorities, so overlapping things do not swap
  // places between two draws.
  std::stable_sort(shown.begin(), shown.end(),
                   [](const Obstacle* a, const Obstacle* b) { return a->draw_priority() < b->draw_priority(); });
  for (Obstacle* obstacle : shown) obstacle->draw(g);
  for (const std::shared_ptr<ShopItem>& item : items_) item->draw(g);
  draw_controllers(controllers_, g);
}

// popup_ stays set after a close, so the parent, not the pointer, tells whether a popup is open.
bool ShopViewControl::is_popup_open() const { return popup_ && popup_->parent() != nullptr; }

// Animates a snapshot between the click point and the popup's place; reverse shrinks it. The popup
// must still be placed and hold its size when this is called, but may be detached right after. An
// empty finished is passed for closing, where nothing is left to do.
void ShopViewControl::animate_(bool reverse, std::function<void()> finished) {
  if (!popup_) return;
  const math::Point2<int> at = popup_->position();
  const math::Dimensions2<int> size = popup_->dimensions();
  const math::Point2<int> origin = absolute_position();
  // The click point is on the screen; the animation draws in the view.
  const math::Point2<int> from(click_point_.x() - origin.x(), click_point_.y() - origin.y());
  controllers_.push_back(std::make_shared<ComeUpControlFromPointController>(
      snapshot_of(*popup_), from, at, math::Point2<int>(size.width(), size.height()), popup_time,
      std::move(finished), this, reverse));
}

void ShopViewControl::open_popup(std::shared_ptr<tandel::Control> content,
                                  const math::Point2<int>& point) {
  // Counts up even for null content, so handles of earlier popups stop working as soon as another
  // popup is asked for.
  ++popup_generation_;
  if (popup_) {
    popup_->detach();
    closed_frames_.push_back(std::move(popup_));
  }
  // Null content is the way to put the present popup away without a shrink and open nothing.
  if (!content) return;
  popup_ = std::make_shared<tandel::Tooltip>(popup_frame, std::move(content));
  // A press begun before the popup opened (the one that opened it, a double
  // click's second) acts on none of it.
  if (GameSession* session = GameSession::instance(); session != nullptr && session->app() != nullptr)
    session->app()->farm_screen_system().note_shown();
  const math::Dimensions2<int> size = popup_->dimensions();
  const math::Dimensions2<int> view = dimensions();
  // Centred in the view: a popup of 300 by 200 in a view of 800 by 600 stands at (250, 200).
  popup_->set_position({(view.width() - size.width()) / 2, (view.height() - size.height()) / 2});
  add_child(*popup_);
  click_point_ = point;
  // The real frame is attached but hidden while its picture grows; the callback below shows it
  // when the animation ends.
  popup_->set_visible(false);
  // A weak pointer, so an animation still running does not keep a replaced popup alive; if the
  // frame has gone by then, the callback does nothing.
  std::weak_ptr<tandel::Tooltip> shown = popup_;
  animate_(false, [shown] {
    if (std::shared_ptr<tandel::Tooltip> frame = shown.lock()) {
      frame->set_visible(true);
      pointer_follows_();
    }
  });
  mark_dirty();
  pointer_follows_(true);
}

// resolve_shop_click sorts a press into three cases: the item brings its own popup, the general
// buy popup is wanted, or neither. item may be null. The point is on the screen.
void ShopViewControl::show_buy_popup(ShopItem* item, const math::Point2<int>& point) {
  Game* game = farm_->game();
  if (game == nullptr) return;
  ShopClickOutcome outcome = resolve_shop_click(item, this, *game, [this] { close_popup(); });
  if (ShopItemOnClickControl* own = outcome.own_popup) {
    std::shared_ptr<tandel::Control> content;
    // The water control is recognised by identity with the one create_buy_water_control stored.
    // For another control content stays null, and open_popup then merely puts the present popup
    // away.
    if (water_control_ && water_control_.get() == dynamic_cast<BuyWaterControl*>(own)) {
      // Opening the water popup completes its lesson: the hint is noted before the balloon goes,
      // so show_buy_water_balloon does not bring it back at the next rebuild.
      if (User* user = Farm::profile()) user->add_shown_hint("buy_water");
      if (buy_water_balloon_) buy_water_balloon_->detach();
      buy_water_balloon_.reset();
      water_control_->set_close_action([this] { close_popup(); });
      content = water_control_;
    }
    open_popup(content, point);
    return;
  }
  if (!outcome.buy_popup) {
    // An item that took the click itself keeps whatever it opened.
    if (item != nullptr && item->image() == nullptr && !item->is_disabled()) open_popup(nullptr, point);
    return;
  }
  auto popup = std::make_shared<BuyShopItemControl>(outcome.content.image, outcome.content.name,
                                                    outcome.content.price_line,
                                                    outcome.content.description);
  if (outcome.content.buy) popup->set_buy_action(outcome.content.buy);
  popup->set_cancel_action(outcome.content.close);
  open_popup(popup, point);
}

// The item is not touched after buy(), and the popup closes for a null item too.
void ShopViewControl::buy_item(ShopItem* item) {
  if (item != nullptr) item->buy();
  close_popup();
}

void ShopViewControl::close_popup() {
  // A popup closes once; a second close (Escape during the shrink) is idle.
  if (!popup_ || popup_->parent() == nullptr) return;
  // A close may come while the popup is still growing and therefore hidden, so it is made visible
  // first.
  popup_->set_visible(true);
  animate_(true, nullptr);
  // Detached after animate_, which reads its place and size. popup_ keeps the frame alive, as the
  // click that closes it may come from its own button.
  popup_->detach();
  mark_dirty();
  pointer_follows_();
}

// Closes on behalf of a handle. If popup 3's handle speaks up after popup 4 has opened, the
// numbers differ and popup 4 stays. The point given becomes the one the popup shrinks to.
void ShopViewControl::close_popup_of(std::uint64_t generation, const math::Point2<int>& to) {
  if (generation != popup_generation_) return;
  click_point_ = to;
  close_popup();
}

// The caller owns the panel; the view keeps a weak pointer to find it for covers_kept_ and
// shown_panels. Expired entries are removed at each creation, so the list does not grow with every
// rebuild.
std::shared_ptr<ShopPanel> ShopViewControl::create_panel(const std::string& skin_path, bool fading) {
  auto panel = std::make_shared<ShopButtonPanel>(*this, skin_path, fading);
  panels_.remove_if([](const std::weak_ptr<ShopPanel>& each) { return each.expired(); });
  panels_.push_back(panel);
  return panel;
}

std::vector<std::shared_ptr<ShopPanel>> ShopViewControl::shown_panels() const {
  std::vector<std::shared_ptr<ShopPanel>> shown;
  for (const std::weak_ptr<ShopPanel>& weak : panels_)
    if (std::shared_ptr<ShopPanel> panel = weak.lock(); panel != nullptr && panel->is_visible())
      shown.push_back(panel);
  return shown;
}

// Tells whether a balloon's body, given on the screen, would overlap a visible offer or a bed.
// Panels and beds are placed in the view, so covers adds the view's origin before comparing.
bool ShopViewControl::covers_kept_(const Quib::Rect& body) const {
  const math::Point2<int> origin = absolute_position();
  const auto covers = [&](int x, int y, int w, int h) {
    return !body.Intersect(Quib::Rect(origin.x() + x, origin.y() + y, w, h)).IsEmpty();
  };
  for (const std::weak_ptr<ShopPanel>& weak : panels_) {
    const std::shared_ptr<ShopPanel> locked = weak.lock();
    // The cast is needed for the control's fade target, which ShopPanel does not offer.
    auto* panel = dynamic_cast<ShopButtonPanel*>(locked.get());
    if (panel == nullptr || !panel->is_visible()) continue;
    // Where it stands and where it is going.
    for (const math::Point2<int>& corner : {panel->position(), panel->ctrl().target()})
      if (covers(corner.x(), corner.y(), panel->width(), panel->height())) return true;
  }
  // Every bed, bought or for sale: the bed hint may have just pointed at it.
  if (ridges_item_ != nullptr)
    for (const std::shared_ptr<ShopRidgeNode>& node : ridges_item_->nodes()) {
      // A node may lack a ridge, an obstacle or a picture; such a bed takes up no room here and is
      // passed over.
      Obstacle* bed = node->ridge() != nullptr ? node->ridge()->obstacle().get() : nullptr;
      Quib::Image* picture = bed != nullptr ? bed->image() : nullptr;
      if (picture == nullptr) continue;
      if (covers(bed->position().x() + bed->image_offset().x(), bed->position().y() + bed->image_offset().y(),
                 picture->GetWidth(), picture->GetHeight()))
        return true;
    }
  return false;
}

// Gives keep_lesson_ the area its balloon belongs to, on the screen. The first thing whose picture
// contains the tail point wins.
Quib::Rect ShopViewControl::named_by_(const SkinPlace& place) const {
  const math::Point2<int> origin = absolute_position();
  // The farm's thing whose picture the skin points into (the barrel), else
  // the point itself.
  for (const std::shared_ptr<Obstacle>& thing : farm_->obstacles()) {
    Quib::Image* picture = thing ? thing->image() : nullptr;
    if (picture == nullptr) continue;
    const Quib::Rect rect(origin.x() + thing->position().x() + thing->image_offset().x(),
                          origin.y() + thing->position().y() + thing->image_offset().y(), picture->GetWidth(),
                          picture->GetHeight());
    const Quib::Rect tip(origin.x() + place.tail.x(), origin.y() + place.tail.y(), 1, 1);
    if (lies_within(tip, rect)) return rect;
  }
  constexpr int spot = 12;
  // With no thing there, a square round the point stands in: a tail at (400, 300) on the screen
  // gives one from (388, 288), 24 on a side.
  return {origin.x() + place.tail.x() - spot, origin.y() + place.tail.y() - spot, 2 * spot, 2 * spot};
}

// Places one lesson balloon, at its creation and then at each update. steady carries the state
// from call to call, so each balloon needs its own.
void ShopViewControl::keep_lesson_(tandel::Tooltip& balloon, SteadyPlace& steady, const SkinPlace& place,
                                   float dt) {
  // Clear of what the whole screen shows too: its counts, titles and buttons.
  const tandel::Control* root = this;
  while (root->parent() != nullptr) root = root->parent();
  // Gathered anew at each call, since the screen's controls can change, and without the balloon
  // itself, which would otherwise be in its own way.
  const std::vector<KeptArea> kept = kept_in_view(*root, &balloon);
  const BalloonCovers covers = [&](const Quib::Rect& body) {
    return covers_kept_(body) || covers_any(body, kept);
  };
  // Offers, beds and the screen's counts stay where they come.
  keep_steady_around(balloon, steady, dt, named_by_(place), 20, covers, covers);
}

std::shared_ptr<ShopPopup> ShopViewControl::open_buy_item_popup(const BuyItemPopupContent& content,
                                                                const math::Point2<int>& origin) {
  auto popup = std::make_shared<BuyShopItemControl>(content.image, content.name,
                                                    content.price_line, content.description);
  if (content.buy) popup->set_buy_action(content.buy);
  // Without a close action from the caller, cancelling falls back on the view's own close.
  popup->set_cancel_action(content.close ? content.close : [this] { close_popup(); });
  open_popup(popup, origin);
  // Made after open_popup, which has just raised the generation: made earlier, the handle would
  // carry the previous popup's number and its close would be ignored.
  return std::make_shared<ViewPopup>(*this, popup_generation_);
}

// Works like open_buy_item_popup. The sell action is passed on even if empty; the popup tests it
// before running it for Enter.
std::shared_ptr<ShopPopup> ShopViewControl::open_sell_vegetation_popup(
    const SellVegetationPopupContent& content, const math::Point2<int>& origin) {
  auto popup = std::make_shared<SellShopVegetation>(content.image, content.title, content.price_line);
  popup->set_sell_action(content.sell);
  popup->set_cancel_action(content.close ? content.close : [this] { close_popup(); });
  open_popup(popup, origin);
  return std::make_shared<ViewPopup>(*this, popup_generation_);
}

// Shows the plant choice for a bed. The lesson balloon and an earlier choice go first, so a single
// balloon points at the beds. The point is on the screen.
std::shared_ptr<VegetationBalloon> ShopViewControl::open_vegetation_balloon(
    Farm& farm, BuyVegetation buy, std::function<void()> close, const math::Point2<int>& point) {
  drop_first_vegetation_balloon();
  close_vegetation_balloon();
  auto choice = std::make_shared<BuyVegetationControl>(farm, std::move(buy), std::move(close));
  // Taken before the frame gets the choice, because the handle needs the control itself for its
  // blinking.
  BuyVegetationControl* raw = choice.get();
  // Captures nothing and looks the session up at the press, so it does not depend on this view.
  choice->set_press_outside([](math::Point2<int> at) {
    GameSession* session = GameSession::instance();
    tandel::Skin* skin = tandel::Skin::instance();
    if (session == nullptr || session->app() == nullptr || skin == nullptr) return;
    // Shown where the press fell, until the pointer leaves it.
    session->app()->farm_screen_system().show_tooltip(
        tandel::make_text_tooltip("root/tooltip", skin->text("root/shop_screen_farm/buy_veg_outside/@text")),
        at.x(), at.y());
  });
  vegetation_frame_ = std::make_shared<tandel::Tooltip>(popup_frame, choice);
  add_child(*vegetation_frame_);
  const math::Point2<int> origin = absolute_position();
  // place_balloon works in the view's coordinates, hence the subtraction of its origin.
  place_balloon(*vegetation_frame_, point.x() - origin.x(), point.y() - origin.y(), 20);
  mark_dirty();
  pointer_follows_(true);
  return std::make_shared<ViewVegetationBalloon>(*this, vegetation_frame_, raw);
}

void ShopViewControl::close_vegetation_balloon() {
  if (!vegetation_frame_) return;
  // Closed from the choice's own click: the frame must outlive this event.
  vegetation_frame_->detach();
  // The move leaves vegetation_frame_ null: a second close returns at the top, and the handle of
  // this choice reports itself closed.
  closed_frames_.push_back(std::move(vegetation_frame_));
  mark_dirty();
  pointer_follows_();
}

std::shared_ptr<ShopItemOnClickControl> ShopViewControl::create_buy_water_control(
    Game& game, std::function<void()> bought) {
  // Kept in the view as well as returned, so show_buy_popup can tell this control from others; a
  // new one replaces the last.
  water_control_ = std::make_shared<BuyWaterControl>(game, std::move(bought));
  return water_control_;
}

// If the opener returns null, the screen held from before stays in place.
void ShopViewControl::show_bouquets_screen() {
  if (!bouquets_opener() || farm_->game() == nullptr) return;
  // The one shown before has closed: the new one replaces it.
  if (std::shared_ptr<tandel::BasicScreen> screen = bouquets_opener()(*farm_->game()))
    bouquets_screen_ = std::move(screen);
}

bool ShopViewControl::menu_requested() const { return stats_panel_ && stats_panel_->menu_requested(); }

void ShopViewControl::clear_menu_request() {
  if (stats_panel_) stats_panel_->clear_menu_request();
}

// The mark belongs to the game, not the view, so the lesson stays done when the shop is opened
// anew. Without a game it counts as not done.
bool ShopViewControl::first_vegetation_done() const {
  return farm_->game() != nullptr && farm_->game()->has_mark("first_vegetation");
}

// Starts hidden so that the first toggle shows the balloon; update does the rest from the three
// blink fields. The skin's values must be numbers, as std::stof and std::stoi throw on other text.
// It does nothing without a balloon.
void ShopViewControl::start_balloon_blink() {
  if (first_vegetation_done() || !first_vegetation_balloon_) return;
  first_vegetation_balloon_->set_visible(false);
  tandel::TandelPropertyHolder holder("root/tutorial/first_vegetation",
                                     properties::lang_property_manager_id);
  blink_time_ = std::stof(holder.value("blink_time", "0.1"));
  blink_count_ = std::stoi(holder.value("blink_count", "5"));
  blink_timer_ = blink_time_;
  mark_dirty();
}

// Builds a balloon but does not attach or place it; that is left to the caller.
std::shared_ptr<tandel::Tooltip> ShopViewControl::make_balloon_(const std::wstring& text) {
  tandel::Skin* skin = tandel::Skin::instance();
  tandel::TandelPropertyHolder style("root/tutorial", properties::lang_property_manager_id);
  auto spot = std::make_shared<tandel::StaticText>();
  spot->set_position({0, 0});
  spot->set_dimensions(style.value_dimensions("text_dim", {300, 200}));
  if (skin != nullptr) spot->set_font(skin->find_font(style.value("text_font", "")));
  spot->set_color(style.value_color("text_color", {255, 255, 255, 255}));
  spot->set_text(text);
  // Comes after font and text, which decide the size, and before the frame is built round the
  // spot.
  spot->fit_to_text();
  tandel::set_mouse_transparent(*spot, true);
  auto balloon = std::make_shared<tandel::Tooltip>(shop_view_balloon_frame, spot);
  // Frame and text are both transparent to the mouse, so a lesson does not block presses on the
  // offer it lies near.
  tandel::set_mouse_transparent(*balloon, true);
  return balloon;
}

void ShopViewControl::drop_first_vegetation_balloon() {
  // Asked at every update while no seed offer shows (every bed planted):
  // only a balloon that goes changes a pixel.
  if (!first_vegetation_balloon_) return;
  first_vegetation_balloon_->detach();
  first_vegetation_balloon_.reset();
  mark_dirty();
}

// Drops the old balloon before testing, so a call with no anchor or with the lesson done leaves
// none behind.
void ShopViewControl::show_first_vegetation_balloon() {
  drop_first_vegetation_balloon();
  math::Point2<int> anchor;
  if (ridges_item_ == nullptr || first_vegetation_done() || !balloon_anchor_(anchor)) return;
  tandel::Skin* skin = tandel::Skin::instance();
  first_vegetation_balloon_ =
      make_balloon_(skin != nullptr ? skin->text("root/tutorial/@first_vegetation") : L"");
  add_child(*first_vegetation_balloon_);
  place_balloon(*first_vegetation_balloon_, anchor.x(), anchor.y(), 20);
  // Ends a blink begun on the previous balloon; otherwise its toggles would go on and could hide
  // the new one.
  blink_timer_ = 0.0f;
}

// Needs a game, a profile, hints switched on and a lesson not yet noted as seen.
void ShopViewControl::show_sell_prod_balloon() {
  if (sell_prod_balloon_) sell_prod_balloon_->detach();
  sell_prod_balloon_.reset();
  Game* game = farm_->game();
  User* user = Farm::profile();
  // One balloon at a time: the first plant's goes first.
  if (game == nullptr || user == nullptr || !game->hint_queue().enabled() ||
      user->has_shown_hint("sell_prod") || first_vegetation_balloon_ || buy_water_balloon_)
    return;
  std::shared_ptr<Farm> current = game->current_farm();
  // With nothing in the product box there is nothing to sell, so the lesson waits for a later
  // rebuild.
  if (!current || current->product_storage().box_fill(0) <= 0) return;
  tandel::Skin* skin = tandel::Skin::instance();
  sell_prod_balloon_ = make_balloon_(skin != nullptr ? skin->text("root/tutorial/@sell_prod") : L"");
  // A fresh state, so the new balloon does not take over the place its predecessor had settled in.
  sell_prod_steady_ = SteadyPlace();
  sell_prod_place_ = place_skin_balloon_(*sell_prod_balloon_, sell_prod_steady_, "root/tutorial/sell_prod");
}

// Waits for the hint can_buy_water to have been shown, and stays away once buy_water is noted,
// either by opening the water popup or by note_lesson_balloons_seen.
void ShopViewControl::show_buy_water_balloon() {
  if (buy_water_balloon_) buy_water_balloon_->detach();
  buy_water_balloon_.reset();
  Game* game = farm_->game();
  User* user = Farm::profile();
  if (game == nullptr || user == nullptr || !game->hint_queue().enabled() ||
      !user->has_shown_hint("can_buy_water") || user->has_shown_hint("buy_water") ||
      first_vegetation_balloon_)
    return;
  tandel::Skin* skin = tandel::Skin::instance();
  buy_water_balloon_ = make_balloon_(skin != nullptr ? skin->text("root/tutorial/@buy_water") : L"");
  buy_water_steady_ = SteadyPlace();
  buy_water_place_ = place_skin_balloon_(*buy_water_balloon_, buy_water_steady_, "root/tutorial/buy_water");
}

// Attaches a lesson balloon hidden and tries to place it at once with a time step of 0. While
// lessons are held it stays hidden, and the place returned lets update place it after the release.
ShopViewControl::SkinPlace ShopViewControl::place_skin_balloon_(tandel::Tooltip& balloon, SteadyPlace& steady,
                                                                const std::string& group) {
  // The skin says what the tail points at; the one rule places it round that.
  tandel::TandelPropertyHolder where(group, properties::lang_property_manager_id);
  SkinPlace place;
  place.tail = where.value_position("baloon_pos", {0, 0});
  // Hidden until it has a clear place: it never shows over a bed or an offer.
  balloon.set_visible(false);
  add_child(balloon);
  if (!lessons_held_) keep_lesson_(balloon, steady, place, 0.0f);
  return place;
}

// Releasing shows nothing by itself: the next update places the balloons again through
// keep_lesson_.
void ShopViewControl::hold_lesson_balloons(bool held) {
  lessons_held_ = held;
  if (!held) return;
  // Balloons show alone: while another of the shop's shows, the lessons wait hidden.
  for (tandel::Tooltip* balloon : {sell_prod_balloon_.get(), buy_water_balloon_.get()})
    if (balloon != nullptr && balloon->is_visible()) balloon->set_visible(false);
}

// Notes no hint, so the lessons can return at the next rebuild_items. The loop goes over pointers
// to the members in order to reset the members, not copies.
void ShopViewControl::drop_lesson_balloons() {
  for (std::shared_ptr<tandel::Tooltip>* balloon : {&sell_prod_balloon_, &buy_water_balloon_}) {
    if (*balloon) (*balloon)->detach();
    balloon->reset();
  }
  mark_dirty();
}

// Call it before drop_lesson_balloons, which would leave nothing to note. What counts is whether a
// balloon is visible at the moment of the call.
void ShopViewControl::note_lesson_balloons_seen() {
  // A balloon shown through a whole visit of the shop has made its point.
  User* user = Farm::profile();
  if (user == nullptr) return;
  // One that waited hidden has told nothing yet.
  if (sell_prod_balloon_ && sell_prod_balloon_->is_visible()) user->add_shown_hint("sell_prod");
  if (buy_water_balloon_ && buy_water_balloon_->is_visible()) user->add_shown_hint("buy_water");
}

}  // namespace orvan::velmora
