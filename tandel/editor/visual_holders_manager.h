#pragma once
// The in-game editor of the rectangle holders. Holders join its list while
// an editor instance exists; when open, a transparent widget over the whole
// window outlines the holder under the mouse, drags and nudges holders with
// undo and redo, opens the property window on a holder's group and passes
// keys to the editing listeners of the selected groups.

#include <memory>
#include <vector>

namespace orvan::tandel {

class RectanglePropertyHolderBase;
class TandelVisualHoldersEventListener;

class TandelVisualHoldersManager {
 public:
  class Impl;

  // Null when no editor exists.
  static TandelVisualHoldersManager* instance();
  static void set_instance(TandelVisualHoldersManager* manager);
  // An editor exists and is open: the game takes no input meanwhile.
  static bool is_editing();

  TandelVisualHoldersManager();
  // Takes an open editor's widget out of the tree and deletes it, unless the
  // application deleted it with the widget tree at shut-down.
  ~TandelVisualHoldersManager();
  TandelVisualHoldersManager(const TandelVisualHoldersManager&) = delete;
  TandelVisualHoldersManager& operator=(const TandelVisualHoldersManager&) = delete;

  // A holder registered again moves to the end of the list.
  void register_holder(RectanglePropertyHolderBase* holder);
  // Also drops it from the hover, the drag and the history.
  void unregister_holder(RectanglePropertyHolderBase* holder);
  void add_listener(RectanglePropertyHolderBase* holder,
                    const std::shared_ptr<TandelVisualHoldersEventListener>& listener);
  const std::vector<RectanglePropertyHolderBase*>& holders() const;

  // Over the application's whole window, on top of its widgets.
  void open();
  void close();
  bool is_open() const;
  // Ctrl+H: closes an open editor, else opens it.
  void toggle();

  Impl& impl() { return *impl_; }

 private:
  Impl* impl_;
};

}  // namespace orvan::tandel
