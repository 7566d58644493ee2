// Reads the input as a particle description file, then lets an emitter of it
// run and draw in both display modes, so whatever numbers the file holds go
// through every step and drawing path.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/graphics/graphics.h"
#include "framework/graphics/image_host.h"
#include "framework/graphics/memory_image.h"
#include "framework/rasterizer/triangle_rasterizer.h"
#include "fuzz/support/memory_file.h"
#include "platform/warning.h"
#include "tandel/particles/particle_description.h"
#include "tandel/particles/particle_manager.h"
#include "tandel/particles/particle_random.h"

namespace {

struct Host : Quib::ImageHost {
  bool three_d = false;
  bool Is3DMode() override { return three_d; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static fuzzing::MemoryFile file("psi_fuzz");
  // The real triangle rasterizer draws the 3-D mode's particles (the default one only records).
  static const bool ready = [] {
    platform::SetWarningSink([](std::string_view) {});
    Quib::InstallSoftwareRasterizer();
    return true;
  }();
  (void)ready;
  const orvan::tandel::ParticleDescription d =
      orvan::tandel::load_particle_description(file.Hold(data, size));

  Host host;
  auto image = std::make_shared<Quib::MemoryImage>();
  image->Create(5, 5);
  Quib::MemoryImage target;
  target.Create(48, 48);
  orvan::tandel::seed_particle_random(1);
  orvan::tandel::ParticleManager manager;
  orvan::tandel::ParticleEmitter* e = manager.spawn(image, d, 20.0f, 20.0f);
  for (int step = 0; step < 40 && manager.is_alive(e); ++step) {
    if (step % 7 == 3) e->move_to(20.0f + step, 20.0f - step, step % 2 == 0);
    manager.update(orvan::tandel::ParticleManager::step);
    if (step % 10 == 9) {
      host.three_d = !host.three_d;
      Quib::Graphics g(&target);
      manager.draw(g);
    }
  }
  return 0;
}
