/*
 * Runs the credits as repeated passes over numbered skin texts. The constructor gathers the lines;
 * update() starts one about every second while rows are free, clears the rows once all have
 * finished, and moves them by a fixed step; draw_overlay() paints them over black. The credits
 * holder owns the screen until it leaves the top, when ownership moves to the deferred list so
 * that the object outlives its own pop.
 */
#include "game/screens/credits_screen.h"

#include <cstdio>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/app/static_objects.h"
#include "game/screens/deferred_release.h"
#include "game/screens/loading_screen.h"
#include "tandel/controls/control.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/animation_spot.h"
#include "tandel/spots/string_spot.h"
#include "tandel/spots/text_spot.h"

namespace orvan::velmora {
namespace {

constexpr const char* group = "credits";
constexpr float speed = 100.0f;  // pixels per second
constexpr int last_line_number = 10000;

}  // namespace

CreditsScreen::Chunk::Chunk(bool right, const std::wstring& line, float y) : moving_right(right) {
  const std::string name = pick_creature();
  if (!name.empty()) {
    float play_time = 1.0f;
    image = creature_strip(group, name, !moving_right, play_time);
    if (image) {
      creature = std::make_shared<tandel::AnimationSpot>();
      creature->set_image(image.get());
      creature->set_play_time(play_time);
      creature->set_loop(true);
      creature->play();
    }
  }
  tandel::Skin& skin = *tandel::Skin::instance();
  text = std::make_unique<tandel::TextSpot>();
  text->set_font(skin.font("root/credits/font"));
  text->set_color(Quib::Color(255, 255, 255, 255));
  text->set_text(line);
  // Laid out at a width of 800 first, because the final dimensions are the measured size of that
  // layout.
  text->set_dimensions({800, 0});
  text->update_layout();
  text->set_dimensions(text->text_size());
  position = {moving_right ? -100.0f : 900.0f, y};
  update(0.0f);
}

CreditsScreen::Chunk::~Chunk() = default;

// The text is placed from the position before the step and so trails the creature by dt * speed, 1
// pixel at 0.01 s. Reaching the end only sets finished; the chunk goes on moving until the screen
// clears the whole set.
void CreditsScreen::Chunk::update(float dt) {
  const float cx = position.x();
  const float cy = position.y();
  const int fw = creature ? creature->dimensions().width() : 0;
  const int fh = creature ? creature->dimensions().height() : 0;
  const int tw = text->text_size().width();
  const int th = text->text_size().height();
  // Centres the text on the creature's height: 60 against 20 puts it 20 below y. Without a
  // creature fh is 0 and the text is centred on y itself.
  const int text_y = static_cast<int>(cy) + (fh - th) / 2;
  if (moving_right) {
    position = {cx + dt * speed, cy};
    const int text_x = static_cast<int>(cx) - tw;
    text->set_position({text_x, text_y});
    // A text 200 wide counts as gone once its left edge passes 1000, when the position has passed
    // 1200.
    if (text_x > 800 + tw) finished = true;
  } else {
    position = {cx - dt * speed, cy};
    const int text_x = static_cast<int>(cx) + fw;
    text->set_position({text_x, text_y});
    if (text_x < -tw) finished = true;
  }
  if (creature) {
    creature->update(dt);
    creature->set_exact_position(position);
  }
}

void CreditsScreen::Chunk::draw(Quib::Graphics& g) {
  text->draw(g);
  if (creature) creature->draw(g);
}

CreditsScreen::CreditsScreen(App& app)
    : tandel::BasicScreen(app.farm_screen_system(), ""),
      app_(app),
      step_(static_cast<float>(app.update_step_ms()) / 1000.0f) {
  line_timer_.start();
  control().set_dimensions({800, 600});
  tandel::Skin& skin = *tandel::Skin::instance();
  for (int i = 0; i <= last_line_number; ++i) {
    char key[64];
    std::snprintf(key, sizeof key, "root/credits/@t%d", i);
    // Missing numbers are passed over, so t0 and t2 alone give two lines; an %end% text stops the
    // search early.
    if (!skin.text_exists(key)) continue;
    std::wstring line = skin.text(key);
    if (line == L"%end%") break;
    lines_.push_back(std::move(line));
  }
  (void)skin.load_resources(group);
  // Back-dated: the first line starts at the first update.
  line_timer_.set_elapsed_ms(100000);
  back_hint_ = std::make_unique<tandel::StringSpot>();
  back_hint_->set_font(skin.font("root/credits/font"));
  back_hint_->set_color(Quib::Color(255, 255, 255, 255));
  back_hint_->set_text(skin.text("root/credits/@back"));
  const math::Dimensions2<int> size = back_hint_->text_size();
  back_hint_->set_dimensions(size);
  back_hint_->set_position({400 - size.width() / 2, 550});
}

CreditsScreen::~CreditsScreen() = default;

// The row follows from the number of chunks present: y is 50, 140, 230, 320, 410, and odd rows
// move right. After a clear the rows start at 50 again.
void CreditsScreen::add_chunk(const std::wstring& line) {
  const size_t k = chunks_.size();
  chunks_.push_back(
      std::make_shared<Chunk>(k % 2 == 1, line, static_cast<float>(k * 90 + 50)));
}

bool CreditsScreen::all_chunks_finished() const {
  for (const auto& chunk : chunks_)
    if (chunk && !chunk->finished) return false;
  return true;
}

void CreditsScreen::update() {
  release_deferred_screens();
  if (next_line_ < static_cast<int>(lines_.size())) {
    if (line_timer_.elapsed_ms() > 1000) {
      // With all rows taken the timer is not reset, so the update after the clear adds the next
      // line at once. Seven lines make a pass of five and then one of two.
      if (chunks_.size() < max_chunks) {
        line_timer_.set_elapsed_ms(0);
        add_chunk(lines_[static_cast<size_t>(next_line_)]);
        ++next_line_;
      } else if (all_chunks_finished()) {
        chunks_.clear();
      }
    }
  } else if (all_chunks_finished()) {
    next_line_ = 0;
    chunks_.clear();
  }
  control().mark_dirty();
  for (const auto& chunk : chunks_)
    if (chunk) chunk->update(step_);
  tandel::BasicScreen::update();
}

void CreditsScreen::on_escape() { screen_system().pop_screen(); }

void CreditsScreen::draw_overlay(Quib::Graphics& g) {
  const Quib::Color saved = g.GetColor();
  g.SetColor(Quib::Color(0, 0, 0, 255));
  g.FillRect(0, 0, app_.width, app_.height);
  g.SetColor(saved);
  for (const auto& chunk : chunks_)
    if (chunk) chunk->draw(g);
  back_hint_->draw(g);
}

void CreditsScreen::on_leave_top() {
  tandel::BasicScreen::on_leave_top();
  // The chunks hold copies; the group's cached pictures can go.
  ResourceManager::instance().remove_group(group);
  // The holder may already have a newer screen, which must stay. release_later() keeps this object
  // alive while its own method is still running.
  if (credits_screen_holder().get() == this) release_later(credits_screen_holder());
}

void open_credits_screen(App& app) {
  auto screen = std::make_shared<CreditsScreen>(app);
  credits_screen_holder() = screen;
  app.farm_screen_system().push_screen(*screen);
}

void release_credits_screen() { credits_screen_holder().reset(); }

}  // namespace orvan::velmora
