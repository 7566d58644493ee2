#pragma once
// Screens of the screen layer show ".a3d" scenes as backgrounds through a
// loader that this layer installs, the screen layer lying below it.

#include <string>

#include "animation/a3d/texture_lookup.h"

namespace orvan::tandel::a3d {

// Animation textures found by the language skin's image rules (its
// language folder first, every image format the application reads); with
// no skin yet, through the pak file interface.
class SkinImageSource : public ImageSource {
 public:
  ImagePtr image_file(const std::string& path, bool no_cache) override;

 private:
  PakImageSource fallback_;
};

// From now on a screen background names an animation file, and animation
// textures are looked up through the skin.
void install_background_animation_loader();

}  // namespace orvan::tandel::a3d
