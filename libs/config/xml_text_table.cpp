#include "libs/config/xml_text_table.h"

#include "framework/util/xml_reader.h"
#include "libs/core/text_conversion.h"

namespace orvan::tandel {

void read_xml_text_table(std::map<std::string, std::wstring>& table, Quib::XMLParser& parser) {
  Quib::XmlItem item;
  while (parser.ReadNextElement(item)) {
    if (item.kind == Quib::XmlItem::kStartTag && !item.attributes.empty()) {
      // Top-level elements have an empty section, so their keys begin with "/".
      const std::string prefix =
          to_narrow_string(item.section) + "/" + to_narrow_string(item.value) + "/@";
      for (const auto& [name, value] : item.attributes)
        table[prefix + to_narrow_string(name)] = value;
    } else if (item.kind == Quib::XmlItem::kText) {
      table[to_narrow_string(item.section)] = item.value;
    }
  }
}

}  // namespace orvan::tandel
