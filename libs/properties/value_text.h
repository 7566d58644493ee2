#pragma once
// Text forms of property values: how defaults are written and how stored
// texts are read back into typed values.

#include <string>
#include <vector>

#include "framework/graphics/color.h"
#include "libs/core/dimensions2.h"
#include "libs/core/point2.h"
#include "libs/core/vector2.h"

namespace Quib {
class Font;
}

namespace orvan::properties {

// Reads integers from the start of the text, each followed by one separator
// character that is not a blank; stops at the first integer that cannot be
// read. Blanks alone do not separate: "10 20" gives 10 and 0, the digit 2
// being taken as the separator. Never fails; what was read stays in out.
// (Not the game's reader of blank-separated positions: that one splits "10 20".)
void parse_separated_int_list(std::vector<int>& out, const char* text);

// The decimal text zero-filled to at least five characters (7 gives 00007).
std::string to_padded_string(int value);

// Written forms.
std::string to_property_text(int value);
std::string to_property_text(float value);  // as a stream writes a float (%g, 6 digits)
std::string to_property_text(bool value);   // "true" or "false"
std::string to_property_text(const std::string& value);
// Wide text (a player's name) is stored as UTF-8, surrogate pairs as the one
// character they make; the property file keeps the bytes as they are.
std::string to_property_text(const std::wstring& value);
std::string to_property_text(const math::Point2<int>& value);       // "10; 20"
std::string to_property_text(const math::Vector2<int>& value);      // "10; 20"
std::string to_property_text(const math::Dimensions2<int>& value);  // "10; 20"
std::string to_property_text(const Quib::Color& value);             // "255; 128; 0; 255"

// Read forms. Each answers false when the text is rejected, leaving the value
// as it was. Numbers never reject (atoi/atof); a bool is true only for the
// exact text "true"; points, offsets and sizes need exactly two integers; a
// colour needs exactly three (alpha 255) or four integers; a font is the
// skin's font of that identifier, possibly null.
bool read_property_text(const std::string& text, int& value);
bool read_property_text(const std::string& text, float& value);
bool read_property_text(const std::string& text, bool& value);
bool read_property_text(const std::string& text, std::string& value);
// UTF-8 back into UTF-16 units; a text that is not UTF-8 (written as ANSI by
// hand or by an older build) is read as ANSI. Never rejects.
bool read_property_text(const std::string& text, std::wstring& value);
bool read_property_text(const std::string& text, math::Point2<int>& value);
bool read_property_text(const std::string& text, math::Vector2<int>& value);
bool read_property_text(const std::string& text, math::Dimensions2<int>& value);
bool read_property_text(const std::string& text, Quib::Color& value);
bool read_property_text(const std::string& text, Quib::Font*& value);

// Setters take colours more leniently: three or more integers, alpha from
// the fourth or 255. Every other type reads as above.
template <typename T>
bool read_setter_text(const std::string& text, T& value) {
  return read_property_text(text, value);
}
bool read_setter_text(const std::string& text, Quib::Color& value);

}  // namespace orvan::properties
