#pragma once
#include "framework/http/http_transfer_demo.h"

namespace Quib {

// HTTP transfers record their state changes into the application's demo and,
// when one is played back, take them from it.
class AppTransferDemo : public HTTPTransferDemo {
 public:
  bool IsPlaying() override;
  bool RecordState(int32_t id, int state, const std::string& content) override;
  bool ReplayState(int32_t id, int& state, std::string& content) override;
};

}  // namespace Quib
