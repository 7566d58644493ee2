#pragma once
#include <string>

namespace orvan::tandel {

// Names of the skin files, set by the start-up sequence and read when the
// skins are built. Each is created empty on first use.

// The file whose content fills the main skin's text table.
std::string& skin_file_path_setting();
// The file of the common skin.
std::string& common_skin_file_setting();
// The skin folder name inserted into data paths.
std::string& skin_postfix_setting();
// The second file of the main skin, loaded as its XML document.
std::string& skin_language_file_setting();

}  // namespace orvan::tandel
