// The log settings reader over arbitrary bytes: it must never throw, hang or
// read outside the text. Each input gets a registry of its own: records live
// as long as their registry, so the program's one would keep every section
// name of every input, and each reset walks them all.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "libs/log/log_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::stringbuf in(std::string(reinterpret_cast<const char*>(data), size));
  orvan::LogSettingsRegistry registry;
  orvan::read_log_settings(in, registry);
  return 0;
}
