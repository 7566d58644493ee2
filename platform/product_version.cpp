/*
 * Hands out the build's version string, and matches a given file against the running program by
 * identity, not name.
 */
#include "platform/product_version.h"

#include <sys/stat.h>

#include "platform/file_names.h"
#include "platform/user_folders.h"

#ifndef VELMORA_PRODUCT_VERSION
#define VELMORA_PRODUCT_VERSION "1.0.0.0"
#endif

namespace platform {

std::string BuildProductVersion() { return VELMORA_PRODUCT_VERSION; }

std::string ProductVersionOf(const std::string& programFile) {
  struct stat file_info;
  struct stat self_info;
  if (::stat(ResolveFileName(programFile).c_str(), &file_info) != 0) return std::string();
  if (::stat(ProgramPath().c_str(), &self_info) != 0) return std::string();
  // Inode numbers are unique only within a device, so both must match; a link to the program still
  // counts.
  if (file_info.st_dev != self_info.st_dev || file_info.st_ino != self_info.st_ino)
    return std::string();
  return BuildProductVersion();
}

}  // namespace platform
