/*
 * Keeps the state bits, exception mask, buffer and registry that the object streams share, and
 * turns a masked state into a thrown Failure. State changes made through setstate, clear and
 * exceptions end in check_exceptions, which hands over to throw_failure_. A registry is either
 * borrowed from the caller or created on demand and owned, and drop_registry is the one place that
 * tells the two apart.
 */
#include "libs/io/stream.h"

#include <cxxabi.h>

#include <cstdlib>
#include <ostream>
#include <typeinfo>

#include "libs/io/registry.h"

namespace orvan::io {
namespace {

// The trace's log stream: it has no file, so nothing it is given is kept.
std::ostream trace_log_stream(nullptr);

// How a buffer without a name of its own is called in failures.
std::string type_name_of_buffer(const std::streambuf& buffer) {
  // typeid on a reference to a polymorphic object gives the dynamic type, so a derived buffer is
  // named by its own class.
  const char* mangled = typeid(buffer).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : mangled;
  // __cxa_demangle allocates its result with malloc; free accepts the null left by a failure.
  std::free(demangled);
  return name;
}

}  // namespace

constinit LogChannel stream_trace_channel(&trace_log_stream, 4);

Failure::Failure(const char* text) : Exception(text && *text ? text : "i/o error") {}

void throw_text_exception(const char* text) { throw Exception(text); }

Stream::~Stream() { drop_registry(); }

void Stream::drop_registry() {
  shared_table_.reset();
  if (owns_registry_) delete registry_;
  registry_ = nullptr;
  owns_registry_ = false;
}

void Stream::check_exceptions(const ErrorInfo* info) {
  if (state_ & exceptions_) throw_failure_(info);
}

// The bits are stored before the check, so they stay set after a throw. A masked bit from an
// earlier call is enough to throw again.
void Stream::setstate(State bits, const ErrorInfo* info) {
  state_ |= bits;
  if (!buffer_) state_ |= badbit;
  check_exceptions(info);
}

// Without a buffer the state goes back to badbit, so under the default mask this throws.
void Stream::clear() {
  state_ = buffer_ ? goodbit : badbit;
  check_exceptions(nullptr);
}

void Stream::exceptions(State mask) {
  exceptions_ = mask;
  check_exceptions(nullptr);
}

// Also puts the mask back to its default, so a caller's own mask must be set afterwards. A null
// buffer sets badbit without throwing here.
void Stream::init(std::streambuf* buffer, Registry* registry) {
  drop_registry();
  buffer_ = buffer;
  buffer_ex_ = nullptr;
  registry_ = registry;
  state_ = buffer ? goodbit : badbit;
  exceptions_ = default_exceptions;
  flags_ = bodylen;
}

void Stream::init_ext(StreamBufEx* buffer, Registry* registry) {
  init(buffer, registry);
  buffer_ex_ = buffer;
}

Registry& Stream::ensure_registry() {
  if (!registry_) {
    registry_ = new Registry2;
    owns_registry_ = true;
  }
  return *registry_;
}

void Stream::set_registry(Registry* registry) {
  // Without this return, passing in the stream's own registry would delete it and then store the
  // dead pointer.
  if (registry == registry_) return;
  drop_registry();
  registry_ = registry;
}

void Stream::reset_registry() {
  shared_table_.reset();
  if (registry_) registry_->reset();
}

std::int64_t Stream::buffer_seekoff(std::int64_t offset, std::ios_base::seekdir way,
                                    std::ios_base::openmode which) {
  if (!buffer_ || (state_ & failbit)) return -1;
  try {
    return static_cast<std::int64_t>(buffer_->pubseekoff(offset, way, which));
  } catch (...) {
    // Going through setstate could throw a Failure here and replace the buffer's own exception.
    add_state_silently(badbit | failbit);
    throw;
  }
}

std::int64_t Stream::buffer_seekpos(std::int64_t position, std::ios_base::openmode which) {
  if (!buffer_ || (state_ & failbit) || position == -1) return -1;
  try {
    return static_cast<std::int64_t>(buffer_->pubseekpos(std::streampos(position), which));
  } catch (...) {
    add_state_silently(badbit | failbit);
    throw;
  }
}

void Stream::throw_failure_(const ErrorInfo* info) {
  const TextualErrorInfo io_error("i/o error");
  if (!info) info = &io_error;
  std::string name;
  // A name in the info wins, then the extended buffer's name, then the buffer's type; name_ serves
  // only when there is no buffer.
  if (!info->name() || !*info->name()) {
    if (buffer_ex_) {
      name = buffer_ex_->name();
    } else if (buffer_) {
      name = type_name_of_buffer(*buffer_);
    } else {
      name = name_;
    }
  }
  const ErrorInfo wrapper(name.c_str(), info);
  raise_failure(ORVAN_SOURCE_LOCATION("orvan::io::Stream::throw_failure_"), Failure(wrapper));
}

InputSentry::InputSentry(Stream& stream) {
  if (!stream.rdbuf()) {
    stream.setstate(Stream::failbit | Stream::badbit);
  } else if (stream.rdstate() & ~Stream::lossbit) {
    // eofbit alone already stops a read: state 2 becomes 6. setstate may throw from this
    // constructor.
    stream.setstate(Stream::failbit);
  } else {
    ok_ = true;
  }
}

OutputSentry::OutputSentry(Stream& stream) {
  const Stream::State state = stream.rdstate();
  if (!stream.rdbuf()) {
    stream.setstate(Stream::failbit | Stream::badbit);
  } else {
    // Unlike the input side, a bad state only refuses the write: state 2 stays 2 and nothing is
    // thrown.
    ok_ = state == Stream::goodbit || state == Stream::lossbit;
  }
}

}  // namespace orvan::io
