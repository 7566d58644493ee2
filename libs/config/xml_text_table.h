#pragma once
#include <map>
#include <string>

namespace orvan::tandel {

// Flattens every item of the XML file into path -> text: an attribute of
// element e under section s goes to "s/e/@name", the text of an element to
// its section. Later keys replace earlier ones. A file that cannot be opened
// is logged as a warning and answers false; one that breaks off (a parse
// error, or elements still open at its end) keeps what was read before and
// is reported once as damaged, naming the file, the line and the fault, and
// left as it is (these are the program's own files). `what` names the kind
// of file in the messages.
bool read_xml_text_table(std::map<std::string, std::wstring>& table, const std::string& path,
                         const char* what);

}  // namespace orvan::tandel
