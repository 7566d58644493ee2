/*
 * Builds the lists that say which part of a strip image each animation frame shows, either by
 * cutting an image into equal cels or by reading a binary frame file. Both kinds answer an index
 * past their end with one shared empty frame, so a caller gets a valid reference for any index.
 * Loading and saving mirror each other: a flag byte, the count, the frame records, then the
 * untrimmed width and height. A change of order on one side has to be made on the other too.
 */
#include "tandel/skin/animation_data.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "framework/graphics/memory_image.h"
#include "framework/util/path_utils.h"
#include "libs/io/ifstream.h"
#include "libs/io/ofstream.h"
#include "libs/io/pak_ifstream.h"

namespace orvan::tandel {

namespace {

// One flag byte and six 4-byte integers: 1 + 6 * 4 = 25. It has to follow any change to the
// record, as load divides by it.
constexpr std::size_t frame_record_size = 25;

bool read_int(io::IStream& in, int32_t& value) {
  uint32_t raw = 0;
  if (!in.read_raw4(raw)) return false;
  value = static_cast<int32_t>(raw);
  return true;
}

// The frame is filled only after all seven reads succeed, so a record cut short leaves it
// untouched. The flag byte is read and dropped.
bool read_frame(io::IStream& in, AnimationFrame& frame) {
  uint8_t flag = 0;
  int32_t v[6];
  if (!in.read_checked(&flag, 1)) return false;
  for (int32_t& x : v)
    if (!read_int(in, x)) return false;
  frame.source_top_left = {v[0], v[1]};
  frame.source_bottom_right = {v[2], v[3]};
  frame.offset = {v[4], v[5]};
  return true;
}

void write_int(io::OStream& out, int32_t value) { out.write_raw4(static_cast<uint32_t>(value)); }

}  // namespace

const AnimationFrame& AnimationData::empty_frame_() {
  static const AnimationFrame empty;
  return empty;
}

AnimationRegularData::AnimationRegularData(const Quib::MemoryImage* image) {
  if (image == nullptr) return;
  const int w = image->CelWidth();
  const int h = image->CelHeight();
  size_ = {w, h};
  for (int c = 0; c < image->numCols; ++c) {
    for (int r = 0; r < image->numRows; ++r) {
      const Quib::Rect cel = image->CelRect(c, r);
      AnimationFrame frame;
      frame.source_top_left = {cel.x, cel.y};
      frame.source_bottom_right = {cel.x + cel.width, cel.y + cel.height};
      frames_.push_back(frame);
    }
  }
}

const AnimationFrame& AnimationRegularData::frame(unsigned int index) const {
  return index < frames_.size() ? frames_[index] : empty_frame_();
}

const AnimationFrame& AnimationOptimizedData::frame(unsigned int index) const {
  return index < frames_.size() ? frames_[index] : empty_frame_();
}

bool AnimationOptimizedData::load(const std::string& file_name) {
  // Through the pak file interface: the file may lie in a mounted archive.
  PakIFStream in;
  in.exceptions(io::Stream::goodbit);
  try {
    in.open(file_name.c_str());
  } catch (const std::exception&) {
    return false;
  }
  if (!in.is_open() || in.rdstate() != io::Stream::goodbit) return false;
  uint8_t flag = 0;
  frames_.clear();
  int32_t count = 0;
  bool ok = in.read_checked(&flag, 1) && read_int(in, count);
  // A count of -2 is an escape: the real count follows as a second integer.
  if (ok && count == -2) ok = read_int(in, count);
  if (ok && count > 0) {
    // The count comes from the file: room only for the records it can hold.
    const int64_t left = in.bytes_left();
    uint64_t room = static_cast<uint64_t>(count);
    // With a claimed count of 2147483647 and 133 bytes left, room is made for 133 / 25 = 5
    // records. When the bytes left are reported as negative, the count stands as it is.
    if (left >= 0) room = std::min<uint64_t>(room, static_cast<uint64_t>(left) / frame_record_size);
    frames_.reserve(static_cast<std::size_t>(room));
    for (int32_t i = 0; i < count; ++i) {
      AnimationFrame frame;
      if (!read_frame(in, frame)) {
        ok = false;
        break;
      }
      frames_.push_back(frame);
    }
  }
  int32_t w = 0, h = 0;
  // The size changes only when both numbers were read; otherwise it keeps its earlier value,
  // although the old frames are already gone.
  if (ok && read_int(in, w) && read_int(in, h)) size_ = {w, h};
  return true;
}

bool AnimationOptimizedData::save(const std::string& file_name) const {
  io::OFStream out;
  try {
    out.open(file_name.c_str(), open_mode::out | open_mode::trunc, io::Stream::goodbit);
  } catch (const std::exception&) {
    return false;
  }
  if (!out.is_open()) return false;
  const uint8_t flag = 0;
  out.write(&flag, 1);
  // The count is written plainly, without the -2 escape that load also accepts.
  write_int(out, static_cast<int32_t>(frames_.size()));
  for (const AnimationFrame& f : frames_) {
    out.write(&flag, 1);
    write_int(out, f.source_top_left.x());
    write_int(out, f.source_top_left.y());
    write_int(out, f.source_bottom_right.x());
    write_int(out, f.source_bottom_right.y());
    write_int(out, f.offset.x());
    write_int(out, f.offset.y());
  }
  write_int(out, size_.width());
  write_int(out, size_.height());
  return out.close();
}

}  // namespace orvan::tandel
