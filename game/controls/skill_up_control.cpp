/*
 * Builds the notice of a grown skill and paints it. The constructor applies the amount to the
 * record between two readings, picks the sentence and the colour key from the skill's name, and
 * hands both readings to the bar. update raises the opacity; draw paints sheet, text and bar into
 * one picture the first time and from then on only blends that picture.
 */
#include "game/controls/skill_up_control.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "game/app/resource_manager.h"
#include "game/objects/skills.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/skin/skin.h"
#include "tandel/widgets/property_spot_holder.h"
#include "tandel/widgets/text_spot_prop.h"

namespace orvan::velmora {
namespace {

constexpr const char* skill_up_root_path = "root/game_screen/special_skill_up";
constexpr const char* bar_path = "root/game_screen/special_skill_up/progress";
constexpr const char* skill_up_group = "common";

// The pointer is borrowed and is not freed here. It may be null, and the drawing and sizing code
// below tests for that.
Quib::MemoryImage* common_image(const char* path) {
  return ResourceManager::instance().get_image(skill_up_group, path);
}

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Rounds to the nearest whole number, halves away from zero: 127.5 becomes 128, where a plain cast
// would give 127.
int round_to_int(float value) { return static_cast<int>(std::lround(value)); }

// Without a skin the path itself is returned, widened character by character, which suits plain
// ASCII paths.
std::wstring skill_up_skin_text(const std::string& path) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->text(path) : std::wstring(path.begin(), path.end());
}

// The fallback without a skin ignores the values and returns the bare path.
std::wstring skin_formatted(const std::string& path, const tandel::TextReplacements& values) {
  tandel::Skin* skin = tandel::Skin::instance();
  return skin != nullptr ? skin->formatted_text(path, values) : std::wstring(path.begin(), path.end());
}

}  // namespace

SkillUpControl::ProgressAnimSpot::ProgressAnimSpot(tandel::Control& host,
                                                   const std::string& colour_key)
    : back_(common_image("data/game/level_up/special_skills/progress_back")),
      glass_(common_image("data/game/level_up/glass")),
      fill_(common_image("data/game/level_up/progress")) {
  rectangle_ = std::make_unique<tandel::PropertySpotHolder>(this, &host, bar_path, false,
                                                            properties::lang_property_manager_id);
  // The colour of the reached part is read from a group named after the colour key, so it can
  // differ between kinds of skill; the colour of the added part and the fill's offset come from
  // the bar's own group and are shared.
  colour_group_ = std::make_unique<tandel::TandelPropertyHolder>(
      std::string(bar_path) + "/" + colour_key, properties::lang_property_manager_id);
  own_group_ = std::make_unique<tandel::TandelPropertyHolder>(bar_path,
                                                              properties::lang_property_manager_id);
  // The result is stored in the member and the updater writes to the same member. The updater
  // captures this, so the spot must stay at one address.
  progress_color_ = colour_group_->value_color(
      "progress_color", progress_color_,
      properties::make_property_value_updater<Quib::Color>(
          [this](Quib::Color c) { progress_color_ = c; }));
  next_progress_color_ = own_group_->value_color(
      "next_progress_color", next_progress_color_,
      properties::make_property_value_updater<Quib::Color>(
          [this](Quib::Color c) { next_progress_color_ = c; }));
  progress_pos_ = own_group_->value_position(
      "progress_pos", progress_pos_,
      properties::make_property_value_updater<math::Point2<int>>(
          [this](math::Point2<int> p) { progress_pos_ = p; }));
  if (back_ != nullptr) set_dimensions({back_->GetWidth(), back_->GetHeight()});
}

SkillUpControl::ProgressAnimSpot::~ProgressAnimSpot() = default;

void SkillUpControl::ProgressAnimSpot::draw_impl(Quib::Graphics& g) {
  const math::Point2<int> p = position();
  if (back_ != nullptr) g.DrawImage(back_, p.x(), p.y());
  const int qx = p.x() + progress_pos_.x();
  const int qy = p.y() + progress_pos_.y();
  // With both fractions at zero there is nothing to fill, and the back and glass are drawn alone.
  if (fill_ != nullptr && (value_ > 0 || next_value_ > 0)) {
    const int w = fill_->GetWidth();
    const int h = fill_->GetHeight();
    // For a fill 200 wide with value 0.25 and next value 0.4, reached is 50 and added is 30.
    const int reached = round_to_int(static_cast<float>(w) * value_);
    const int added = round_to_int(static_cast<float>(w) * (next_value_ - value_));
    // The saved state keeps the tint and colour from reaching the glass, which is drawn after the
    // restore.
    g.SaveState();
    g.SetTintImages(true);
    g.SetColor(progress_color_);
    if (reached > 0) g.DrawImage(fill_, qx, qy, Quib::Rect(0, 0, reached, h));
    g.SetColor(next_progress_color_);
    // Starts at the same offset in the picture as on the screen, so the two parts join into one
    // unbroken fill. A next value below the value gives a negative width and is skipped.
    if (added > 0) g.DrawImage(fill_, qx + reached, qy, Quib::Rect(reached, 0, added, h));
    g.RestoreState();
  }
  if (glass_ != nullptr) g.DrawImage(glass_, p.x(), p.y());
}

SkillUpControl::SkillUpControl(Skills& skills, const std::string& name, float amount) {
  text_ =
      std::make_unique<tandel::TextSpotProp>(this, std::string(skill_up_root_path) + "/text",
                                             std::string(), properties::lang_property_manager_id);
  background_ = common_image("data/game/level_up/special_skills/paper_sheet");
  rectangle_ = std::make_unique<tandel::PropertyControlHolder>(
      *this, skill_up_root_path, properties::lang_property_manager_id);

  // The order matters: the record is read, changed and read again. after_ is taken from the record
  // and not computed as before_ plus amount, because growth stops at the skill's limit.
  before_ = skills.progress(name);
  skills.apply_effect(name, amount);
  after_ = skills.progress(name);

  tandel::TextReplacements values;
  std::wstring sentence;
  static const std::string product_prefix = "new_product_specific_";
  static const std::string attack_prefix = "attack_specific_";
  // The part after the prefix names the plant or the bug: "attack_specific_snail" looks up
  // "root/bug_names/@snail" and fills %bug% with it. Such skills share one colour key per prefix,
  // while any other skill uses its whole name as the key.
  if (starts_with(name, product_prefix)) {
    values.set(L"%vegetation_name%",
               skill_up_skin_text("root/item_names/@" + name.substr(product_prefix.size())));
    sentence = skin_formatted("root/skill_up/@new_product_specific_text", values);
    colour_key_ = "new_product_specific";
  } else if (starts_with(name, attack_prefix)) {
    values.set(L"%bug%",
               skill_up_skin_text("root/bug_names/@" + name.substr(attack_prefix.size())));
    sentence = skin_formatted("root/skill_up/@attack_specific_text", values);
    colour_key_ = "attack_specific";
  } else {
    values.set(L"%skill_characteristic_name%",
               skill_up_skin_text("root/skill_characteristic_names/@" + name));
    sentence = skin_formatted("root/skill_up/@text", values);
    colour_key_ = name;
  }
  text_->spot().set_text(sentence);
  text_->spot().set_align(1);
  if (background_ != nullptr)
    rectangle_->set_dimensions({background_->GetWidth(), background_->GetHeight()});

  // Made only after the colour key is settled, since the bar's constructor looks up its colour
  // group by it.
  bar_ = std::make_shared<ProgressAnimSpot>(*this, colour_key_);
  bar_->set_value(before_);
  bar_->set_next_value(after_);
}

SkillUpControl::~SkillUpControl() = default;

const std::wstring& SkillUpControl::sentence() const { return text_->spot().text(); }

void SkillUpControl::update(float dt) {
  // Once full, the notice stops marking itself for redraw.
  if (opacity_ >= 1.0f) return;
  opacity_ += dt;
  if (opacity_ > 1.0f) opacity_ = 1.0f;
  mark_dirty();
}

void SkillUpControl::build_snapshot_() {
  const math::Dimensions2<int> size = dimensions();
  snapshot_ = std::make_shared<Quib::MemoryImage>();
  // At least one pixel each way, so that an empty control still gets a valid picture.
  snapshot_->Create(std::max(size.width(), 1), std::max(size.height(), 1));
  snapshot_->Clear();
  Quib::Graphics g(snapshot_.get());
  if (background_ != nullptr) g.DrawImage(background_, 0, 0);
  text_->spot().draw(g);
  bar_->draw(g);
}

void SkillUpControl::draw(Quib::Graphics& g) {
  // Comes before the opacity test, so even an invisible first draw fixes the picture.
  if (!snapshot_) build_snapshot_();
  if (opacity_ <= 0.0f) return;
  if (opacity_ >= 1.0f) {
    g.DrawImage(snapshot_.get(), 0, 0);
    return;
  }
  // The widget's graphics already stand at the control's place.
  g.SaveState();
  g.SetTintImages(true);
  // White with a varying alpha leaves the picture's colours as they are and scales only its
  // opacity; 0.5 gives 128.
  g.SetColor(Quib::Color(255, 255, 255, round_to_int(opacity_ * 255.0f)));
  g.DrawImage(snapshot_.get(), 0, 0);
  g.RestoreState();
}

}  // namespace orvan::velmora
