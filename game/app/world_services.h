#pragma once
// The services the world library takes from the application: the image
// cache and skin for item pictures and shop spots, the data documents of
// items and skills, the high-score files and the profile's medal list.

namespace orvan::velmora {

// Installs them all; the application does it when it is made. Each looks
// its service up when used, so the skin and folders may come later.
void install_world_services();

}  // namespace orvan::velmora
