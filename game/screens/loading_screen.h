#pragma once
// The start-up loading screen: the resource group "Common" loads in a worker
// thread while a bar, a percentage and two crawling creatures show the
// progress; once the worker is done and the bar is full, the main menu
// replaces it. A click makes the bar jump to the true progress.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class Graphics;
class MemoryImage;
}  // namespace Quib

namespace orvan::tandel {
class AnimationSpot;
class ResourceManager;
class StringSpot;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;

// One of the creature names of "root/loading"/"bugs" (";" between names),
// chosen at random; empty when the list is empty.
std::string pick_creature();
// The creature's walking strip of the group, its cells laid out by the
// creature's "anims/move" properties, mirrored cell by cell when it is to
// face left; the play time is written. Null when the picture is missing.
std::shared_ptr<Quib::MemoryImage> creature_strip(const std::string& group,
                                                  const std::string& creature, bool facing_left,
                                                  float& play_time);
// A copy of the strip with each cell mirrored left to right, so the frames
// keep their order.
std::shared_ptr<Quib::MemoryImage> mirror_cells(Quib::MemoryImage& strip, int columns, int rows);

// The loading screens' common parts, all from the skin's "root/loading".
// The progress bar, playing over one second of bar time.
std::unique_ptr<tandel::AnimationSpot> make_loading_bar();
// The white percentage text.
std::unique_ptr<tandel::StringSpot> make_loading_text();
// A looping creature (see pick_creature) just off the right edge at the
// "pos_y" height, its strip kept in `image`; null without a creature or its
// picture.
std::unique_ptr<tandel::AnimationSpot> make_loading_creature(
    std::shared_ptr<Quib::MemoryImage>& image);
// Sets the percentage text and places it right of the creature or, without
// one, centred above the bar.
void place_loading_text(tandel::StringSpot& text, int percent,
                        const tandel::AnimationSpot* creature, const tandel::AnimationSpot& bar);
// Blacks out the `width` x `height` screen and draws `content` on it; while
// `fading_in`, through `offscreen` (made on first use) at opacity `alpha`
// (0..255).
void draw_loading_frame(Quib::Graphics& g, int width, int height, bool fading_in, int alpha,
                        std::unique_ptr<Quib::MemoryImage>& offscreen,
                        const std::function<void(Quib::Graphics&)>& content);

// What the screen and its worker share; each field has one writer.
struct LoadingWork {
  tandel::ResourceManager* resources = nullptr;
  std::string group = "Common";
  std::atomic<float> progress{0.0f};
  std::atomic<bool> failed{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::string error_text;  // written before `failed`
  std::string failed_file;  // the data file that did not load, if that was it
};

// Loads the group step by step until it is complete, stopped or failed.
void loading_worker(LoadingWork& work);

// Where the game's time is counted, not measured (a demo records or plays, a
// virtual clock runs the loop), a loading screen waits for its work before
// its tick reads it: the work runs on real time, so a bar that read it as it
// stands would take as many ticks as the machine's speed gave it, and a
// replay or a played test would take another course on a slower machine.
void wait_for_work_where_ticks_count(const App& app, const std::atomic<bool>& ended);

class LoadingScreen : public tandel::BasicScreen {
 public:
  explicit LoadingScreen(App& app);
  // Stops the worker and waits for it.
  ~LoadingScreen() override;
  // Stops the worker and waits for it; the screen stays, its work given up.
  void stop_work();

  void update() override;
  void on_click() override;
  void on_leave_top() override;
  void draw_overlay(Quib::Graphics& g) override;

  float shown_progress() const { return shown_progress_; }
  const LoadingWork& work() const { return work_; }
  bool has_creature() const { return creature_ != nullptr; }
  const tandel::AnimationSpot* creature() const { return creature_.get(); }
  const std::wstring& text() const;
  const tandel::StringSpot& text_spot() const { return *text_; }

 private:
  void finish_();
  void layout_text_();
  void draw_content_(Quib::Graphics& g);

  App& app_;
  float step_;
  float fade_ = 0.0f;
  float shown_progress_ = 0.0f;
  float bar_rate_ = 8.0f;
  bool drawn_ = false;
  bool finished_ = false;
  std::unique_ptr<tandel::AnimationSpot> bar_;
  std::unique_ptr<tandel::StringSpot> text_;
  std::unique_ptr<tandel::AnimationSpot> creature_;
  std::shared_ptr<Quib::MemoryImage> creature_image_;
  std::unique_ptr<Quib::MemoryImage> offscreen_;
  LoadingWork work_;
  std::thread worker_;
};

// Makes the screen, keeps it in its holder and pushes it.
void show_loading_screen(App& app);

}  // namespace orvan::velmora
