/*
 * Keeps one process-wide pointer to the current manager and, in each manager, a list of holders
 * without duplicates. The pointer does not own its manager: set_instance replaces it without
 * deleting the old one.
 */
#include "tandel/gui/visual_holders_manager.h"

#include <algorithm>

namespace orvan::tandel {

namespace {
TandelVisualHoldersManager* g_instance = nullptr;
}

TandelVisualHoldersManager* TandelVisualHoldersManager::instance() { return g_instance; }
void TandelVisualHoldersManager::set_instance(TandelVisualHoldersManager* manager) {
  g_instance = manager;
}

TandelVisualHoldersManager::~TandelVisualHoldersManager() {
  // A manager destroyed after another took its place must leave the newer pointer alone.
  if (g_instance == this) g_instance = nullptr;
}

void TandelVisualHoldersManager::register_holder(RectanglePropertyHolderBase* holder) {
  if (std::find(holders_.begin(), holders_.end(), holder) == holders_.end())
    holders_.push_back(holder);
}

void TandelVisualHoldersManager::unregister_holder(RectanglePropertyHolderBase* holder) {
  holders_.erase(std::remove(holders_.begin(), holders_.end(), holder), holders_.end());
}

}  // namespace orvan::tandel
