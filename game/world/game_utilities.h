#pragma once
// Small helpers the game's parts share: the direction between two grid
// nodes, the text list parsers of the game data, two angle helpers, a
// random fraction, a pixel distance and whether a picture covers a point.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/graphics/rect.h"
#include "game/world/way_map.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Image;
class MemoryImage;
}

namespace orvan::velmora {

// Direction codes; rows grow downward, so up is a smaller row.
enum Direction : int {
  direction_left = 0,
  direction_right = 1,
  direction_up = 2,
  direction_down = 3,
  direction_left_up = 4,
  direction_right_up = 5,
  direction_left_down = 6,
  direction_right_down = 7,
  direction_none = 8,
};

int direction_between(const WayMap::NodeIndex& a, const WayMap::NodeIndex& b);
// "left" ... "right_down" for 0 ... 7; empty for any other code.
std::string direction_name(int code);

// Splits at every ';' (an element may be empty); after each ';' the
// characters with codes 0 to 32 are skipped; the rest after the last ';' is
// an element only when it is not empty.
void split_list(std::vector<std::string>& out, std::string_view text);

// The whitespace-separated integers at the start of the text, up to the
// first that cannot be read. Not the property layer's one-separator parser
// (where "10 20" reads as 10 and 0).
void parse_int_words(std::vector<int>& out, std::string_view text);

float degrees_to_radians(float degrees);
math::Vector2<float> rotate_vector(const math::Vector2<float>& v, float radians);

// A draw in [0, 1] that uses one value of the generator.
float random_unit();
// Whole pixels between two points, the fraction cut off.
int pixel_distance(const math::Point2<int>& a, const math::Point2<int>& b);
// Whether the picture drawn with its top-left corner at `at` shows at the
// point: inside it and, where its pixels can be read, not see-through there.
bool picture_covers(Quib::Image* picture, const math::Point2<int>& at,
                    const math::Point2<int>& point);

// The part of the picture a player sees: the box round its pixels that are
// more than faintly drawn, from its top-left corner. Where its pixels cannot
// be read, the whole picture.
Quib::Rect visible_part(Quib::Image* picture);

// The picture in one colour (0xRRGGBB) with its own alpha: drawn tinted, it
// washes what it covers only where the picture is.
std::shared_ptr<Quib::MemoryImage> solid_colour_copy(Quib::Image* image, std::uint32_t rgb);

}  // namespace orvan::velmora
