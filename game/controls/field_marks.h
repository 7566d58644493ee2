#pragma once
// Marks over the field where a plant was lost or set back (eaten, bitten,
// dried, wilted, robbed) and where one is near drying: a short word on a
// tooltip plate beside its bed. A plate keeps to the rule of every balloon:
// it covers no other bed's plant, no creature, no control and no other
// plate, reads at least three words a line, and touches the bed it names.
// It takes the first clear place of below, above, left and right of the
// bed, on two lines or one, then in its short words, then in its short
// words over its own bed (a full field leaves no room between the beds);
// with none clear it shows where it covers least, as long as it lasts, and
// moves once a clear place comes. A loss stands for seconds of the farm's
// clock while it shows, which stops while a lesson holds the farm; a
// warning stands while its cause lasts. A mark stands still while its
// place stays clear: its area is marked when it appears, moves and goes,
// never in between.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "framework/graphics/rect.h"
#include "game/controls/steady_place.h"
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
    // The words on the plate now: its text, or its short words.
    std::wstring shown;
    Quib::Color color;
    math::Point2<int> bed;
    Quib::Rect area;
    // Waiting for a clear place: not drawn.
    bool hidden = false;
    // With no clear place, where it covers least.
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
    // What walks about: kept in view too, but where nothing is clear a
    // plate covers it before a plant or another plate.
    std::vector<Quib::Rect> walking;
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
  // place of any mark of that bed. `brief` says it in fewer words where
  // the whole text finds no room (empty: the text only).
  // `plant_stays`: the plant is still there (set back a stage) and the
  // plate leaves it in view.
  void show_loss(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
                 const std::wstring& brief = {}, bool plant_stays = false);
  // A warning under the bed, unless a loss stands there; it never hides
  // the plant it asks for.
  void show_warning(math::Point2<int> bed, const std::wstring& text, const Quib::Color& color,
                    const std::wstring& brief = {});
  bool has_warning(math::Point2<int> bed) const;
  void drop_warning(math::Point2<int> bed);
  // The losses' clock; a plate whose place has not been clear for longer
  // than a moment moves, at most once a second, or waits.
  void update(float dt);
  void clear();

  void draw(Quib::Graphics& g);
  std::vector<View> views() const;

 private:
  struct Mark {
    math::Point2<int> bed;
    std::wstring text;
    std::wstring brief;
    Quib::Color color;
    bool warning = false;
    float seconds_left = 0;
    std::shared_ptr<tandel::TextTooltip> plate;
    // The plate shows the brief words.
    bool briefly = false;
    Quib::Rect area;
    bool hidden = true;
    bool hurting = false;
    // It speaks of a plant still on its bed: that plant stays in view.
    bool keeps_own = false;
    // A shown plate keeps its place (SteadyPlace).
    SteadyPlace steady;
    // Shown by an event of the step under way: its second starts with the
    // next step, not with the one that showed it.
    bool showing_now = false;
  };
  // What the plate would cover at `area`, in pixels.
  int hurt_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const;
  // Takes the first clear place for the mark; true when its area changed.
  void place_(Mark& mark);
  bool clear_(const Mark& mark, const Quib::Rect& area, const Ground& ground) const;
  void add_(math::Point2<int> bed, const std::wstring& text, const std::wstring& brief,
            const Quib::Color& color, bool warning, bool keeps_own);
  // The plate's words and wrap for a try.
  void shape_(Mark& mark, bool briefly, int wrap) const;
  void erase_(std::vector<Mark>::iterator at);

  std::function<void(const Quib::Rect&)> mark_area_;
  Quib::Rect bounds_;
  GroundAt ground_;
  std::vector<Mark> marks_;
};

}  // namespace orvan::velmora
