/*
 * Holds four process-wide strings, each a function-local static handed out by reference, so that
 * what one caller assigns, later callers read.
 */
#include "libs/config/skin_settings.h"

namespace orvan::tandel {

std::string& skin_file_path_setting() {
  static std::string setting;
  return setting;
}

std::string& common_skin_file_setting() {
  static std::string setting;
  return setting;
}

std::string& skin_postfix_setting() {
  static std::string setting;
  return setting;
}

std::string& skin_language_file_setting() {
  static std::string setting;
  return setting;
}

}  // namespace orvan::tandel
