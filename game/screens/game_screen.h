#pragma once
// The screen on which a farm day is played. It hosts the farm's field and
// heads-up controls, advances the farm one fixed step per game tick, and
// opens the modal screens of play (pause, game menu, day continuation,
// level-up, medal, level loading). While one of them is up, or the game is
// paused, the farm stands still. When the day's timer runs out it ends the
// day and shows the day continuation, which pops it.

#include <functional>
#include <list>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/controls/steady_place.h"
#include "game/screens/end_game_leave.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/game_event_hub.h"
#include "framework/graphics/rect.h"
#include "libs/core/vector2.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/controls/control.h"

namespace orvan::tandel {
class Tooltip;
}

namespace orvan::velmora {

class App;
class Farm;
class Game;
class GameSession;
class SkillUpControl;
class Vegetation;
struct KeptArea;
class StorageFullSignControl;

// True while a game screen is the top screen (the ridges' editor reads it).
bool is_game_screen_on_top();

// The world map opens farm days as game screens, and farms build their
// controls on them.
void install_game_screen();

class GameScreen : public tandel::BasicScreen {
 public:
  static constexpr float balloon_wait_seconds = 5.0f;
  static constexpr float skill_notice_seconds = 10.0f;
  // The first bloom's balloon points at a plant that blooms within this.
  static constexpr float first_bloom_seconds = 3.0f;

  // Takes the session's game and its current farm, and builds the farm's
  // controls inside the root control.
  explicit GameScreen(GameSession& session);
  ~GameScreen() override;

  void on_activate() override;
  void on_deactivate() override;
  void on_enter_top() override;
  void on_leave_top() override;
  void update() override;
  void on_escape() override { open_game_menu(); }
  tandel::PushScreenEffect* create_push_effect() override { return &fade_; }

  void open_game_menu();

  Farm& farm() const { return *farm_; }
  float step() const { return step_; }
  bool day_over() const { return day_over_; }
  float well_balloon_delay() const { return well_balloon_delay_; }
  tandel::BasicScreen* pause_screen() const { return pause_screen_.get(); }
  tandel::BasicScreen* continue_day_screen() const { return continue_day_screen_.get(); }
  tandel::BasicScreen* game_menu_screen() const { return game_menu_screen_.get(); }
  tandel::BasicScreen* level_up_screen() const { return level_up_screen_.get(); }
  tandel::BasicScreen* medal_screen() const { return medal_screen_.get(); }
  StorageFullSignControl* no_water_sign() const { return no_water_sign_.get(); }
  StorageFullSignControl* storage_full_sign() const { return storage_full_sign_.get(); }
  tandel::Tooltip* well_balloon() const { return well_balloon_.get(); }
  tandel::Tooltip* first_flower_balloon() const { return first_flower_balloon_.get(); }
  // The plant the first bloom's balloon promised a bloom on; null for none.
  Vegetation* first_flower_plant() const;
  size_t skill_notice_count() const { return skill_notices_.size(); }

 private:
  class InputHandler : public tandel::Control {
   public:
    InputHandler(tandel::Control& parent, App& app);
    tandel::EventInterest accepts_event(const tandel::events::Event& event) override;
    tandel::EventTaken on_event(const tandel::events::Event& event) override;

   private:
    App* app_;
  };
  class NoWaterListener : public GameEventsListener {
   public:
    explicit NoWaterListener(StorageFullSignControl* sign) : sign_(sign) {}
    void on_no_water(Vegetation*) override;

   private:
    StorageFullSignControl* sign_;
  };
  class NoRoomListener : public GameEventsListener {
   public:
    explicit NoRoomListener(StorageFullSignControl* sign) : sign_(sign) {}
    void on_no_room(Vegetation*, Product*) override;

   private:
    StorageFullSignControl* sign_;
  };
  struct SkillNotice {
    std::shared_ptr<SkillUpControl> control;
    float seconds_left;
  };

  bool is_top_() const;
  void push_modal_(std::shared_ptr<tandel::BasicScreen>& holder,
                   std::shared_ptr<tandel::BasicScreen> screen);
  void update_skill_notices_();
  void update_no_water_sign_();
  void update_storage_full_sign_();
  void update_well_balloon_();
  // What a field balloon speaking of the bed at `bed` leaves in view, on
  // the window: the screen's controls, signs and counts, the power-ups,
  // every other bed's plant, every creature, plate and floating text.
  std::vector<KeptArea> kept_for_balloon_(const tandel::Tooltip* self, math::Point2<int> bed) const;
  // Picks the plant to bloom first and keeps its balloon by it.
  void update_first_flower_balloon_();
  // A plant the balloon may promise a bloom on: alive on its bed, with a
  // free node and no bloom yet.
  static bool can_bloom_(Vegetation& plant);
  std::unique_ptr<tandel::Tooltip> make_balloon_(const std::string& text_key);
  // Shows, keeps or moves a field balloon by `named` (on the window): a
  // shown one keeps its place (SteadyPlace); with no clear place it waits
  // hidden.
  void keep_field_balloon_(tandel::Tooltip& balloon, SteadyPlace& steady, const Quib::Rect& named,
                           math::Point2<int> bed);
  // The field's plates keep off the balloons shown.
  void tell_field_balloons_();
  void end_day_();

  GameSession* session_;
  // Held so that the farm's controls can be taken down even when the
  // session lets go of the game before this screen goes.
  std::shared_ptr<Game> game_holder_;
  std::shared_ptr<Farm> farm_holder_;
  Game* game_;
  Farm* farm_;
  float step_;
  float well_balloon_delay_ = balloon_wait_seconds;
  // The player drew water from a well on an earlier day: the well needs no pointing out.
  bool well_hint_done_ = false;
  bool day_over_ = false;
  EndGameLeave end_game_leave_;
  std::shared_ptr<tandel::BasicScreen> pause_screen_;
  std::shared_ptr<tandel::BasicScreen> continue_day_screen_;
  std::shared_ptr<tandel::BasicScreen> level_up_screen_;
  std::shared_ptr<tandel::BasicScreen> medal_screen_;
  std::list<SkillNotice> skill_notices_;
  std::shared_ptr<InputHandler> input_handler_;
  std::shared_ptr<tandel::BasicScreen> game_menu_screen_;
  std::unique_ptr<tandel::Tooltip> first_flower_balloon_;
  SteadyPlace first_flower_steady_;
  // The plant promised a first bloom, and its life.
  Vegetation* first_flower_plant_ = nullptr;
  std::weak_ptr<const void> first_flower_life_;
  // The first bloom is still to be pointed at on this visit.
  bool first_flower_wanted_ = false;
  std::unique_ptr<tandel::Tooltip> well_balloon_;
  SteadyPlace well_steady_;
  std::unique_ptr<StorageFullSignControl> no_water_sign_;
  std::unique_ptr<StorageFullSignControl> storage_full_sign_;
  std::shared_ptr<NoWaterListener> no_water_listener_;
  std::shared_ptr<NoRoomListener> no_room_listener_;
  FaderPushScreenEffect fade_;
};

}  // namespace orvan::velmora
