#pragma once
// Field tests: the real program on the project's data with a screen that
// shows a fixture farm of "location_1" through the field control and the
// stats panel, as the game screen does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/imagelib_png/png_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/stats_panel.h"
#include "game/objects/bug.h"
#include "game/objects/vegetation.h"
#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/testing/stored_frame.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/ridge.h"
#include "platform/random.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/skin/skin.h"

namespace orvan::velmora::testing {

// The picture archive and the built documents as the data folder.
inline std::vector<DataFile> field_data(bool acceleration) {
  std::vector<DataFile> files = built_data_files({"xml", "data/fonts"});
  files.push_back(quiet_loading_config());
  files.push_back({"config/config_user.cfg.xml",
                   std::string("<?xml version=\"1.0\"?>\n<root><options acceleration=\"") +
                       (acceleration ? "true" : "false") + "\"/></root>\n"});
  return files;
}

// A screen holding a game on "location_1" with the field and the panel.
class FieldScreen : public tandel::BasicScreen {
 public:
  explicit FieldScreen(App& app)
      : tandel::BasicScreen(app.farm_screen_system(), "root/game_screen") {
    // What the level loading screen loads before a farm day.
    if (tandel::Skin* skin = tandel::Skin::instance()) (void)skin->load_resources("bugs");
    game_ = std::make_unique<Game>("adventure");
    game_->set_location("location_1");
    farm_ = game_->enter_current_farm();
  }
  ~FieldScreen() override {
    stats_.reset();
    field_.reset();
    farm_.reset();
    game_.reset();
  }

  // Builds the controls (after the fixture is set, as the weather is read once).
  void build() {
    control().set_dimensions({800, 600});
    field_ = std::make_unique<FieldControl>(control(), farm_.get());
    stats_ = std::make_unique<ItemStatControl>(control(), *game_);
  }

  // Every owner of a stats panel ticks it once per frame, as the game's
  // screens do.
  void update() override {
    tandel::BasicScreen::update();
    if (stats_) stats_->update_quest_button(0.0f);
  }

  Game& game() { return *game_; }
  Farm& farm() { return *farm_; }
  FieldControl& field() { return *field_; }
  ItemStatControl& stats() { return *stats_; }
  bool built() const { return field_ != nullptr; }

 private:
  std::unique_ptr<Game> game_;
  std::shared_ptr<Farm> farm_;
  std::unique_ptr<FieldControl> field_;
  std::unique_ptr<ItemStatControl> stats_;
};

// The last screen made by the entry routine's first-screen hook.
inline std::weak_ptr<FieldScreen>& field_screen_slot() {
  static std::weak_ptr<FieldScreen> slot;
  return slot;
}

// The first screen is a field screen; `prepare` sets its fixture before the
// controls are built.
inline void use_field_screen(std::function<void(FieldScreen&)> prepare) {
  entry_parts() = EntryParts();
  entry_parts().make_first_screen = [prepare](App& app, bool) {
    auto screen = std::make_shared<FieldScreen>(app);
    if (prepare) prepare(*screen);
    screen->build();
    field_screen_slot() = screen;
    return std::static_pointer_cast<tandel::BasicScreen>(screen);
  };
}

inline FieldScreen& field_screen() { return *field_screen_slot().lock(); }

// Days pass until the farm's day is sunny (the draw of the day's weather is
// seeded, so always the same days).
inline void make_sunny(Game& game, Farm& farm) {
  platform::srand(7);
  for (int i = 0; i < 40 && farm.weather() != 1; ++i) {
    game.finish_day();
    farm.start_new_day();
  }
}

// Compares the frame with the stored PNG of that name beside the tests.
inline FrameDifference compare_with_golden(const std::vector<uint32_t>& frame, const std::string& name) {
  return compare_with_stored_frame(frame, std::string(TESTDATA_DIR) + "/" + name + ".png");
}

// With VELMORA_FRAME_DIR set, the frame is written there to look at.
inline void keep_field_frame(const GameDriver& game, const std::string& name) {
  const char* folder = std::getenv("VELMORA_FRAME_DIR");
  if (folder == nullptr || *folder == '\0') return;
  std::vector<uint32_t> pixels = game.frame();
  for (uint32_t& p : pixels) p |= 0xFF000000u;
  if (!pixels.empty())
    (void)Quib::WritePngFile(std::string(folder) + "/" + name + ".png", pixels.data(),
                             game.frame_width(), game.frame_height());
}

}  // namespace orvan::velmora::testing
