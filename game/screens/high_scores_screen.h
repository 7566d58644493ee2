#pragma once
// The best results of one difficulty at a time, with buttons to the other
// difficulty. Opened from the main menu to browse, and by the map at the end
// of a game with the player's new result: its row is highlighted, or, when it
// did not make the table, it stands on a line of its own below the rows.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "game/world/high_scores.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"
#include "tandel/controls/basic_screen.h"

namespace Quib {
class Font;
}

namespace orvan::tandel {
class ImagePushButton;
class StringButton;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class App;
class FaderPushScreenEffect;

class HighScoresScreen : public tandel::BasicScreen {
 public:
  // `place` is the record's 0-based row, -1 when it is not in the table; a
  // record with days -1 is no result at all (browsing).
  HighScoresScreen(App& app, const std::string& game_name, int place, const ScoreEntry& record);
  ~HighScoresScreen() override;

  void on_escape() override;
  void on_enter() override;
  void draw_overlay(Quib::Graphics& g) override;
  tandel::PushScreenEffect* create_push_effect() override;

  // Shows the difficulty's name and enables the buttons that lead further.
  void refresh_difficulty();
  void show_previous_difficulty();
  void show_next_difficulty();

  int difficulty_shown() const { return difficulty_; }
  int place() const { return place_; }
  const ScoreEntry& record() const { return record_; }
  // The table's headings: the title, the days, the names, the money.
  const std::wstring& heading(int i) const;
  // The table shown now: "adventure_casual" or "adventure_hardcore".
  std::string shown_key() const;
  tandel::StringButton& ok() const { return *ok_; }
  tandel::ImagePushButton& previous() const { return *previous_; }
  tandel::ImagePushButton& next() const { return *next_; }
  tandel::TextSpotProp& difficulty_text() const { return *difficulty_text_; }
  Quib::Font* font() const { return font_; }
  const Quib::Color& font_color() const { return font_color_; }
  const Quib::Color& selected_color() const { return selected_color_; }

 private:
  void draw_table_(Quib::Graphics& g, math::Point2<int> line, const std::string& key);
  void draw_number_right_(Quib::Graphics& g, std::int32_t value, int right, int baseline,
                          const Quib::Color& color);

  std::string game_name_;
  std::unique_ptr<tandel::StringButton> ok_;
  int place_;
  ScoreEntry record_;
  Quib::Font* font_ = nullptr;
  Quib::Color font_color_{0, 0, 0, 255};
  Quib::Color selected_color_{0, 0, 0, 255};
  math::Point2<int> first_line_{0, 0};
  math::Point2<int> out_line_{0, 0};
  std::wstring out_line_text_;
  math::Vector2<int> offset_{0, 0};
  int money_offset_ = 100;
  std::unique_ptr<tandel::ImagePushButton> previous_;
  std::unique_ptr<tandel::ImagePushButton> next_;
  std::unique_ptr<tandel::TextSpotProp> difficulty_text_;
  std::unique_ptr<tandel::TandelPropertyHolder> left_holder_;
  std::unique_ptr<tandel::TandelPropertyHolder> right_holder_;
  std::unique_ptr<FaderPushScreenEffect> fade_;
  std::unique_ptr<tandel::TextSpotProp> headers_[4];
  int difficulty_ = 0;
  std::unique_ptr<tandel::TandelPropertyHolder> properties_;
};

}  // namespace orvan::velmora
