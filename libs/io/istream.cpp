/*
 * Turns the records of a stream buffer into objects and shared blocks, with a registry tying the
 * keys in the stream to what was read before. read_header runs ahead of the records and picks the
 * current or legacy form, setting the flags, registry and base offset that later calls use. A
 * record goes from read_object through create_and_load to the object's own read, which may come
 * back here for nested records. Failures are state bits that throw or not by the exception mask,
 * so the bookkeeping has to hold on both paths.
 */
#include "libs/io/istream.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "libs/core/allocator.h"
#include "libs/io/io_log.h"
#include "libs/io/stream_messages.h"

namespace orvan::io {
namespace {

// The lowest byte comes first whatever the machine's order: 01 02 00 00 gives 1 + 2 * 256 = 513.
// Widening before the shift keeps a high top byte out of a signed int's sign bit.
std::uint32_t from_le(const unsigned char* b) {
  return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
         std::uint32_t{b[3]} << 24;
}

// Checks that an object consumed exactly the bytes of its body. The name is
// the factory's, which outlives the check: no copy per object.
class ObjectLengthCheck {
 public:
  ObjectLengthCheck(IStream& stream, std::int64_t start, std::uint32_t length,
                    const std::string& name)
      : stream_(stream), start_(start), length_(length), name_(name) {}

  // Called after the body's read rather than from a destructor, since setstate may throw. With
  // start 100 and length 8, position 108 passes, 111 is "more" and 105 is "less". A position that
  // cannot be told is not judged.
  void verify() {
    if (!(stream_.flags() & Stream::bodylen) || length_ == IStream::unknown_length || start_ < 0)
      return;
    const std::int64_t position = stream_.tell();
    if (position < 0 || position - start_ == length_) return;
    log_message(default_error_channel, "Object: ", name_, " - ",
                position > start_ + length_ ? "loaded more than must" : "loaded less than must");
    stream_.setstate(Stream::failbit | Stream::badbit);
  }

 private:
  IStream& stream_;
  std::int64_t start_;
  std::uint32_t length_;
  const std::string& name_;
};

// Keeps the nesting depth of object bodies.
class DepthGuard {
 public:
  explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  int& depth_;
};

}  // namespace

IStream::~IStream() {
  // The stream's registry may be the legacy one; let go of it first.
  if (legacy_registry_ && registry() == legacy_registry_.get()) set_registry(nullptr);
}

std::streamsize IStream::get_bytes_(void* memory, std::streamsize count) {
  std::streambuf* buffer = rdbuf();
  if (!buffer) {
    setstate(failbit | badbit);
    return -1;
  }
  try {
    return count > 0 ? buffer->sgetn(static_cast<char*>(memory), count) : 0;
  } catch (...) {
    // Set silently, because a throwing setstate would replace the buffer's own exception, which is
    // the one to pass on.
    add_state_silently(badbit | failbit);
    throw;
  }
}

std::streamsize IStream::read(void* memory, std::streamsize count) {
  const std::streamsize got = get_bytes_(memory, count);
  if (got < 0) return 0;
  if (got < count) setstate(eofbit | failbit);
  return got;
}

std::streamsize IStream::read_some(void* memory, std::streamsize count) {
  const std::streamsize got = get_bytes_(memory, count);
  if (got < 0) return 0;
  if (got < count) setstate(got == 0 ? eofbit | failbit : eofbit);
  return got;
}

bool IStream::read_checked(void* memory, std::streamsize count) {
  InputSentry sentry(*this);
  return sentry && read(memory, count) == count;
}

bool IStream::read_raw4(std::uint32_t& value) {
  unsigned char bytes[4];
  if (!read_checked(bytes, 4)) return false;
  value = from_le(bytes);
  return true;
}

std::int64_t IStream::tell() { return buffer_seekoff(0, std::ios_base::cur, std::ios_base::in); }

std::int64_t IStream::seek_to(std::int64_t position) {
  return buffer_seekpos(position, std::ios_base::in);
}

std::int64_t IStream::seek(std::int64_t offset, int origin) {
  // Only the offset counts from behind the header; the answer is the buffer's position, so seek(0,
  // 0) after a 21-byte header gives 21.
  if (origin == 0)
    return buffer_seekoff(offset + base_offset_, std::ios_base::beg, std::ios_base::in);
  return buffer_seekoff(offset, origin == 1 ? std::ios_base::cur : std::ios_base::end,
                        std::ios_base::in);
}

// The position passed in must be the current one: the first call seeks to the end and then back to
// it, later calls only subtract. With the end at 40 and position 34 the answer is 6. A buffer that
// cannot tell its end is not asked again.
std::int64_t IStream::bytes_left_at(std::int64_t position) {
  if (!rdbuf() || position < 0) return -1;
  if (!end_probed_) {
    // The end is found once per stream; the data does not grow while read.
    end_probed_ = true;
    const std::int64_t end = buffer_seekoff(0, std::ios_base::end, std::ios_base::in);
    if (end < 0) return -1;
    if (buffer_seekpos(position, std::ios_base::in) != position) {
      setstate(failbit);
      return -1;
    }
    end_ = end;
  }
  if (end_ < 0) return -1;
  return std::max<std::int64_t>(0, end_ - position);
}

std::int64_t IStream::bytes_left() { return bytes_left_at(tell()); }

bool IStream::refuse_excess_at(std::uint64_t length, std::int64_t position) {
  const std::int64_t left = bytes_left_at(position);
  // An unknown remainder is no refusal: the caller goes on, and a short stream shows when the
  // bytes are read.
  if (left < 0 || length <= static_cast<std::uint64_t>(left)) return false;
  log_message(io_error_channel, "Length ", length, " exceeds the ", left,
              " bytes left in the stream.");
  setstate(failbit);
  return true;
}

bool IStream::refuse_excess(std::uint64_t length) { return refuse_excess_at(length, tell()); }

void IStream::reset_input() {
  reset_registry();
  base_offset_ = 0;
  end_ = -1;
  end_probed_ = false;
}

void IStream::read_header() {
  end_ = -1;
  end_probed_ = false;
  depth_ = 0;
  const std::int64_t start = tell();
  if (start == -1) flags_ &= ~bodylen;

  set_registry(nullptr);
  legacy_registry_.reset();

  // The probe may come up short on a small legacy stream: leave no trace.
  unsigned char probe[4] = {};
  bool probed = false;
  if (rdbuf()) {
    const State saved_state = rdstate();
    const State saved_mask = exceptions();
    // With only badbit in the mask, a stream shorter than four bytes does not throw here, and
    // restoring the saved state below wipes its eofbit and failbit. An exception from the buffer
    // still gets out, with the caller's mask back in place.
    restore_state(saved_state, badbit);
    try {
      probed = read(probe, 4) == 4;
    } catch (...) {
      restore_state(rdstate(), saved_mask);
      throw;
    }
    restore_state(saved_state, saved_mask);
  }

  if (probed && std::memcmp(probe, signature, 4) == 0) {
    char rest[signature_size - 4];
    if (read_some(rest, sizeof rest) == static_cast<std::streamsize>(sizeof rest) &&
        std::memcmp(rest, signature + 4, sizeof rest) == 0) {
      unsigned char word[4];
      if (read(word, 4) == 4) {
        // Bit 0 of the stored word is dropped, so 0x103 becomes 0x102. bodylen follows the word
        // alone; other flags already set on the stream stay.
        flags_ = (flags_ & ~bodylen) | (from_le(word) & ~1u);
        const std::int64_t position = tell();
        base_offset_ = start >= 0 && position >= 0 ? position - start : header_size;
        return;
      }
    }
  }

  // The order matters: bits left by a cut-off signature must go before the seek, which fails while
  // failbit is set. Going back to start lets the probed bytes be read again as the first legacy
  // record.
  clear();
  legacy_registry_ = std::make_unique<Registry1>();
  set_registry(legacy_registry_.get());
  flags_ &= ~bodylen;
  base_offset_ = 0;
  if (seek_to(start) == -1) {
    const TextualErrorInfo info("Failed to open legacy stream.");
    setstate(failbit, &info);
  }
}

// read_reference answers false when the key settles the record, as null or as an earlier object,
// and true when a new record's body is still to be read or skipped.
Object* IStream::read_object(AbstractFactory* factory) {
  Registry& registry = ensure_registry();
  Registry::Token token;
  token.kind = Registry::Kind::object;
  Registry::ReadAnswer answer{nullptr, factory};
  last_object_new_ = false;
  if (!registry.read_reference(*this, answer, token)) return static_cast<Object*>(answer.object);
  // A factory reference that could not be read leaves nothing to make.
  if (fail()) return nullptr;
  if (answer.factory) {
    Object* made = create_and_load(*answer.factory, token);
    last_object_new_ = made != nullptr;
    return made;
  }
  if (!skip_object_body()) return nullptr;
  // The null entry makes later back-references to this key read as null instead of as new records.
  // It is stored before setstate, which may throw on lossbit.
  registry.remember_id(nullptr, token);
  log_message(io_warning_channel, "Object skipped.");
  setstate(lossbit);
  return nullptr;
}

Object* IStream::create_and_load(AbstractFactory& factory, const Registry::Token& token) {
  std::uint32_t length = unknown_length;
  if (flags_ & bodylen) {
    if (!read_raw4(length)) return nullptr;
  }
  const std::int64_t start = tell();
  if (length != unknown_length && refuse_excess_at(length, start)) return nullptr;
  // depth_ counts the bodies being read around this one. The thousandth nested body enters at 999;
  // the next finds 1000 and is refused before an object is made.
  if (depth_ >= max_depth) {
    log_message(io_error_channel, "Objects nested deeper than ", max_depth, " levels.");
    setstate(failbit);
    return nullptr;
  }
  DepthGuard depth(depth_);
  ObjectLengthCheck check(*this, start, length, factory.name());

  Object* object = static_cast<Object*>(factory.create_obj());
  if (!object) {
    setstate(failbit);
    return nullptr;
  }
  // The key is entered before the body is read, so that a record inside the body can refer back to
  // this object, as a node linked to itself does.
  Registry& registry = ensure_registry();
  try {
    registry.remember_id(object, token);
  } catch (...) {
    factory.destroy(object);
    throw;
  }
  try {
    // When the mask does not throw, an object whose body failed is still returned with the bits
    // set, so callers must check the state and still delete it.
    object->read(*this);
    check.verify();
  } catch (...) {
    // The key must not outlive the object it names.
    try {
      // An exception from forget_id is swallowed so that the object is still destroyed and the
      // first exception is the one rethrown.
      registry.forget_id(token);
    } catch (...) {
    }
    factory.destroy(object);
    throw;
  }
  return object;
}

bool IStream::skip_object_body() {
  std::uint32_t length = 0;
  if (!read_raw4(length)) return false;
  if (!(flags_ & bodylen)) {
    log_message(io_error_channel, "Failed to skip object.");
  } else if (length == unknown_length) {
    log_message(io_error_channel, "Data length is not available for skipping.");
  } else {
    const std::int64_t position = tell();
    if (refuse_excess_at(length, position)) return false;
    if (seek(length, 1) != -1) return true;
    log_message(io_error_channel, "Seek failed while skipping data.");
  }
  setstate(failbit);
  return false;
}

bool IStream::read_counted(std::string& bytes, std::uint64_t count) {
  constexpr std::uint64_t piece = 1 << 16;
  const std::int64_t position = tell();
  if (refuse_excess_at(count, position)) return false;
  InputSentry sentry(*this);
  if (!sentry) return false;
  if (count <= piece || bytes_left_at(position) >= 0) {
    bytes.resize(static_cast<std::size_t>(count));
    return read(bytes.data(), static_cast<std::streamsize>(count)) ==
           static_cast<std::streamsize>(count);
  }
  // The end is unknown: take the bytes as they come, so a false count
  // cannot make us reserve more than the stream holds.
  bytes.clear();
  while (bytes.size() < count) {
    const std::size_t at = bytes.size();
    // A count of 150000 comes as 65536, 65536 and 18928 bytes. After a short piece the string
    // keeps its enlarged size, so its content is valid only when the answer is true.
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(piece, count - at));
    bytes.resize(at + want);
    if (read(bytes.data() + at, static_cast<std::streamsize>(want)) !=
        static_cast<std::streamsize>(want)) {
      return false;
    }
  }
  return true;
}

void* IStream::read_shared_block(AbstractFactory* factory, std::uint32_t room) {
  Registry& registry = ensure_registry();
  Registry::Token token;
  token.kind = Registry::Kind::block;
  Registry::ReadAnswer answer{nullptr, factory};
  if (!registry.read_reference(*this, answer, token)) return answer.object;
  std::uint32_t size = 0;
  if (!read_raw4(size)) return nullptr;
  // Raw bytes go only into memory whose room the caller knows: its own
  // factory's block, which takes exactly its room, or plain memory of the
  // stored size, taken once the bytes are there.
  if (!factory) {
    std::string bytes;
    if (!read_counted(bytes, size)) return nullptr;
    // An empty block still takes one byte, so that its address differs from the null that stands
    // for a failure.
    void* memory = orvan::allocate(size ? size : 1);
    if (!memory) {
      setstate(failbit);
      return nullptr;
    }
    std::memcpy(memory, bytes.data(), size);
    registry.remember_id(memory, token);
    return memory;
  }
  if (size != room) {
    log_message(io_error_channel, "Shared block of ", size, " bytes does not fit its room of ",
                room, ".");
    setstate(failbit);
    return nullptr;
  }
  void* memory = factory->create_obj();
  if (!memory) {
    setstate(failbit);
    return nullptr;
  }
  auto dispose = [&] {
    // The block owns the object read before it; that object's key must go
    // before the object does.
    registry.forget_object(factory->bound_object());
    factory->destroy(memory);
  };
  bool read_ok = false;
  try {
    read_ok = size == 0 || read_checked(memory, size);
  } catch (...) {
    dispose();
    throw;
  }
  if (!read_ok) {
    dispose();
    return nullptr;
  }
  // The key comes last here, unlike for objects: raw bytes cannot refer back to their block, and a
  // failed block leaves no key behind.
  registry.remember_id(memory, token);
  return memory;
}

}  // namespace orvan::io
