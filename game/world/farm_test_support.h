/*
 * Lets farm tests run a real farm inside a real game while the surroundings are replaced by
 * recorders. FarmWorld fills Farm's process-wide document lookup and host, then makes a Game and
 * has it build the farm. The host's callbacks read and write FarmWorld's own members, and the HUD
 * writes to a log it shares with them. Since those slots belong to the process, two of these
 * worlds must not be alive at once.
 */
#pragma once
// Farm day tests: a game on "location_1" whose farm is a real field read
// from testdata/farm_day.xml (a 10 s day growing by 1 s up to 12 s, two
// boxes of 2 products), with a host that records autosaves and HUD calls.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/objects/item_test_support.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/user.h"
#include "libs/config/xml_document.h"

namespace orvan::velmora::test {

struct HudLog {
  std::vector<std::string> calls;
  // -1 means the HUD has not been told a value yet.
  int weather = -1;
  float time_left = -1;
};

class RecordingHud : public FarmHud {
 public:
  explicit RecordingHud(std::shared_ptr<HudLog> log) : log_(std::move(log)) {}
  // The log outlives the HUD through its shared pointer, so a test can still see this entry
  // afterwards.
  ~RecordingHud() override { log_->calls.push_back("released"); }
  void update(float, float time_left) override { log_->time_left = time_left; }
  void set_weather(int weather) override { log_->weather = weather; }
  void redraw_field() override { log_->calls.push_back("field redrawn"); }
  void show_thirst_hint(Vegetation&) override { log_->calls.push_back("thirst"); }
  bool menu_requested() const override { return false; }
  void clear_menu_request() override {}
  math::Vector2<float> stats_position() const override { return {700.0f, 20.0f}; }
  math::Vector2<float> prize_counter_middle() const override { return {720.0f, 30.0f}; }

 private:
  std::shared_ptr<HudLog> log_;
};

class FarmWorld {
 public:
  explicit FarmWorld(const std::string& item_folder,
                     const std::string& location_file = TESTDATA_DIR "/farm_day.xml")
      : items(item_folder) {
    // With no maker set, the game builds a real Farm by itself.
    Game::set_farm_maker(nullptr);
    document.load(location_file);
    Farm::set_location_documents([this](const std::string& name) -> const tandel::xml::Document* {
      return name == "location_1" ? &document : nullptr;
    });
    FarmHost host;
    host.make_hud = [this](Farm&, tandel::Control&) -> std::unique_ptr<FarmHud> {
      return std::make_unique<RecordingHud>(hud);
    };
    host.is_3d_mode = [this] { return three_d; };
    host.profile = [this] { return &user; };
    host.autosave = [this] { ++autosaves; };
    // The host has to be installed before current_farm() below builds the farm.
    Farm::set_host(std::move(host));
    game = std::make_unique<Game>();
    game->events().set_sound_player({});
    game->set_location("location_1");
    farm = game->current_farm();
  }
  ~FarmWorld() {
    // The farm was built with a plain pointer to the game, so this share goes first; otherwise the
    // farm would outlive the game.
    farm.reset();
    game.reset();
    Farm::set_host({});
    Farm::set_location_documents(nullptr);
  }
  // The installed callbacks hold this object's address, which a copy would not update.
  FarmWorld(const FarmWorld&) = delete;
  FarmWorld& operator=(const FarmWorld&) = delete;

  void set_property(const std::string& group, const std::string& name, const std::string& value) {
    items.set_property(group, name, value);
  }

  ItemWorld items;
  tandel::xml::Document document;
  User user{"tester", "1"};
  std::shared_ptr<HudLog> hud = std::make_shared<HudLog>();
  bool three_d = false;
  int autosaves = 0;
  std::unique_ptr<Game> game;
  std::shared_ptr<Farm> farm;
};

}  // namespace orvan::velmora::test
