#include "platform/headless/headless_audio_output.h"

#include <atomic>
#include <utility>

namespace platform {
namespace {
std::atomic<HeadlessAudioOutput*> gCurrent{nullptr};
}  // namespace

HeadlessAudioOutput::HeadlessAudioOutput() { gCurrent.store(this); }

HeadlessAudioOutput::~HeadlessAudioOutput() {
  HeadlessAudioOutput* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

bool HeadlessAudioOutput::Start(Source source) {
  source_ = std::move(source);
  return true;
}

void HeadlessAudioOutput::Stop() { source_ = nullptr; }

std::vector<int16_t> HeadlessAudioOutput::Pull(size_t frames) {
  std::vector<int16_t> out(frames * 2, 0);
  if (source_) source_(out.data(), frames);
  return out;
}

HeadlessAudioOutput* HeadlessAudioOutput::Current() { return gCurrent.load(); }

void InstallHeadlessAudio() {
  SetAudioOutputFactory([] { return std::make_unique<HeadlessAudioOutput>(); });
}

}  // namespace platform
