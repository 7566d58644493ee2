// Reads the input as an animation file, with and without exceptions, then
// plays it, draws it into a small image and asks every query. Nothing may
// leak, crash, hang or write outside the image.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "animation/a3d/animation.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "framework/rasterizer/triangle_routines.h"
#include "fuzz/support/input_buf.h"
#include "libs/core/log_channel.h"
#include "libs/io/istream.h"

namespace {

using orvan::io::IStream;
using orvan::io::Stream;
using orvan::tandel::a3d::Animation;

class QuietSink : public orvan::LogSink {
 public:
  orvan::LogEntry open_entry(const orvan::LogChannel&, int) override { return {}; }
};

void read_and_play(const std::uint8_t* data, std::size_t size, Stream::State mask) {
  // Built on the first call and shared by all later inputs. Its alpha of 0x80 makes the texture
  // half transparent.
  static auto texture = [] {
    auto image = std::make_shared<Quib::MemoryImage>(nullptr);
    const std::vector<std::uint32_t> pixels(16, 0x80FF8040);
    image->SetBits(pixels.data(), 4, 4, true);
    return image;
  }();
  Animation animation;
  {
    fuzzing::InputBuf<std::streambuf> buf(data, size);
    IStream in(&buf);
    // With a mask of 0 a failed read only sets state bits, and whatever was read so far is played
    // below; with the default mask it throws and the input ends there.
    in.exceptions(mask);
    try {
      in.read_header();
      read_animation(in, animation);
    } catch (const orvan::Exception&) {
      return;
    }
  }
  for (auto& mesh : animation.meshes) {
    // No texture is loaded from disk: each name in the input gets the shared image, which keeps
    // both lists the same length.
    mesh.material.textures.assign(mesh.material.texture_names.size(), texture);
    mesh.material.current_texture = texture;
  }
  Quib::MemoryImage screen(nullptr);
  const std::vector<std::uint32_t> clear(64 * 48, 0xFF000000);
  screen.SetBits(clear.data(), 64, 48, true);
  Quib::Graphics g(&screen);
  for (float t : {0.0f, 0.5f, 3.7f, -1.0f}) {
    animation.render(g, 8, 40, t);
    animation.bounds(t);
    for (const auto& [name, track] : animation.tracks) animation.track_position(name, t);
  }
  animation.duration();
  animation.color_at(3, 3, 1.0f);
  // The word just after the last pixel must still hold the sentinel; the abort turns an overrun
  // into a crash that the fuzzer reports.
  if (screen.GetBits()[screen.PixelCount()] != Quib::MemoryImage::kSentinel) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static QuietSink sink;
  // A static initializer runs once per process, and the comma operator keeps the order: the quiet
  // sink is in place before the drawing setup.
  static bool ready = (orvan::set_log_sink(&sink), Quib::InitTriangleRoutines(),
                       Quib::InstallSoftwareRasterizer(), true);
  (void)ready;
  read_and_play(data, size, 0);
  read_and_play(data, size, Stream::default_exceptions);
  return 0;
}
