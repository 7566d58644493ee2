/*
 * Reads an XML file in one pass and adds its attributes and texts to the caller's map, which is
 * not cleared first, so several files can share it. The loop also ends at a parse error; the
 * report after it receives the parser and whether elements are still open.
 */
#include "libs/config/xml_text_table.h"

#include "framework/util/xml_reader.h"
#include "libs/core/log_channel.h"
#include "libs/core/text_conversion.h"
#include "libs/properties/damaged_file.h"

namespace orvan::tandel {

bool read_xml_text_table(std::map<std::string, std::wstring>& table, const std::string& path,
                         const char* what) {
  Quib::XMLParser parser;
  if (!parser.Open(path)) {
    default_warning_channel.open_entry() << what << " \"" << path << "\" cannot be opened"
                                         << std::endl;
    return false;
  }
  Quib::XmlItem item;
  int open = 0;
  while (parser.ReadNextElement(item)) {
    if (item.kind == Quib::XmlItem::kStartTag) {
      ++open;
      // Top-level elements have an empty section, so their keys begin with "/".
      const std::string prefix =
          to_narrow_string(item.section) + "/" + to_narrow_string(item.value) + "/@";
      for (const auto& [name, value] : item.attributes)
        table[prefix + to_narrow_string(name)] = value;
    } else if (item.kind == Quib::XmlItem::kEndTag) {
      if (open > 0) --open;
    } else if (item.kind == Quib::XmlItem::kText) {
      // The section of a text already names its own element, as in "root/b", so nothing is
      // appended.
      table[to_narrow_string(item.section)] = item.value;
    }
  }
  (void)properties::report_if_data_damaged(what, path, parser, open > 0, false);
  return true;
}

}  // namespace orvan::tandel
