/*
 * Decodes the first image of a GIF stream into 0xAARRGGBB pixels. Decode reads the header, the
 * colour tables and the extensions ahead of the image, then takes colour indices from a byte
 * stack; when the stack is empty it asks ProduceCode for the next LZW string, which draws its bits
 * from the data sub-blocks. The code tables, bit buffer and stack belong to one reader object, so
 * a code may straddle sub-blocks and a string may straddle rows. A reader serves a single Decode
 * call, since the ended flag and the bit buffer are not reset.
 */
#include "framework/imagelib/gif_decoder.h"

#include <cstring>
#include <memory>
#include <vector>

namespace Quib::ImageLib {

namespace {

constexpr int kMaxCodes = 4096;

class GifReader {
 public:
  GifReader(ImageSource& source, uint64_t maxPixels) : source_(source), maxPixels_(maxPixels) {}

  Image* Decode();

 private:
  // One data sub-block into block_; its count, 0 for the terminator or the end.
  int ReadDataBlock();
  void SkipExtension();
  // The next code string's bytes on the stack; false when the data ended.
  bool ProduceCode();
  // Decode pops what is pushed here, so a string has to be pushed last byte first. Bytes that do
  // not fit are dropped.
  void Push(uint8_t v) {
    if (stackTop_ < sizeof(stack_)) stack_[stackTop_++] = v;
  }

  ImageSource& source_;
  uint64_t maxPixels_;
  uint8_t block_[256] = {};
  int transparent_ = -1;

  int minCodeSize_ = 0;
  int clear_ = 0;
  int end_ = 0;
  int codeSize_ = 0;
  int codeMask_ = 0;
  int nextFree_ = 0;
  int oldCode_ = -1;
  uint8_t firstByte_ = 0;
  uint32_t bitBuffer_ = 0;
  int bitCount_ = 0;
  int blockLeft_ = 0;
  int blockAt_ = 0;
  bool dataEnded_ = false;
  uint16_t prefix_[kMaxCodes] = {};
  uint8_t suffix_[kMaxCodes] = {};
  uint8_t stack_[kMaxCodes + 1] = {};
  size_t stackTop_ = 0;
};

int GifReader::ReadDataBlock() {
  uint8_t count = 0;
  if (!source_.ReadAll(&count, 1) || count == 0) return 0;
  // A block cut short by the end of the source counts with the bytes it has. count is at most 255,
  // so the zero behind them stays inside block_.
  const size_t got = source_.Read(block_, count);
  block_[got] = 0;
  return static_cast<int>(got);
}

void GifReader::SkipExtension() {
  uint8_t label = 0;
  if (!source_.ReadAll(&label, 1)) return;
  // The loop ends with count at 0, so the last block and its size are kept aside for the test
  // after it.
  int lastCount = 0;
  int count;
  uint8_t last[256] = {};
  while ((count = ReadDataBlock()) > 0) {
    lastCount = count;
    std::memcpy(last, block_, static_cast<size_t>(count));
  }
  if (label == 0xF9 && lastCount >= 4 && (last[0] & 1) != 0) transparent_ = last[3];
}

bool GifReader::ProduceCode() {
  for (;;) {
    if (dataEnded_) return false;
    // Codes are packed low bits first. At most 11 bits are waiting when a byte is added, so the
    // buffer never holds more than 19.
    while (bitCount_ < codeSize_) {
      if (blockLeft_ == 0) {
        blockLeft_ = ReadDataBlock();
        blockAt_ = 0;
        if (blockLeft_ == 0) {
          dataEnded_ = true;
          return false;
        }
      }
      bitBuffer_ |= static_cast<uint32_t>(block_[blockAt_++]) << bitCount_;
      --blockLeft_;
      bitCount_ += 8;
    }
    int code = static_cast<int>(bitBuffer_ & static_cast<uint32_t>(codeMask_));
    bitBuffer_ >>= codeSize_;
    bitCount_ -= codeSize_;
    // A code equal to nextFree_ is let through: it names the entry that this same step adds. A
    // higher one has no string yet.
    if (code > nextFree_ || code == end_) {
      dataEnded_ = true;
      return false;
    }
    if (code == clear_) {
      codeSize_ = minCodeSize_ + 1;
      codeMask_ = (1 << codeSize_) - 1;
      nextFree_ = clear_ + 2;
      oldCode_ = -1;
      continue;
    }
    if (oldCode_ == -1) {
      // The first code after a clear must be a colour: a table code here
      // would become its own prefix and never end.
      if (code >= clear_) {
        dataEnded_ = true;
        return false;
      }
      Push(suffix_[code]);
      oldCode_ = code;
      firstByte_ = static_cast<uint8_t>(code);
      return true;
    }
    const int incoming = code;
    // The entry being added is the previous string plus that string's own first byte, which is
    // pushed first because it comes out last.
    if (code >= nextFree_) {
      Push(firstByte_);
      code = oldCode_;
    }
    // Each prefix is a lower code than its entry, so this walk always ends at a colour.
    while (code >= clear_) {
      Push(suffix_[code]);
      code = prefix_[code];
    }
    firstByte_ = suffix_[code];
    Push(firstByte_);
    // A full table takes no more entries; decoding goes on with it as it is.
    if (nextFree_ < kMaxCodes) {
      prefix_[nextFree_] = static_cast<uint16_t>(oldCode_);
      suffix_[nextFree_] = firstByte_;
      ++nextFree_;
      // With a minimum code size of 2, nextFree_ reaching 8 turns 3 bits and mask 7 into 4 bits
      // and mask 7 + 8 = 15. At 4096 the size stays at 12 bits.
      if ((nextFree_ & codeMask_) == 0 && nextFree_ < kMaxCodes) {
        ++codeSize_;
        codeMask_ += nextFree_;
      }
    }
    oldCode_ = incoming;
    return true;
  }
}

Image* GifReader::Decode() {
  uint8_t header[13];
  if (!source_.ReadAll(header, 6)) return nullptr;
  if (std::memcmp(header, "GIF87", 5) != 0 && std::memcmp(header, "GIF89", 5) != 0) return nullptr;
  if (!source_.ReadAll(header + 6, 7)) return nullptr;
  std::vector<uint8_t> globalTable;
  if ((header[10] & 0x80) != 0) {
    // A size field of 1 gives 3 << 2 = 12 bytes, four colours of three bytes.
    globalTable.resize(3u << ((header[10] & 7) + 1));
    if (!source_.ReadAll(globalTable.data(), globalTable.size())) return nullptr;
  }
  for (;;) {
    uint8_t introducer = 0;
    if (!source_.ReadAll(&introducer, 1) || introducer == ';') return nullptr;
    if (introducer == '!') SkipExtension();
    if (introducer == ',') break;
  }
  uint8_t descriptor[9];
  if (!source_.ReadAll(descriptor, sizeof(descriptor))) return nullptr;
  const int width = descriptor[4] | descriptor[5] << 8;
  const int height = descriptor[6] | descriptor[7] << 8;
  const uint8_t flags = descriptor[8];
  if (width == 0 || height == 0) return nullptr;
  // The product is taken in 64 bits because 65535 x 65535 does not fit in an int.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > maxPixels_) return nullptr;
  std::vector<uint8_t> localTable;
  if ((flags & 0x80) != 0) {
    localTable.resize(3u << ((flags & 7) + 1));
    if (!source_.ReadAll(localTable.data(), localTable.size())) return nullptr;
  }
  const std::vector<uint8_t>& table = (flags & 0x80) != 0 ? localTable : globalTable;
  // Indices beyond the table in use read as transparent black.
  uint32_t colors[256] = {};
  for (size_t i = 0; i < table.size() / 3 && i < 256; ++i)
    colors[i] = 0xFF000000u | table[i * 3] << 16 | table[i * 3 + 1] << 8 | table[i * 3 + 2];
  // This has to follow the loop, which would make the entry opaque again.
  if (transparent_ >= 0) colors[transparent_] = 0;

  uint8_t m = 0;
  if (!source_.ReadAll(&m, 1)) return nullptr;
  // Code sizes above 12 bits cannot be decoded; such an image stays blank.
  const bool decodable = m <= 11;
  minCodeSize_ = m;
  auto image = std::make_unique<Image>();
  if (!image->Allocate(width, height)) return nullptr;
  if (!decodable) return image.release();
  clear_ = 1 << m;
  end_ = clear_ + 1;
  nextFree_ = clear_ + 2;
  codeSize_ = m + 1;
  codeMask_ = (1 << codeSize_) - 1;
  oldCode_ = -1;
  for (int code = 0; code < clear_; ++code) {
    prefix_[code] = 0;
    suffix_[code] = static_cast<uint8_t>(code);
  }

  static constexpr int kPassStart[4] = {0, 4, 2, 1};
  static constexpr int kPassStep[4] = {8, 8, 4, 2};
  const bool interlaced = (flags & 0x40) != 0;
  int row = 0;
  int pass = 0;
  for (int done = 0; done < height; ++done) {
    uint32_t* out = image->bits + static_cast<size_t>(row) * static_cast<size_t>(width);
    bool stopped = false;
    for (int x = 0; x < width; ++x) {
      // What a string leaves on the stack at the end of a row starts the next row.
      while (stackTop_ == 0) {
        if (!ProduceCode()) {
          stopped = true;
          break;
        }
      }
      if (stopped) break;
      out[x] = colors[stack_[--stackTop_]];
    }
    if (stopped) break;
    if (!interlaced) {
      ++row;
    } else {
      row += kPassStep[pass];
      // A low image has no rows in some passes, so several may be skipped at once. Height 5 fills
      // the rows 0, 4, 2, 1, 3.
      while (row >= height && pass < 3) {
        ++pass;
        row = kPassStart[pass];
      }
    }
  }
  return image.release();
}

}  // namespace

Image* DecodeGIF(ImageSource& source, uint64_t maxPixels) {
  // The tables and the stack take over 16 KB, so the reader is kept on the heap.
  auto reader = std::make_unique<GifReader>(source, maxPixels);
  return reader->Decode();
}

Image* LoadGIFImage(const std::string& fileName) {
  PakImageSource source(fileName.c_str());
  if (!source.IsOpen()) return nullptr;
  return DecodeGIF(source);
}

}  // namespace Quib::ImageLib
