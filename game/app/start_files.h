#pragma once
// The two small files that choose the language and the publisher folder,
// read on demand; a value is kept once it is not empty, and an empty one is
// looked for again at the next call.

#include <string>

namespace orvan::velmora {

// "language/@lang" of xml_root + "/language_id.xml"; empty when missing.
const std::string& language_id();
// "path/@folder" of xml_root + "/publisher.xml"; empty when missing.
const std::string& publisher_folder();
// Forgets both (tests that change folders).
void reset_start_files();

}  // namespace orvan::velmora
