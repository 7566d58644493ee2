#pragma once
// Marks over the field where a plant was lost or set back (eaten, bitten,
// dried, wilted, robbed) and where one is near drying: a short word on a
// tooltip plate beside its bed. A plate keeps to the rule of every balloon:
// it covers no other bed's plant, no creature, no control and no other
// plate, reads at least three words a line, and touches the bed it names;
// it takes the first clear place of below, above, left and right of the
// bed, on one line or on two, and with none it waits hidden, as long as it
// lasts, but a loss, never left unseen, stands where it covers least until a
// clear place comes. A loss stands for seconds of the farm's clock while it shows,
// which stops while a lesson holds the farm; a warning stands while its
// cause lasts. A mark stands still while its place stays clear: its area is
// marked when it appears, moves and goes, never in between.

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
    // Waiting for a clear place: not drawn.
    bool hidden = false;
    // A loss with no clear place, where it covers least.
    bool hurting = false;
    // Its fewest words on a line.
    int fewest_words = 0;
    // A warning has no end of its own: 0.
    float seconds_left = 0;
    bool warning = false;
  };

  // What lies around a bed: what stands on it (the plate touches it) and
  // what the plate must leave in view.
  struct Ground {
    Quib::Rect own;
    std::vector<Quib::Rect> kept;
    // Where plates may stand (empty: anywhere inside the bounds): the beds'
    // ground, off what stands round it (the barrel, the box, the fence).
    Quib::Rect region;
  };
  using GroundAt = std::function<Ground(math::Point2<int> bed)>;

  // `mark_area` is told each area to draw again; `bounds` keeps the plates
  // inside; `ground` tells what lies around a bed (none: nothing).
  FieldMarks(std::function<void(const Quib::Rect&)> mark_area, Quib::Rect bounds, GroundAt ground = {});
  ~FieldMarks();

  // A loss where the plant of the bed centred on `bed` stood; it takes the
  // place of any mark of that bed.
  void show_loss(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color);
  // A warning under the bed, unless a loss stands there.
  void show_warning(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color);
  bool has_warning(math::Point2<int> bed) const;
  void drop_warning(math::Point2<int> bed);
  // The losses' clock; each plate whose place is no longer clear moves or waits.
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
    bool hidden = true;
    bool hurting = false;
  };
  // What the plate would cover at `area`, in pixels.
  int hurt_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const;
  // Takes the first clear place for the mark; true when its area changed.
  void place_(Mark& mark);
  bool clear_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const;
  void add_(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
            bool warning);
  void erase_(std::vector<Mark>::iterator at);

  std::function<void(const Quib::Rect&)> mark_area_;
  Quib::Rect bounds_;
  GroundAt ground_;
  std::vector<Mark> marks_;
};

}  // namespace orvan::velmora
