#pragma once
// The screen that covers the game screen while the creature kinds of the
// coming waves load: a worker thread makes one creature of each kind (which
// loads its pictures) while a bar, a percentage and a crawling creature
// show the progress. It pops itself once the worker has ended and the bar
// is full (5 s at the least, unless the player clicks). While it is shown
// the game screen leaves the farm alone.

#include <atomic>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "tandel/controls/basic_screen.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class AnimationSpot;
class StringSpot;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class Farm;
class GameSession;
class ResourceManager;

// What the screen and its worker share; each field has one writer.
struct BugsLoadingWork {
  std::shared_ptr<ResourceManager> resource_cache;
  std::atomic<float> progress{0.33f};
  std::atomic<bool> failed{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> ended{false};
  std::string error_text;  // written before `failed`
  std::set<std::string> kinds;
  Farm* farm = nullptr;
};

// Makes one creature of each kind on the farm; a failure is kept in the
// work (progress 1) rather than thrown. Answers 0, or -1 after a failure.
int load_bug_kinds(BugsLoadingWork& work);

// A kind whose walking pictures the farm has not loaded yet.
bool is_bug_kind_loaded(Farm& farm, const std::string& kind);

class BugsLoadingScreen : public tandel::BasicScreen {
 public:
  static constexpr float bar_seconds = 5.0f;

  BugsLoadingScreen(App& app, Farm& farm, const std::set<std::string>& kinds);
  // Stops the worker and waits for it.
  ~BugsLoadingScreen() override;
  // Stops the worker and waits for it; the screen stays, its work given up.
  void stop_work();

  void update() override;
  void on_click() override;
  void on_leave_top() override;
  void draw_overlay(Quib::Graphics& g) override;

  float shown() const { return shown_; }
  float alpha() const { return alpha_; }
  const BugsLoadingWork& work() const { return work_; }
  bool has_creature() const { return creature_ != nullptr; }
  bool finished() const { return finished_; }
  const std::wstring& text() const;

 private:
  void finish_();
  void update_text_();
  void draw_content_(Quib::Graphics& g);

  App& app_;
  float step_;
  float alpha_ = 0.0f;
  float shown_ = 0.0f;
  std::unique_ptr<tandel::AnimationSpot> progress_spot_;
  bool drawn_ = false;
  bool finished_ = false;
  std::unique_ptr<tandel::StringSpot> text_spot_;
  std::unique_ptr<tandel::AnimationSpot> creature_;
  std::shared_ptr<Quib::MemoryImage> creature_image_;
  std::unique_ptr<Quib::MemoryImage> offscreen_;
  BugsLoadingWork work_;
  std::thread thread_;
};

// Makes the screen into the process-wide holder (releasing the one held),
// pushes it modally and sets the level-loading flag.
void show_bugs_loading_screen(GameSession& session, const std::set<std::string>& kinds);
void release_bugs_loading_screen();
bool is_level_loading();

}  // namespace orvan::velmora
