/*
 * Streams a recording to a sink in one pass. Everything but the final four bytes goes through
 * SummedSink, which extends a CRC-32 as it forwards, so the finished file never has to be held or
 * read back. Numbers are split into bytes by shifts, which makes them little-endian on any
 * machine. DemoTrailerMatches checks the result, so both must agree on which bytes the sum covers.
 */
#include "framework/app/demo_file_writer.h"

#include <zlib.h>

#include <algorithm>
#include <string>

#include "framework/app/demo_file_check.h"
#include "framework/app/quib_app_base.h"
#include "framework/util/buffer.h"

namespace Quib {
namespace {

// Hands the bytes on and sums every one of them for the trailer.
class SummedSink {
 public:
  explicit SummedSink(DemoByteSink& sink) : sink_(sink), crc_(crc32(0L, Z_NULL, 0)) {}
  void Bytes(const void* data, size_t size) {
    const auto* at = static_cast<const Bytef*>(data);
    for (size_t left = size; left > 0;) {
      // zlib takes the length as a 32-bit count.
      const uInt piece = left > 0x40000000u ? 0x40000000u : static_cast<uInt>(left);
      crc_ = crc32(crc_, at, piece);
      at += piece;
      left -= piece;
    }
    sink_.Put(data, size);
  }
  void Long(uint32_t v) {
    const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                          static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Bytes(b, 4);
  }
  void Short(uint32_t v) {
    const uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Bytes(b, 2);
  }
  // A 16-bit length and the bytes, as Buffer::WriteString writes them.
  void Text(const std::string& text, size_t longest) {
    // Longer text is cut here. Short keeps only the low 16 bits, so `longest` must not exceed
    // 65535 or the stored length would not match the bytes.
    const size_t length = std::min(text.size(), longest);
    Short(static_cast<uint32_t>(length));
    Bytes(text.data(), length);
  }
  uint32_t Sum() const { return static_cast<uint32_t>(crc_); }

 private:
  DemoByteSink& sink_;
  uLong crc_;
};

}  // namespace

void WriteDemoBytes(const QuibAppBase& app, DemoByteSink& sink) {
  constexpr size_t kLongestMarker = Buffer::kMaxStringLength;
  SummedSink out(sink);
  out.Long(kDemoSignature);
  out.Long(kDemoVersion);
  out.Long(static_cast<uint32_t>(app.randomSeed));
  out.Text(app.productVersion, 255);
  // The block size precedes the block, so it is worked out first, with the same cut that Text
  // makes. It starts at 4 for the marker count; names of 3 and 5 bytes then give 4 + 9 + 11 = 24.
  uint32_t markerBytes = 4;
  for (const QuibAppBase::DemoMarker& marker : app.demoMarkers)
    markerBytes += 2 + static_cast<uint32_t>(std::min(marker.name.size(), kLongestMarker)) + 4;
  out.Long(markerBytes);
  out.Long(static_cast<uint32_t>(app.demoMarkers.size()));
  for (const QuibAppBase::DemoMarker& marker : app.demoMarkers) {
    out.Text(marker.name, kLongestMarker);
    out.Long(static_cast<uint32_t>(marker.update));
  }
  out.Long(static_cast<uint32_t>(app.updateCount));
  out.Bytes(app.demoBuffer.Data(), static_cast<size_t>(app.demoBuffer.SizeInBytes()));
  // The trailer's sum covers its tag too.
  out.Bytes(kDemoTrailerTag, sizeof kDemoTrailerTag);
  const uint32_t sum = out.Sum();
  const uint8_t b[4] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8),
                        static_cast<uint8_t>(sum >> 16), static_cast<uint8_t>(sum >> 24)};
  // Goes past SummedSink, since the sum covers only what stands before it.
  sink.Put(b, 4);
}

}  // namespace Quib
