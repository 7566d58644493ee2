/*
 * Packs values into a bit stream and unpacks them in the same order. Whole-byte writers go through
 * WriteByte and whole-byte readers through ReadByte, while WriteBits and ReadBits go bit by bit;
 * both kinds share the same positions, so they can be mixed and a byte may straddle two stored
 * ones. No types or widths are stored, so a reader has to ask for the same sequence that was
 * written.
 */
#include "framework/util/buffer.h"

#include <algorithm>

namespace Quib {

Buffer::Buffer() : mDataBitSize(0), mReadBitPos(0), mWriteBitPos(0) {}

Buffer::~Buffer() = default;

void Buffer::Clear() {
  mData.clear();
  mDataBitSize = 0;
  mReadBitPos = 0;
  mWriteBitPos = 0;
}

void Buffer::SetData(const uint8_t* bytes, int count) {
  if (bytes == nullptr || count <= 0) {
    mData.clear();
    mDataBitSize = 0;
    return;
  }
  mData.assign(bytes, bytes + count);
  mDataBitSize = count * 8;
}

const uint8_t* Buffer::Data() const { return mData.empty() ? nullptr : mData.data(); }

// Rounds a partial byte up: 11 bits take (11 + 7) / 8 = 2 bytes.
int Buffer::SizeInBytes() const { return (mDataBitSize + 7) / 8; }

void Buffer::RewindRead() { mReadBitPos = 0; }

bool Buffer::AtReadEnd() const { return mReadBitPos >= mDataBitSize; }

// ReadByte checks against whole stored bytes, so it can carry the position past the last valid
// bit; the difference is then held at 0.
int Buffer::ReadBitsLeft() const { return std::max(mDataBitSize - mReadBitPos, 0); }

void Buffer::WriteByte(uint8_t b) {
  int offset = mWriteBitPos % 8;
  if (offset == 0) {
    mData.push_back(b);
  } else {
    // A write position left mid-byte over emptied data still needs a byte to OR into.
    if (mData.empty()) mData.push_back(0);
    // The low bits of b fill the rest of the last byte and the others start a new one: at offset
    // 3, 0xFF over 0x05 gives 0xFD, then 0x07.
    mData.back() |= static_cast<uint8_t>(b << offset);
    mData.push_back(static_cast<uint8_t>(b >> (8 - offset)));
  }
  mWriteBitPos += 8;
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteBits(int value, int n) {
  for (int i = 0; i < n; ++i) {
    if (mWriteBitPos % 8 == 0) mData.push_back(0);
    size_t index = static_cast<size_t>(mWriteBitPos / 8);
    // Keep the byte under the write position inside the data whatever came before.
    if (index >= mData.size()) mData.resize(index + 1, 0);
    // Shifting a 32-bit value by 32 or more is undefined, so bits from 32 on are written as 0.
    if (i < 32 && ((static_cast<uint32_t>(value) >> i) & 1u))
      mData[index] |= static_cast<uint8_t>(1u << (mWriteBitPos % 8));
    ++mWriteBitPos;
  }
  mDataBitSize = std::max(mDataBitSize, mWriteBitPos);
}

void Buffer::WriteBoolean(bool flag) { WriteByte(flag ? 1 : 0); }

void Buffer::WriteShort(int16_t v) {
  uint16_t u = static_cast<uint16_t>(v);
  WriteByte(static_cast<uint8_t>(u & 0xFF));
  WriteByte(static_cast<uint8_t>(u >> 8));
}

void Buffer::WriteLong(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) WriteByte(static_cast<uint8_t>((u >> (8 * i)) & 0xFF));
}

void Buffer::WriteBytes(const uint8_t* bytes, int count) {
  if (bytes == nullptr) return;
  for (int i = 0; i < count; ++i) WriteByte(bytes[i]);
}

void Buffer::WriteString(const std::string& text) {
  int length = static_cast<int>(std::min<size_t>(text.size(), kMaxStringLength));
  WriteShort(static_cast<int16_t>(length));
  WriteBytes(reinterpret_cast<const uint8_t*>(text.data()), length);
}

uint8_t Buffer::ReadByte() {
  int r = mReadBitPos;
  int byteCount = static_cast<int>(mData.size());
  // Rounding up asks for a second byte only when the read straddles two: from bit 8 byte 1 is
  // enough, from bit 3 both 0 and 1 must exist.
  if ((r + 7) / 8 >= byteCount) return 0;
  uint8_t result;
  int offset = r % 8;
  if (offset == 0) {
    result = mData[r / 8];
  } else {
    result = static_cast<uint8_t>(((mData[r / 8] >> offset) | (mData[r / 8 + 1] << (8 - offset))) &
                                  0xFF);
  }
  mReadBitPos += 8;
  return result;
}

int Buffer::ReadBits(int n, bool signExtend) {
  // An int holds at most 32 bits; more would shift past its width.
  n = std::min(n, 32);
  uint32_t result = 0;
  bool lastBit = false;
  int taken = 0;
  for (int i = 0; i < n; ++i) {
    size_t index = static_cast<size_t>(mReadBitPos / 8);
    if (index >= mData.size()) break;
    lastBit = (mData[index] >> (mReadBitPos % 8)) & 1;
    if (lastBit) result |= 1u << i;
    ++mReadBitPos;
    taken = i + 1;
  }
  // The last bit read is the sign: the 4 bits 1101 become 13 | 0xFFFFFFF0 = -3. At n = 32 the sign
  // is already in place and the shift would be undefined.
  if (signExtend && taken > 0 && lastBit && n < 32) result |= ~0u << n;
  return static_cast<int>(result);
}

bool Buffer::ReadBoolean() { return ReadByte() != 0; }

int16_t Buffer::ReadShort() {
  uint16_t low = ReadByte();
  uint16_t high = ReadByte();
  return static_cast<int16_t>(low | (high << 8));
}

int32_t Buffer::ReadLong() {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= static_cast<uint32_t>(ReadByte()) << (8 * i);
  return static_cast<int32_t>(u);
}

int Buffer::ReadBytes(uint8_t* destination, int count) {
  for (int i = 0; i < count; ++i) destination[i] = ReadByte();
  return count;
}

std::string Buffer::ReadString() {
  int length = ReadShort();
  std::string text;
  if (length <= 0) return text;
  text.reserve(static_cast<size_t>(length));
  // A length beyond the stored data does not fail: ReadByte supplies zeros for the missing
  // characters.
  for (int i = 0; i < length; ++i) text.push_back(static_cast<char>(ReadByte()));
  return text;
}

}  // namespace Quib
