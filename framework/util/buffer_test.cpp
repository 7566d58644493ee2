#include "framework/util/buffer.h"

#include <gtest/gtest.h>

#include <random>
#include <variant>
#include <vector>

namespace Quib {
namespace {

std::vector<uint8_t> Bytes(const Buffer& b) {
  if (b.Data() == nullptr) return {};
  return std::vector<uint8_t>(b.Data(), b.Data() + b.SizeInBytes());
}

TEST(BufferTest, BitsThenByteShareBytes) {
  Buffer b;
  b.WriteBits(5, 3);
  b.WriteByte(0xFF);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFD, 0x07}));
  EXPECT_EQ(b.SizeInBytes(), 2);
  EXPECT_EQ(b.ReadBits(3, false), 5);
  EXPECT_EQ(b.ReadByte(), 0xFF);
  // 11 bits are valid, so the reader is at the end now.
  EXPECT_TRUE(b.AtReadEnd());
}

TEST(BufferTest, ShortAndLongAreLowByteFirst) {
  Buffer b;
  b.WriteShort(-2);
  b.WriteLong(static_cast<int32_t>(0x89ABCDEF));
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89}));
  EXPECT_EQ(b.ReadShort(), -2);
  EXPECT_EQ(b.ReadLong(), static_cast<int32_t>(0x89ABCDEF));
}

TEST(BufferTest, ReadBitsSignExtension) {
  // Bits 1, 0, 1, 1 from the least significant end: 0b1101.
  const uint8_t data[] = {0x0D};
  Buffer b;
  b.SetData(data, 1);
  EXPECT_EQ(b.ReadBits(4, true), -3);
  b.RewindRead();
  EXPECT_EQ(b.ReadBits(4, false), 13);
  // A last bit of 0 does not extend.
  b.RewindRead();
  EXPECT_EQ(b.ReadBits(2, true), 1);
}

TEST(BufferTest, ReadingPastTheEnd) {
  Buffer b;
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_TRUE(b.AtReadEnd());
  EXPECT_EQ(b.ReadBits(32, true), 0);
  EXPECT_EQ(b.ReadString(), "");

  // A byte that straddles the end of the data reads as 0 and leaves the position.
  b.WriteBits(1, 3);
  b.WriteBits(0, 5);
  EXPECT_EQ(b.ReadBits(3, false), 1);
  EXPECT_EQ(b.ReadByte(), 0);
  EXPECT_EQ(b.ReadBits(5, false), 0);
  EXPECT_TRUE(b.AtReadEnd());

  // More bits than an int holds are cut to 32.
  b.Clear();
  b.WriteLong(-1);
  b.WriteLong(-1);
  EXPECT_EQ(b.ReadBits(40, true), -1);
}

TEST(BufferTest, Strings) {
  Buffer b;
  b.WriteString("abc");
  EXPECT_EQ(b.SizeInBytes(), 5);
  b.WriteString("");
  EXPECT_EQ(b.SizeInBytes(), 7);
  EXPECT_EQ(b.ReadString(), "abc");
  EXPECT_EQ(b.ReadString(), "");

  // A negative stored length reads as the empty string.
  const uint8_t negative[] = {0xFF, 0xFF, 'x'};
  b.SetData(negative, 3);
  b.RewindRead();
  EXPECT_EQ(b.ReadString(), "");

  // Texts past the signed 16-bit length are cut so that they read back whole.
  b.Clear();
  std::string longText(40000, 'q');
  b.WriteString(longText);
  b.WriteByte(0x5A);
  EXPECT_EQ(b.ReadString(), std::string(Buffer::kMaxStringLength, 'q'));
  EXPECT_EQ(b.ReadByte(), 0x5A);
}

TEST(BufferTest, SetDataAndClear) {
  const uint8_t data[] = {1, 2, 3};
  Buffer b;
  b.SetData(data, 3);
  EXPECT_EQ(b.SizeInBytes(), 3);
  EXPECT_EQ(Bytes(b), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(b.ReadByte(), 1);
  EXPECT_FALSE(b.AtReadEnd());
  b.Clear();
  EXPECT_EQ(b.SizeInBytes(), 0);
  EXPECT_EQ(b.Data(), nullptr);
  EXPECT_TRUE(b.AtReadEnd());

  // A write position left mid-byte over emptied data must not write outside it.
  b.WriteBits(1, 3);
  b.SetData(nullptr, 0);
  b.WriteByte(0xAB);
  b.WriteBits(1, 1);
  EXPECT_GE(b.SizeInBytes(), 2);
}

TEST(BufferTest, RandomMixedRoundTrip) {
  using Item = std::variant<uint8_t, bool, int16_t, int32_t, std::string, std::pair<int, int>>;
  std::mt19937 rng(1234);
  std::vector<Item> items;
  Buffer b;
  for (int i = 0; i < 2000; ++i) {
    switch (rng() % 6) {
      case 0: {
        uint8_t v = static_cast<uint8_t>(rng());
        b.WriteByte(v);
        items.emplace_back(v);
        break;
      }
      case 1: {
        bool v = rng() & 1;
        b.WriteBoolean(v);
        items.emplace_back(v);
        break;
      }
      case 2: {
        int16_t v = static_cast<int16_t>(rng());
        b.WriteShort(v);
        items.emplace_back(v);
        break;
      }
      case 3: {
        int32_t v = static_cast<int32_t>(rng());
        b.WriteLong(v);
        items.emplace_back(v);
        break;
      }
      case 4: {
        std::string v(rng() % 20, ' ');
        for (char& c : v) c = static_cast<char>(rng());
        b.WriteString(v);
        items.emplace_back(v);
        break;
      }
      default: {
        int n = 1 + static_cast<int>(rng() % 31);
        int v = static_cast<int>(rng() & ((1u << n) - 1));
        b.WriteBits(v, n);
        items.emplace_back(std::make_pair(v, n));
        break;
      }
    }
  }

  // Through the stored bytes, as a recording is saved and loaded again.
  Buffer copy;
  copy.SetData(b.Data(), b.SizeInBytes());
  for (const Item& item : items) {
    if (auto* v = std::get_if<uint8_t>(&item)) {
      EXPECT_EQ(copy.ReadByte(), *v);
    } else if (auto* v = std::get_if<bool>(&item)) {
      EXPECT_EQ(copy.ReadBoolean(), *v);
    } else if (auto* v = std::get_if<int16_t>(&item)) {
      EXPECT_EQ(copy.ReadShort(), *v);
    } else if (auto* v = std::get_if<int32_t>(&item)) {
      EXPECT_EQ(copy.ReadLong(), *v);
    } else if (auto* v = std::get_if<std::string>(&item)) {
      EXPECT_EQ(copy.ReadString(), *v);
    } else if (auto* v = std::get_if<std::pair<int, int>>(&item)) {
      EXPECT_EQ(copy.ReadBits(v->second, false), v->first);
    }
  }
  // Only the padding of the last byte can remain.
  EXPECT_EQ(copy.ReadByte(), 0);
}

}  // namespace
}  // namespace Quib

TEST(BufferBitsLeft, CountsFromTheReadPositionToTheEnd) {
  Quib::Buffer b;
  EXPECT_EQ(b.ReadBitsLeft(), 0);
  b.WriteBits(5, 3);
  b.WriteByte(0xAB);
  EXPECT_EQ(b.ReadBitsLeft(), 11);
  b.ReadBits(4, false);
  EXPECT_EQ(b.ReadBitsLeft(), 7);
  b.ReadBits(20, false);  // past the end: stops there
  EXPECT_EQ(b.ReadBitsLeft(), 0);
  EXPECT_TRUE(b.AtReadEnd());
}
