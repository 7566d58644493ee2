/*
 * Shows a farm's progress through an AutoBouquetLevel table as pictures and a tooltip. The
 * constructor reads picture names and positions from property holders under the table's path, and
 * the updaters it hands them refresh the spots and mark the control dirty. Drawing reads the level
 * and progress from the table each time, while the tooltip is a stored text that changes when
 * update_tooltip is called. Whoever adds flowers to the table therefore calls update_tooltip
 * afterwards. The table is held by plain pointer and has to outlive the control.
 */
#include "game/controls/auto_bouquet_level_control.h"

#include <functional>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/graphics/rect.h"

#include "game/app/resource_manager.h"
#include "game/world/balance_tables.h"
#include "libs/properties/tandel_property_holder.h"
#include "tandel/controls/control_property_holder.h"
#include "tandel/controls/tooltip.h"
#include "tandel/skin/skin.h"
#include "tandel/spots/image_spot.h"

namespace orvan::velmora {
namespace {

Quib::MemoryImage* common_image(const std::string& name) {
  return name.empty() ? nullptr : ResourceManager::instance().get_image("common", name);
}

// With an empty name or no picture the spot's size becomes 0 by 0 along with its null image, so no
// size of an earlier picture lingers.
void show_image(tandel::ImageSpot& spot, const std::string& name) {
  Quib::MemoryImage* image = common_image(name);
  spot.set_image(image);
  spot.set_dimensions(image != nullptr ? math::Dimensions2<int>(image->GetWidth(), image->GetHeight())
                                       : math::Dimensions2<int>(0, 0));
}

}  // namespace

// Joins the level's text with a count phrase chosen by range: 1, 2 to 4, or 5 and more. For level
// 0 with 12 remaining it is the text of auto_bouquet_0 followed by the "less" phrase with 12 put
// in for %count%. A remaining count of 0 or below adds no phrase, and without a skin the result is
// empty.
std::wstring auto_bouquet_tooltip_text(int level, int remaining) {
  tandel::Skin* skin = tandel::Skin::instance();
  if (skin == nullptr) return std::wstring();
  std::wstring text = skin->text("root/tooltips/@auto_bouquet_" + std::to_string(level));
  const char* count_key = nullptr;
  if (remaining == 1)
    count_key = "root/tooltips/@auto_bouquet_count_1";
  else if (remaining >= 2 && remaining <= 4)
    count_key = "root/tooltips/@auto_bouquet_count_2";
  else if (remaining >= 5)
    count_key = "root/tooltips/@auto_bouquet_count_less";
  if (count_key != nullptr) {
    tandel::TextReplacements values;
    values[L"%count%"] = std::to_wstring(remaining);
    text += skin->formatted_text(count_key, values);
  }
  return text;
}

// The three vectors start with shown_levels null pointers, and add_level_ must fill each slot
// before anything draws or reads them.
AutoBouquetLevelControl::AutoBouquetLevelControl(AutoBouquetLevel& table)
    : table_(&table),
      level_images_(shown_levels),
      progress_images_(shown_levels),
      frames_(shown_levels),
      complete_(std::make_shared<tandel::ImageSpot>()) {
  holder_ = std::make_unique<tandel::PropertyControlHolder>(*this, table.path() + "/control", true);
  for (int i = 0; i < shown_levels; ++i) add_level_(i);
  complete_holder_ = std::make_shared<tandel::TandelPropertyHolder>(table.path() + "/complete", true);
  const std::string image = complete_holder_->value(
      "image", "", properties::make_property_value_updater<std::string>([this](std::string name) {
        show_image(*complete_, name);
        mark_dirty();
      }));
  show_image(*complete_, image);
  update_tooltip();
}

AutoBouquetLevelControl::~AutoBouquetLevelControl() {
  // The holders are let go while the spots still exist, because their updaters capture this
  // control and plain spot pointers.
  complete_holder_.reset();
  level_holders_.clear();
  holder_.reset();
}

void AutoBouquetLevelControl::add_level_(int index) {
  auto holder = std::make_shared<tandel::TandelPropertyHolder>(
      table_->path() + "/level_" + std::to_string(index), true);
  struct Part {
    const char* image;
    const char* position;
    std::shared_ptr<tandel::ImageSpot> spot;
  };
  const Part parts[] = {{"level_image", "level_image_pos", std::make_shared<tandel::ImageSpot>()},
                        {"progress_image", "progress_image_pos", std::make_shared<tandel::ImageSpot>()},
                        {"frame", "frame_pos", std::make_shared<tandel::ImageSpot>()}};
  for (const Part& part : parts) {
    std::shared_ptr<tandel::ImageSpot> spot = part.spot;
    // The updaters capture the plain pointer; the vectors filled below keep the spot alive for as
    // long as the control.
    tandel::ImageSpot* shown = spot.get();
    show_image(*shown, holder->value(part.image, "",
                                     properties::make_property_value_updater<std::string>(
                                         [this, shown](std::string name) {
                                           show_image(*shown, name);
                                           mark_dirty();
                                         })));
    shown->set_position(holder->value_position(
        part.position, {0, 0},
        properties::make_property_value_updater<const math::Point2<int>&>(
            std::function<void(const math::Point2<int>&)>([this, shown](const math::Point2<int>& p) {
              shown->set_position(p);
              mark_dirty();
            }))));
  }
  // The indices follow the order of the parts array: level picture, progress picture, frame.
  // Reordering that array means changing these lines too.
  level_images_[static_cast<std::size_t>(index)] = parts[0].spot;
  progress_images_[static_cast<std::size_t>(index)] = parts[1].spot;
  frames_[static_cast<std::size_t>(index)] = parts[2].spot;
  level_holders_.push_back(std::move(holder));
}

// Scales the progress picture's width by the table's progress and rounds to the nearest pixel: a
// width of 100 at 11 of 12 flowers gives 91.67, plus 0.5, cut to 92. The top level, a level
// outside the shown ones and a missing picture give 0.
int AutoBouquetLevelControl::progress_width() const {
  const int level = table_->level();
  if (table_->is_max() || level < 0 || level >= shown_levels) return 0;
  const tandel::ImageSpot& spot = *progress_images_[static_cast<std::size_t>(level)];
  if (spot.image() == nullptr) return 0;
  return static_cast<int>(static_cast<float>(spot.dimensions().width()) * table_->progress() + 0.5f);
}

void AutoBouquetLevelControl::draw(Quib::Graphics& g) {
  if (table_->is_max()) {
    complete_->draw(g);
    return;
  }
  const int level = table_->level();
  if (level < 0 || level >= shown_levels) return;
  const auto at = static_cast<std::size_t>(level);
  level_images_[at]->draw(g);
  const tandel::ImageSpot& progress = *progress_images_[at];
  // The picture is cropped from its left edge, not squeezed, so the bar uncovers as flowers come
  // in. The frame is drawn last to lie over the bar's edges.
  if (Quib::MemoryImage* image = progress.image()) {
    const int width = progress_width();
    const int height = progress.dimensions().height();
    if (width > 0 && height > 0)
      g.DrawImage(image, progress.position().x(), progress.position().y(), Quib::Rect(0, 0, width, height));
  }
  frames_[at]->draw(g);
}

void AutoBouquetLevelControl::update_tooltip() {
  tooltip_text_ = auto_bouquet_tooltip_text(table_->level(), table_->remaining());
  set_tooltip(tandel::make_text_tooltip("root/tooltip", tooltip_text_));
}

}  // namespace orvan::velmora
