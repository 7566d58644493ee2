#pragma once
// Screens of the screen layer show ".a3d" scenes as backgrounds through a
// loader that this layer installs, the screen layer lying below it.

namespace orvan::tandel::a3d {

// From now on a screen background names an animation file.
void install_background_animation_loader();

}  // namespace orvan::tandel::a3d
