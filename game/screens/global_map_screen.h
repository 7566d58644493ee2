#pragma once
// The hub of a running game: a map with five locations, each with a town
// and a farm button. It stays at the bottom of the game's screens. Each time
// it comes back to the top it rebuilds the visit the game records (so a
// loaded game reopens its town, farm shop and farm), announces queued
// medals, plays the story pages that are due, and at the end of the game
// enters the high score and shows the final message.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/screens/end_game_leave.h"
#include "tandel/controls/basic_screen.h"

namespace orvan::tandel {
class ImagePushButton;
class PropertyControlHolder;
class StaticParticles;
class Tooltip;
}  // namespace orvan::tandel

namespace orvan::velmora {

class ComicsScreen;
class FaderPushScreenEffect;
class Game;
class GameSession;
class HighScoresScreen;
class Medal;
class MessageScreen;
struct SessionScreens;

// The screens the map opens that are made elsewhere. The town and the farm
// day come through these hooks (a hook left empty opens nothing; the game's
// state changes all the same); the in-game menu and the medal announcement
// are the game's own screens unless a hook stands in for them.
struct GlobalMapScreens {
  // The town of the current location, with the town's way to the farm and
  // the release of the map's game screen.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, std::function<void()> enter_farm,
                                                     std::function<void()> release_game_screen)>
      town;
  // A town made by `town`: skip its next on-enter-top handling and open
  // its farm shop (a game loaded on the farm comes back as town, shop, farm).
  std::function<void(tandel::BasicScreen& town)> open_farm_shop;
  // The farm's day (the game screen, or its loading screen).
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&)> game;
  // Escape on the map; a `GameMenuScreen` without it.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&)> game_menu;
  // A medal that has just risen; a `GainMedalScreen` without it.
  std::function<std::shared_ptr<tandel::BasicScreen>(GameSession&, const std::shared_ptr<Medal>&)>
      gain_medal;
};
void set_global_map_screens(GlobalMapScreens screens);
const GlobalMapScreens& global_map_screens();

// The session's difficulty choice becomes a `SelectDifficultScreen` and
// its world map a `GlobalMapScreen`; pushed on the App's screen system when
// the hooks name none.
void install_adventure_screens(SessionScreens& screens);

// "location_" followed by n.
std::string make_location_name(int n);

class GlobalMapScreen : public tandel::BasicScreen {
 public:
  struct LocData {
    LocData();
    ~LocData();
    std::shared_ptr<tandel::ImagePushButton> button;
    std::shared_ptr<tandel::PropertyControlHolder> holder;
  };
  static constexpr float balloon_period = 10.0f;

  explicit GlobalMapScreen(GameSession& session);
  ~GlobalMapScreen() override;

  void on_enter_top() override;
  void on_leave_top() override;
  void update() override;
  void on_escape() override;
  tandel::PushScreenEffect* create_push_effect() override;

  void on_town_clicked(const std::string& location);
  void on_farm_clicked(const std::string& location);
  void enter_farm_from_town();
  void release_game_screen();
  // Town buttons by the game's open towns, with their sparkles; farm
  // buttons by its open farms.
  void refresh_locations();

  const std::vector<std::shared_ptr<LocData>>& towns() const { return towns_; }
  const std::vector<std::shared_ptr<LocData>>& farms() const { return farms_; }
  tandel::StaticParticles& particles() const { return *particles_; }
  tandel::Tooltip* first_town_balloon() const { return first_town_balloon_.get(); }
  tandel::Tooltip* town_balloon() const { return town_balloon_.get(); }
  float balloon_countdown() const { return balloon_countdown_; }
  // The last story page pushed and not yet released; null when none.
  ComicsScreen* comics() const { return comics_.empty() ? nullptr : comics_.back().get(); }
  HighScoresScreen* high_scores() const { return high_scores_.get(); }
  MessageScreen* final_message() const { return final_message_.get(); }
  tandel::BasicScreen* town_screen() const { return town_screen_.get(); }
  tandel::BasicScreen* game_screen() const { return game_screen_.get(); }
  tandel::BasicScreen* medal_screen() const { return medal_screen_.get(); }

 private:
  std::shared_ptr<LocData> make_button_(int n, bool town);
  bool is_top_() const;
  void open_town_();
  void push_comics_(const std::string& name);
  void enter_high_score_();
  bool announce_medal_();
  void show_first_town_balloon_();
  void show_town_balloon_();
  void remove_balloons_();

  GameSession* session_;
  std::shared_ptr<Game> game_;
  float step_;
  float balloon_countdown_ = balloon_period;
  // The session asked for the end of the game: the map leaves the stack.
  EndGameLeave end_game_leave_;
  std::vector<std::shared_ptr<LocData>> towns_;
  std::vector<std::shared_ptr<LocData>> farms_;
  std::shared_ptr<tandel::BasicScreen> game_screen_;
  std::shared_ptr<tandel::BasicScreen> town_screen_;
  // Both endings may be pushed in one update: each page is held until the
  // map is on top again.
  std::vector<std::unique_ptr<ComicsScreen>> comics_;
  std::unique_ptr<FaderPushScreenEffect> comics_fade_;
  std::shared_ptr<tandel::BasicScreen> game_menu_;
  std::unique_ptr<tandel::Tooltip> town_balloon_;
  std::unique_ptr<tandel::StaticParticles> particles_;
  std::unique_ptr<HighScoresScreen> high_scores_;
  std::unique_ptr<MessageScreen> final_message_;
  std::shared_ptr<tandel::BasicScreen> medal_screen_;
  std::unique_ptr<tandel::Tooltip> first_town_balloon_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
};

}  // namespace orvan::velmora
