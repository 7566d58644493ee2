#include "framework/app/demo_file_check.h"

#include <zlib.h>

#include <cstring>

#include "framework/util/buffer.h"

namespace Quib {
namespace {

uint32_t DemoCrcOf(const uint8_t* data, size_t size) {
  uLong crc = crc32(0L, Z_NULL, 0);
  // zlib takes the length as a 32-bit count.
  while (size > 0) {
    const uInt piece = size > 0x40000000u ? 0x40000000u : static_cast<uInt>(size);
    crc = crc32(crc, data, piece);
    data += piece;
    size -= piece;
  }
  return static_cast<uint32_t>(crc);
}

// Reads bits of the events only while they are there.
class DemoEventWalk {
 public:
  DemoEventWalk(const uint8_t* data, size_t size) {
    buffer_.WriteBytes(data, static_cast<int>(size));
    buffer_.RewindRead();
  }
  int Left() const { return buffer_.ReadBitsLeft(); }
  bool Bits(int count, uint32_t& value) {
    if (Left() < count) return false;
    value = static_cast<uint32_t>(buffer_.ReadBits(count, false));
    return true;
  }
  // Any count: a read takes at most 32 bits.
  bool Skip(int count) {
    if (Left() < count) return false;
    uint32_t ignored = 0;
    for (; count > 32; count -= 32) (void)Bits(32, ignored);
    return Bits(count, ignored);
  }
  bool SkipBytes(uint32_t count) {
    if (static_cast<uint64_t>(count) * 8 > static_cast<uint64_t>(Left())) return false;
    for (uint32_t i = 0; i < count; ++i) (void)buffer_.ReadBits(8, false);
    return true;
  }
  // A count of bytes and the bytes.
  bool SkipBlock() {
    uint32_t count = 0;
    return Bits(32, count) && SkipBytes(count);
  }

 private:
  Buffer buffer_;
};

// The payload of a long command, as playback passes over it.
bool SkipDemoPayload(DemoEventWalk& walk, uint32_t command) {
  uint32_t flag = 0;
  switch (command) {
    case 0:  // absolute mouse
      return walk.Skip(24);
    case 1:  // activation
      return walk.Skip(1);
    case 2:   // minimised
    case 3:   // key down
    case 4:   // key up
    case 21:  // wheel
      return walk.Skip(8);
    case 5:  // a character, wide or not
      return walk.Bits(1, flag) && walk.Skip(flag != 0 ? 16 : 8);
    case 11:  // registry read
      if (!walk.Bits(1, flag)) return false;
      return flag == 0 || (walk.Skip(32) && walk.SkipBlock());
    case 12:  // registry write
      return walk.Skip(1);
    case 15:  // file read
      if (!walk.Bits(1, flag)) return false;
      return flag == 0 || walk.SkipBlock();
    case 17: {  // transfer: id, code, text
      uint32_t low = 0;
      uint32_t high = 0;
      if (!walk.Skip(40) || !walk.Bits(8, low) || !walk.Bits(8, high)) return false;
      const auto length = static_cast<int16_t>(low | high << 8);
      return length <= 0 || walk.SkipBytes(static_cast<uint32_t>(length));
    }
    case 18:  // data block
      return walk.SkipBlock();
    case 23:  // display state
      return walk.Skip(16);
    default:
      return true;
  }
}

}  // namespace

bool DemoTrailerMatches(const uint8_t* data, size_t size) {
  if (size < kDemoTrailerSize) return false;
  const uint8_t* trailer = data + size - kDemoTrailerSize;
  if (std::memcmp(trailer, kDemoTrailerTag, sizeof kDemoTrailerTag) != 0) return false;
  const uint32_t stored =
      static_cast<uint32_t>(trailer[4]) | static_cast<uint32_t>(trailer[5]) << 8 |
      static_cast<uint32_t>(trailer[6]) << 16 | static_cast<uint32_t>(trailer[7]) << 24;
  return stored == DemoCrcOf(data, size - 4);
}

std::string DemoEventsFault(const uint8_t* events, size_t size, int64_t length) {
  if (size > static_cast<size_t>(INT32_MAX / 8)) return "its events are far longer than a demo's";
  DemoEventWalk walk(events, size);
  int64_t update = 0;
  // Every event takes at least 10 bits; fewer are the padding of the last byte.
  while (walk.Left() >= 10) {
    uint32_t delta = 0;
    uint32_t isShort = 0;
    uint32_t command = 0;
    (void)walk.Bits(4, delta);
    (void)walk.Bits(1, isShort);
    (void)walk.Bits(isShort != 0 ? 1 : 5, command);
    update += delta;
    const bool whole =
        isShort != 0 ? walk.Skip(command == 0 ? 12 : 4) : SkipDemoPayload(walk, command);
    if (!whole) return "it ends inside an event; it was cut short";
    if (update > length) return "it holds events after the end its header gives";
  }
  uint32_t padding = 0;
  if (walk.Left() >= 8 || !walk.Bits(walk.Left(), padding) || padding != 0)
    return "it ends inside an event; it was cut short";
  return {};
}

}  // namespace Quib
