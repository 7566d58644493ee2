#pragma once
// Marks over the field where a plant was lost or set back (eaten, bitten,
// dried, wilted, robbed) and where one is near drying: a short word on a
// tooltip plate hung under its bed. A loss stands for seconds of the farm's clock,
// which stops while a lesson holds the farm; a warning stands while its
// cause lasts. A mark stands still: its area is marked when it appears and
// when it goes, never in between.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
}

namespace orvan::tandel {
class TextTooltip;
}

namespace orvan::velmora {

class FieldMarks {
 public:
  // How long a loss stands, in seconds of the farm's clock: long enough to
  // read from another bed, well past a rising "+5".
  static constexpr float loss_seconds = 4.0f;

  struct View {
    std::wstring text;
    Quib::Color color;
    math::Point2<int> bed;
    Quib::Rect area;
    // A warning has no end of its own: 0.
    float seconds_left = 0;
    bool warning = false;
  };

  // `mark_area` is told each area to draw again; `bounds` keeps the plates
  // inside (a plate with no room under its bed rises over it).
  FieldMarks(std::function<void(const Quib::Rect&)> mark_area, Quib::Rect bounds);
  ~FieldMarks();

  // A loss where the plant of the bed centred on `bed` stood; it takes the
  // place of any mark of that bed.
  void show_loss(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color);
  // A warning under the bed, unless a loss stands there.
  void show_warning(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color);
  bool has_warning(math::Point2<int> bed) const;
  void drop_warning(math::Point2<int> bed);
  // The losses' clock.
  void update(float dt);
  void clear();

  void draw(Quib::Graphics& g);
  std::vector<View> views() const;

 private:
  struct Mark {
    math::Point2<int> bed;
    std::wstring text;
    Quib::Color color;
    bool warning = false;
    float seconds_left = 0;
    std::shared_ptr<tandel::TextTooltip> plate;
    Quib::Rect area;
  };
  void add_(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
            bool warning);
  void erase_(std::vector<Mark>::iterator at);

  std::function<void(const Quib::Rect&)> mark_area_;
  Quib::Rect bounds_;
  std::vector<Mark> marks_;
};

}  // namespace orvan::velmora
