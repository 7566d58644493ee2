/*
 * Loads a set of creature kinds on a worker thread while a modal screen shows how far the load is.
 * The two meet in work_: the worker writes the progress and sets ended, and update() moves the bar
 * towards that progress and closes the screen once both are done. A process-wide flag goes up when
 * the screen is shown and falls when it finishes or is destroyed unfinished. A shared holder keeps
 * the screen alive until its release.
 */
#include "game/screens/level_loading_screen.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <stdexcept>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/app/static_objects.h"
#include "game/objects/bug.h"
#include "game/objects/bug_farm_world.h"
#include "game/objects/creature_image_set.h"
#include "game/screens/deferred_release.h"
#include "game/screens/loading_screen.h"
#include "game/world/farm.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "libs/core/log_channel.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/clock.h"
#include "tandel/controls/control.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/string_spot.h"

namespace orvan::velmora {
namespace {

constexpr int screen_width = 800;
constexpr int screen_height = 600;

constinit LogChannel level_loading_channel("level_loading", 1);

bool& level_loading_flag() {
  static bool flag = false;
  return flag;
}

}  // namespace

bool is_level_loading() { return level_loading_flag(); }

// True once the "move" pictures of the farm's bug world hold the kind.
bool is_bug_kind_loaded(Farm& farm, const std::string& kind) {
  return farm.bug_world().creature_images("move").has(kind);
}

int load_bug_kinds(BugsLoadingWork& work) {
  try {
    if (work.farm == nullptr) throw std::runtime_error("No farm to load the creatures on");
    const float total = static_cast<float>(std::max<size_t>(work.kinds.size(), 1));
    int count = 0;
    for (const std::string& kind : work.kinds) {
      {
        // The creature is gone at the end of this block; what its making loaded is what counts.
        Bug bug(kind, {0.0f, 0.0f}, work.farm->bug_world());
        bug.init();
      }
      ++count;
      // Of three kinds the first gives 0.33, the second 0.67, the last 1. A stop is looked at
      // after this, so stop_work() waits for the kind in hand.
      work.progress = static_cast<float>(count) / total;
      if (work.stop) break;
    }
    // Without this an empty set would leave the progress at its initial 0.33, and the bar could
    // not fill to close the screen.
    if (work.kinds.empty()) work.progress = 1.0f;
  } catch (const std::exception& e) {
    work.error_text = e.what();
    work.progress = 1.0f;
    work.failed = true;
    work.ended = true;
    return -1;
  }
  work.ended = true;
  return 0;
}

BugsLoadingScreen::BugsLoadingScreen(App& app, Farm& farm, const std::set<std::string>& kinds)
    : tandel::BasicScreen(app.farm_screen_system(), ""),
      app_(app),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f) {
  control().set_dimensions({screen_width, screen_height});
  tandel::Skin& skin = *tandel::Skin::instance();
  (void)skin.load_resources("Loading");
  progress_spot_ = make_loading_bar();
  work_.kinds = kinds;
  work_.resource_cache = ResourceManager::shared_instance();
  work_.farm = &farm;
  text_spot_ = make_loading_text();
  creature_ = make_loading_creature(creature_image_);
  update_text_();
  // Started last, since the worker reads the kinds and the farm without a lock. It holds a plain
  // pointer, so the farm must outlive it.
  thread_ = std::thread([this] { (void)load_bug_kinds(work_); });
}

BugsLoadingScreen::~BugsLoadingScreen() {
  // The worker uses work_, so it must end before the members go; destroying a joinable std::thread
  // would also end the program.
  stop_work();
  if (tandel::Skin* skin = tandel::Skin::instance()) skin->unload_resources("Loading");
  // A load given up (the game ended while it ran) leaves no level loading.
  if (!finished_) level_loading_flag() = false;
}

void BugsLoadingScreen::stop_work() {
  work_.stop = true;
  if (thread_.joinable()) thread_.join();
}

const std::wstring& BugsLoadingScreen::text() const { return text_spot_->text(); }

void BugsLoadingScreen::update_text_() {
  place_loading_text(*text_spot_, static_cast<int>(std::lround(shown_ * 100.0f)), creature_.get(),
                     *progress_spot_);
}

void BugsLoadingScreen::update() {
  release_deferred_screens();
  wait_for_work_where_ticks_count(app_, work_.ended);
  const float progress = work_.progress;
  // A 40 ms step adds 0.04 / 5 = 0.008, so a full bar takes 125 updates.
  if (progress > shown_) shown_ += step_ / bar_seconds;
  // Holds the bar at the worker's progress, also when that falls: with four kinds it goes from the
  // initial 0.33 to 0.25.
  if (progress < shown_) shown_ = progress;
  // The fade and the creature advance after a draw, so updates without one do not use up the 0.2 s
  // fade.
  if (drawn_) {
    alpha_ = std::min(1.0f, alpha_ + step_ * 5.0f);
    if (creature_) {
      creature_->update(step_);
      // The creature crawls from the right edge to the left: x is 800 at 0, 400 at half, 0 when
      // full.
      creature_->set_position({static_cast<int>(std::lround((1.0f - shown_) * screen_width)),
                               creature_->position().y()});
    }
    update_text_();
  }
  drawn_ = false;
  control().mark_dirty();
  tandel::BasicScreen::update();
  if (work_.ended && shown_ > 0.9999f && !finished_) finish_();
  platform::SleepMs(3);
}

void BugsLoadingScreen::finish_() {
  finished_ = true;
  // error_text is a plain string, so the worker is joined before it is read.
  if (thread_.joinable()) thread_.join();
  // The game goes on after a failed load; the kinds then load as the bugs come.
  if (work_.failed)
    level_loading_channel.open_entry() << "Creature kinds could not be loaded: " << work_.error_text;
  screen_system().pop_screen();
  level_loading_flag() = false;
}

void BugsLoadingScreen::on_click() { shown_ = work_.progress; }

void BugsLoadingScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  // A screen already replaced in the holder must not release its successor.
  if (level_loading_screen_holder().get() == this) release_later(level_loading_screen_holder());
}

void BugsLoadingScreen::draw_content_(Quib::Graphics& g) {
  if (creature_) creature_->draw(g);
  progress_spot_->set_time(shown_);
  progress_spot_->draw(g);
  text_spot_->draw(g);
}

void BugsLoadingScreen::draw_overlay(Quib::Graphics& g) {
  drawn_ = true;
  draw_loading_frame(g, app_.width, app_.height, alpha_ < 1.0f,
                     static_cast<int>(std::lround(alpha_ * 255.0f)), offscreen_,
                     [this](Quib::Graphics& target) { draw_content_(target); });
}

void show_bugs_loading_screen(GameSession& session, const std::set<std::string>& kinds) {
  App& app = *session.app();
  const std::shared_ptr<Game> game = session.game();
  std::shared_ptr<Farm> farm = game ? game->current_farm() : nullptr;
  if (!farm) return;
  auto screen = std::make_shared<BugsLoadingScreen>(app, *farm, kinds);
  level_loading_screen_holder() = screen;
  app.farm_screen_system().push_modal_screen(*screen);
  // Set after the holder's assignment: that may destroy an earlier unfinished screen, whose
  // destructor clears the flag.
  level_loading_flag() = true;
}

void release_bugs_loading_screen() { level_loading_screen_holder().reset(); }

}  // namespace orvan::velmora
