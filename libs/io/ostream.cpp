#include "libs/io/ostream.h"

#include <string>

#include "libs/io/stream_messages.h"

namespace orvan::io {
namespace {

// A factory name as it appears in the trace: angle brackets escaped.
std::string trace_tag(const char* name) {
  std::string tag;
  for (const char* c = name ? name : ""; *c; ++c) {
    if (*c == '<') {
      tag += "&lt;";
    } else if (*c == '>') {
      tag += "&gt;";
    } else {
      tag += *c;
    }
  }
  return tag;
}

}  // namespace

bool OStream::write(const void* memory, std::streamsize count) {
  if (count <= 0) return true;
  std::streambuf* buffer = rdbuf();
  if (!buffer) {
    setstate(failbit | badbit);
    return false;
  }
  std::streamsize put = 0;
  try {
    put = buffer->sputn(static_cast<const char*>(memory), count);
  } catch (...) {
    add_state_silently(badbit | failbit);
    throw;
  }
  if (put < count) {
    setstate(eofbit | failbit);
    return false;
  }
  return true;
}

bool OStream::write_checked(const void* memory, std::streamsize count) {
  OutputSentry sentry(*this);
  return sentry && write(memory, count);
}

bool OStream::write_raw4(std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  return write_checked(bytes, 4);
}

std::int64_t OStream::tell() { return buffer_seekoff(0, std::ios_base::cur, std::ios_base::out); }

std::int64_t OStream::seek_to(std::int64_t position) {
  return buffer_seekpos(position, std::ios_base::out);
}

void OStream::write_header() {
  // Lengths can only be patched where the writer can come back to them.
  if (tell() == -1) flags_ &= ~bodylen;
  // A stream without a buffer is bad already; write_raw4 reports it.
  if (!(rdstate() & ~lossbit)) write(signature, signature_size);
  write_raw4(flags_);
}

void OStream::write_object(const Object* object, const char* factory_name, bool anonymous) {
  Registry& registry = ensure_registry();
  if (!registry.write_reference(*this, object, factory_name, anonymous)) {
    log_message(stream_trace_channel, "<reference/>");
    return;
  }
  {
    LogEntry entry = stream_trace_channel.open_entry();
    if (!entry.is_null())
      entry << "<object tag=\"" << trace_tag(factory_name) << "\">" << '\n' << std::flush;
  }
  if (flags_ & bodylen) {
    const std::int64_t placeholder = tell();
    if (write_raw4(0xFFFFFFFF)) {
      object->write(*this);
      const std::int64_t end = tell();
      if (seek_to(placeholder) == -1) {
        // The body stays readable; only skipping it becomes impossible.
        setstate(lossbit);
      } else if (write_raw4(static_cast<std::uint32_t>(end - placeholder - 4))) {
        if (seek_to(end) == -1) setstate(failbit);
      }
    }
  } else {
    object->write(*this);
  }
  log_message(stream_trace_channel, "</object>");
}

void OStream::write_shared_block(const void* memory, std::uint32_t size, const char* factory_name,
                                 bool anonymous) {
  Registry& registry = ensure_registry();
  if (!registry.write_reference(*this, memory, factory_name, anonymous)) return;
  // The size went through the output sentry, so the state is still fit
  // for the bytes.
  if (write_raw4(size)) write(memory, size);
}

}  // namespace orvan::io
