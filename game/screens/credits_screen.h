#pragma once
// The credits on black: each line is pulled across the window by a
// crawling creature, in up to five rows of alternating direction; when
// every line has passed, they start over. Only Escape closes the screen.

#include <memory>
#include <string>
#include <vector>

#include "libs/core/interval_timer.h"
#include "libs/core/vector2.h"
#include "tandel/controls/basic_screen.h"

namespace Quib {
class MemoryImage;
}

namespace orvan::tandel {
class AnimationSpot;
class StringSpot;
class TextSpot;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;

class CreditsScreen : public tandel::BasicScreen {
 public:
  // One credit line in motion. Without its creature's picture the text
  // travels alone.
  struct Chunk {
    Chunk(bool moving_right, const std::wstring& text, float y);
    ~Chunk();
    void update(float dt);
    void draw(Quib::Graphics& g);

    std::shared_ptr<tandel::AnimationSpot> creature;
    std::shared_ptr<Quib::MemoryImage> image;
    std::unique_ptr<tandel::TextSpot> text;
    bool moving_right;
    math::Vector2<float> position;
    bool finished = false;
  };

  static constexpr size_t max_chunks = 5;

  explicit CreditsScreen(App& app);
  ~CreditsScreen() override;

  void on_leave_top() override;
  void update() override;
  void on_escape() override;
  void draw_overlay(Quib::Graphics& g) override;

  void add_chunk(const std::wstring& line);
  bool all_chunks_finished() const;

  const std::vector<std::wstring>& lines() const { return lines_; }
  const std::vector<std::shared_ptr<Chunk>>& chunks() const { return chunks_; }
  int next_line() const { return next_line_; }

 private:
  App& app_;
  float step_;
  IntervalTimer line_timer_;
  int next_line_ = 0;
  std::vector<std::wstring> lines_;
  std::unique_ptr<tandel::StringSpot> back_hint_;
  std::vector<std::shared_ptr<Chunk>> chunks_;
};

// Makes the screen into the credits holder (a screen still held there is
// released) and pushes it, not modally.
void open_credits_screen(App& app);
void release_credits_screen();

}  // namespace orvan::velmora
