#pragma once
#include <cstdint>
#include <ios>
#include <memory>
#include <streambuf>
#include <string>

#include "libs/core/exception.h"
#include "libs/core/log_channel.h"
#include "libs/io/file_buf.h"

namespace orvan::io {

class Registry;

// The failure thrown by object streams.
class Failure : public Exception {
 public:
  // A null or empty text becomes "i/o error".
  explicit Failure(const char* text);
  explicit Failure(const ErrorInfo& info) : Exception(info) {}
};

// Throws a plain orvan::Exception with the text, without reporting it.
[[noreturn]] void throw_text_exception(const char* text);

namespace stream {
// A per-file table that a serialisation layer keeps on its stream; it goes
// whenever the stream's registry is reset or replaced, and with the stream.
class SharedTable {
 public:
  virtual ~SharedTable() = default;
};
}  // namespace stream

// Common base of the binary object streams: the buffer that moves the bytes,
// the registry that encodes references, the state bits and the exception
// mask. Derived classes share it as a virtual base.
class Stream {
 public:
  using State = std::uint32_t;
  static constexpr State goodbit = 0;
  static constexpr State badbit = 1;
  static constexpr State eofbit = 2;
  static constexpr State failbit = 4;
  static constexpr State lossbit = 8;
  static constexpr State default_exceptions = badbit | failbit | lossbit;

  // Flags word: every object body carries its length.
  static constexpr std::uint32_t bodylen = 2;

  static constexpr char signature[] = "orvan::io::Stream";
  static constexpr int signature_size = 17;
  static constexpr int header_size = signature_size + 4;

  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  virtual const char* description() const { return ""; }
  virtual ~Stream();

  State rdstate() const { return state_; }
  std::streambuf* rdbuf() const { return buffer_; }
  StreamBufEx* rdbuf_ex() const { return buffer_ex_; }
  std::uint32_t flags() const { return flags_; }
  void set_flags(std::uint32_t flags) { flags_ = flags; }
  bool good() const { return state_ == goodbit; }
  bool fail() const { return (state_ & failbit) != 0; }

  // Adds the bits (and badbit without a buffer); throws a Failure carrying
  // `info` when the state meets the exception mask.
  void setstate(State bits, const ErrorInfo* info = nullptr);
  void clear();
  State exceptions() const { return exceptions_; }
  void exceptions(State mask);

  void init(std::streambuf* buffer, Registry* registry = nullptr);
  void init_ext(StreamBufEx* buffer, Registry* registry = nullptr);

  Registry* registry() const { return registry_; }
  Registry& ensure_registry();
  void set_registry(Registry* registry);
  void reset_registry();

  stream::SharedTable* shared_table() const { return shared_table_.get(); }
  void set_shared_table(std::unique_ptr<stream::SharedTable> table) {
    shared_table_ = std::move(table);
  }

  const std::string& name() const { return name_; }

  // Builds the failure from `info` (null: "i/o error"), names the stream
  // when the info does not, reports and throws it.
  [[noreturn]] void throw_failure_(const ErrorInfo* info);

 protected:
  Stream() = default;

  // State bits set without consulting the mask (a buffer exception is on
  // its way to the caller already).
  void add_state_silently(State bits) { state_ |= bits; }
  // The buffer's position moved or told for one direction: -1 without a
  // buffer, after failbit, or when the buffer cannot. A buffer that throws
  // leaves badbit and failbit, and the exception goes on.
  std::int64_t buffer_seekoff(std::int64_t offset, std::ios_base::seekdir way,
                              std::ios_base::openmode which);
  std::int64_t buffer_seekpos(std::int64_t position, std::ios_base::openmode which);
  void restore_state(State state, State mask) {
    state_ = state;
    exceptions_ = mask;
  }

  std::uint32_t flags_ = bodylen;

 private:
  void drop_registry();
  void check_exceptions(const ErrorInfo* info);

  std::string name_;
  std::streambuf* buffer_ = nullptr;
  StreamBufEx* buffer_ex_ = nullptr;
  Registry* registry_ = nullptr;
  bool owns_registry_ = false;
  State state_ = badbit;
  State exceptions_ = default_exceptions;
  std::unique_ptr<stream::SharedTable> shared_table_;
};

// Opened by every primitive read: ok when the state has no bit but lossbit
// and there is a buffer; otherwise sets failbit (and badbit without buffer).
class InputSentry {
 public:
  explicit InputSentry(Stream& stream);
  explicit operator bool() const { return ok_; }

 private:
  bool ok_ = false;
};

// Opened by every primitive write: ok only when the state is exactly good or
// lossbit and there is a buffer. Without a buffer sets failbit and badbit.
class OutputSentry {
 public:
  explicit OutputSentry(Stream& stream);
  explicit operator bool() const { return ok_; }

 private:
  bool ok_ = false;
};

// The unnamed information channel on a log stream of its own, without a
// file, that carries the writer's object trace.
extern constinit LogChannel stream_trace_channel;

}  // namespace orvan::io
