#pragma once
// Screens that give up their holder while the screen system is still
// popping them are kept here until the pop is over: the next update of a
// front-end screen, or the release sequence at exit, destroys them.

#include <memory>

namespace orvan::tandel {
class BasicScreen;
}

namespace orvan::velmora {

// Takes the holder's screen (the holder is left empty).
void release_later(std::shared_ptr<tandel::BasicScreen>& holder);
// Destroys the screens kept so far.
void release_deferred_screens();

}  // namespace orvan::velmora
