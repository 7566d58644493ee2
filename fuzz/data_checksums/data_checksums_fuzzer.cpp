// Reads the input as the list of the data's checksums, as it is and with
// its closing checksum made right (else few inputs get past it); a list
// that reads is written again and must give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "game/app/data_checksums.h"

namespace {

void read_one(std::string_view text) {
  using namespace orvan::velmora;
  DataChecksums files;
  std::string why;
  if (!read_data_checksums(text, files, why)) {
    if (!files.empty() || why.empty()) __builtin_trap();
    return;
  }
  if (files.empty() || data_checksums_text(files) != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  read_one(text);
  std::string closed(text);
  if (closed.empty() || closed.back() != '\n') closed += '\n';
  char sum[16];
  std::snprintf(sum, sizeof sum, "end %08x\n",
                orvan::velmora::data_crc(closed.data(), closed.size()));
  read_one(closed + sum);
  return 0;
}
