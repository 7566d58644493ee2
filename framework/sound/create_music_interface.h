#pragma once
#include <memory>

#include "framework/sound/music_interface.h"

namespace Quib {

// The music interface the application uses: the silent base without a window,
// else the back end over the sample engine (useFMod) or the channel engine.
// When the engine cannot be made, the silent base (and one warning).
std::unique_ptr<MusicInterface> CreateMusicInterface(void* window, bool useFMod);

}  // namespace Quib
