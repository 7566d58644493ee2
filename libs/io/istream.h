#pragma once
#include <cstdint>
#include <ios>
#include <memory>
#include <string>

#include "libs/io/object.h"
#include "libs/io/registry.h"
#include "libs/io/stream.h"

namespace orvan::io {

// Reads object streams: tells current from legacy streams, resolves object
// records to objects (new ones through their factories, earlier ones by
// key), skips objects of unknown classes, and checks every body length.
class IStream : public virtual Stream {
 public:
  // Deepest nesting of object bodies a stream may hold; deeper records are
  // refused rather than exhausting the reader's stack.
  static constexpr int max_depth = 1000;
  // Body length of a record whose writer could not store the real one.
  static constexpr std::uint32_t unknown_length = 0xFFFFFFFF;

  IStream() = default;
  explicit IStream(std::streambuf* buffer, Registry* registry = nullptr) { init(buffer, registry); }
  explicit IStream(StreamBufEx* buffer, Registry* registry = nullptr) {
    init_ext(buffer, registry);
  }
  ~IStream() override;

  // Raw bytes. read: a short read sets eofbit and failbit. read_some: a
  // short read sets eofbit, and failbit only when nothing came. Both answer
  // the count read.
  std::streamsize read(void* memory, std::streamsize count);
  std::streamsize read_some(void* memory, std::streamsize count);
  // Raw bytes under the input sentry; answers whether all of them came.
  bool read_checked(void* memory, std::streamsize count);
  // A little-endian u32 under the input sentry; the value is untouched when
  // the read fails.
  bool read_raw4(std::uint32_t& value);

  // -1 without a buffer or after failbit. seek counts offsets from the
  // beginning from the first byte after the header; origin 0 beginning,
  // 1 current, 2 end.
  std::int64_t tell();
  std::int64_t seek_to(std::int64_t position);
  std::int64_t seek(std::int64_t offset, int origin);
  std::int64_t base_offset() const { return base_offset_; }

  // Bytes between the input position and the end, or -1 when the buffer
  // cannot tell.
  std::int64_t bytes_left();
  // Refuses a length or count read from the stream that is larger than the
  // bytes left: logs it, sets failbit and answers true.
  bool refuse_excess(std::uint64_t length);

  // Reads `count` bytes into `bytes` under the input sentry. A count larger
  // than the bytes left is refused with failbit; when the stream cannot tell
  // what is left, the bytes are taken in pieces, so a false count costs no
  // more memory than the stream really holds.
  bool read_counted(std::string& bytes, std::uint64_t count);

  void read_header();
  // The object of the next record: null for a null key or a failure, the
  // earlier object for a back-reference, else a new object made by
  // `factory` (when given) or by the factory the record names. New objects
  // belong to the caller.
  Object* read_object(AbstractFactory* factory = nullptr);
  // Whether the last read_object made a new object rather than answering a
  // back-reference (its caller then holds the only owner).
  bool last_object_new() const { return last_object_new_; }
  // The memory of the next shared block record. A new block is made by the
  // caller's factory, which has room for `room` bytes, or else taken from
  // the current allocator.
  void* read_shared_block(AbstractFactory* factory = nullptr, std::uint32_t room = 4);
  bool skip_object_body();

 protected:
  // What closing a file does to the stream part: keys and ids forgotten.
  void reset_input();

 private:
  // Bytes from the buffer; -1 (with failbit and badbit) when there is none.
  std::streamsize get_bytes_(void* memory, std::streamsize count);
  Object* create_and_load(AbstractFactory& factory, const Registry::Token& token);
  std::int64_t bytes_left_at(std::int64_t position);
  bool refuse_excess_at(std::uint64_t length, std::int64_t position);

  std::unique_ptr<Registry1> legacy_registry_;
  std::int64_t base_offset_ = 0;
  std::int64_t end_ = -1;
  bool end_probed_ = false;
  int depth_ = 0;
  bool last_object_new_ = false;
};

}  // namespace orvan::io
