/*
 * Darkens the game with a fader image, cuts a bright window into its alpha and puts a text balloon
 * on top. Control starts at show_pending_hints, which lets the hint queue build a TutorialScreen
 * and push it modally; the screen's property updaters then fill its fields and rebuild the balloon
 * or the fader. The balloon's content either has a close button or watches the cursor for the
 * hinted plant, which it looks up through the Game. Both ways end in request_close, which sets a
 * flag that the screen's next update turns into a pop. The property holders, the balloon and the
 * fader belong to the screen, while the Game is reached through a plain pointer.
 */
#include "game/screens/tutorial_screen.h"

#include <algorithm>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/app.h"
#include "game/app/custom_cursor.h"
#include "game/app/farm_screen_system.h"
#include "game/app/resource_manager.h"
#include "game/controls/place_balloon.h"
#include "game/objects/inventory_manager.h"
#include "game/objects/product.h"
#include "game/objects/vegetation.h"
#include "game/objects/vegetation_products.h"
#include "game/objects/water.h"
#include "game/screens/fader_push_screen_effect.h"
#include "game/screens/hint_pacing.h"
#include "game/world/cursor_manager.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "game/world/game_utilities.h"
#include "game/world/product_on_vegetation.h"
#include "game/world/ridge.h"
#include "game/world/user.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/string_button.h"

namespace orvan::velmora {
namespace {

// Serves three uses: the node of the settings shared by the hints, the parent of a hint's own node
// ("root/tutorial/level_up") and the prefix of its text key ("root/tutorial/@level_up").
constexpr const char* tutorial_path = "root/tutorial";

// Without a skin the path itself is widened character by character, so a control still has some
// text to lay out.
std::wstring tutorial_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// These two hints can end by an act on the plant; any other name gets a close button without a
// further check.
bool acts_through_window(const std::string& hint) { return hint == "flower" || hint == "water"; }

}  // namespace

// --- TextWithButton ---------------------------------------------------------------

TextWithButton::TextWithButton(Game* game, App* /*app*/, const std::string& hint,
                               const std::wstring& text, std::function<void()> on_close,
                               bool with_button)
    : game_(game), on_close_(std::move(on_close)), hint_(hint) {
  text_ = std::make_shared<tandel::TextSpot>();
  text_->set_balanced_lines(true);
  if (with_button) {
    // The presence of this button is the mode switch for the whole control: event handling and the
    // plant's cursor both test close_button_ and stop when it exists.
    close_button_ = std::make_unique<tandel::StringButton>(
        *this, "root/tutorial/close_button", "root/button_styles/normal_small", nullptr);
    close_button_->set_action([this] {
      if (on_close_) on_close_();
    });
    close_button_->set_text(tutorial_skin_text("root/button/tutorial_baloon_close/@label"));
    close_button_->update_layout();
  }
  // Defaults cover missing settings: a 300 by 200 text box in opaque white, and a null font when
  // there is no skin or no font name.
  tandel::TandelPropertyHolder properties(tutorial_path, properties::lang_property_manager_id);
  const math::Dimensions2<int> text_dim = properties.value_dimensions("text_dim", {300, 200});
  const std::string font_name = properties.value("text_font", std::string());
  const Quib::Color color = properties.value_color("text_color", Quib::Color(255, 255, 255, 255));
  text_->set_dimensions(text_dim);
  text_->set_position({0, 0});
  tandel::Skin* skin = tandel::Skin::instance();
  text_->set_font(skin != nullptr && !font_name.empty() ? skin->find_font(font_name) : nullptr);
  text_->set_color(color);
  text_->set_text(text);
  // Layout runs once the font and text are in place, because the size read next decides where the
  // button goes and how large the control is.
  text_->update_layout();

  const math::Dimensions2<int> text_size = text_->dimensions();
  if (!close_button_) {
    set_dimensions(text_size);
    return;
  }
  const math::Dimensions2<int> button = close_button_->dimensions();
  // The wider of the two sets the width and the button is centred under the text. A text of 300 x
  // 200 with a button of 100 x 30 gives a button at 100, 200 and a control of 300 x 230.
  const int width = std::max(text_size.width(), button.width());
  close_button_->set_position({(width - button.width()) / 2, text_size.height()});
  set_dimensions({width, text_size.height() + button.height()});
}

TextWithButton::~TextWithButton() = default;

// With a close button the control itself declines events; without one it asks for cursor events
// alone.
tandel::EventInterest TextWithButton::accepts_event(const tandel::events::Event& event) {
  if (close_button_) return false;
  return dynamic_cast<const tandel::CursorEvent*>(&event) != nullptr;
}

tandel::EventTaken TextWithButton::on_event(const tandel::events::Event& event) {
  if (close_button_ || game_ == nullptr) return false;
  // Looked up again at each event rather than kept, since the game may drop the hinted plant while
  // the hint is open.
  Vegetation* plant = game_->hint_vegetation();
  if (plant == nullptr) return false;
  Ridge* ridge = plant->ridge();
  if (const auto* moved = dynamic_cast<const tandel::PositionEvent*>(&event)) {
    // What a press here would do; the screen shows it as the pointer's shape.
    (void)hinted_plant_cursor(moved->position());
    return false;
  }
  const auto* press = dynamic_cast<const tandel::SelectPressEvent*>(&event);
  // A press needs a ridge and a close callback before anything is harvested or poured, so the
  // plant is not changed when the hint could not be closed.
  if (press == nullptr || ridge == nullptr || !on_close_) return false;
  bool done = false;
  if (hint_ == "flower") {
    // The plant's position already stands on its ridge, as the farm's own clicks use it.
    done = plant->products() != nullptr &&
           plant->products()->harvest(press->position(), plant->position());
  } else if (hint_ == "water") {
    // Asked at the press's own point: a mouse resting on the plant as it
    // became thirsty sent no move since.
    last_cursor_kind_ = cursor_kind_over_(*plant, *ridge, press->position());
    // The order matters: storage is touched only when the cursor says pour, and thirst is tested
    // after the pour. A pour that leaves the plant thirsty keeps the hint open.
    done = last_cursor_kind_ == cursor_pour && plant->pour_from_storage(*game_) &&
           !plant->is_thirsty();
  }
  if (done) {
    // The callback may release this control's balloon: keep what is needed.
    Game* game = game_;
    std::function<void()> close = on_close_;
    close();
    // The close is only a request until the screen's next update. With the plant forgotten, a
    // second click arriving before then stops at the null check above.
    game->set_hint_vegetation(nullptr);
  }
  // The screen's root takes it, so nothing reaches the screens below.
  return false;
}

// Returns cursor_none when the hint has no say over the pointer, and an actual shape otherwise.
// Though const, it records the shape in the mutable last_cursor_kind_.
int TextWithButton::hinted_plant_cursor(math::Point2<int> point) const {
  if (close_button_ || game_ == nullptr) return cursor_none;
  Vegetation* plant = game_->hint_vegetation();
  if (plant == nullptr || plant->ridge() == nullptr) return cursor_none;
  const int kind = cursor_kind_over_(*plant, *plant->ridge(), point);
  // Away from the plant the farm gives no shape, which becomes the normal arrow here so that
  // cursor_none keeps its meaning of "not listening".
  last_cursor_kind_ = kind == cursor_none ? cursor_normal : kind;
  return last_cursor_kind_;
}

int TextWithButton::cursor_kind_over_(Vegetation& plant, Ridge& ridge,
                                      const math::Point2<int>& point) const {
  InventoryManager& inventory = game_->inventory_for(plant);
  // The farm's own answer comes first and stands for the flower hint; only a water hint over a
  // still thirsty plant may go on to override it.
  const int kind = plant.cursor_kind_at(point, ridge, inventory);
  // The water hint holds the game till the plant gets water: wherever the
  // plant is drawn, its blooms included (where the farm would pick), and not
  // only at its bed's middle, the click pours.
  if (hint_ != "water" || kind == cursor_pour || !plant.is_thirsty()) return kind;
  // A point where the farm would gather a product counts as on the plant even if is_drawn_at says
  // no; other points must pass that test.
  if (kind != cursor_gather_product && !plant.is_drawn_at(point)) return kind;
  const Water water;
  // With no water in storage the farm's shape stays, so a press does not reach the pour.
  return game_->inventory_for(water).count_of(water) > 0 ? cursor_pour : kind;
}

void TextWithButton::draw(Quib::Graphics& g) { text_->draw(g); }

// --- TutorialScreen ------------------------------------------------------------------

int TutorialScreen::pointer_shape(math::Point2<int> point) const {
  return content_ ? content_->hinted_plant_cursor(point) : cursor_none;
}

TutorialScreen::TutorialScreen(GameSession& session, const std::string& hint)
    : tandel::BasicScreen(session.app()->farm_screen_system(), std::string()),
      session_(&session),
      hint_(hint),
      fader_(std::make_unique<Quib::MemoryImage>()) {
  App& app = *session.app();
  control().set_dimensions({app.width, app.height});
  // The screen's own shade is set to zero because the darkening comes from the fader image in
  // draw_overlay.
  set_shade(0);
  hint_properties_ = std::make_unique<tandel::TandelPropertyHolder>(
      std::string(tutorial_path) + "/" + hint, properties::lang_property_manager_id);
  push_effect_ = std::make_unique<FaderPushScreenEffect>(*this, app, 0.25f);

  // Each read applies its value at once and again whenever the editor changes it.
  const auto rebuild_and_place = [this] {
    // Placing dereferences balloon_, so the rebuild has to run first.
    rebuild_balloon_();
    place_balloon_();
  };
  // The updaters capture this and write into the screen's fields. Both holders are declared after
  // those fields, so they are destroyed before them.
  hint_properties_->value(
      "baloon_base", balloon_base_,
      properties::make_property_value_updater<std::string>(
          [this, rebuild_and_place](std::string base) {
            balloon_base_ = std::move(base);
            rebuild_and_place();
          }));
  hint_properties_->value_position(
      "baloon_pos", balloon_position_,
      properties::make_property_value_updater<math::Point2<int>>(
          [this, rebuild_and_place](math::Point2<int> p) {
            balloon_position_ = p;
            rebuild_and_place();
          }));
  // The two flags share one updater body. The init capture copies the pointer to the field, as a
  // structured binding cannot be captured by plain name before C++20.
  for (auto [name, flag] : {std::pair{"baloon_down", &balloon_down_}, std::pair{"baloon_right", &balloon_right_}})
    hint_properties_->value_int(name, 0,
                                properties::make_property_value_updater<int>(
                                    [rebuild_and_place, flag = flag](int value) {
                                      *flag = value != 0;
                                      rebuild_and_place();
                                    }));
  hint_properties_->value("unfade_img_path", std::string(),
                          properties::make_property_value_updater<std::string>(
                              [this](std::string path) {
                                window_image_path_ = std::move(path);
                                rebuild_fader_();
                              }));
  hint_properties_->value_position("unfade_img_pos", {0, 0},
                                   properties::make_property_value_updater<math::Point2<int>>(
                                       [this](math::Point2<int> p) {
                                         window_position_ = p;
                                         rebuild_fader_();
                                       }));
  hint_properties_->value_float("fader_alpha", 0.5f,
                                properties::make_property_value_updater<float>([this](float a) {
                                  // Stored as read, even outside 0..1; the clamp happens in
                                  // fill_fader, so fader_alpha() may report 1.5 for an image whose
                                  // alpha is 255.
                                  fader_alpha_ = a;
                                  rebuild_fader_();
                                }));
  tutorial_properties_ = std::make_unique<tandel::TandelPropertyHolder>(
      tutorial_path, properties::lang_property_manager_id);
  tutorial_properties_->value_int("baloon_x_offset", 20,
                                  properties::make_property_value_updater<int>(
                                      [this, rebuild_and_place](int offset) {
                                        balloon_x_offset_ = offset;
                                        rebuild_and_place();
                                      }));
  // The accessors dereference balloon_ and content_, so both must exist when the constructor ends,
  // whether or not an updater has run.
  if (!balloon_) rebuild_and_place();
  // A width of zero means the fader was not created yet, since rebuild_fader_ makes it at least
  // one pixel wide.
  if (fader_->GetWidth() == 0) rebuild_fader_();
}

TutorialScreen::~TutorialScreen() {
  // The balloon is a child of this screen's control and is taken off it before the members are
  // destroyed.
  if (balloon_) balloon_->detach();
}

bool TutorialScreen::hint_action_possible_() const {
  const std::shared_ptr<Game> game = session_->game();
  if (!game) return false;
  Vegetation* plant = game->hint_vegetation();
  if (plant == nullptr || plant->ridge() == nullptr) return false;
  // The caller asks only about "flower" and "water", so whatever passes this line is treated as a
  // water hint.
  if (hint_ == "flower") return plant->has_products();
  // Watering needs a thirsty plant and water in the farm's storage.
  if (!plant->is_thirsty() || !game->has_farm(game->current_location())) return false;
  const Water water;
  return game->inventory_for(water).count_of(water) > 0;
}

// Makes a new balloon and new content from the current fields. References taken earlier through
// balloon() or content() do not follow the change.
void TutorialScreen::rebuild_balloon_() {
  if (balloon_) balloon_->detach();
  balloon_ = std::make_shared<tandel::Tooltip>(balloon_base_);
  const std::shared_ptr<Game> game = session_->game();
  // "level_up" gets the button at once; "flower" goes without it only if the hinted plant stands
  // on a ridge and has products right now.
  const bool with_button = !acts_through_window(hint_) || !hint_action_possible_();
  content_ = std::make_shared<TextWithButton>(
      game.get(), session_->app(), hint_,
      tutorial_skin_text(std::string(tutorial_path) + "/@" + hint_), [this] { request_close(); },
      with_button);
  balloon_->set_content(content_);
  // The flips act on the balloon just made, so repeated rebuilds do not add up flips on an old
  // one.
  if (balloon_right_) balloon_->flip_horizontally();
  if (balloon_down_) balloon_->flip_vertically();
}

void TutorialScreen::place_balloon_() {
  // The stored position is an offset to the configured point: 400, 300 with -100, 0 stored points
  // at 300, 300.
  math::Point2<int> point = balloon_position_;
  if (has_stored_position_)
    point = {point.x() + stored_position_.x(), point.y() + stored_position_.y()};
  place_balloon(*balloon_, point.x(), point.y(), balloon_x_offset_);
  // A rebuilt balloon has no parent yet and is added; one already in place is only moved, not
  // added twice.
  if (balloon_->parent() != &control()) control().add_child(*balloon_);
}

void TutorialScreen::rebuild_fader_() {
  const math::Point2<int> screen = size();
  // Held to at least one pixel a side, so an image exists even for an empty screen size.
  fader_->Create(std::max(screen.x(), 1), std::max(screen.y(), 1));
  fader_->Clear();
  fill_fader(*fader_, fader_alpha_);
  Quib::MemoryImage* window = ResourceManager::instance().get_image("common", window_image_path_);
  // Without a window image the fader stays evenly dark.
  if (window == nullptr) return;
  math::Point2<int> at = window_position_;
  // With a stored position the window is placed relative to the balloon's point as well. A window
  // at 100, 100, stored -100, 0 and a balloon point of 400, 300 put it at 400, 400.
  if (has_stored_position_)
    at = {at.x() + stored_position_.x() + balloon_position_.x(),
          at.y() + stored_position_.y() + balloon_position_.y()};
  cut_unfade_window(*fader_, at, *window);
}

// A second call replaces the earlier offset rather than adding to it. Balloon and fader both
// depend on the offset, so both are remade.
void TutorialScreen::set_position(math::Point2<int> point) {
  stored_position_ = point;
  has_stored_position_ = true;
  rebuild_balloon_();
  place_balloon_();
  rebuild_fader_();
}

void TutorialScreen::update() {
  tandel::BasicScreen::update();
  if (!close_request_) return;
  // Cleared before the pop, so one request removes one screen. Popping here keeps the removal out
  // of the button's or plant's event handling.
  close_request_ = false;
  screen_system().pop_screen();
}

void TutorialScreen::draw_overlay(Quib::Graphics& g) { g.DrawImage(fader_.get(), 0, 0); }

// The caller gets a plain pointer; the screen stays the owner through push_effect_.
tandel::PushScreenEffect* TutorialScreen::create_push_effect() { return push_effect_.get(); }

// --- the fader ---------------------------------------------------------------------

void fill_fader(Quib::MemoryImage& fader, float alpha) {
  // Not a number darkens nothing.
  if (!(alpha >= 0.0f)) alpha = 0.0f;
  // Without the upper bound 1.5 would give 383, whose top bit is lost in the shift below, leaving
  // a half-dark 127.
  alpha = std::min(alpha, 1.0f);
  // Adding a half rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128, and 0.25 gives 64.25,
  // cut to 64.
  const uint32_t a = static_cast<uint32_t>(static_cast<int>(alpha * 255.0f + 0.5f));
  uint32_t* bits = fader.GetBits();
  if (bits == nullptr) return;
  std::fill(bits, bits + fader.PixelCount(), a << 24);
  // The pixels were written directly, so the image has to be told that they changed.
  fader.MarkBitsChanged();
}

void cut_unfade_window(Quib::MemoryImage& fader, math::Point2<int> at, Quib::MemoryImage& window) {
  const int w = window.GetWidth();
  const int h = window.GetHeight();
  if (w <= 0 || h <= 0) return;
  // The window is drawn onto a cleared copy of its own size, and the alphas are read from there
  // row by row; the image passed in is only drawn from.
  Quib::MemoryImage copy;
  copy.Create(w, h);
  copy.Clear();
  {
    Quib::Graphics g(&copy);
    g.DrawImage(&window, 0, 0);
  }
  const uint32_t* source = copy.GetBits();
  uint32_t* bits = fader.GetBits();
  if (source == nullptr || bits == nullptr) return;
  const int fw = fader.GetWidth();
  const int fh = fader.GetHeight();
  for (int i = 0; i < h; ++i) {
    const int y = at.y() + i;
    // Rows and columns are clipped one at a time, so a negative or too large position cuts just
    // the overlapping part.
    if (y < 0 || y >= fh) continue;
    for (int j = 0; j < w; ++j) {
      const int x = at.x() + j;
      if (x < 0 || x >= fw) continue;
      const uint32_t window_alpha = source[i * w + j] >> 24;
      uint32_t& pixel = bits[y * fw + x];
      const uint32_t alpha = pixel >> 24;
      // A fader alpha of 128 under a window alpha of 128 gives 128 * 127 / 255 = 63.75, rounded to
      // 64. Since the result scales the alpha already there, cutting twice cuts deeper.
      const uint32_t cut = static_cast<uint32_t>(
          static_cast<float>(alpha) * static_cast<float>(255 - window_alpha) / 255.0f + 0.5f);
      pixel = (pixel & 0x00FFFFFFu) | (cut << 24);
    }
  }
  fader.MarkBitsChanged();
}

// --- showing queued hints ----------------------------------------------------------

bool show_pending_hints(GameSession& session, tandel::BasicScreen& host, const std::string& key) {
  const std::shared_ptr<Game> game = session.game();
  const std::shared_ptr<User>& user = session.user();
  if (!game || !user) return false;
  // A hint screen is released here; never while it is still on the stack.
  if (!host.may_open_by_itself()) return false;
  // While hint_asked_pending reports true for this key, the queue is left untouched.
  if (hint_asked_pending(*game, key, host.screen_system())) return false;
  GameSession* owner = &session;
  // The plain pointer is good for this call because the local shared pointer holds the game.
  Game* played = game.get();
  return game->hint_queue().show_pending(
      *user, key,
      [owner](const std::string& hint, const math::Point2<int>* balloon) {
        // The stack receives a reference, while the returned shared pointer hands ownership to the
        // queue. The position is applied before the push, so the first frame already has it.
        auto screen = std::make_shared<TutorialScreen>(*owner, hint);
        if (balloon != nullptr) screen->set_position(*balloon);
        owner->app()->farm_screen_system().push_modal_screen(*screen);
        return std::static_pointer_cast<void>(screen);
      },
      [played](const std::string& hint) { return hint_may_show(*played, hint); });
}

}  // namespace orvan::velmora
