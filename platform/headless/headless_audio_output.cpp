/*
 * Pulls sound from the mixer's source without a device, either because the virtual clock has moved
 * on (CatchUp) or because a caller asks (Pull). Under a virtual clock both add to one count of
 * played frames, so a pulled stretch is not rendered again. Play and Anchor take no lock
 * themselves and rely on the caller holding mutex_.
 */
#include "platform/headless/headless_audio_output.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "platform/audio_mixer.h"

namespace platform {
namespace {
std::atomic<HeadlessAudioOutput*> gCurrent{nullptr};
}  // namespace

HeadlessAudioOutput::HeadlessAudioOutput() { gCurrent.store(this); }

HeadlessAudioOutput::~HeadlessAudioOutput() {
  // Clears the pointer only if it still names this object, so destroying an older output leaves a
  // newer one current. The local copy is needed because a failed exchange writes into it.
  HeadlessAudioOutput* self = this;
  gCurrent.compare_exchange_strong(self, nullptr);
}

bool HeadlessAudioOutput::Start(Source source) {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = std::move(source);
  resting_ = false;
  Anchor(GetVirtualClock());
  return true;
}

void HeadlessAudioOutput::Anchor(VirtualClock* clock) {
  clock_ = clock;
  startUs_ = clock_ != nullptr ? clock_->NowUs() : 0;
  played_ = 0;
}

void HeadlessAudioOutput::Stop() {
  std::lock_guard<std::mutex> lock(mutex_);
  source_ = nullptr;
}

void HeadlessAudioOutput::CatchUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  VirtualClock* clock = GetVirtualClock();
  if (!source_ || clock == nullptr || resting_) return;
  const uint64_t now = clock->NowUs();
  if (clock != clock_ || now < startUs_) {
    // A new clock (or one set back): played from here on.
    Anchor(clock);
    return;
  }
  // Counted from the anchor each time, so rounding does not add up: at 44100 frames a second, ten
  // steps of 1 ms give 441 frames, not ten times 44.
  const uint64_t due = (now - startUs_) * kAudioOutputRate / 1000000;
  if (due > played_) Play(due - played_);
}

void HeadlessAudioOutput::Play(uint64_t frames) {
  constexpr size_t kChunk = 4096;
  int16_t scratch[2 * kChunk];
  while (frames > 0 && !resting_) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(frames, kChunk));
    // Called with mutex_ held, so the source must not call back into a method that locks it. The
    // chunk in which it asks for rest still counts as played.
    resting_ = !source_(scratch, n);
    frames -= n;
    played_ += n;
  }
}

void HeadlessAudioOutput::Wake() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!resting_) return;
  resting_ = false;
  // Due from now: the time it rested was not played.
  Anchor(GetVirtualClock());
}

uint64_t HeadlessAudioOutput::RestedFrames() const {
  std::lock_guard<std::mutex> lock(mutex_);
  VirtualClock* clock = GetVirtualClock();
  if (!resting_ || clock == nullptr || clock != clock_ || clock->NowUs() < startUs_) return 0;
  const uint64_t due = (clock->NowUs() - startUs_) * kAudioOutputRate / 1000000;
  return due > played_ ? due - played_ : 0;
}

bool HeadlessAudioOutput::Resting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return resting_;
}

std::vector<int16_t> HeadlessAudioOutput::Pull(size_t frames) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Filled with zeros first, so a stopped or resting output gives silence of the full length.
  std::vector<int16_t> out(frames * 2, 0);
  if (source_ && !resting_) {
    resting_ = !source_(out.data(), frames);
    if (clock_ != nullptr) played_ += frames;
  }
  return out;
}

HeadlessAudioOutput* HeadlessAudioOutput::Current() { return gCurrent.load(); }

void InstallHeadlessAudio() {
  SetAudioOutputFactory([] { return std::make_unique<HeadlessAudioOutput>(); });
}

}  // namespace platform
