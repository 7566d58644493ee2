#pragma once
#include <cwchar>
#include <locale>
#include <streambuf>
#include <string>

#include "libs/io/file.h"

namespace orvan::io {

// Base of the buffers of the libraries' streams: adds the device's error
// information and a name for failure messages.
class StreamBufEx : public std::streambuf {
 public:
  virtual ErrorInfo* error_info() { return nullptr; }
  virtual const char* name() { return ""; }
};

// A stream buffer over an AbstractFile, converting with the code-conversion
// facet of its locale. Reading and writing exclude each other: switching
// needs a seek in between. Eight characters can be put back before the start
// of the get area.
class BasicFileBuf : public StreamBufEx {
 public:
  static constexpr int putback_size = 8;

  BasicFileBuf();
  ~BasicFileBuf() override;
  BasicFileBuf(const BasicFileBuf&) = delete;
  BasicFileBuf& operator=(const BasicFileBuf&) = delete;

  void attach(AbstractFile* file, const char* name = nullptr);
  AbstractFile* file() const { return file_; }
  bool is_open() const { return file_ && file_->is_open(); }
  // Writes pending output and closes the file; null when nothing was open or
  // the output could not be written (the file is closed all the same).
  BasicFileBuf* close();

  ErrorInfo* error_info() override { return file_ ? file_->error_info() : nullptr; }
  const char* name() override { return name_.c_str(); }

  // Characters the default buffer holds for a page size: the smallest page
  // multiple not below 4096.
  static int default_buffer_chars(int page_size);
  // Asks for a buffer of that many characters instead of the default; only
  // before the buffer is first made (the first read or write).
  void set_buffer_chars(int chars);

 protected:
  // The file was opened or moved behind the buffer's back.
  void forget_file_position() { file_pos_ = -1; }

  int_type overflow(int_type c) override;
  int_type pbackfail(int_type c) override;
  std::streamsize showmanyc() override;
  int_type underflow() override;
  pos_type seekoff(off_type off, std::ios_base::seekdir way,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  pos_type seekpos(pos_type position,
                   std::ios_base::openmode which = std::ios_base::in | std::ios_base::out) override;
  std::streambuf* setbuf(char_type* p, std::streamsize n) override;
  int sync() override;
  void imbue(const std::locale& locale) override;

 private:
  using Facet = std::codecvt<char, char, std::mbstate_t>;

  void take_facet(const std::locale& locale);
  bool make_buffers();
  void free_buffers();
  bool start_reading();
  bool start_writing();
  int_type fail_io();
  bool end_mode();
  void reset_after_seek();
  void restore_get_area();
  // The file's position through these two, so that a tell while reading a
  // binary file needs no call into the file: reads move the known position.
  std::int32_t file_seek(std::int32_t offset, int origin);
  std::int32_t file_tell();
  std::int64_t put_area_position();
  bool move_in_put_area(std::int64_t target);
  bool settle_put_area();
  void forget_put_area_moves();

  AbstractFile* file_ = nullptr;
  std::string name_;
  const Facet* facet_ = nullptr;
  int width_ = 1;
  bool fixed_width_ = true;
  bool no_conversion_ = true;
  int max_length_ = 1;

  int buffer_chars_ = 0;
  // Where the file stands, when known (-1 otherwise).
  std::int64_t file_pos_ = -1;
  char* chars_ = nullptr;
  char* chars_end_ = nullptr;
  bool owns_chars_ = false;
  char* bytes_ = nullptr;
  char* bytes_end_ = nullptr;
  // Bytes held in the byte buffer: [bytes_, held_end_); those from
  // unconverted_ on were read but not yet turned into characters.
  char* held_end_ = nullptr;
  char* unconverted_ = nullptr;
  std::mbstate_t start_state_{};
  std::mbstate_t read_state_{};

  bool reading_ = false;
  bool writing_ = false;
  bool failed_ = false;
  bool in_putback_ = false;
  // A seek that only moved within the get area; a write after it must first
  // put the file where the reader stands.
  bool moved_in_buffer_ = false;
  // While writing, a seek that lands within the text already in the put
  // area only moves pptr: object streams go back to patch lengths and then
  // return to the end, and none of that needs the file. put_high_ keeps the
  // end of the text written so far when pptr stands before it, and
  // put_base_pos_ the file position of pbase (-1 until asked).
  // idle_at_ is pptr right after such a seek: while pptr still stands there
  // nothing was written since, and the buffer counts as idle, as after any
  // other seek.
  char* idle_at_ = nullptr;
  char* put_high_ = nullptr;
  std::int64_t put_base_pos_ = -1;

  char* saved_begin_ = nullptr;
  char* saved_current_ = nullptr;
  char* saved_end_ = nullptr;
  char putback_[putback_size] = {};
};

// A BasicFileBuf with its own File.
class FileBuf : public BasicFileBuf {
 public:
  FileBuf();
  // Adopts a descriptor without owning it.
  FileBuf(int fd, int mode);
  ~FileBuf() override;

  FileBuf* open(const char* path, int mode);
  File& own_file() { return file_; }

 private:
  File file_;
};

}  // namespace orvan::io
