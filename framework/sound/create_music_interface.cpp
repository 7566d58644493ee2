/*
 * Picks the music back end and falls back to the silent base, so a caller gets a usable object in
 * either case. The engine is acquired once just to learn whether it can be made, and that use is
 * given back after the back end is built.
 */
#include "framework/sound/create_music_interface.h"

#include "framework/sound/bass_music_interface.h"
#include "framework/sound/fmod_music_interface.h"
#include "platform/music_engine.h"
#include "platform/sample_engine.h"
#include "platform/warning.h"

namespace Quib {

std::unique_ptr<MusicInterface> CreateMusicInterface(void* window, bool useFMod) {
  if (!window) return std::make_unique<MusicInterface>();
  if (useFMod) {
    platform::SampleEngine* engine = platform::SampleEngine::Acquire();
    if (!engine) {
      platform::Warn("music: the sample engine is not available; music is silent");
      return std::make_unique<MusicInterface>();
    }
    auto music = std::make_unique<FModMusicInterface>(window);
    platform::SampleEngine::Release();
    return music;
  }
  // Probe the engine; the back end takes its own use.
  platform::MusicEngine* engine = platform::MusicEngine::Acquire();
  // Without this check the caller would get a back end that loads nothing, and no warning would
  // say why.
  if (!engine) {
    platform::Warn("music: the music engine is not available; music is silent");
    return std::make_unique<MusicInterface>();
  }
  auto music = std::make_unique<BassMusicInterface>(window);
  platform::MusicEngine::Release();
  return music;
}

}  // namespace Quib
