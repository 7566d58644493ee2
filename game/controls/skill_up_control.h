#pragma once
// The notice the game screen shows when play made a skill grow: a paper
// sheet with a sentence naming the skill and a bar with the progress
// reached before and the part just added. Making the notice applies the
// progress to the skill record. It fades in over a second and is drawn
// from a picture taken at its first draw, so later skill changes do not
// alter a notice already made.

#include <memory>
#include <string>

#include "framework/graphics/color.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"
#include "tandel/spots/basic_spot.h"

namespace Quib {
class MemoryImage;
}
namespace orvan::tandel {
class PropertyControlHolder;
class PropertySpotHolder;
class TandelPropertyHolder;
class TextSpotProp;
}  // namespace orvan::tandel

namespace orvan::velmora {

class Skills;

class SkillUpControl : public tandel::Control {
 public:
  // The notice's bar: the fill cut to the old fraction in one colour and
  // the added part in another, between a back and a glass picture.
  class ProgressAnimSpot : public tandel::BasicSpot {
   public:
    ProgressAnimSpot(tandel::Control& host, const std::string& colour_key);
    ~ProgressAnimSpot() override;

    void set_value(float value) { value_ = value; }
    void set_next_value(float value) { next_value_ = value; }
    float value() const { return value_; }
    float next_value() const { return next_value_; }
    const Quib::Color& progress_color() const { return progress_color_; }
    const Quib::Color& next_progress_color() const { return next_progress_color_; }

   protected:
    void draw_impl(Quib::Graphics& g) override;

   private:
    float value_ = 0;
    float next_value_ = 0;
    Quib::MemoryImage* back_ = nullptr;
    Quib::MemoryImage* glass_ = nullptr;
    Quib::MemoryImage* fill_ = nullptr;
    Quib::Color progress_color_{255, 255, 255, 255};
    Quib::Color next_progress_color_{255, 0, 0, 255};
    math::Point2<int> progress_pos_{0, 0};
    std::unique_ptr<tandel::PropertySpotHolder> rectangle_;
    std::unique_ptr<tandel::TandelPropertyHolder> colour_group_;
    std::unique_ptr<tandel::TandelPropertyHolder> own_group_;
  };

  // Applies `amount` to the skill `name` of the record.
  SkillUpControl(Skills& skills, const std::string& name, float amount);
  ~SkillUpControl() override;

  void update(float dt);
  void draw(Quib::Graphics& g) override;

  float before() const { return before_; }
  float after() const { return after_; }
  float opacity() const { return opacity_; }
  const std::wstring& sentence() const;
  const std::string& colour_key() const { return colour_key_; }
  ProgressAnimSpot& bar() const { return *bar_; }
  const Quib::MemoryImage* snapshot() const { return snapshot_.get(); }

 private:
  void build_snapshot_();

  float before_ = 0;
  float after_ = 0;
  std::unique_ptr<tandel::TextSpotProp> text_;
  Quib::MemoryImage* background_ = nullptr;
  std::shared_ptr<ProgressAnimSpot> bar_;
  std::shared_ptr<Quib::MemoryImage> snapshot_;
  float opacity_ = 0;
  std::unique_ptr<tandel::PropertyControlHolder> rectangle_;
  std::string colour_key_;
};

}  // namespace orvan::velmora
