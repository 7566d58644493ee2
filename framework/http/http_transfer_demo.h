#pragma once
#include <cstdint>
#include <string>

namespace Quib {

// The demo recorder as transfers see it. The application installs one with
// HTTPTransfer::SetDemo; without one, transfers neither record nor replay.
class HTTPTransferDemo {
 public:
  virtual ~HTTPTransferDemo() = default;
  // During playback no socket is opened: the recorded states come back instead.
  virtual bool IsPlaying() = 0;
  // Writes a state change of transfer `id`; false when nothing is recorded.
  virtual bool RecordState(int32_t id, int state, const std::string& content) = 0;
  // Playback: when the record due at the current update is a state of
  // transfer `id`, consumes it and answers its state and content. A record of
  // another transfer stays unread, waiting for its own.
  virtual bool ReplayState(int32_t id, int& state, std::string& content) = 0;
};

}  // namespace Quib
