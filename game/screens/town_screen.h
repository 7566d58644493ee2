#pragma once
// One town of the game: its picture, the quest givers standing in it, a
// large portrait (the talker) of one giver at a time, the way back to the
// map and the way to the farm. It runs the visit cycle: town, farm shop,
// farm day, town again; it announces medals, opens the game menu, shows its
// tutorial balloons and the end-of-quests message.

#include <functional>
#include <list>
#include <memory>
#include <string>

#include "game/screens/end_game_leave.h"
#include "game/screens/fader_push_screen_effect.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class PropertyControlHolder;
class StringButton;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Game;
class GameSession;
class SimpleTown;

// The farm shop lives above the town: until it is installed the town's
// farm button starts the day at once (and nothing reopens after the day).
struct TownScreenHooks {
  // The shop of the current farm; it calls `start_day` when the player
  // starts the day, and pops itself.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, std::function<void()> start_day)>
      farm_shop;
  // The player went back from that shop to the town (its button or Escape).
  std::function<bool(tandel::BasicScreen& shop)> to_town_pressed;
};
void set_town_screen_hooks(TownScreenHooks hooks);
const TownScreenHooks& town_screen_hooks();

// The world map's towns become `TownScreen`s, towns get the stats panel,
// and the panel's quest button opens the quest log.
void install_town_screen();

class TownScreen : public tandel::BasicScreen {
 public:
  static constexpr float farm_balloon_interval = 10.0f;
  // The profile's mark that the player has gone from a town to its farm:
  // the way is known, the farm balloon no longer shows.
  static constexpr const char* farm_way_known = "town_show_farm";

  // A quest giver standing in the town (small), or the talker (large).
  class QuestHolderControl : public tandel::Control {
   public:
    using ClickAction = std::function<void(const std::string&)>;
    // The small giver, laid out by "root/locations/<town>/quest_holders/<name>".
    QuestHolderControl(TownScreen& screen, const std::string& town, const std::string& name,
                       ClickAction action);
    ~QuestHolderControl() override;

    void update(float dt);
    // Fades in / out (a second from one end to the other).
    void show() { speed_ = speed_ < 0 ? -speed_ : speed_; }
    void hide() { speed_ = speed_ > 0 ? -speed_ : speed_; }
    void clear_alpha() { set_alpha(0.0f); }
    void set_alpha(float alpha) {
      if (alpha != alpha_) mark_dirty();
      alpha_ = alpha;
    }
    float alpha() const { return alpha_; }
    bool is_shown() const { return alpha_ >= 1.0f; }
    const std::string& name() const { return name_; }
    void set_image(const std::string& text);
    Quib::MemoryImage* image() const { return image_; }

    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;
    int pointer_shape(math::Point2<int> at) const override;
    void draw(Quib::Graphics& g) override;

   protected:
    // The talker's form: no property group of the giver.
    QuestHolderControl(TownScreen& screen, ClickAction action, const std::string& name);
    void take_image_(Quib::MemoryImage* image);

   private:
    std::string name_;
    ClickAction action_;
    Quib::MemoryImage* image_ = nullptr;
    float speed_ = 1.0f;
    float alpha_ = 1.0f;
    TownScreen* screen_;
    std::shared_ptr<Quib::MemoryImage> copy_;
    std::unique_ptr<tandel::PropertyControlHolder> holder_;
  };

  // The portrait of the one with news, drawn to the size its place has in
  // the skin: between the signs of the houses, not over them.
  class LargeQuestHolderControl : public QuestHolderControl {
   public:
    LargeQuestHolderControl(TownScreen& screen, ClickAction action, const std::string& name);
    ~LargeQuestHolderControl() override;

   private:
    std::unique_ptr<Quib::MemoryImage> scaled_;
  };

  TownScreen(GameSession& session, std::function<void()> play_day, std::function<void()> day_done);
  ~TownScreen() override;

  void on_enter_top() override;
  void on_leave_top() override;
  void update() override;
  void on_escape() override;
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }

  void skip_next_enter_top() { skip_enter_ = true; }
  void open_farm_shop();
  void open_quest_holder(const std::string& name);
  void leave_town();
  void on_farm_shop_button();
  void on_day_requested();
  void next_talker();
  void update_quest_holders();
  // Some active giver has a sub-quest that opens by itself.
  bool has_pending_open() const;

  SimpleTown& town() const { return *town_; }
  tandel::StringButton& to_global_map() const { return *to_global_map_; }
  tandel::StringButton& shop_screen_farm() const { return *shop_screen_farm_; }
  const std::list<std::shared_ptr<QuestHolderControl>>& holders() const { return holders_; }
  QuestHolderControl* find_holder(const std::string& name) const;
  LargeQuestHolderControl* talker() const { return talker_.get(); }
  QuestHolderControl* talker_source() const { return talker_source_; }
  QuestHolderControl* open_holder() const { return open_holder_; }
  tandel::BasicScreen* dialog_screen() const { return dialog_screen_.get(); }
  tandel::BasicScreen* quest_choice() const { return quest_choice_.get(); }
  tandel::BasicScreen* farm_shop() const { return farm_shop_.get(); }
  tandel::BasicScreen* message() const { return message_.get(); }
  tandel::Tooltip* farm_balloon() const { return farm_balloon_.get(); }
  tandel::Tooltip* talker_balloon() const { return talker_balloon_.get(); }
  tandel::Tooltip* quest_balloon() const { return quest_balloon_.get(); }
  bool day_played() const { return day_played_; }
  bool after_day() const { return after_day_; }

 private:
  class InputHandler : public tandel::Control {
   public:
    explicit InputHandler(tandel::Control& parent) : tandel::Control(parent, std::string()) {}
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;
  };

  bool is_top_() const;
  bool profile_has_(const std::string& hint) const;
  bool hints_enabled_() const;
  void push_modal_(std::shared_ptr<tandel::BasicScreen>& holder,
                   std::shared_ptr<tandel::BasicScreen> screen);
  void raise_panel_();
  void start_day_();
  void show_farm_balloon();
  // Whether the balloon's body lies over a quest giver standing in the town
  // or over the portrait of the one with news.
  bool covers_quest_giver_(const Quib::Rect& body) const;
  void drop_farm_balloon_();
  void show_talker_balloon();
  void build_quest_balloon_();
  void quest_balloon_seen_();

  GameSession* session_;
  Game* game_;
  std::shared_ptr<SimpleTown> town_;
  float step_;
  bool day_played_ = false;
  bool day_requested_ = false;
  bool after_day_ = false;
  bool skip_enter_ = false;
  EndGameLeave end_game_leave_;
  float farm_balloon_countdown_ = farm_balloon_interval;
  std::function<void()> play_day_;
  std::function<void()> day_done_;
  std::unique_ptr<InputHandler> input_;
  std::unique_ptr<tandel::StringButton> to_global_map_;
  std::unique_ptr<tandel::StringButton> shop_screen_farm_;
  std::shared_ptr<tandel::BasicScreen> dialog_screen_;
  std::shared_ptr<tandel::BasicScreen> farm_shop_;
  std::shared_ptr<tandel::BasicScreen> quest_choice_;
  std::shared_ptr<tandel::BasicScreen> message_;
  FaderPushScreenEffect fade_;
  std::shared_ptr<LargeQuestHolderControl> talker_;
  std::list<std::shared_ptr<QuestHolderControl>> holders_;
  QuestHolderControl* talker_source_ = nullptr;
  QuestHolderControl* open_holder_ = nullptr;
  bool talker_pending_ = false;
  std::shared_ptr<tandel::Tooltip> farm_balloon_;
  std::shared_ptr<tandel::BasicScreen> game_menu_;
  std::shared_ptr<tandel::BasicScreen> medal_screen_;
  std::shared_ptr<tandel::Tooltip> talker_balloon_;
  std::shared_ptr<tandel::Tooltip> quest_balloon_;
  bool talker_balloon_dismissed_ = false;
};

}  // namespace orvan::velmora
