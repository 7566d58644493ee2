/*
 * Shows the skills that can be raised and carries out the player's choice. The constructor
 * collects the offers, builds an icon, a selecter and a level number for each, and preselects a
 * random one of those that can rise. A press reaches a selecter, whose select() takes over the
 * owner's `selected_`, so the former choice is dropped first. The level-up button then runs
 * raise_selected(), which spends the point and sets `done_` so that it happens once. draw() works
 * out the description, portraits and level numbers from this state each time.
 */
#include "game/controls/level_up_control.h"

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "game/controls/progress_anim_spot.h"
#include "game/controls/property_image_spot.h"
#include "game/world/game.h"
#include "game/world/game_session.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/random.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/named_sound.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"
#include "tandel/spots/text_spot.h"
#include "tandel/widgets/property_spot_holder.h"
#include "tandel/widgets/string_button.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* root_path = "root/level_up";
constexpr const char* group = "common";
constexpr const char* button_style = "root/button_styles/normal_small";

Quib::MemoryImage* level_up_common_image(const std::string& path) {
  return ResourceManager::instance().get_image(group, path);
}

// Without a skin the path itself becomes the text, widened character by character, which suits
// plain ASCII paths.
std::wstring level_up_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// The name alone decides whose skill it is: one containing "helper" is the helper's, any other the
// heroine's. Frames, icons, blocking and the choice of portrait rest on this, so renaming a skill
// can move it to the other side.
bool names_helper(const std::string& name) { return name.find("helper") != std::string::npos; }

// Flips a copy because the helper's selecters use the same image unflipped. The caller owns the
// copy; null gives null.
std::unique_ptr<Quib::MemoryImage> mirrored(Quib::MemoryImage* image) {
  if (image == nullptr) return nullptr;
  auto copy = std::make_unique<Quib::MemoryImage>(*image);
  tandel::mirror_horizontally(*copy);
  return copy;
}

}  // namespace

// --- SkillSelecter ----------------------------------------------------------------

LevelUpControl::SkillSelecter::SkillSelecter(LevelUpControl& owner, const std::string& name,
                                             bool browse)
    : owner_(&owner), name_(name), browse_(browse) {
  control_holder_ = std::make_unique<tandel::PropertyControlHolder>(
      *this, std::string(root_path) + "/progresses/" + name, properties::lang_property_manager_id);
  bar_ = std::make_shared<ProgressAnimSpot>(*this, name);
  selected_position_ = control_holder_->value_position("selected_pos", {0, 0});
  selected_image_ = level_up_common_image("data/game/level_up/selected");
  hover_image_ = level_up_common_image("data/game/level_up/overed");
  // The frames of the heroine's column face the other way.
  if (!names_helper(name)) {
    // The copies are owned here and the plain pointers are turned to them, so draw() need not know
    // the side.
    mirrored_selected_ = mirrored(selected_image_);
    mirrored_hover_ = mirrored(hover_image_);
    selected_image_ = mirrored_selected_.get();
    hover_image_ = mirrored_hover_.get();
  }
  set_hand_cursor(true);
}

// The owner's destructor sets `owner_` to null, so this touches only a living owner. A selecter
// that goes first takes itself out of the selection and leaves no dangling pointer.
LevelUpControl::SkillSelecter::~SkillSelecter() {
  if (owner_ != nullptr && owner_->selected_ == this) owner_->selected_ = nullptr;
}

void LevelUpControl::SkillSelecter::select() {
  // This has to come before the assignment below, because deselect() clears the owner's
  // `selected_`.
  if (owner_->selected_ != nullptr && owner_->selected_ != this) owner_->selected_->deselect();
  selected_ = true;
  owner_->selected_ = this;
  auto found = owner_->skills_.find(name_);
  // The bar previews the fraction the skill would reach; browsing raises nothing and so has no
  // preview.
  if (found != owner_->skills_.end() && !browse_)
    bar_->set_next_progress(found->second.next_fraction);
}

void LevelUpControl::SkillSelecter::deselect() {
  bar_->reset_next_progress();
  selected_ = false;
  // Cleared only when it points here, so deselecting some other selecter does not lose the current
  // choice.
  if (owner_->selected_ == this) owner_->selected_ = nullptr;
}

// Goes by the position of the last move that was handled, not by where the cursor is now.
bool LevelUpControl::SkillSelecter::is_hovered() const { return contains(cursor_); }

tandel::EventInterest LevelUpControl::SkillSelecter::accepts_event(
    const tandel::events::Event& event) {
  return dynamic_cast<const tandel::CursorEvent*>(&event) != nullptr;
}

tandel::EventTaken LevelUpControl::SkillSelecter::on_event(const tandel::events::Event& event) {
  // This holds for moves too: one that was already taken leaves `cursor_` and the hover state as
  // they were.
  if (event.taken_by() != nullptr) return false;
  if (const auto* moved = dynamic_cast<const tandel::PositionEvent*>(&event)) {
    // Hover is compared before and after the position changes, so a redraw is asked for only when
    // the cursor enters or leaves.
    const bool was_hovered = is_hovered();
    cursor_ = moved->position();
    // The owner shows the hovered skill's text and highlight.
    if (is_hovered() != was_hovered) owner_->mark_dirty();
    // A move is left untaken so that the other selecters can see it as well and end their own
    // hover.
    return false;
  }
  if (const auto* press = dynamic_cast<const tandel::SelectPressEvent*>(&event)) {
    // A disabled skill cannot be chosen.
    if (!is_enabled() || !contains(press->position())) return false;
    select();
    return true;
  }
  return false;
}

// The selected frame wins over the hover frame, and both use the same position. The bar comes last
// and so lies on top.
void LevelUpControl::SkillSelecter::draw(Quib::Graphics& g) {
  if (selected_) {
    if (selected_image_ != nullptr)
      g.DrawImage(selected_image_, selected_position_.x(), selected_position_.y());
  } else if (is_hovered() && hover_image_ != nullptr) {
    g.DrawImage(hover_image_, selected_position_.x(), selected_position_.y());
  }
  bar_->draw(g);
}

// --- LevelUpControl ---------------------------------------------------------------

LevelUpControl::LevelUpControl(GameSession& session, bool browse)
    : session_(&session), browse_(browse) {
  const std::string root = root_path;
  background_ = level_up_common_image("data/game/level_up/level_up_back");
  girl_ = std::make_unique<PropertyImageSpot>(*this, root + "/girl", group);
  helper_ = std::make_unique<PropertyImageSpot>(*this, root + "/helper", group);
  // The highlights are built on the same property paths as the portraits they stand in for; their
  // pictures are replaced below.
  girl_highlight_ = std::make_unique<PropertyImageSpot>(*this, root + "/girl", group);
  helper_highlight_ = std::make_unique<PropertyImageSpot>(*this, root + "/helper", group);

  level_up_button_ = std::make_unique<tandel::StringButton>(*this, root + "/level_up_button",
                                                            button_style, nullptr);
  ok_button_ = std::make_unique<tandel::StringButton>(*this, root + "/ok", button_style, nullptr);

  description_ = std::make_shared<tandel::TextSpot>();
  // The holder gets a plain pointer to the spot. `description_` is declared before the holder in
  // the class, so the spot is still there when the holder is destroyed.
  description_holder_ = std::make_unique<tandel::PropertySpotHolder>(
      description_.get(), this, root + "/description", false, properties::lang_property_manager_id);

  girl_highlight_->spot().set_image(level_up_common_image("data/game/level_up/girl_highlight"));
  helper_highlight_->spot().set_image(level_up_common_image("data/game/level_up/helper_highlight"));

  level_up_button_->set_action([this] { raise_selected(); });
  level_up_button_->set_text(level_up_skin_text("root/button/level_up/@label"));
  ok_button_->set_action([this] { on_ok(); });
  ok_button_->set_text(level_up_skin_text("root/button/ok/@label"));

  if (background_ != nullptr) set_dimensions({background_->GetWidth(), background_->GetHeight()});

  // Without a game `skills_` stays empty: no selecters are made and nothing is selected.
  const std::shared_ptr<Game> game = session.game();
  if (game) game->skills().collect_offers(skills_);

  std::vector<SkillSelecter*> candidates;
  for (const auto& [name, offer] : skills_) {
    add_skill_(name);
    // Without a helper the helper's skills are still listed but cannot be chosen. Browsing chooses
    // nothing, so there they are not blocked for this reason.
    const bool blocked = !browse_ && !has_helper_() && names_helper(name);
    SkillSelecter& selecter = *selecters_[name];
    selecter.bar().set_progress(offer.current_fraction);
    // Both fractions start equal, so no preview shows until select() sets the next one. The
    // selecter and the level text used here must already have been made by add_skill_().
    selecter.bar().set_next_progress(offer.current_fraction);
    level_texts_[name]->spot().set_text(std::to_wstring(offer.level));
    if (blocked || offer.next_fraction == offer.current_fraction)
      selecter.disable();
    else
      candidates.push_back(&selecter);
  }
  // The remainder keeps the index in range: 17 with 5 candidates picks index 2. The check avoids a
  // division by zero, and without candidates `selected_` stays null, which raise_selected() allows
  // for.
  if (!candidates.empty())
    candidates[static_cast<size_t>(platform::rand()) % candidates.size()]->select();

  level_up_button_->set_visible(!browse_);
  ok_button_->set_visible(browse_);
  if (!browse_) tandel::play_named_sound("data/sounds/level_up", false);

  tandel::TandelPropertyHolder description_style(root + "/description",
                                                 properties::lang_property_manager_id);
  const std::string font = description_style.value("font", std::string());
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin != nullptr && !font.empty()) description_->set_font(skin->find_font(font));
  description_->set_color(description_style.value_color("color", Quib::Color(0, 0, 0, 255)));
  description_->set_align(1);
}

LevelUpControl::~LevelUpControl() {
  // The selecters are children; they must not reach back into a half-gone owner.
  selected_ = nullptr;
  for (auto& [name, selecter] : selecters_) selecter->owner_ = nullptr;
}

bool LevelUpControl::has_helper_() const {
  const std::shared_ptr<Game> game = session_->game();
  return game && game->helper() != nullptr;
}

void LevelUpControl::add_skill_(const std::string& name) {
  const std::string root = root_path;
  // Unlike `blocked` in the constructor, this ignores browse mode: with no helper, the helper's
  // skills get the "_disabled" picture there too.
  const bool disabled = !has_helper_() && names_helper(name);
  auto icon = std::make_shared<IconData>();
  icon->spot = std::make_shared<tandel::ImageSpot>();
  icon->spot->set_image(
      level_up_common_image("data/game/level_up/" + name + (disabled ? "_disabled" : "")));
  icon->holder = std::make_shared<tandel::PropertySpotHolder>(
      icon->spot.get(), this, root + "/icons/" + name, false, properties::lang_property_manager_id);
  // The size is read from the image, so the image has to be set first.
  icon->spot->set_dimensions(icon->spot->image_size());
  icons_.push_back(icon);

  auto selecter = std::make_shared<SkillSelecter>(*this, name, browse_);
  // The child is passed by reference; the map entry below is what keeps the selecter alive.
  add_child(*selecter);
  selecters_[name] = selecter;

  level_texts_[name] = std::make_shared<tandel::TextSpotProp>(
      this, root + "/level_texts/" + name, std::string(), properties::lang_property_manager_id);
}

LevelUpControl::SkillSelecter* LevelUpControl::selecter(const std::string& name) const {
  auto found = selecters_.find(name);
  return found == selecters_.end() ? nullptr : found->second.get();
}

// Works once: after `done_` is set, further calls spend nothing. A call without a game changes
// nothing and leaves `done_` false.
void LevelUpControl::raise_selected() {
  const std::shared_ptr<Game> game = session_->game();
  if (!game || done_) return;
  if (selected_ == nullptr) {
    // Nothing can rise: the point goes all the same.
    game->spend_points(1);
    done_ = true;
    return;
  }
  auto found = skills_.find(selected_->name());
  // An unknown name returns before the point is spent.
  if (found == skills_.end()) return;
  game->spend_points(1);
  game->skills().raise_skill(found->second);
  // `skills_` is this control's own set of offers, and level_text() shows the level from it once
  // `done_` is set.
  ++found->second.level;
  done_ = true;
}

std::wstring LevelUpControl::level_text(const std::string& name) const {
  auto found = skills_.find(name);
  if (found == skills_.end()) return std::wstring();
  const SkillOffer& offer = found->second;
  // Until the point is spent, the selected skill shows a preview. At level 3, fractions from 0.2
  // to 0.4 show 4; from 0.8 to 0.1 the smaller next fraction counts as one level more and shows 5.
  // The other skills, and all of them when browsing, show the plain level.
  if (selected_ != nullptr && selected_->name() == name && !done_ && !browse_) {
    const int shown = offer.next_fraction < offer.current_fraction ? offer.level + 1 : offer.level;
    return std::to_wstring(shown + 1);
  }
  return std::to_wstring(offer.level);
}

const std::wstring& LevelUpControl::description() const { return description_->text(); }

// The order of the calls is the order of painting, from the background up. Bars and selection
// frames are not painted here, since the selecters are child controls with their own draw().
void LevelUpControl::draw(Quib::Graphics& g) {
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  for (const auto& icon : icons_) icon->spot->draw(g);

  // A hovered skill takes precedence over the selected one, even when it is disabled. Should two
  // be hovered, the first by name wins, as the map is sorted.
  SkillSelecter* focus = selected_;
  for (const auto& [name, selecter] : selecters_) {
    if (selecter->is_hovered()) {
      focus = selecter.get();
      break;
    }
  }
  const bool helper_focus = focus != nullptr && names_helper(focus->name());
  if (focus != nullptr) {
    // With no focus the text is not drawn but keeps its last value, which description() goes on
    // returning.
    description_->set_text(level_up_skin_text("root/level_desc/@" + focus->name()));
    description_->draw(g);
  }
  const bool helper_shown = focus != nullptr && (has_helper_() || browse_);
  // With no focus the heroine's highlight stands alone. Otherwise the focused side gets its
  // highlight and the other its plain portrait, the helper's only when there is a helper or when
  // browsing.
  if (focus == nullptr) {
    girl_highlight_->spot().draw(g);
  } else if (helper_focus) {
    girl_->spot().draw(g);
    if (helper_shown) helper_highlight_->spot().draw(g);
  } else {
    girl_highlight_->spot().draw(g);
    if (helper_shown) helper_->spot().draw(g);
  }
  for (const auto& [name, text] : level_texts_) {
    // Set at each draw, so a new choice or a spent point shows without a separate update.
    text->spot().set_text(level_text(name));
    text->spot().draw(g);
  }
}

}  // namespace orvan::velmora
