// Flying effects on the field: one update and one draw of each of 5 effects
// in flight, each with an emitter of 100 particles a second, as the farm
// field runs them every tick of 33 ms.
#include <benchmark/benchmark.h>

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "framework/app/quib_app_base.h"
#include "framework/graphics/graphics.h"
#include "framework/graphics/memory_image.h"
#include "framework/imagelib/image_file.h"
#include "game/world/effects_object.h"
#include "libs/properties/property_file.h"
#include "libs/properties/property_manager_registry.h"
#include "libs/properties/tandel_property_holder.h"
#include "platform/testing/temp_folder.h"
#include "tandel/skin/skin.h"

namespace {

using orvan::velmora::EffectsObject;
namespace fs = std::filesystem;

// Parent folders come first, because an ofstream does not create them. The temporary stream is
// destroyed at the end of its statement, so the file is flushed and closed before anything reads
// it.
void write(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a 128-byte record that stays zero except where a field is set. put stores a float low
// byte first: 0.5 is 0x3F000000 and becomes 00 00 00 3F.
std::string description() {
  std::string bytes(128, '\0');
  auto put = [&bytes](std::size_t at, float value) {
    const uint32_t word = std::bit_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(word >> (8 * i));
  };
  // Set as a single byte, not through put: this field is no float, and the zero bytes after it
  // stay as they are.
  bytes[4] = 100;  // particles a second
  put(8, -1.0f);   // without end
  put(12, 0.5f);
  put(16, 1.0f);
  put(36, 200.0f);  // speed max
  put(64, 1.0f);
  put(68, 0.5f);
  // Eight floats, at offsets 88 to 116.
  for (std::size_t at = 88; at < 120; at += 4) put(at, 1.0f);
  return bytes;
}

void BM_EffectsInFlight(benchmark::State& state) {
  // Declared before the folder switch, so it is destroyed after it: the old current folder is back
  // before the temporary one goes.
  platform::test_support::TempFolder folder("effects_bench");
  platform::test_support::ScopedCurrentFolder here(folder.Path());
  Quib::QuibAppBase app;
  orvan::properties::PropertyManagerRegistry registry;
  write(fs::path(folder.Path()) / "xml/skin.xml",
        "<root><effects><product><particles path=\"fx/dot.png\" psi=\"fx/dot.psi\"/>"
        "</product></effects></root>");
  write(fs::path(folder.Path()) / "data/fx/dot.psi", description());
  Quib::ImageLib::Image dot;
  // Both early returns come before the registry pointer and the skin are set, so they leave no
  // global state to undo.
  if (!dot.Allocate(8, 8)) {
    state.SkipWithError("no picture");
    return;
  }
  for (int i = 0; i < 64; ++i) dot.bits[i] = 0xFFFFFFFF;
  fs::create_directories(fs::path(folder.Path()) / "data/fx");
  if (!Quib::ImageLib::WritePNGImage((fs::path(folder.Path()) / "data/fx/dot.png").string(), dot)) {
    state.SkipWithError("no picture");
    return;
  }
  registry[orvan::properties::common_property_manager_id] =
      std::make_shared<orvan::tandel::TandelPropertyManager>();
  registry[orvan::properties::lang_property_manager_id] =
      std::make_shared<orvan::tandel::TandelPropertyManager>();
  // The global keeps a pointer to a local object, so it must be cleared before this function
  // returns.
  orvan::properties::set_property_manager_registry(&registry);
  orvan::tandel::set_skin_file_path("xml/skin.xml");
  orvan::tandel::set_skin_language_file("");
  // Needs the files on disk, the registry and the skin path, hence its place after all of them.
  orvan::tandel::create_skin(nullptr);
  {
    orvan::tandel::TandelPropertyHolder holder("root/effects/product", true);
    holder.value("time", "1");
    holder.group()->find_own_property("time")->set_value("1");
  }

  std::vector<std::unique_ptr<EffectsObject>> effects;
  // Fills the five slots so that launch can index them; launch replaces each object before the
  // timed loop starts.
  for (int i = 0; i < 5; ++i) effects.push_back(std::make_unique<EffectsObject>("product"));
  // Starts a flight with a new object, so no particles or elapsed time carry over. Start points
  // are 120 apart: effect 0 flies from x 100 to 160, effect 4 from 580 to 640, all inside the 800
  // x 600 image.
  auto launch = [&effects](std::size_t i) {
    const float x = 100.0f + 120.0f * static_cast<float>(i);
    effects[i] = std::make_unique<EffectsObject>("product");
    effects[i]->set_path({x, 500.0f}, {x + 60.0f, 40.0f});
  };
  for (std::size_t i = 0; i < effects.size(); ++i) launch(i);
  Quib::MemoryImage screen;
  screen.Create(800, 600);
  Quib::Graphics g(&screen);
  for (auto _ : state) {
    for (std::size_t i = 0; i < effects.size(); ++i) {
      // Checked before the update, so a finished effect is replaced, not advanced further. The
      // relaunch is part of the measured time.
      if (effects[i]->elapsed() > effects[i]->time()) launch(i);
      effects[i]->update(0.033f);
      effects[i]->draw(g);
    }
  }
  // The rate flag divides by time and the invert flag turns that over, giving seconds per effect:
  // 5000 effects in 0.05 s give 0.00001, which is 10 us. The benchmark's own time covers all five
  // effects.
  state.counters["us_per_effect"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * static_cast<double>(effects.size()),
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // Teardown reverses the set-up: effects first, then the skin, then the registry pointer.
  effects.clear();
  orvan::tandel::destroy_skin();
  orvan::properties::set_property_manager_registry(nullptr);
}
BENCHMARK(BM_EffectsInFlight)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
