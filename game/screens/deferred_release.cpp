#include "game/screens/deferred_release.h"

#include <utility>
#include <vector>

#include "tandel/controls/basic_screen.h"

namespace orvan::velmora {
namespace {

std::vector<std::shared_ptr<tandel::BasicScreen>>& kept() {
  static std::vector<std::shared_ptr<tandel::BasicScreen>> screens;
  return screens;
}

}  // namespace

void release_later(std::shared_ptr<tandel::BasicScreen>& holder) {
  if (holder) kept().push_back(std::move(holder));
  holder.reset();
}

void release_deferred_screens() {
  // A destructor may release another screen: take the list first.
  std::vector<std::shared_ptr<tandel::BasicScreen>> dying;
  dying.swap(kept());
  dying.clear();
}

}  // namespace orvan::velmora
