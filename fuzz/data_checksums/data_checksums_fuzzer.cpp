// Reads the input as the list of the data's checksums; a list that reads
// is written again and must give the same bytes, and reads the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/app/data_checksums.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvan::velmora;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  DataChecksums files;
  std::string why;
  if (!read_data_checksums(text, files, why)) {
    if (!files.empty() || why.empty()) __builtin_trap();
    return 0;
  }
  if (files.empty() || data_checksums_text(files) != text) __builtin_trap();
  return 0;
}
