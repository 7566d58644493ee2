#pragma once
#include <string>

namespace orvan::tandel {

// The text of one configuration attribute and its conversions. A text that
// does not convert raises std::domain_error ("Cannot convert value to Int"
// and the like), logged on the "exception" channel first.
class ConfigAttribute {
 public:
  ConfigAttribute() = default;
  ConfigAttribute(const std::string& text) : text_(text) {}  // NOLINT: texts convert freely

  // The whole text must be the number: no white space, nothing after it.
  operator int() const;
  operator unsigned int() const;
  operator float() const;
  // "true" or "1", "false" or "0", exactly.
  operator bool() const;
  operator std::string() const { return text_; }

  ConfigAttribute& operator=(const std::string& text);
  ConfigAttribute& operator=(const char* text);
  ConfigAttribute& operator=(int value);
  ConfigAttribute& operator=(unsigned int value);
  // Nine significant digits: 0.032f is "0.0320000015".
  ConfigAttribute& operator=(float value);
  ConfigAttribute& operator=(bool value);
  ConfigAttribute& operator=(const ConfigAttribute& other) = default;
  ConfigAttribute(const ConfigAttribute& other) = default;

  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace orvan::tandel
