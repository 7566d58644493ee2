/*
 * Holds free functions that keep no state of their own between calls: grid directions, parsing of
 * text lists, angles, a random fraction and pixel work on pictures. The list parsers empty the
 * caller's vector before filling it. The picture helpers read pixels only when the image is a
 * MemoryImage that gives its bits, and otherwise fall back to the whole rectangle of the image.
 */
#include "game/world/game_utilities.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "platform/random.h"

namespace orvan::velmora {

// Only the signs of the differences count, not their size: from column 3, row 4 to column 1, row 9
// is left_down although it is no true diagonal.
int direction_between(const WayMap::NodeIndex& a, const WayMap::NodeIndex& b) {
  if (a.column == b.column) {
    if (b.row > a.row) return direction_down;
    if (b.row < a.row) return direction_up;
    return direction_none;
  }
  if (a.row == b.row) return b.column > a.column ? direction_right : direction_left;
  if (b.column > a.column) return b.row > a.row ? direction_right_down : direction_right_up;
  return b.row > a.row ? direction_left_down : direction_left_up;
}

std::string direction_name(int code) {
  static const char* const names[] = {"left",    "right",    "up",        "down",
                                      "left_up", "right_up", "left_down", "right_down"};
  if (code < 0 || code >= 8) return std::string();
  return names[code];
}

void split_list(std::vector<std::string>& out, std::string_view text) {
  out.clear();
  std::size_t begin = 0;
  for (;;) {
    const std::size_t end = text.find(';', begin);
    if (end == std::string_view::npos) break;
    out.emplace_back(text.substr(begin, end - begin));
    // After a final ';' this equals the text's size, which find accepts, so the loop ends and no
    // empty element is added. The cast below matters where char is signed: bytes above 127 would
    // be negative and be skipped as blanks.
    begin = end + 1;
    while (begin < text.size() && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  }
  if (begin < text.size()) out.emplace_back(text.substr(begin));
}

void parse_int_words(std::vector<int>& out, std::string_view text) {
  out.clear();
  // A number too large for int makes the stream fail just as a letter does, so reading ends there.
  std::istringstream words{std::string(text)};
  int value = 0;
  while (words >> value) out.push_back(value);
}

float degrees_to_radians(float degrees) { return degrees / 180.0f * 3.1415927f; }

// As rows grow downward, a positive angle turns clockwise on the screen: (1, 0) by 90 degrees
// becomes (0, 1), pointing down.
math::Vector2<float> rotate_vector(const math::Vector2<float>& v, float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return math::Vector2<float>(v.x() * c - v.y() * s, v.y() * c + v.x() * s);
}

float random_unit() {
  return static_cast<float>(platform::rand()) / static_cast<float>(platform::RandMax);
}

int pixel_distance(const math::Point2<int>& a, const math::Point2<int>& b) {
  // Widened before subtracting, so points far apart cannot overflow int.
  const double dx = static_cast<double>(a.x()) - b.x();
  const double dy = static_cast<double>(a.y()) - b.y();
  return static_cast<int>(std::sqrt(dx * dx + dy * dy));
}

bool picture_covers(Quib::Image* picture, const math::Point2<int>& at,
                    const math::Point2<int>& point) {
  if (picture == nullptr) return false;
  const int x = point.x() - at.x();
  const int y = point.y() - at.y();
  if (x < 0 || y < 0 || x >= picture->GetWidth() || y >= picture->GetHeight()) return false;
  auto* pixels = dynamic_cast<Quib::MemoryImage*>(picture);
  const std::uint32_t* bits = pixels != nullptr ? pixels->GetBits() : nullptr;
  if (bits == nullptr) return true;
  // The top byte is alpha, and the faintest pixel counts here, unlike in visible_part, which needs
  // more than 64.
  return (bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture->GetWidth()) +
               static_cast<std::size_t>(x)] >>
          24) != 0;
}

Quib::Rect visible_part(Quib::Image* picture) {
  if (picture == nullptr) return {};
  const int w = picture->GetWidth();
  const int h = picture->GetHeight();
  auto* pixels = dynamic_cast<Quib::MemoryImage*>(picture);
  const std::uint32_t* bits = pixels != nullptr ? pixels->GetBits() : nullptr;
  if (bits == nullptr) return {0, 0, w, h};
  // Soft shadows and anti-aliased edges hide nothing.
  constexpr std::uint32_t faint = 64;
  // The box starts inside out, so the first pixel found sets all four sides; right stays -1 if
  // there is none. A single pixel at (3, 5) gives {3, 5, 1, 1}.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((bits[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] >> 24) >
          faint) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

std::shared_ptr<Quib::MemoryImage> solid_colour_copy(Quib::Image* image, std::uint32_t rgb) {
  // The image must not be null here; its size is read at once.
  auto copy = std::make_shared<Quib::MemoryImage>();
  copy->Create(image->GetWidth(), image->GetHeight());
  copy->Clear();
  {
    // The drawing is in the bits once the graphics have gone.
    Quib::Graphics graphics(copy.get());
    graphics.DrawImage(image, 0, 0);
  }
  std::uint32_t* bits = copy->GetBits();
  const long long count = static_cast<long long>(image->GetWidth()) * image->GetHeight();
  for (long long i = 0; bits != nullptr && i < count; ++i)
    bits[i] = (bits[i] & 0xFF000000u) | (rgb & 0xFFFFFFu);
  // The pixels were written directly, so the image has to be told that they changed.
  copy->MarkBitsChanged();
  return copy;
}

}  // namespace orvan::velmora
