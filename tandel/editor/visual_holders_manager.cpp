/*
 * Keeps the list of rectangle holders and opens or closes the editor widget that works on them.
 * The work is done by Impl, which is owned here through a raw pointer but also sits in the
 * application's widget tree while open, so either side may delete it first. If the tree does,
 * ~Impl nulls impl_, which is why the methods here test it before use. g_instance merely points at
 * the current editor and owns nothing.
 */
#include "tandel/editor/visual_holders_manager.h"

#include <algorithm>

#include "framework/app/quib_app_base.h"
#include "framework/util/app_instance.h"
#include "framework/widgets/widget_manager.h"
#include "tandel/editor/visual_holders_event_listener.h"
#include "tandel/editor/visual_holders_manager_impl.h"

namespace orvan::tandel {

namespace {
TandelVisualHoldersManager* g_instance = nullptr;
}

TandelVisualHoldersManager* TandelVisualHoldersManager::instance() { return g_instance; }
void TandelVisualHoldersManager::set_instance(TandelVisualHoldersManager* manager) {
  g_instance = manager;
}

bool TandelVisualHoldersManager::is_editing() {
  return g_instance != nullptr && g_instance->is_open();
}

TandelVisualHoldersManager::TandelVisualHoldersManager() : impl_(new Impl(this)) {}

TandelVisualHoldersManager::~TandelVisualHoldersManager() {
  if (g_instance == this) g_instance = nullptr;
  // Gone already when the widget manager deleted it with the widget tree.
  if (impl_ == nullptr) return;
  // Stops ~Impl from writing back into this facade, and the widget leaves the tree before the
  // delete so that the tree keeps no dangling pointer.
  impl_->owner = nullptr;
  if (impl_->open && impl_->widgetManager != nullptr) impl_->widgetManager->RemoveWidget(impl_);
  delete impl_;
}

void TandelVisualHoldersManager::register_holder(RectanglePropertyHolderBase* holder) {
  if (impl_ == nullptr) return;
  // Besides avoiding a duplicate entry, this passes through Impl::forget, so a holder registered
  // again also loses its listeners and its part in the history.
  unregister_holder(holder);
  impl_->holders.push_back(holder);
}

void TandelVisualHoldersManager::unregister_holder(RectanglePropertyHolderBase* holder) {
  if (impl_ == nullptr) return;
  auto& holders = impl_->holders;
  auto it = std::find(holders.begin(), holders.end(), holder);
  if (it == holders.end()) return;
  impl_->forget(holder);
  holders.erase(it);
}

void TandelVisualHoldersManager::add_listener(
    RectanglePropertyHolderBase* holder,
    const std::shared_ptr<TandelVisualHoldersEventListener>& listener) {
  if (impl_ == nullptr || !listener) return;
  // KeyDown sends the Shift state with every key but the Ctrl state only when Ctrl itself goes
  // down. A listener that joins while Ctrl is held must get it here.
  listener->set_ctrl_down(impl_->ctrl_down);
  impl_->listeners[holder].insert(listener);
}

const std::vector<RectanglePropertyHolderBase*>& TandelVisualHoldersManager::holders() const {
  // Static because a reference is returned and must outlive the call.
  static const std::vector<RectanglePropertyHolderBase*> none;
  return impl_ != nullptr ? impl_->holders : none;
}

void TandelVisualHoldersManager::open() {
  Quib::QuibAppBase* app = Quib::gQuibAppBase;
  if (impl_ == nullptr || impl_->open || app == nullptr || app->widgetManager == nullptr) return;
  impl_->Resize(0, 0, app->width, app->height);
  app->widgetManager->AddWidget(impl_);
  // Set before opening_steps(), so listeners told there that editing begins already find the
  // editor open.
  impl_->open = true;
  app->widgetManager->SetFocus(impl_);
  impl_->opening_steps();
}

void TandelVisualHoldersManager::close() {
  if (impl_ == nullptr || !impl_->open) return;
  if (Quib::WidgetManager* manager = impl_->widgetManager) manager->RemoveWidget(impl_);
  // Cleared before closing_steps(), so a listener that calls close() again from on_end_edit
  // returns at once.
  impl_->open = false;
  impl_->closing_steps();
}

bool TandelVisualHoldersManager::is_open() const { return impl_ != nullptr && impl_->open; }

void TandelVisualHoldersManager::toggle() {
  if (is_open())
    close();
  else
    open();
}

}  // namespace orvan::tandel
