// The log settings reader over arbitrary bytes: it must never throw, hang or
// read outside the text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "libs/log/log_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::stringbuf in(std::string(reinterpret_cast<const char*>(data), size));
  orvan::LogSettingsRegistry& registry = orvan::LogSettingsRegistry::instance();
  registry.reset();
  orvan::read_log_settings(in, registry);
  return 0;
}
