#pragma once
// The one writer of demo files. The end of a recording and the crash path
// write the same bytes through it; the crash path runs in a signal handler,
// where nothing may take memory, so the bytes go piece by piece to a sink.
#include <cstddef>
#include <cstdint>

namespace Quib {

class QuibAppBase;

inline constexpr uint32_t kDemoSignature = 0x42BEEF78;
// 3: the file ends in a CRC-32 trailer (demo_file_check.h).
inline constexpr int kDemoVersion = 3;

// Where the bytes of a demo file go, in order.
class DemoByteSink {
 public:
  virtual void Put(const void* data, size_t size) = 0;

 protected:
  ~DemoByteSink() = default;
};

// The recording so far as a whole demo file: the header, the markers, the
// events and the trailer. Takes no memory.
void WriteDemoBytes(const QuibAppBase& app, DemoByteSink& sink);

}  // namespace Quib
