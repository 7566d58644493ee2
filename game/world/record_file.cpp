/*
 * Turns records into file bytes and back. Writing runs the caller's function on a stream in
 * memory, adds the trailer, and hands the finished bytes to the atomic write unless the file holds
 * them already. Reading loads the file whole, then checks the trailer, the header, the record
 * itself and that nothing follows it, in that order. Between the reader and the answer, a refused
 * value travels through the per-thread text of the record checks. An empty string means failure on
 * the writing side but success where a reason is returned.
 */
#include "game/world/record_file.h"

#include <sys/stat.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <vector>

#include "game/world/record_checks.h"
#include "game/world/record_trailer.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"

namespace orvan::velmora {

namespace fs = std::filesystem;

namespace {

// A read-only buffer over bytes that can tell how many are left, so that
// counts larger than the rest are refused at once.
class BytesBuf : public io::StreamBufEx {
 public:
  // The get area points straight into the caller's bytes, so they must outlive the buffer. The
  // cast is there because setg takes a plain char pointer; nothing in this class writes through
  // it.
  BytesBuf(const char* bytes, std::size_t size) {
    char* begin = const_cast<char*>(bytes);
    setg(begin, begin, begin + size);
  }

 protected:
  pos_type seekoff(off_type off, std::ios_base::seekdir way, std::ios_base::openmode) override {
    // With 100 bytes of which 40 are read, an offset of -10 leads to 30 from the current place and
    // to 90 from the end.
    const off_type base = way == std::ios_base::beg   ? 0
                          : way == std::ios_base::cur ? gptr() - eback()
                                                      : egptr() - eback();
    return seekpos(pos_type(base + off), std::ios_base::in);
  }
  pos_type seekpos(pos_type position, std::ios_base::openmode) override {
    const off_type at = off_type(position);
    // The position just past the last byte is allowed, as it is the end of the data. A position
    // outside leaves the get area as it was.
    if (at < 0 || at > egptr() - eback()) return pos_type(off_type(-1));
    setg(eback(), eback() + at, egptr());
    return position;
  }
};

}  // namespace

std::string record_bytes(const std::function<void(io::OStream&)>& write) {
  std::stringbuf buffer;
  io::OStream out(&buffer);
  out.exceptions(0);
  out.write_header();
  write(out);
  // The empty string is the sign of failure that write_record_file looks for before it touches the
  // disk.
  if (out.fail()) return std::string();
  return buffer.str();
}

std::string record_file_bytes(const std::function<void(io::OStream&)>& write) {
  std::string bytes = record_bytes(write);
  // A failed record must stay empty: with a trailer it would be eight bytes long, pass for a good
  // one and replace the old file.
  if (!bytes.empty()) add_record_trailer(bytes);
  return bytes;
}

std::string kept_by_file(const std::string& path) {
  // Only the last part of the path counts: "saves/slot_0.game" gives "game", while
  // "slot_0.game.backup" matches no rule and falls through to "notices".
  const std::string name = fs::path(path).filename().string();
  if (name.ends_with(".game")) return "game";
  if (name == "user.dat") return "profile";
  if (name == "users.id" || name == "last_logged_user.dat") return "players";
  if (name == "slots.dat") return "slots";
  if (name.ends_with(".hs")) return "scores";
  return "notices";
}

WriteFailure write_failure(const std::string& path, const std::string& why) {
  WriteFailure failure;
  failure.what = kept_by_file(path);
  failure.folder = fs::path(path).parent_path().lexically_normal().string();
  // The atomic write says "<step> '<file>': <the system's reason>".
  const std::size_t quote = why.rfind("': ");
  // The search runs from the end, so a quote and colon inside the file's name do not cut the
  // reason short. "rename 'a.game': No space left" becomes "No space left", the 3 skipping quote,
  // colon and space.
  failure.reason = quote == std::string::npos ? why : why.substr(quote + 3);
  // The reason is empty when the stream failed without an exception, since the atomic write was
  // then never reached.
  if (failure.reason.empty()) failure.reason = "it could not be written";
  return failure;
}

bool write_record_file(const std::string& path, const std::function<void(io::OStream&)>& write,
                       WriteFailure* failure) {
  std::string why;
  try {
    // The bytes are complete before the path is touched, so an exception from the caller's
    // function leaves the old file as it was.
    const std::string bytes = record_file_bytes(write);
    if (!bytes.empty() &&
        (file_holds(path, bytes) ||
         platform::WriteFileAtomically(path, bytes.data(), bytes.size(), &why)))
      return true;
  } catch (const std::exception& error) {
    why = error.what();
  }
  if (failure) *failure = write_failure(path, why);
  return false;
}

bool read_file_bytes(const std::string& path, std::string& bytes, std::uint64_t limit,
                     bool* too_large) {
  const platform::WholeFileRead read = platform::ReadWholeFile(path, bytes, limit);
  if (too_large) *too_large = read == platform::WholeFileRead::TooLarge;
  return read == platform::WholeFileRead::Ok;
}

bool file_holds(const std::string& path, const std::string& bytes) {
  struct stat info {};
  // The size is compared first, so a file of another length is answered without reading it.
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) != bytes.size())
    return false;
  std::string held;
  return read_file_bytes(path, held, bytes.size()) && held == bytes;
}

RecordRead read_record(const std::string& path, const std::function<void(io::IStream&)>& read,
                       std::uint64_t limit) {
  RecordRead result;
  std::error_code error;
  if (!fs::is_regular_file(path, error)) {
    // A folder at the path is an error but not a missing file, and callers can tell the two apart
    // by this flag.
    result.missing = !fs::exists(path, error);
    result.error = result.missing ? "\"" + path + "\" is missing"
                                  : "\"" + path + "\" is not a file";
    return result;
  }
  std::string bytes;
  bool too_large = false;
  if (!read_file_bytes(path, bytes, limit, &too_large)) {
    result.error = too_large ? "\"" + path + "\" is far larger than the game writes"
                             : "\"" + path + "\" cannot be read";
    return result;
  }
  const std::string why = read_record_data(bytes, read);
  if (!why.empty()) {
    result.error = "\"" + path + "\": " + why;
    return result;
  }
  result.ok = true;
  return result;
}

bool read_record_file(const std::string& path, const std::function<void(io::IStream&)>& read,
                      std::uint64_t limit) {
  return read_record(path, read, limit).ok;
}

std::string read_record_data(const std::string& bytes,
                             const std::function<void(io::IStream&)>& read) {
  // The trailer is looked at in place: the record is never copied.
  std::size_t content = bytes.size();
  // The content size starts as the full size and is lowered only for a matching trailer: 108 bytes
  // with a good one leave 100 to read, while bytes without the tag are read to their end.
  if (check_record_trailer(bytes, content) == RecordTrailer::damaged)
    return "its check sum does not match its content";
  try {
    BytesBuf buffer(bytes.data(), content);
    io::IStream in(&buffer);
    in.exceptions(0);
    in.read_header();
    if (in.fail()) return "it is not a saved record";
    // Forgets a refusal left by earlier work on this thread, which would otherwise be reported as
    // the cause of a failure here.
    take_refused_value();
    read(in);
    if (in.fail()) {
      const std::string refused = take_refused_value();
      return refused.empty() ? "it ends early or holds a value the game cannot have" : refused;
    }
    const std::int64_t left = in.bytes_left();
    // This catches what the trailer check cannot: bytes appended to a file push its tag away from
    // the end, so the trailer counts as absent and is itself among the bytes left over.
    if (left != 0) return std::to_string(left) + " unexpected bytes follow the record";
    return {};
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "it cannot be read";
  }
}

bool read_record_bytes(const std::string& bytes, const std::function<void(io::IStream&)>& read) {
  return read_record_data(bytes, read).empty();
}

bool is_temporary_leftover(const std::string& name, const std::string& base) {
  return platform::IsTemporaryLeftover(name, base);
}

int remove_temporary_leftovers(const std::string& folder,
                               const std::function<bool(const std::string& base)>& is_own) {
  return platform::RemoveTemporaryLeftovers(folder, is_own);
}

}  // namespace orvan::velmora
