#pragma once
#include <map>
#include <string>

namespace Quib {
class XMLParser;
}

namespace orvan::tandel {

// Flattens every item of an open XML file into path -> text: an attribute
// of element e under section s goes to "s/e/@name", the text of an element
// to its section. Later keys replace earlier ones; a parse error ends the
// reading and keeps what was stored.
void read_xml_text_table(std::map<std::string, std::wstring>& table, Quib::XMLParser& parser);

}  // namespace orvan::tandel
