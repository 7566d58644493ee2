#pragma once
#include <cstdint>
#include <ios>

#include "libs/io/object.h"
#include "libs/io/registry.h"
#include "libs/io/stream.h"

namespace orvan::io {

// Writes object streams: the header, each object once with its factory
// reference and body (later occurrences as back-references), the length of
// every body patched in afterwards, and shared blocks.
class OStream : public virtual Stream {
 public:
  OStream() = default;
  explicit OStream(std::streambuf* buffer, Registry* registry = nullptr) { init(buffer, registry); }
  explicit OStream(StreamBufEx* buffer, Registry* registry = nullptr) {
    init_ext(buffer, registry);
  }

  // Raw bytes: a short write sets eofbit and failbit and answers false.
  bool write(const void* memory, std::streamsize count);
  // Raw bytes under the output sentry: written only while the stream is
  // good or has lost data alone.
  bool write_checked(const void* memory, std::streamsize count);
  // A little-endian u32 under the output sentry.
  bool write_raw4(std::uint32_t value);

  std::int64_t tell();
  std::int64_t seek_to(std::int64_t position);

  void write_header();
  // `factory_name` is the name the object's class is registered under
  // (factory_name_of); anonymous objects are written in full every time.
  void write_object(const Object* object, const char* factory_name, bool anonymous = false);
  void write_shared_block(const void* memory, std::uint32_t size, const char* factory_name,
                          bool anonymous = false);
};

}  // namespace orvan::io
