#pragma once
// The in-game editor's list of rectangle holders. Only the list lives here:
// holders join it while an editor instance exists.

#include <vector>

namespace orvan::tandel {

class RectanglePropertyHolderBase;

class TandelVisualHoldersManager {
 public:
  // Null when no editor exists.
  static TandelVisualHoldersManager* instance();
  static void set_instance(TandelVisualHoldersManager* manager);

  virtual ~TandelVisualHoldersManager();
  virtual void register_holder(RectanglePropertyHolderBase* holder);
  virtual void unregister_holder(RectanglePropertyHolderBase* holder);
  const std::vector<RectanglePropertyHolderBase*>& holders() const { return holders_; }

 private:
  std::vector<RectanglePropertyHolderBase*> holders_;
};

}  // namespace orvan::tandel
