#pragma once
#include <string>

namespace orvan {

// Escapes a narrow text for a quoted XML attribute value. '&' goes first so
// the entities written for the others stay intact; line breaks stay raw, which
// the reader keeps inside quotes.
std::string escape_xml_attribute(const std::string& text);

}  // namespace orvan
