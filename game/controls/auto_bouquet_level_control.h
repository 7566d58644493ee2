#pragma once
// The bouquets screen's indicator of the farm's automatic-bouquet level: the
// level picture, the part of the progress picture reached and a frame for
// the first two levels, one picture once every level is reached, and a
// tooltip naming the level and the flowers still needed.
#include <memory>
#include <string>
#include <vector>

#include "tandel/controls/control.h"

namespace orvan::tandel {
class ImageSpot;
class PropertyControlHolder;
class TandelPropertyHolder;
}  // namespace orvan::tandel

namespace orvan::velmora {

class AutoBouquetLevel;

class AutoBouquetLevelControl : public tandel::Control {
 public:
  static constexpr int shown_levels = 2;

  explicit AutoBouquetLevelControl(AutoBouquetLevel& table);
  ~AutoBouquetLevelControl() override;

  void update_tooltip();
  void draw(Quib::Graphics& g) override;

  // The tooltip's text as last built.
  const std::wstring& tooltip_text() const { return tooltip_text_; }
  tandel::ImageSpot& level_image(int level) const { return *level_images_.at(level); }
  tandel::ImageSpot& progress_image(int level) const { return *progress_images_.at(level); }
  tandel::ImageSpot& frame(int level) const { return *frames_.at(level); }
  tandel::ImageSpot& complete_image() const { return *complete_; }
  // The width of the progress picture drawn at the table's level, 0 when none.
  int progress_width() const;

 private:
  void add_level_(int index);

  AutoBouquetLevel* table_;
  std::vector<std::shared_ptr<tandel::ImageSpot>> level_images_;
  std::vector<std::shared_ptr<tandel::ImageSpot>> progress_images_;
  std::vector<std::shared_ptr<tandel::ImageSpot>> frames_;
  std::shared_ptr<tandel::ImageSpot> complete_;
  std::unique_ptr<tandel::PropertyControlHolder> holder_;
  std::vector<std::shared_ptr<tandel::TandelPropertyHolder>> level_holders_;
  std::shared_ptr<tandel::TandelPropertyHolder> complete_holder_;
  std::wstring tooltip_text_;
};

// The tooltip text of a level and a remaining count, from the skin's texts.
std::wstring auto_bouquet_tooltip_text(int level, int remaining);

}  // namespace orvan::velmora
