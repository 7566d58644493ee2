// The farm field on the project's data: the field control's update and draw
// over 300 and 1,000 field objects, and whole game-screen frames (field,
// hint layer with 20 rising texts, stats panel, weather dial, well, cursor)
// on the game screen in 3-D and 2-D mode.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/data_paths.h"
#include "game/app/farm_screen_system.h"
#include "game/app/game_main.h"
#include "game/controls/farm_screen_controls.h"
#include "game/controls/field_control.h"
#include "game/controls/hint_layer.h"
#include "game/controls/stats_panel.h"
#include "game/objects/vegetation.h"
#include "game/screens/game_screen.h"
#include "game/screens/level_loading_screen.h"
#include "game/screens/main_menu_screen.h"
#include "game/testing/built_data.h"
#include "game/testing/game_driver.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_event_hub.h"
#include "game/world/game_session.h"
#include "game/world/obstacle.h"
#include "game/world/user.h"
#include "platform/random.h"
#include "tandel/controls/basic_screen.h"
#include "tandel/skin/skin.h"

namespace {

using namespace orvan::velmora;
using orvan::velmora::testing::DataFile;

// The two config files are added after the built data; the flag only changes the acceleration
// config, so both modes run on otherwise equal data.
std::vector<DataFile> project_data(bool acceleration) {
  std::vector<DataFile> files = testing::built_data_files({"xml", "data/fonts"});
  files.push_back(testing::quiet_loading_config());
  files.push_back(testing::acceleration_config(acceleration));
  return files;
}

// A farm day without its day timer: the field, the hint layer with twenty
// texts kept rising, the stats panel; everything redrawn every tick.
class FieldFrameScreen : public orvan::tandel::BasicScreen {
 public:
  explicit FieldFrameScreen(App& app) : BasicScreen(app.farm_screen_system(), "root/game_screen") {
    // There may be no skin instance, in which case the bug pictures are simply not requested and
    // the setup goes on.
    if (orvan::tandel::Skin* skin = orvan::tandel::Skin::instance())
      (void)skin->load_resources("bugs");
    control().set_dimensions({800, 600});
    game_ = std::make_unique<Game>("adventure");
    // The location is chosen before the farm is entered, since enter_current_farm() takes no
    // argument and depends on what the game has set.
    game_->set_location("location_1");
    farm_ = game_->enter_current_farm();
    for (const char* plant : {"daisy_3", "bellflower_4", "daisy_4", "tulip_2"})
      (void)farm_->add_vegetation(make_plant_item(plant));
    for (int i = 0; i < 4; ++i) (void)farm_->add_bug("ladybug", {200 + 120 * i, 300});
    // The field control gets a plain pointer to the farm and the stats panel a reference to the
    // game, so both must be gone before those two are released.
    field_ = std::make_unique<FieldControl>(control(), farm_.get());
    stats_ = std::make_unique<ItemStatControl>(control(), *game_);
  }
  ~FieldFrameScreen() override {
    // Tears down in the reverse order of construction: the controls first, then the farm, then the
    // game they refer to. The base class is destroyed after this body, so control() is still there
    // while its children go.
    stats_.reset();
    field_.reset();
    farm_.reset();
    game_.reset();
  }

  // Runs one tick by hand in a fixed step of 0.033 s: the hint texts age first, missing ones are
  // refilled, then the objects move and both controls are marked for redraw.
  void update() override {
    BasicScreen::update();
    const float dt = 0.033f;
    field_->hint_layer().listener()->on_update(dt);
    // Texts that ran out in the step above are replaced here. The current count serves as both the
    // number shown and the column, so the first text of an empty layer lands at x = 160 and the
    // twentieth at 160 + 30 * 19 = 730.
    while (field_->hint_layer().texts().size() < 20)
      field_->hint_layer().listener()->on_water_dropped(
          static_cast<int>(field_->hint_layer().texts().size()),
          {160 + 30 * static_cast<int>(field_->hint_layer().texts().size()), 420});
    field_->update_objects(dt);
    // Marked on each tick even if nothing moved, so that the cost of a frame doesn't depend on
    // what happened in it.
    field_->mark_dirty();
    stats_->update_quest_button(dt);
    stats_->mark_dirty();
  }

  FieldControl& field() { return *field_; }
  Farm& farm() { return *farm_; }

 private:
  std::unique_ptr<Game> game_;
  std::shared_ptr<Farm> farm_;
  std::unique_ptr<FieldControl> field_;
  std::unique_ptr<ItemStatControl> stats_;
};

// Lets the benchmarks reach the screen that the entry hook creates inside the driver. It is weak
// so that this global doesn't keep the screen alive after the driver has gone.
std::weak_ptr<FieldFrameScreen> the_screen;

// Starts the program with FieldFrameScreen as its first screen and stops it again. The entry parts
// are global, so two of these must not be alive at once.
struct Running {
  explicit Running(bool acceleration) {
    entry_parts() = EntryParts();
    // The hook has to be in place before the driver is created and run, because it supplies the
    // first screen.
    entry_parts().make_first_screen = [](App& app, bool) {
      auto screen = std::make_shared<FieldFrameScreen>(app);
      the_screen = screen;
      return std::static_pointer_cast<orvan::tandel::BasicScreen>(screen);
    };
    testing::DriverOptions options;
    options.data = project_data(acceleration);
    driver = std::make_unique<testing::GameDriver>(options);
    (void)driver->run_to_tick(3);
    // The move is queued for tick 4 and takes effect while the driver runs on to tick 5, so the
    // cursor is over the field before measuring starts.
    driver->move_at(4, 420, 250);
    (void)driver->run_to_tick(5);
  }
  ~Running() {
    // The driver goes first, while the hooks it was started with are still set; only then are the
    // global entry parts put back to their defaults.
    driver.reset();
    entry_parts() = EntryParts();
  }
  // Valid only while the driver keeps the screen alive; after that lock() yields null and must not
  // be dereferenced.
  FieldFrameScreen& screen() { return *the_screen.lock(); }
  std::unique_ptr<testing::GameDriver> driver;
};

// Stones spread over the field until it holds `count` objects.
void fill_field(FieldFrameScreen& screen, int count) {
  // Objects already on the field count towards the total, so fewer than `count` stones may be
  // added. The seed fixes their places, with x in 0..779 and y in 240..499. The objects are
  // collected anew for each stone, which is slow but happens outside the timed loops.
  std::list<std::shared_ptr<Obstacle>>& obstacles = screen.farm().obstacles();
  platform::srand(3);
  while (static_cast<int>(screen.field().collect_objects().size()) < count)
    obstacles.push_back(std::make_shared<Obstacle>(
        orvan::math::Point2<int>(platform::rand() % 780, 240 + platform::rand() % 260),
        orvan::math::Dimensions2<int>(10, 10), "", orvan::math::Point2<int>(0, 0)));
}

void UpdateObjects(benchmark::State& state) {
  Running run(true);
  fill_field(run.screen(), static_cast<int>(state.range(0)));
  for (auto _ : state) run.screen().field().update_objects(0.033f);
  // Counts `count` objects per pass, so the reported rate is objects per second and the 300 and
  // 1000 runs can be compared directly.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(UpdateObjects)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

void DrawField(benchmark::State& state) {
  Running run(true);
  fill_field(run.screen(), static_cast<int>(state.range(0)));
  Quib::MemoryImage canvas;
  canvas.Create(800, 600);
  // Canvas and graphics are made once, outside the loop, so only the drawing is timed.
  Quib::Graphics g(&canvas);
  for (auto _ : state) run.screen().field().draw(g);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DrawField)->Arg(300)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One game tick of the real program on the game screen: the farm's step,
// the redraw of the field (300 objects), the hint layer with twenty rising
// texts, the stats panel, the weather dial, the well and the cursor into
// the 800x600 image, and the present.
void WholeFrame(benchmark::State& state) {
  const bool acceleration = state.range(0) != 0;
  entry_parts() = EntryParts();
  entry_parts().make_first_screen = make_front_end_screen;
  entry_parts().make_session = [](App& app) -> std::shared_ptr<void> {
    return std::make_shared<GameSession>(&app, profiles_folder());
  };
  testing::DriverOptions options;
  options.data = project_data(acceleration);
  // The user is set through GameSession::instance(), so this hook relies on make_session having
  // run already.
  options.after_start_up = [](App&) {
    GameSession::instance()->set_user(std::make_shared<User>("Ann", "ann"));
  };
  install_farm_screen_controls();
  // Declared before the driver because the callback queued for tick 3 captures it by reference.
  std::shared_ptr<GameScreen> screen;
  {
    testing::GameDriver driver(options);
    (void)driver.run_to_tick(2);
    GameSession& session = *GameSession::instance();
    session.saved_slots()->new_game("adventure");
    std::shared_ptr<Game> game = session.game();
    game->set_location("location_1");
    std::shared_ptr<Farm> farm = game->enter_current_farm();
    farm->start_new_day();
    game->finish_day();
    farm->install_well("pail_1", 12, 10, 6, 28);
    for (const char* plant : {"daisy_3", "bellflower_4", "daisy_4"})
      (void)farm->add_vegetation(make_plant_item(plant));
    // The screen is created and pushed from inside tick 3, as part of the running program, and not
    // between ticks; the run to tick 5 carries it out.
    driver.at(3, [&] {
      screen = std::make_shared<GameScreen>(session);
      session.app()->farm_screen_system().push_screen(*screen);
    });
    (void)driver.run_to_tick(5);
    // Waits for the level to load, but gives up after 400 ticks so that a load that never ends
    // can't hang the benchmark.
    for (int i = 0; i < 400 && is_level_loading(); ++i) (void)driver.run_ticks(1);
    // The cast gives null both when the farm has no HUD and when it has one of another type;
    // either way the run is reported as skipped.
    auto* hud = dynamic_cast<FarmScreenControls*>(farm->hud());
    if (hud == nullptr) {
      state.SkipWithError("the game screen has no field");
    } else {
      FieldControl& field = hud->field();
      std::list<std::shared_ptr<Obstacle>>& obstacles = farm->obstacles();
      platform::srand(3);
      while (field.collect_objects().size() < 300)
        obstacles.push_back(std::make_shared<Obstacle>(
            orvan::math::Point2<int>(platform::rand() % 780, 240 + platform::rand() % 260),
            orvan::math::Dimensions2<int>(10, 10), "", orvan::math::Point2<int>(0, 0)));
      // The move is placed one tick ahead of the current one, as the loading loop makes the tick
      // number vary, and the two ticks that follow carry it out.
      driver.move_at(driver.tick() + 1, 420, 250);
      (void)driver.run_ticks(2);
      HintLayer& hints = field.hint_layer();
      for (auto _ : state) {
        // This refill is inside the timed loop, so the cost of creating new texts is part of the
        // frame time.
        while (hints.texts().size() < 20)
          hints.listener()->on_water_dropped(
              static_cast<int>(hints.texts().size()),
              {160 + 30 * static_cast<int>(hints.texts().size()), 420});
        // A tick that fails or a day that ends would leave later passes timing something other
        // than normal play, so the run stops with an error.
        if (!driver.run_ticks(1) || screen->day_over()) {
          state.SkipWithError("the day ended");
          break;
        }
      }
    }
    state.SetLabel(acceleration ? "3-D" : "2-D");
    // Releases this reference while the driver, and with it the program the screen belongs to,
    // still exists.
    screen.reset();
  }
  entry_parts() = EntryParts();
}
// A fixed count makes both modes play the same 300 ticks, whatever their speed.
BENCHMARK(WholeFrame)->Arg(1)->Arg(0)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
