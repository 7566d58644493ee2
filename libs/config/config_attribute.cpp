/*
 * Converts the text of a configuration attribute to numbers and bools and back. The number
 * conversions share convert and the number assignments share to_text; both turn a failed
 * boost::lexical_cast into fail, which raises the domain error under the number and function name
 * its caller hands in. Bools are matched by hand against four texts. An assignment makes its text
 * before storing it, so a failed one leaves the old text in place.
 */
#include "libs/config/config_attribute.h"

#include <boost/lexical_cast.hpp>

#include "libs/core/standard_exceptions.h"

namespace orvan::tandel {
namespace {

// The source lines are those the failure texts have always carried.
[[noreturn]] void fail(int line, const char* function, const char* message) {
  raise_domain_error(SourceLocation{__FILE__, line, function}, message);
}

template <class T>
T convert(const std::string& text, int line, const char* function, const char* message) {
  try {
    return boost::lexical_cast<T>(text);
  } catch (const boost::bad_lexical_cast&) {
    // fail does not return, so no value is needed here. A number out of range ends here too:
    // 99999999999 for an int fails just as "42a" does.
    fail(line, function, message);
  }
}

template <class T>
std::string to_text(const T& value, int line) {
  try {
    return boost::lexical_cast<std::string>(value);
  } catch (const boost::bad_lexical_cast&) {
    fail(line, "orvan::tandel::ConfigAttribute::operator =", "Cannot convert value to string");
  }
}

}  // namespace

ConfigAttribute::operator int() const {
  return convert<int>(text_, 49, "orvan::tandel::ConfigAttribute::operator int",
                      "Cannot convert value to Int");
}

ConfigAttribute::operator unsigned int() const {
  return convert<unsigned int>(text_, 61, "orvan::tandel::ConfigAttribute::operator unsigned int",
                               "Cannot convert value to UInt");
}

ConfigAttribute::operator float() const {
  return convert<float>(text_, 73, "orvan::tandel::ConfigAttribute::operator float",
                        "Cannot convert value to float");
}

ConfigAttribute::operator bool() const {
  if (text_ == "true" || text_ == "1") return true;
  if (text_ == "false" || text_ == "0") return false;
  fail(84, "orvan::tandel::ConfigAttribute::operator bool", "Cannot convert value to bool");
}

ConfigAttribute& ConfigAttribute::operator=(const std::string& text) {
  text_ = text;
  return *this;
}

// Without this overload a string literal would pick the bool one, as pointer to bool is a standard
// conversion and beats the one to std::string: "text" would be stored as "true".
ConfigAttribute& ConfigAttribute::operator=(const char* text) {
  // A std::string may not be built from a null pointer, so null becomes the empty text.
  text_ = text ? text : "";
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(int value) {
  text_ = to_text(value, 109);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(unsigned int value) {
  text_ = to_text(value, 122);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(float value) {
  text_ = to_text(value, 135);
  return *this;
}

ConfigAttribute& ConfigAttribute::operator=(bool value) {
  text_ = value ? "true" : "false";
  return *this;
}

}  // namespace orvan::tandel
