#pragma once
// What tells a demo file read whole from one cut short or changed: newer
// files end in a CRC-32 of every byte before it; the events of any file
// must end where its bytes do, within the length its header gives.
#include <cstddef>
#include <cstdint>
#include <string>

namespace Quib {

// "VCRC" followed by the CRC-32 (little-endian) of everything before it.
inline constexpr size_t kDemoTrailerSize = 8;
inline constexpr char kDemoTrailerTag[4] = {'V', 'C', 'R', 'C'};
// Whether the last kDemoTrailerSize bytes are a trailer matching the rest.
bool DemoTrailerMatches(const uint8_t* data, size_t size);

// Walks the recorded events as playback reads them: empty when they end
// with the bytes (no event cut off, no more than the padding of the last
// byte left) and none lies past `length` updates; else what is wrong.
std::string DemoEventsFault(const uint8_t* events, size_t size, int64_t length);

}  // namespace Quib
