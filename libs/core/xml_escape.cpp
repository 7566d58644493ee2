/*
 * Replaces the five characters XML reserves with entities in one pass over the input, so the
 * ampersand that begins a written entity is never escaped again.
 */
#include "libs/core/xml_escape.h"

namespace orvan {

std::string escape_xml_attribute(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace orvan
