#pragma once
// A transparent layer over the farm field that turns game events into short
// feedback: rising texts and hearts indicators, and marks that stand where a
// plant was lost or is near drying (FieldMarks). It also carries out the
// rules of play tied to those events: experience for gathering, watering,
// dropped items and the owl (with the fast multipliers), the money and water
// of dropped items, and the first water gift.

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "game/controls/field_marks.h"
#include "libs/core/point2.h"
#include "tandel/controls/control.h"

namespace Quib {
class Graphics;
}

namespace orvan::velmora {

class Farm;
class GameEventsListener;
class Vegetation;

class HintLayer : public tandel::Control {
 public:
  class Impl;

  // A floating text as shown now.
  struct TextView {
    std::wstring text;
    math::Point2<int> position;
    int width = 0;
    Quib::Color color;
    float life = 0;
  };

  // A layer covering `parent`, for the texts of `farm` (not owned). It
  // takes no input.
  HintLayer(tandel::Control& parent, Farm* farm);
  ~HintLayer() override;

  // To register in (and remove from) the game's event hub.
  GameEventsListener* listener();
  // Creates or refreshes the thirst indicator of a plant.
  void show_vegetation_hunger(Vegetation* plant);

  void draw(Quib::Graphics& g) override;

  std::vector<TextView> texts() const;
  // The marks of losses and of plants near drying, as they stand.
  std::vector<FieldMarks::View> marks() const;
  // What a balloon speaking of the bed at `bed` must leave in view, on the
  // layer: every other bed's plant, every creature, plate and floating text.
  std::vector<Quib::Rect> kept_round(math::Point2<int> bed) const;
  // The field's balloons shown now, on the window: a plate keeps off them
  // as off another bed's plant (they already keep off the plates).
  void keep_plates_off(std::vector<Quib::Rect> balloons);
  int gather_streak() const;
  int pour_streak() const;
  // Indicators alive: creature, plant health, plant thirst, helper hunger.
  int indicator_count() const;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace orvan::velmora
