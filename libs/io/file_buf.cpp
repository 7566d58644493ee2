/*
 * Moves characters between a stream's get and put areas and an AbstractFile, with one buffer of
 * characters, one of file bytes and a codecvt facet between them. The buffer is idle, reading,
 * writing or failed: underflow and overflow enter reading and writing on demand, and a seek that
 * reaches the file leads back to idle. Positions while reading are where the file stands less the
 * bytes held but not yet taken; while writing they count from the file position of pbase. Pending
 * output goes out when the put area fills, on sync, on a seek that leaves the area and on close.
 */
#include "libs/io/file_buf.h"

#include <climits>
#include <cstring>
#include <new>

namespace orvan::io {
namespace {

using traits = std::char_traits<char>;

// Bytes as the file holds them: in text mode every LF held stood for CR LF.
std::int64_t counted_length(const char* begin, const char* end, bool binary) {
  // The characters "a" and LF count 2 in binary mode and 3 in text mode.
  std::int64_t n = end - begin;
  if (!binary) {
    for (const char* p = begin; p < end; ++p)
      if (*p == '\n') ++n;
  }
  return n;
}

}  // namespace

BasicFileBuf::BasicFileBuf() { take_facet(getloc()); }

// Releases memory and nothing else. Pending output of a buffer over an outside file is written by
// close, not here.
BasicFileBuf::~BasicFileBuf() { free_buffers(); }

void BasicFileBuf::attach(AbstractFile* file, const char* name) {
  file_ = file;
  // The file may stand anywhere by now, so the next tell has to ask it.
  file_pos_ = -1;
  name_ = name ? name : "";
}

int BasicFileBuf::default_buffer_chars(int page_size) {
  if (page_size <= 0) page_size = 4096;
  // Rounds up to whole pages: for 3000 this is 7095 / 3000 = 2 pages, or 6000.
  return (4096 + page_size - 1) / page_size * page_size;
}

void BasicFileBuf::take_facet(const std::locale& locale) {
  facet_ = &std::use_facet<Facet>(locale);
  // encoding() is positive when each character takes that fixed number of bytes, 0 when the number
  // varies and -1 when it depends on the state. In the last two cases width_ is 1 and fixed_width_
  // keeps the position arithmetic from being used.
  const int encoding = facet_->encoding();
  fixed_width_ = encoding > 0;
  width_ = encoding > 0 ? encoding : 1;
  no_conversion_ = facet_->always_noconv();
  max_length_ = facet_->max_length() > 0 ? facet_->max_length() : 1;
}

void BasicFileBuf::free_buffers() {
  // A character buffer handed in through setbuf belongs to the caller; the byte buffer is made
  // here in either case.
  if (owns_chars_) delete[] chars_;
  delete[] bytes_;
  chars_ = chars_end_ = nullptr;
  bytes_ = bytes_end_ = held_end_ = unconverted_ = nullptr;
  owns_chars_ = false;
}

bool BasicFileBuf::make_buffers() {
  // Already made, by an earlier read or write or by setbuf.
  if (chars_ && bytes_) return true;
  const int n = buffer_chars_ > 0 ? buffer_chars_ : default_buffer_chars(system_page_size());
  // Room for every character of the buffer at fixed width, which lets overflow convert a full put
  // area in one go, and at least for one character of the longest form.
  const std::size_t byte_count =
      static_cast<std::size_t>(std::max<std::int64_t>(std::int64_t{n} * width_, max_length_));
  char* chars = new (std::nothrow) char[static_cast<std::size_t>(n)];
  char* bytes = chars ? new (std::nothrow) char[byte_count] : nullptr;
  if (!chars || !bytes) {
    delete[] chars;
    return false;
  }
  chars_ = chars;
  chars_end_ = chars + n;
  owns_chars_ = true;
  bytes_ = bytes;
  bytes_end_ = bytes + byte_count;
  held_end_ = unconverted_ = bytes_;
  return true;
}

// Takes effect only before the buffers exist and answers this whether or not the request was
// followed.
std::streambuf* BasicFileBuf::setbuf(char_type* p, std::streamsize n) {
  if (reading_ || writing_ || failed_ || chars_) return this;
  std::size_t chars = 0;
  if (p && n > 0) {
    chars = static_cast<std::size_t>(n);
  } else if (!p && n == 0) {
    // A null buffer of length 0 asks for unbuffered work. With one character the put area is
    // empty, since its last place is kept free, so each character written goes straight to
    // overflow.
    chars = 1;
  } else {
    return this;
  }
  const std::size_t byte_count = std::max<std::size_t>(chars * static_cast<std::size_t>(width_),
                                                       static_cast<std::size_t>(max_length_));
  char* bytes = new (std::nothrow) char[byte_count];
  char* own = (!p && bytes) ? new (std::nothrow) char[1] : nullptr;
  // Nothing has been changed yet, so after a failed allocation the first read or write still makes
  // the default buffers.
  if (!bytes || (!p && !own)) {
    delete[] bytes;
    return this;
  }
  chars_ = p ? p : own;
  chars_end_ = chars_ + chars;
  owns_chars_ = !p;
  bytes_ = bytes;
  bytes_end_ = bytes + byte_count;
  held_end_ = unconverted_ = bytes_;
  return this;
}

bool BasicFileBuf::start_reading() {
  if (!is_open() || !(file_->mode() & open_mode::in) || writing_ || failed_ || !make_buffers())
    return false;
  held_end_ = unconverted_ = bytes_;
  read_state_ = start_state_;
  reading_ = true;
  return true;
}

bool BasicFileBuf::start_writing() {
  // A seek within the get area was answered without moving the file, yet it counts as the seek
  // that allows switching to writing. The file is now brought to the reader's place. If 10 bytes
  // were read and the reader stands at 4, 6 are untaken and the file goes from 10 back to 4.
  if (reading_ && moved_in_buffer_ && !failed_) {
    // In the putback array gptr says nothing about the place in the byte buffer, so the real get
    // area comes back first.
    if (in_putback_) restore_get_area();
    const std::int64_t untaken = held_end_ - (bytes_ + (gptr() - eback()) * width_);
    const std::int32_t position = file_tell();
    if (position < 0 || file_seek(static_cast<std::int32_t>(position - untaken), 0) < 0)
      return false;
    // Clears reading_, without which the check below would refuse to write.
    reset_after_seek();
  }
  if (!is_open() || !(file_->mode() & open_mode::out) || reading_ || failed_ || !make_buffers())
    return false;
  if (file_->mode() & open_mode::app) start_state_ = std::mbstate_t{};
  // The last character stays free for the one handed to overflow.
  setp(chars_, chars_end_ - 1);
  // The position of the new pbase is asked for only when a seek or tell needs it.
  forget_put_area_moves();
  writing_ = true;
  return true;
}

void BasicFileBuf::forget_put_area_moves() {
  idle_at_ = put_high_ = nullptr;
  put_base_pos_ = -1;
}

std::int32_t BasicFileBuf::file_seek(std::int32_t offset, int origin) {
  const std::int32_t position = file_->seek(offset, origin);
  // Known only in binary mode, where a read of n bytes moves the file by exactly n. A failed seek
  // also leaves it unknown.
  file_pos_ = position >= 0 && (file_->mode() & open_mode::binary) ? position : -1;
  return position;
}

std::int32_t BasicFileBuf::file_tell() {
  return file_pos_ >= 0 ? static_cast<std::int32_t>(file_pos_) : file_seek(0, 1);
}

void BasicFileBuf::set_buffer_chars(int chars) {
  if (!chars_ && chars > 0) buffer_chars_ = chars;
}

std::int64_t BasicFileBuf::put_area_position() {
  // While writing, everything before pbase is in the file and the file
  // stands right after it.
  if (put_base_pos_ < 0) put_base_pos_ = file_tell();
  return put_base_pos_;
}

// Answers a seek by moving pptr alone; false means that the caller must go through the file. With
// pbase at 100 and 10 one-byte characters written, targets 100 to 110 are accepted.
bool BasicFileBuf::move_in_put_area(std::int64_t target) {
  // In append mode every write goes to the end, wherever pptr stands.
  if (!writing_ || failed_ || !fixed_width_ || !pbase() || (file_->mode() & open_mode::app))
    return false;
  const std::int64_t base = put_area_position();
  if (base < 0 || target < base) return false;
  // The end of the written text, which may lie beyond pptr after an earlier seek back. Past it the
  // area holds nothing that was written.
  char* high = put_high_ && put_high_ > pptr() ? put_high_ : pptr();
  const std::int64_t bytes = target - base;
  if (bytes % width_ != 0 || bytes / width_ > high - pbase()) return false;
  put_high_ = high;
  // pbump moves relative to pptr, so setp first brings pptr back to pbase.
  setp(pbase(), epptr());
  pbump(static_cast<int>(bytes / width_));
  idle_at_ = pptr();
  return true;
}

// Ends writing if the last thing done was a seek within the put area, so that reading may follow
// directly. True does not mean that writing ended: callers still check writing_. False means that
// the pending text could not be written.
bool BasicFileBuf::settle_put_area() {
  // Written since the last seek: still writing, as without the shortcut.
  if (!idle_at_ || idle_at_ != pptr()) return true;
  if (!end_mode()) return false;
  reset_after_seek();
  return true;
}

// With both areas empty the next access comes back to underflow or overflow, where failed_ refuses
// it until reset_after_seek clears the flag. The result is end of file, so that callers can return
// it directly.
BasicFileBuf::int_type BasicFileBuf::fail_io() {
  reading_ = writing_ = in_putback_ = moved_in_buffer_ = false;
  failed_ = true;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  forget_put_area_moves();
  return traits::eof();
}

void BasicFileBuf::restore_get_area() {
  setg(saved_begin_, saved_current_, saved_end_);
  in_putback_ = false;
}

// Refills the get area with at least one character. Bytes left unconverted by the last round, such
// as the first half of a multi-byte character, stay in front of the newly read ones.
BasicFileBuf::int_type BasicFileBuf::underflow() {
  if (!settle_put_area()) return traits::eof();
  if (reading_ && in_putback_) {
    // The characters put back are used up; reading resumes in the area set aside by pbackfail.
    restore_get_area();
    if (gptr() < egptr()) return traits::to_int_type(*gptr());
  }
  if (reading_ && gptr() && gptr() < egptr()) return traits::to_int_type(*gptr());
  if (!reading_ && !start_reading()) return traits::eof();

  // The state belonging to the first byte of the byte buffer. seekoff needs it to convert the held
  // bytes again.
  start_state_ = read_state_;
  const std::size_t keep = static_cast<std::size_t>(held_end_ - unconverted_);
  if (keep && unconverted_ != bytes_) std::memmove(bytes_, unconverted_, keep);
  held_end_ = bytes_ + keep;
  unconverted_ = bytes_;
  // An empty but non-null area: if the read finds the end, a tell still counts 0 characters taken.
  setg(bytes_, bytes_, bytes_);

  for (;;) {
    const std::int64_t room = bytes_end_ - held_end_;
    const std::int32_t n =
        room > 0 ? file_->read(held_end_,
                               static_cast<std::int32_t>(std::min<std::int64_t>(room, INT_MAX)))
                 : 0;
    // A text-mode read may take more bytes than it hands over.
    if (file_pos_ >= 0)
      file_pos_ = (file_->mode() & open_mode::binary) && n >= 0 ? file_pos_ + n : -1;
    // reading_ stays set and the bytes held are kept, so a later call may try again.
    if (n <= 0) return traits::eof();
    held_end_ += n;

    // Each round converts all held bytes from the start, so the state starts over as well.
    read_state_ = start_state_;
    const char* from_next = bytes_;
    char* to_next = chars_;
    const auto result =
        facet_->in(read_state_, bytes_, held_end_, from_next, chars_, chars_end_, to_next);
    if (result == std::codecvt_base::noconv) {
      // Without conversion the get area lies directly in the byte buffer, which saves a copy.
      setg(bytes_, bytes_, held_end_);
      unconverted_ = held_end_;
      return traits::to_int_type(*bytes_);
    }
    if (result == std::codecvt_base::error) return fail_io();
    const std::int64_t consumed = from_next - bytes_;
    const std::int64_t made = to_next - chars_;
    // At fixed width seekoff computes positions as characters times width_, so a facet that breaks
    // this ratio is treated as an error.
    if ((made > 0 && consumed == 0) || (fixed_width_ && consumed != made * width_))
      return fail_io();
    if (made > 0) {
      setg(chars_, chars_, to_next);
      unconverted_ = bytes_ + consumed;
      return traits::to_int_type(*chars_);
    }
    // As many bytes as the longest character were consumed without giving one, so reading on would
    // not help.
    if (consumed >= max_length_) return fail_io();
  }
}

// Writes out the put area, followed by c unless c is end of file, which asks for a flush alone.
BasicFileBuf::int_type BasicFileBuf::overflow(int_type c) {
  if (!writing_ && !start_writing()) return traits::eof();
  const bool is_eof = traits::eq_int_type(c, traits::eof());
  // Right after writing starts the put area has room: the character waits
  // there like any other, so that the put area begins where writing began.
  if (!is_eof && pptr() < epptr()) {
    *pptr() = traits::to_char_type(c);
    pbump(1);
    return c;
  }
  // A flush does not count as writing something new: a buffer idle after a seek is still idle
  // afterwards.
  const bool idle = idle_at_ && idle_at_ == pptr() && is_eof;
  const char* pending = pbase();
  char* logical_end = pptr();
  // Here pptr stands at epptr, and c takes the place kept free behind it.
  if (!is_eof) *logical_end++ = traits::to_char_type(c);
  // Text behind a seek back into the put area goes out as well; the file is
  // then put back where the writer stands.
  char* pending_end = put_high_ && put_high_ > logical_end ? put_high_ : logical_end;
  // For 10 characters written and a seek back to the third, a flush has 3 logical bytes and 7
  // behind. All 10 are written, then the file steps back 7.
  const std::int64_t logical_bytes = (logical_end - pending) * width_;
  const std::int64_t behind = (pending_end - logical_end) * width_;
  // The writes below move the file without keeping count.
  file_pos_ = -1;
  setp(chars_, chars_end_ - 1);
  idle_at_ = put_high_ = nullptr;

  while (pending < pending_end) {
    const char* from_next = pending;
    char* to_next = bytes_;
    const auto result =
        facet_->out(start_state_, pending, pending_end, from_next, bytes_, bytes_end_, to_next);
    if (result == std::codecvt_base::noconv) {
      const std::int32_t n = static_cast<std::int32_t>(pending_end - pending);
      if (file_->write(pending, n) != n) return fail_io();
      break;
    }
    if (result == std::codecvt_base::error) return fail_io();
    const std::int64_t converted = from_next - pending;
    const std::int64_t made = to_next - bytes_;
    // At fixed width the byte buffer holds the whole area converted, so anything short of that is
    // an error. At variable width a part is enough and the loop goes on with the rest.
    if ((converted != pending_end - pending || made != converted * width_) &&
        (fixed_width_ || converted == 0))
      return fail_io();
    if (made > 0 && file_->write(bytes_, static_cast<std::int32_t>(made)) != made) return fail_io();
    pending = from_next;
  }
  if (behind > 0 && file_seek(static_cast<std::int32_t>(-behind), 1) < 0) return fail_io();
  // Only the text before the writer moves the base, matching where the file stands after the step
  // back.
  if (put_base_pos_ >= 0) put_base_pos_ += logical_bytes;
  if (idle) idle_at_ = pptr();
  return traits::not_eof(c);
}

// Hands pending text to the file's write; the file's own flush is not called.
int BasicFileBuf::sync() {
  if (!writing_) return 0;
  return traits::eq_int_type(overflow(traits::eof()), traits::eof()) ? -1 : 0;
}

BasicFileBuf::int_type BasicFileBuf::pbackfail(int_type c) {
  if (!reading_) return traits::eof();
  const bool is_eof = traits::eq_int_type(c, traits::eof());
  // The character put back differs from the one read, or this is an unget. The replacement changes
  // the buffer, not the file.
  if (gptr() && gptr() > eback()) {
    gbump(-1);
    if (is_eof || traits::eq(traits::to_char_type(c), *gptr())) return traits::to_int_type(*gptr());
    *gptr() = traits::to_char_type(c);
    return c;
  }
  // At the start of the area the character before it is no longer known, so it cannot be ungotten.
  if (is_eof) return traits::eof();
  if (in_putback_) {
    if (eback() == putback_) return traits::eof();
    // The putback area grows downwards from the end of its array until eback reaches the first
    // place.
    setg(eback() - 1, eback() - 1, egptr());
  } else {
    saved_begin_ = eback();
    saved_current_ = gptr();
    saved_end_ = egptr();
    setg(putback_ + putback_size - 1, putback_ + putback_size - 1, putback_ + putback_size);
    in_putback_ = true;
  }
  *gptr() = traits::to_char_type(c);
  return c;
}

std::streamsize BasicFileBuf::showmanyc() {
  if (!settle_put_area()) return -1;
  if (!is_open() || writing_ || failed_) return -1;
  if (in_putback_) return egptr() - gptr();
  if (!fixed_width_) return 0;
  const std::int32_t size = file_->size();
  const std::int32_t position = file_tell();
  if (position >= 0 && position <= size) return size - position;
  return 0;
}

// Writes pending text and drops characters put back, as needed before the file moves. writing_
// stays set on success; reset_after_seek clears it once the seek has worked.
bool BasicFileBuf::end_mode() {
  if (writing_ && traits::eq_int_type(overflow(traits::eof()), traits::eof())) {
    writing_ = false;
    failed_ = true;
    setp(nullptr, nullptr);
    return false;
  }
  if (reading_ && in_putback_) restore_get_area();
  return true;
}

// Back to idle, also from a failure. Held bytes are dropped because they no longer follow the
// file's position.
void BasicFileBuf::reset_after_seek() {
  reading_ = writing_ = in_putback_ = failed_ = moved_in_buffer_ = false;
  setg(nullptr, nullptr, nullptr);
  setp(nullptr, nullptr);
  forget_put_area_moves();
  held_end_ = unconverted_ = bytes_;
}

BasicFileBuf::pos_type BasicFileBuf::seekoff(off_type off, std::ios_base::seekdir way,
                                             std::ios_base::openmode) {
  const pos_type bad(off_type(-1));
  if (!is_open()) return bad;
  const bool binary = (file_->mode() & open_mode::binary) != 0;
  // Other offsets cannot be turned into a byte distance when widths vary or line ends are
  // translated.
  if (off != 0 && !(fixed_width_ && binary)) return bad;
  const std::int64_t byte_off = std::int64_t{off} * width_;
  if (writing_ && (way == std::ios_base::beg || way == std::ios_base::cur)) {
    std::int64_t target = byte_off;
    if (way == std::ios_base::cur) {
      const std::int64_t base = put_area_position();
      target = base < 0 ? -1 : base + (pptr() - pbase()) * width_ + byte_off;
    }
    if (target >= 0 && move_in_put_area(target)) return pos_type(off_type(target));
  }
  // From here on the file itself is used, and it must first hold everything written.
  if (!end_mode()) return bad;

  if (way == std::ios_base::cur && reading_) {
    const std::int64_t taken = gptr() - eback();
    const std::int32_t position = file_tell();
    if (position < 0) return bad;
    if (fixed_width_) {
      if (held_end_ - bytes_ < taken * width_) return bad;
      const std::int64_t untaken = counted_length(bytes_ + taken * width_, held_end_, binary);
      // A plain tell changes nothing, so it does not allow switching to writing. In text mode,
      // with 15 bytes of the file read and "two", LF and "three" untaken, 9 characters count as 10
      // bytes and the answer is 5.
      if (off == 0) return pos_type(off_type(position - untaken));
      if (off >= eback() - gptr() && off < egptr() - gptr()) {
        gbump(static_cast<int>(off));
        moved_in_buffer_ = true;
        return pos_type(off_type(position - untaken + byte_off));
      }
      // The file is ahead of the reader by the untaken bytes, so the distance is reduced by them.
      // With the reader at 2 and the file at 4096, a move of 5000 becomes 906 and ends at 5002.
      const std::int64_t move = byte_off - untaken;
      if (move < INT32_MIN || move > INT32_MAX) return bad;
      const std::int32_t moved = file_seek(static_cast<std::int32_t>(move), 1);
      if (moved < 0) return bad;
      reset_after_seek();
      return pos_type(off_type(moved));
    }
    // Variable width: find the bytes of the characters taken and check that
    // they convert back to exactly those characters.
    std::mbstate_t state = start_state_;
    const int length = facet_->length(state, bytes_, held_end_, static_cast<std::size_t>(taken));
    if (length < 0 || length > held_end_ - bytes_) return bad;
    bool same = true;
    if (taken > 0) {
      std::string again(static_cast<std::size_t>(taken), '\0');
      state = start_state_;
      const char* from_next = bytes_;
      char* to_next = again.data();
      const auto result = facet_->in(state, bytes_, bytes_ + length, from_next, again.data(),
                                     again.data() + again.size(), to_next);
      // Without conversion the get area is the byte buffer itself and there is nothing to compare.
      if (result != std::codecvt_base::noconv) {
        same = to_next - again.data() == taken &&
               std::memcmp(again.data(), eback(), again.size()) == 0;
      }
    }
    if (!same) return bad;
    pos_type result(off_type(position + counted_length(bytes_, bytes_ + length, binary) -
                             counted_length(bytes_, held_end_, binary)));
    result.state(start_state_);
    return result;
  }

  int origin;
  if (way == std::ios_base::beg) {
    origin = 0;
  } else if (way == std::ios_base::cur) {
    // Not reading, and pending text is out, so the file stands where the caller stands.
    origin = 1;
  } else if (way == std::ios_base::end) {
    origin = 2;
  } else {
    return bad;
  }
  if (byte_off < INT32_MIN || byte_off > INT32_MAX) return bad;
  const std::int32_t moved = file_seek(static_cast<std::int32_t>(byte_off), origin);
  if (moved < 0) return bad;
  reset_after_seek();
  start_state_ = std::mbstate_t{};
  return pos_type(off_type(moved));
}

BasicFileBuf::pos_type BasicFileBuf::seekpos(pos_type position, std::ios_base::openmode) {
  const pos_type bad(off_type(-1));
  if (!is_open()) return bad;
  const off_type offset = off_type(position);
  // A target in the put area needs no conversion state, as this path is taken at fixed width only.
  if (offset >= 0 && offset <= INT32_MAX && move_in_put_area(offset)) return position;
  if (!end_mode()) return bad;
  // Checked after end_mode, so pending text is written even when the position is then refused.
  if (offset < 0 || offset > INT32_MAX) return bad;
  if (file_seek(static_cast<std::int32_t>(offset), 0) < 0) return bad;
  // The next reading or writing starts converting with the state stored in the position.
  start_state_ = position.state();
  reset_after_seek();
  return position;
}

void BasicFileBuf::imbue(const std::locale& locale) {
  // A seek within the put area leaves writing_ set; without settling it the check below would
  // refuse the locale although the buffer is idle.
  if (!settle_put_area()) return;
  if (!reading_ && !writing_ && !failed_) take_facet(locale);
}

BasicFileBuf* BasicFileBuf::close() {
  if (!file_) return nullptr;
  BasicFileBuf* result = file_->is_open() ? this : nullptr;
  // Pending text goes out while the file is still open. A failure changes the result but does not
  // stop the closing below.
  if (writing_ && traits::eq_int_type(overflow(traits::eof()), traits::eof())) result = nullptr;
  reading_ = false;
  file_pos_ = -1;
  if (file_->is_open() && !file_->close()) result = nullptr;
  reset_after_seek();
  return result;
}

FileBuf::FileBuf() { attach(&file_); }

FileBuf::FileBuf(int fd, int mode) {
  file_.attach(fd, mode);
  attach(&file_);
}

// Must happen here: file_ is destroyed before the base class destructor runs.
FileBuf::~FileBuf() { close(); }

FileBuf* FileBuf::open(const char* path, int mode) {
  // A position known from an earlier file says nothing about the new one.
  forget_file_position();
  return file_.open(path, mode) ? this : nullptr;
}

}  // namespace orvan::io
