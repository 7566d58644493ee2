/*
 * Converts typed property values to their stored text and back, with one overload per type in each
 * direction. Types made of several integers are read through parse_separated_int_list, and each
 * reader checks how many integers came out before it assigns its output, so a rejected text leaves
 * the value alone. Points, vectors and dimensions share pair_text and read_pair, which keeps the
 * written "10; 20" readable as the same two numbers. No state is kept between calls.
 */
#include "libs/properties/value_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "libs/core/text_conversion.h"
#include "libs/properties/skin_fonts.h"
#include "platform/code_page.h"

namespace orvan::properties {

namespace {

// Spelled out by hand, so unlike std::isspace the answer does not depend on the current C locale.
bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// As a classic-locale stream reads them (an int, then one non-blank
// character, and so on), without a stream: property reads are frequent.
void parse_separated_int_list(std::vector<int>& out, const char* text) {
  out.clear();
  if (!text) return;
  const char* at = text;
  for (;;) {
    while (is_blank(*at)) ++at;
    // At most one sign is taken and a digit must follow it directly: "- 5" yields nothing, and
    // "5;;6" stops after 5 because the second semicolon is not a digit.
    const bool negative = *at == '-';
    if (*at == '-' || *at == '+') ++at;
    if (!is_digit(*at)) return;
    // The cap is 2147483649, out of range with either sign; one less would negate to -2147483648,
    // which is a valid int. Capping after each digit also keeps the 64-bit product from
    // overflowing, however many digits follow.
    constexpr std::int64_t beyond = std::int64_t{std::numeric_limits<int>::max()} + 2;
    std::int64_t magnitude = 0;
    for (; is_digit(*at); ++at) magnitude = std::min(magnitude * 10 + (*at - '0'), beyond);
    const std::int64_t number = negative ? -magnitude : magnitude;
    // A number out of range fails the read, as it fails a stream.
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
      return;
    out.push_back(static_cast<int>(number));
    while (is_blank(*at)) ++at;
    // The end is tested before the separator is skipped, so the scan cannot step past the
    // terminator.
    if (*at == '\0') return;
    ++at;  // the separator
  }
}

std::string to_padded_string(int value) {
  char buffer[16];
  // The width includes the sign, so -7 gives "-0007". The longest int, -2147483648, needs 11
  // characters and a terminator, which fit in the 16.
  std::snprintf(buffer, sizeof buffer, "%05d", value);
  return buffer;
}

std::string to_property_text(int value) { return std::to_string(value); }

std::string to_property_text(float value) {
  // A classic-locale stream's form (%g, six digits), without a stream.
  if (std::isfinite(value)) {
    char buffer[32];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (written.ec == std::errc()) return std::string(buffer, written.ptr);
  }
  // Infinities and NaN come here, as would a value that did not fit the buffer.
  std::ostringstream stream;
  stream.imbue(std::locale::classic());
  stream << value;
  return stream.str();
}

std::string to_property_text(bool value) { return value ? "true" : "false"; }

std::string to_property_text(const std::string& value) { return value; }

std::string to_property_text(const std::wstring& value) {
  std::string text;
  wide_to_multibyte(value, text, cp_utf8);
  return text;
}

namespace {

std::string pair_text(int first, int second) {
  return std::to_string(first) + "; " + std::to_string(second);
}

// Sets first and second only when exactly two integers were read; three are rejected rather than
// cut to two.
bool read_pair(const std::string& text, int& first, int& second) {
  std::vector<int> list;
  parse_separated_int_list(list, text.c_str());
  if (list.size() != 2) return false;
  first = list[0];
  second = list[1];
  return true;
}

}  // namespace

std::string to_property_text(const math::Point2<int>& value) {
  return pair_text(value.x(), value.y());
}

std::string to_property_text(const math::Vector2<int>& value) {
  return pair_text(value.x(), value.y());
}

std::string to_property_text(const math::Dimensions2<int>& value) {
  return pair_text(value.width(), value.height());
}

std::string to_property_text(const Quib::Color& value) {
  return std::to_string(value.red) + "; " + std::to_string(value.green) + "; " +
         std::to_string(value.blue) + "; " + std::to_string(value.alpha);
}

bool read_property_text(const std::string& text, int& value) {
  value = std::atoi(text.c_str());
  return true;
}

bool read_property_text(const std::string& text, float& value) {
  value = static_cast<float>(std::atof(text.c_str()));
  return true;
}

bool read_property_text(const std::string& text, bool& value) {
  value = text == "true";
  return true;
}

bool read_property_text(const std::string& text, std::string& value) {
  value = text;
  return true;
}

bool read_property_text(const std::string& text, std::wstring& value) {
  std::wstring wide;
  // When the UTF-8 conversion answers false, string_to_wide does the reading instead, so value is
  // assigned either way.
  if (!platform::MultiByteToWide(platform::Utf8CodePage, text, wide)) string_to_wide(text, wide);
  value = std::move(wide);
  return true;
}

bool read_property_text(const std::string& text, math::Point2<int>& value) {
  int x = 0, y = 0;
  if (!read_pair(text, x, y)) return false;
  value = math::Point2<int>(x, y);
  return true;
}

bool read_property_text(const std::string& text, math::Vector2<int>& value) {
  int x = 0, y = 0;
  if (!read_pair(text, x, y)) return false;
  value = math::Vector2<int>(x, y);
  return true;
}

bool read_property_text(const std::string& text, math::Dimensions2<int>& value) {
  int width = 0, height = 0;
  if (!read_pair(text, width, height)) return false;
  value = math::Dimensions2<int>(width, height);
  return true;
}

bool read_property_text(const std::string& text, Quib::Color& value) {
  std::vector<int> list;
  parse_separated_int_list(list, text.c_str());
  if (list.size() != 3 && list.size() != 4) return false;
  // Components are passed on as read, with no range check here; a missing alpha becomes 255.
  value = Quib::Color(list[0], list[1], list[2], list.size() == 4 ? list[3] : 255);
  return true;
}

bool read_property_text(const std::string& text, Quib::Font*& value) {
  value = find_skin_font(text);
  return true;
}

// Unlike the strict reader, integers after the fourth are ignored: "1; 2; 3; 4; 5" gives 1, 2, 3
// with alpha 4.
bool read_setter_text(const std::string& text, Quib::Color& value) {
  std::vector<int> list;
  parse_separated_int_list(list, text.c_str());
  if (list.size() < 3) return false;
  value = Quib::Color(list[0], list[1], list[2], list.size() >= 4 ? list[3] : 255);
  return true;
}

}  // namespace orvan::properties
