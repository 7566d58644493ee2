#pragma once
// The picture the game draws as its mouse cursor instead of the system's,
// on top of everything in every frame. The game's cursor manager with its
// cursor kinds takes this place when it lands; until then the shell draws
// one picture: "data/cursors/normal" of the group "cursor", or a small
// arrow when that image is missing.

#include <memory>

#include "framework/graphics/rect.h"
#include "libs/core/point2.h"

namespace Quib {
class Graphics;
}

namespace orvan::velmora {

class CursorManager;

class CustomCursor {
 public:
  virtual ~CustomCursor() = default;
  // On: the picture is loaded; off: it is dropped (with its group).
  virtual void set_custom_cursor(bool on) = 0;
  virtual bool custom_cursor() const = 0;
  // In window coordinates.
  virtual void set_position(math::Point2<int> position) = 0;
  virtual math::Point2<int> position() const = 0;
  // What the next frame shows of the cursor: the picture (any token that
  // changes with it; null: nothing is drawn) and the area it covers, in
  // window coordinates. A frame whose cursor looks the same as the last
  // presented one needs no present for the cursor's sake.
  struct Look {
    const void* picture = nullptr;
    Quib::Rect area;
    bool operator==(const Look& other) const {
      return picture == other.picture && area == other.area;
    }
  };
  virtual Look look() = 0;
  // Nothing while off.
  virtual void draw(Quib::Graphics& g) = 0;
  // The cursor kinds, when this cursor has them.
  virtual CursorManager* kinds() { return nullptr; }
};

// The shell's own picture.
std::unique_ptr<CustomCursor> make_picture_cursor();
// The game's cursor kinds, their pictures from the image cache and the
// framework's cursor ids.
std::unique_ptr<CustomCursor> make_game_cursor();

// The arrow's colours, for tests that look for it.
inline constexpr uint32_t cursor_outline_color = 0xFF000000;
inline constexpr uint32_t cursor_fill_color = 0xFFFFFFFF;

}  // namespace orvan::velmora
