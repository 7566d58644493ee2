/*
 * Shows one score table at a time and closes itself on OK, Escape or Enter. The constructor builds
 * the widgets from skin paths, reads the layout through property holders and ends in
 * refresh_difficulty. From then on difficulty_ is the state that decides what is shown: the arrow
 * handlers change it, refresh_difficulty brings text and buttons in line, and each draw_overlay
 * looks the table up again through shown_key. The player's result never enters the table here;
 * place_ and record_ only steer the highlight and the extra line.
 */
#include "game/screens/high_scores_screen.h"

#include "framework/fonts/font.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/world/balance_tables.h"
#include "libs/io/directory_listing.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/screen_control.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/image_push_button.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* high_scores_root_path = "root/highscores";
// The tables shown are always the adventure's, whichever game opened them.
constexpr const char* shown_game = "adventure";

std::unique_ptr<tandel::TextSpotProp> text_spot(tandel::Control& root, const std::string& path,
                                                const std::string& text) {
  return std::make_unique<tandel::TextSpotProp>(&root, path, text,
                                                properties::lang_property_manager_id);
}

}  // namespace

// The order matters: the widgets and holders come first, because the property reads, the button
// actions and the closing refresh_difficulty call all dereference them.
HighScoresScreen::HighScoresScreen(App& app, const std::string& game_name, int place,
                                   const ScoreEntry& record)
    : tandel::BasicScreen(app.farm_screen_system(), high_scores_root_path), game_name_(game_name) {
  const std::string root = high_scores_root_path;
  tandel::Skin& skin = *tandel::Skin::instance();
  ok_ = std::make_unique<tandel::StringButton>(control(), root + "/ok", "root/button_styles/normal",
                                               nullptr);
  place_ = place;
  record_ = record;
  // The arrows take their paths from root/highscores_difficult, but their position and size from
  // left_holder_ and right_holder_, whose paths lie under root/highscores.
  previous_ = std::make_unique<tandel::ImagePushButton>(control(), "root/highscores_difficult/prev");
  next_ = std::make_unique<tandel::ImagePushButton>(control(), "root/highscores_difficult/next");
  difficulty_text_ = text_spot(control(), root + "/difficult_text", std::string());
  left_holder_ = std::make_unique<tandel::TandelPropertyHolder>(
      root + "/left_difficult", properties::lang_property_manager_id);
  right_holder_ = std::make_unique<tandel::TandelPropertyHolder>(
      root + "/right_difficult", properties::lang_property_manager_id);
  fade_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);
  const char* headers[] = {"/header", "/day_header", "/player_header", "/money_header"};
  const char* header_texts[] = {"root/headers/@highscore_header", "root/headers/@highscore_day_header",
                                "root/headers/@highscore_player_header",
                                "root/headers/@highscore_money_header"};
  // The two arrays run in parallel: i = 1 pairs root/highscores/day_header with the
  // highscore_day_header text. Their order is also the index that heading() takes, and their
  // length must stay that of headers_.
  for (int i = 0; i < 4; ++i) headers_[i] = text_spot(control(), root + headers[i], header_texts[i]);
  difficulty_ = 0;
  // The updaters given to this holder capture this or point at fields of the screen. properties_
  // is the last member declared, so it is destroyed before the fields they write to.
  properties_ =
      std::make_unique<tandel::TandelPropertyHolder>(root, properties::lang_property_manager_id);

  ok_->set_text(skin.text("root/button/ok/@label"));
  out_line_text_ = skin.text(root + "/@out_line");

  auto* screen_control = dynamic_cast<tandel::ScreenControl*>(&control());
  Quib::MemoryImage* background =
      ResourceManager::instance().get_image("common", "data/highscores/highscores_background");
  if (screen_control != nullptr && background != nullptr)
    screen_control->set_background_image(background);
  // The background's own size is the default for the dimensions property; without an image it is
  // 800 by 600.
  const math::Dimensions2<int> size = background != nullptr
                                          ? math::Dimensions2<int>(background->GetWidth(),
                                                                   background->GetHeight())
                                          : math::Dimensions2<int>(800, 600);
  // The returned value sizes the control now, and the updater passes a later value to the same
  // setter.
  control().set_dimensions(properties_->value_dimensions(
      "dimensions", size,
      properties::make_property_value_updater<math::Dimensions2<int>>(
          [this](math::Dimensions2<int> d) { control().set_dimensions(d); })));

  // Serves both for the first lookup and as the property's updater, so a changed font id goes the
  // same way. Without a skin font_ becomes null, and draw_table_ then draws no rows.
  const auto find_font = [this](std::string id) {
    tandel::Skin* current = tandel::Skin::instance();
    font_ = current != nullptr ? current->find_font(id) : nullptr;
  };
  find_font(properties_->value("font", root + "/font",
                               properties::make_property_value_updater<std::string>(find_font)));
  // This and the reads below store the value in a field and hand the field's address to the
  // updater. The drawing code reads the fields afresh on each draw, so it needs no setter.
  font_color_ = properties_->value_color("font_color", {0, 0, 0, 255},
                                         properties::make_value_updater(&font_color_));
  selected_color_ = properties_->value_color("selected_color", {0, 0, 0, 255},
                                             properties::make_value_updater(&selected_color_));
  first_line_ = properties_->value_position("first_line_pos", {0, 0},
                                            properties::make_value_updater(&first_line_));
  out_line_ = properties_->value_position("out_line_pos", {0, 0},
                                          properties::make_value_updater(&out_line_));
  offset_ =
      properties_->value_offset("offset", {0, 0}, properties::make_value_updater(&offset_));
  money_offset_ = properties_->value_int("money_offset_", 100,
                                         properties::make_value_updater(&money_offset_));

  ok_->set_action([this] { screen_system().pop_screen(); });
  previous_->set_action([this] { show_previous_difficulty(); });
  next_->set_action([this] { show_next_difficulty(); });
  difficulty_text_->spot().set_rect_alignment_hor(1);

  // The updaters hold the button by reference. That works because previous_ and next_ are declared
  // before the two holders and are therefore destroyed after them.
  const auto place_button = [](tandel::TandelPropertyHolder& holder, tandel::ImagePushButton& button) {
    button.set_position(holder.value_position(
        "position", {0, 0},
        properties::make_property_value_updater<math::Point2<int>>(
            [&button](math::Point2<int> p) { button.set_position(p); })));
    button.set_dimensions(holder.value_dimensions(
        "dimensions", {0, 0},
        properties::make_property_value_updater<math::Dimensions2<int>>(
            [&button](math::Dimensions2<int> d) { button.set_dimensions(d); })));
  };
  place_button(*left_holder_, *previous_);
  place_button(*right_holder_, *next_);
  // Brings the widgets in line with difficulty_ 0: previous disabled, next enabled.
  refresh_difficulty();
}

// Defined here because the header only forward-declares the types its unique_ptr members hold, and
// deleting them needs the full types.
HighScoresScreen::~HighScoresScreen() = default;

void HighScoresScreen::refresh_difficulty() {
  difficulty_text_->set_text_path("root/button/difficult/@" + difficult_name(difficulty_));
  previous_->set_enabled(difficulty_ > 0);
  next_->set_enabled(difficulty_ < 1);
  // The rows are painted in draw_overlay and are no widget of their own, so a change of difficulty
  // has to ask for the redraw itself.
  control().mark_dirty();
}

// Public, so it checks the lower bound itself and does not rely on the button being disabled;
// difficulty_ stays 0 or 1.
void HighScoresScreen::show_previous_difficulty() {
  if (difficulty_ <= 0) return;
  --difficulty_;
  refresh_difficulty();
}

// The bound 1 must agree with the one in refresh_difficulty, or the arrow would be enabled with
// nowhere to go.
void HighScoresScreen::show_next_difficulty() {
  if (difficulty_ >= 1) return;
  ++difficulty_;
  refresh_difficulty();
}

std::string HighScoresScreen::shown_key() const {
  return std::string(shown_game) + "_" + difficult_name(difficulty_);
}

void HighScoresScreen::on_escape() { screen_system().pop_screen(); }
void HighScoresScreen::on_enter() { screen_system().pop_screen(); }

// The headers and the difficulty's name are drawn after the rows and still appear when draw_table_
// returns early for want of a font.
void HighScoresScreen::draw_overlay(Quib::Graphics& g) {
  draw_table_(g, first_line_, shown_key());
  for (const auto& header : headers_) header->spot().draw(g);
  difficulty_text_->spot().draw(g);
}

// Ends the number at `right` by starting it its own width earlier: with right 300 and a width of
// 40 it starts at 260. Uses font_ unchecked, so the caller must have tested it.
void HighScoresScreen::draw_number_right_(Quib::Graphics& g, std::int32_t value, int right,
                                          int baseline, const Quib::Color& color) {
  const std::wstring digits = std::to_wstring(value);
  font_->DrawString(&g, right - font_->StringWidth(digits), baseline, digits, color,
                    g.GetClipRect());
}

// `line` is the top left of the first row and, being a copy, moves down by offset_.y() per row:
// from 170 with a step of 28, row 3 starts at 254. Names start at line.x(), days end offset_.x()
// to the right of it, and money ends money_offset_ further on.
void HighScoresScreen::draw_table_(Quib::Graphics& g, math::Point2<int> line,
                                   const std::string& key) {
  if (font_ == nullptr) return;
  // Row positions are tops while DrawString takes a baseline, hence the ascent added to each.
  const int ascent = font_->GetAscent();
  const ScoreTable& table = score_table(key);
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ScoreEntry& row = table.entry(i);
    // The index is cast to int so that a place_ of -1 compares as signed and matches no row.
    const Quib::Color& color = static_cast<int>(i) == place_ ? selected_color_ : font_color_;
    const int baseline = line.y() + ascent;
    font_->DrawString(&g, line.x(), baseline, orvan::ansi_to_wide(row.name), color, g.GetClipRect());
    draw_number_right_(g, row.days, line.x() + offset_.x(), baseline, color);
    draw_number_right_(g, row.money, line.x() + offset_.x() + money_offset_, baseline, color);
    line = {line.x(), line.y() + offset_.y()};
  }
  // The extra line needs a result that missed the table: place -1 with 99 days draws it, place 3
  // does not, and neither does place -1 with days -1.
  if (place_ != -1 || record_.days == -1) return;
  const int baseline = out_line_.y() + ascent;
  // The out-line text stands where a row has its name; the numbers use the rows' column offsets,
  // so they keep the same distances.
  font_->DrawString(&g, out_line_.x(), baseline, out_line_text_, selected_color_, g.GetClipRect());
  draw_number_right_(g, record_.days, out_line_.x() + offset_.x(), baseline, selected_color_);
  draw_number_right_(g, record_.money, out_line_.x() + offset_.x() + money_offset_, baseline,
                     selected_color_);
}

// The screen keeps ownership, so the pointer is good only as long as the screen lives.
tandel::PushScreenEffect* HighScoresScreen::create_push_effect() { return fade_.get(); }

// `i` is not checked and must be 0 to 3.
const std::wstring& HighScoresScreen::heading(int i) const { return headers_[i]->spot().text(); }

}  // namespace orvan::velmora
