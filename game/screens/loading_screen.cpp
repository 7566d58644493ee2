/*
 * Runs the start-up loading screen on two threads. The constructor builds the bar, text and
 * creature, then starts a worker that loads one resource group and reports through the atomics in
 * LoadingWork. Each update moves the shown progress towards the worker's, rethrows a failure on
 * its own thread, and swaps in the main menu once the work has ended and the bar is full. Drawing
 * derives every position from the shown progress, and the first frames go through an offscreen
 * image so that they fade in as one picture.
 */
#include "game/screens/loading_screen.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <vector>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/resources/data_file_error.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/app/static_objects.h"
#include "game/screens/deferred_release.h"
#include "game/screens/main_menu_screen.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/start_gate.h"
#include "tandel/controls/control.h"
#include "tandel/skin/resource_manager.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/string_spot.h"

namespace orvan::velmora {
namespace {

constexpr int loading_screen_width = 800;
constexpr int loading_screen_height = 600;

// Cuts at each semicolon, trims spaces and tabs, and drops blank names: "snail; ant;" gives
// "snail" and "ant". The loop runs while from equals the size too, so an empty list or a trailing
// semicolon yields one blank piece, which is skipped.
std::vector<std::string> split_names(const std::string& list) {
  std::vector<std::string> names;
  size_t from = 0;
  while (from <= list.size()) {
    size_t end = list.find(';', from);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(from, end - from);
    const size_t first = name.find_first_not_of(" \t");
    const size_t last = name.find_last_not_of(" \t");
    if (first != std::string::npos) names.push_back(name.substr(first, last - first + 1));
    from = end + 1;
  }
  return names;
}

}  // namespace

std::string pick_creature() {
  tandel::TandelPropertyHolder holder("root/loading", false);
  const std::vector<std::string> names = split_names(holder.value("bugs", "snail"));
  if (names.empty()) return {};
  // The cast comes before the modulo, so the index stays in range whatever the sign of the random
  // number.
  return names[static_cast<size_t>(platform::rand()) % names.size()];
}

std::shared_ptr<Quib::MemoryImage> mirror_cells(Quib::MemoryImage& strip, int columns, int rows) {
  auto copy = std::make_shared<Quib::MemoryImage>(strip);
  const int width = copy->GetWidth();
  const int height = copy->GetHeight();
  uint32_t* bits = copy->GetBits();
  if (bits == nullptr || columns <= 0 || rows <= 0) return copy;
  // Integer division: a 10 pixel wide strip with 3 columns has cells of 3, and the last pixel
  // column is left as it was.
  const int cell = width / columns;
  if (cell <= 0) return copy;
  for (int y = 0; y < height; ++y) {
    uint32_t* row = bits + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int c = 0; c < columns; ++c) {
      uint32_t* left = row + c * cell;
      // Swaps from both ends inwards within one cell; with a cell of 4, pixels 0 and 3 change
      // places, then 1 and 2. The middle pixel of an odd width stays put.
      for (int i = 0, j = cell - 1; i < j; ++i, --j) std::swap(left[i], left[j]);
    }
  }
  copy->MarkBitsChanged();
  copy->numCols = columns;
  copy->numRows = rows;
  return copy;
}

// The stored picture faces right, so the left-facing strip is made by mirroring. Both branches
// work on a copy, which lets the caller drop the resource group afterwards. play_time is written
// before the picture is looked up, so it is set even when null is returned.
std::shared_ptr<Quib::MemoryImage> creature_strip(const std::string& group,
                                                  const std::string& creature, bool facing_left,
                                                  float& play_time) {
  tandel::TandelPropertyHolder kind("root/bugs/" + creature, true);
  tandel::TandelPropertyHolder move("root/bugs/" + creature + "/anims/move", true);
  play_time = move.value_float("play_time", 1.0f);
  // At least one column and one row, whatever the properties say, so the cell division in
  // mirror_cells never meets zero.
  const int columns = std::max(1, move.value_int("anim_cols", 1));
  const int rows = std::max(1, move.value_int("anim_rows", 1));
  Quib::MemoryImage* image =
      ResourceManager::instance().get_image(group, "data/bugs/" + creature + "/move/right");
  if (image == nullptr) return nullptr;
  std::shared_ptr<Quib::MemoryImage> strip;
  if (facing_left) {
    strip = mirror_cells(*image, columns, rows);
  } else {
    strip = std::make_shared<Quib::MemoryImage>(*image);
  }
  strip->numCols = columns;
  strip->numRows = rows;
  return strip;
}

std::unique_ptr<tandel::AnimationSpot> make_loading_bar() {
  tandel::Skin& skin = *tandel::Skin::instance();
  auto bar = std::make_unique<tandel::AnimationSpot>();
  bar->set_image(skin.image("root/loading/progress"));
  bar->set_play_time(1.0f);
  bar->play();
  bar->set_position(skin.position("root/loading/progress"));
  return bar;
}

std::unique_ptr<tandel::StringSpot> make_loading_text() {
  auto text = std::make_unique<tandel::StringSpot>();
  text->set_font(tandel::Skin::instance()->font("root/loading/font"));
  text->set_color(Quib::Color(255, 255, 255, 255));
  return text;
}

// The spot gets only a raw pointer to the strip, so the caller has to keep `image` for as long as
// the spot is drawn.
std::unique_ptr<tandel::AnimationSpot> make_loading_creature(
    std::shared_ptr<Quib::MemoryImage>& image) {
  const std::string creature = pick_creature();
  if (creature.empty()) return nullptr;
  tandel::TandelPropertyHolder loading("root/loading", false);
  const int pos_y = loading.value_int("pos_y", 300);
  float play_time = 1.0f;
  image = creature_strip("loading", creature, true, play_time);
  // The copy is all that is needed.
  ResourceManager::instance().remove_group("loading");
  if (!image) return nullptr;
  auto spot = std::make_unique<tandel::AnimationSpot>();
  spot->set_image(image.get());
  spot->set_play_time(play_time);
  spot->set_loop(true);
  spot->play();
  // Centres the creature on pos_y: at 300 with a cell height of 80 its top is at 260. An x equal
  // to the screen width puts it just outside the right edge.
  spot->set_position({loading_screen_width, pos_y - image->CelHeight() / 2});
  return spot;
}

void place_loading_text(tandel::StringSpot& text, int percent,
                        const tandel::AnimationSpot* creature, const tandel::AnimationSpot& bar) {
  tandel::TextReplacements replacements;
  replacements.set_number(L"%percent%", percent);
  text.set_text(tandel::Skin::instance()->formatted_text("root/loading/@text", replacements));
  const math::Dimensions2<int> size = text.text_size();
  // Room below the line for the letters' descenders.
  text.set_dimensions({size.width(), size.height() + size.height() / 3});
  // Centred in the window, so that no percentage is ever cut at an edge;
  // the creatures crawl just below it, never over its letters. The measured
  // size has 20 px of room after the letters.
  const int x = (loading_screen_width - (size.width() - 20)) / 2;
  // Only the creature's y matters here, so its crawl never shifts the line sideways. The height
  // used is the padded one: letters 24 high take 32, and a creature at 260 puts the text at 224.
  if (creature) {
    const math::Point2<int> p = creature->position();
    text.set_position({x, std::max(0, p.y() - text.dimensions().height() - 4)});
  } else {
    text.set_position({x, bar.position().y() - size.height() - 8});
  }
}

void draw_loading_frame(Quib::Graphics& g, int width, int height, bool fading_in, int alpha,
                        std::unique_ptr<Quib::MemoryImage>& offscreen,
                        const std::function<void(Quib::Graphics&)>& content) {
  const Quib::Color saved = g.GetColor();
  g.SetColor(Quib::Color(0, 0, 0, 255));
  g.FillRect(0, 0, width, height);
  g.SetColor(saved);
  // The picture behind the bar fades in with it; without one the screen stays black.
  tandel::Skin* skin = tandel::Skin::instance();
  Quib::MemoryImage* background =
      skin != nullptr ? skin->find_image("root/loading/background") : nullptr;
  const auto draw_all = [&](Quib::Graphics& target) {
    if (background != nullptr) target.DrawImage(background, 0, 0);
    content(target);
  };
  if (!fading_in) return draw_all(g);
  // Bar, text and creatures overlap, so fading each alone would let one show through another. They
  // are drawn opaque into one image, which is then drawn at a single alpha. The image is created
  // once and cleared for each fading frame.
  if (!offscreen) {
    offscreen = std::make_unique<Quib::MemoryImage>();
    offscreen->Create(width, height);
  }
  offscreen->Clear();
  Quib::Graphics off(offscreen.get());
  draw_all(off);
  g.SetColor(Quib::Color(255, 255, 255, alpha));
  const bool tint = g.GetTintImages();
  g.SetTintImages(true);
  g.DrawImage(offscreen.get(), 0, 0);
  g.SetTintImages(tint);
  g.SetColor(saved);
}

// Runs on the worker thread. Every handled path, including a stop and a caught exception, finishes
// by setting `ended`, which wait_for_work_where_ticks_count relies on.
void loading_worker(LoadingWork& work) {
  try {
    const int total = work.resources->start_loading(work.group);
    // An empty group has nothing to wait for.
    if (total <= 0) {
      work.progress = 1.0f;
      work.ended = true;
      return;
    }
    // The stop flag is read only between steps, so a stop takes effect after the current load_next
    // returns.
    while (!work.stop) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const bool more = work.resources->load_next();
      const int all = work.resources->total_count();
      // 3 of 12 items give 0.25. A count of zero counts as complete rather than dividing by it.
      float progress = all > 0 ? static_cast<float>(work.resources->loaded_count()) /
                                     static_cast<float>(all)
                               : 1.0f;
      if (!more) progress = 1.0f;
      if (progress >= 1.0f) {
        work.progress = 1.0f;
        break;
      }
      work.progress = progress;
    }
  } catch (const std::exception&) {
    std::string text = work.resources->GetErrorText();
    // Without the manager's text the failure would go unreported.
    if (text.empty()) text = "Can't load resources";
    // Both strings must be complete before `failed` is set: the update thread reads them without a
    // lock once it sees that flag. `failed` in turn precedes `ended`, so whoever waited for the
    // end also sees the failure.
    work.error_text = text;
    work.failed_file = work.resources->GetFailedFile();
    work.failed = true;
  }
  work.ended = true;
}

void wait_for_work_where_ticks_count(const App& app, const std::atomic<bool>& ended) {
  if (!app.recording && !app.playing && platform::GetVirtualClock() == nullptr) return;
  // A stop asked from outside ends the run rather than the loading.
  while (!ended && !platform::StopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoadingScreen::LoadingScreen(App& app)
    : tandel::BasicScreen(app.farm_screen_system(), ""),
      app_(app),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f) {
  control().set_dimensions({loading_screen_width, loading_screen_height});
  tandel::Skin& skin = *tandel::Skin::instance();
  (void)skin.load_resources("Loading");
  bar_ = make_loading_bar();
  work_.resources = app.resource_manager();
  text_ = make_loading_text();
  creature_ = make_loading_creature(creature_image_);
  layout_text_();
  // Started last, because the worker uses work_.resources at once and runs alongside everything
  // that follows.
  worker_ = std::thread([this] { loading_worker(work_); });
}

LoadingScreen::~LoadingScreen() {
  // The worker holds `this` and writes to work_, so it must be joined before any member goes;
  // destroying a joinable std::thread would also terminate the program.
  stop_work();
  if (tandel::Skin* skin = tandel::Skin::instance()) skin->unload_resources("Loading");
}

void LoadingScreen::stop_work() {
  work_.stop = true;
  if (worker_.joinable()) worker_.join();
}

const std::wstring& LoadingScreen::text() const { return text_->text(); }

void LoadingScreen::layout_text_() {
  // Adding 0.5 before truncating rounds to the nearest percent: 0.456 shows as 46.
  place_loading_text(*text_, static_cast<int>(std::trunc(shown_progress_ * 100 + 0.5f)),
                     creature_.get(), *bar_);
}

void LoadingScreen::update() {
  release_deferred_screens();
  wait_for_work_where_ticks_count(app_, work_.ended);
  const float target = work_.progress;
  // Filling the bar takes at least bar_rate_ seconds of ticks without a click: a 10 ms step adds
  // 0.00125, so 800 ticks. It never passes the worker's progress.
  if (shown_progress_ < target) shown_progress_ = std::min(target, shown_progress_ + step_ / bar_rate_);
  // Fade and crawl animation advance only if a frame was drawn since the last tick, so a stretch
  // without drawing doesn't use up the fade. At 5 per second the fade lasts 0.2 s.
  if (drawn_) {
    fade_ = std::min(1.0f, fade_ + 5.0f * step_);
    if (creature_) creature_->update(step_);
  }
  drawn_ = false;
  control().mark_dirty();
  tandel::BasicScreen::update();
  // An exception can't leave the worker's thread, so it is raised again here, with the type that
  // carries the file name when there is one.
  if (work_.failed && !work_.failed_file.empty())
    throw Quib::DataFileError(work_.error_text, work_.failed_file);
  if (work_.failed) throw std::runtime_error(work_.error_text);
  // Both conditions are needed: a stopped worker has ended with the bar possibly short of full,
  // and a full bar may come just before the worker sets `ended`.
  if (work_.ended && shown_progress_ > 0.9999f && !finished_) finish_();
  platform::SleepMs(3);
}

void LoadingScreen::finish_() {
  finished_ = true;
  // The worker sets `ended` as its last act, so this join is brief.
  if (worker_.joinable()) worker_.join();
  app_.farm_screen_system().pop_screen();
  show_main_menu(app_);
  app_.apply_custom_cursor_option();
}

void LoadingScreen::on_click() {
  // Taking the larger value keeps the bar from going back. With 0.2 shown and 0.6 loaded it jumps
  // to 0.6, then goes on at its usual rate.
  shown_progress_ = std::max(shown_progress_, static_cast<float>(work_.progress));
}

void LoadingScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  // The release is deferred because finish_ may still be running on this object. The check leaves
  // the holder alone if it already keeps another screen.
  if (loading_screen_holder().get() == this) release_later(loading_screen_holder());
}

void LoadingScreen::draw_content_(Quib::Graphics& g) {
  if (creature_) {
    // Two creatures carry the text between them from the right edge.
    const int x1 =
        static_cast<int>(std::trunc((1.0f - shown_progress_) * loading_screen_width + 0.5f));
    const int y = creature_->position().y();
    creature_->set_position({x1, y});
    creature_->draw(g);
    // The same spot is drawn a second time, one text width and one creature width further left.
    // Its x is computed afresh for each frame, so leaving it there does no harm; only y carries
    // over.
    creature_->set_position({x1 - text_->dimensions().width() - creature_->dimensions().width(), y});
    creature_->draw(g);
  }
  layout_text_();
  // The bar's play time is 1 second, so progress from 0 to 1 serves directly as its time.
  bar_->set_time(shown_progress_);
  if (fade_ < 1.0f) {
    text_->draw(g);
    bar_->draw(g);
  } else {
    bar_->draw(g);
    text_->draw(g);
  }
}

void LoadingScreen::draw_overlay(Quib::Graphics& g) {
  // Read and cleared by the next update, which then lets the fade move on.
  drawn_ = true;
  draw_loading_frame(g, app_.width, app_.height, fade_ < 1.0f,
                     static_cast<int>(std::trunc(fade_ * 255 + 0.5f)), offscreen_,
                     [this](Quib::Graphics& target) { draw_content_(target); });
}

void show_loading_screen(App& app) {
  auto screen = std::make_shared<LoadingScreen>(app);
  // push_screen gets a plain reference, so the holder's shared pointer is what keeps the screen
  // alive until on_leave_top.
  loading_screen_holder() = screen;
  app.farm_screen_system().push_screen(*screen);
}

}  // namespace orvan::velmora
