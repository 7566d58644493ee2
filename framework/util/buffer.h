#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Quib {

// A growable byte buffer written and read at bit granularity, with separate
// read and write positions (in bits). Multi-byte values are stored low byte
// first; bit p lives in byte p / 8 at bit p % 8 from the least significant.
class Buffer {
 public:
  Buffer();
  virtual ~Buffer();

  void Clear();
  // Replaces the contents by a copy; the positions are left where they are.
  void SetData(const uint8_t* bytes, int count);
  const uint8_t* Data() const;
  int SizeInBytes() const;

  void RewindRead();
  bool AtReadEnd() const;
  // Bits between the read position and the end of the data.
  int ReadBitsLeft() const;

  // Writes always append at the end of the data.
  void WriteByte(uint8_t b);
  void WriteBoolean(bool flag);
  void WriteShort(int16_t v);
  void WriteLong(int32_t v);
  void WriteBytes(const uint8_t* bytes, int count);
  // A 16-bit length, then the bytes. Texts longer than kMaxStringLength are
  // cut: the length is read back as a signed 16-bit count.
  void WriteString(const std::string& text);
  void WriteBits(int value, int n);

  // Reading past the end gives 0 without moving the read position.
  uint8_t ReadByte();
  bool ReadBoolean();
  int16_t ReadShort();
  int32_t ReadLong();
  int ReadBytes(uint8_t* destination, int count);
  std::string ReadString();
  int ReadBits(int n, bool signExtend);

  static constexpr int kMaxStringLength = 32767;

 private:
  std::vector<uint8_t> mData;
  int mDataBitSize;
  int mReadBitPos;
  int mWriteBitPos;
};

}  // namespace Quib
