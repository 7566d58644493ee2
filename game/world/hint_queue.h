#pragma once
// One-time hints: objects queue a hint under the key of the screen that
// should show it; that screen shows what waits for its key when it is on
// top. A profile sees each hint at most once.

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "libs/core/point2.h"

namespace orvan::io {
class IStream;
class OStream;
}  // namespace orvan::io

namespace orvan::velmora {

class User;

class HintQueue {
 public:
  // Makes the hint's screen (pointing its balloon at `balloon` when a
  // position is stored), pushes it as a modal screen and answers it. The
  // queue owns the screen until the next show_pending.
  using ShowHint =
      std::function<std::shared_ptr<void>(const std::string& hint, const math::Point2<int>* balloon)>;

  // False, and nothing changes, when the key's list holds the hint already.
  bool enqueue(const std::string& key, const std::string& hint);
  void set_hint_position(const std::string& key, const std::string& hint,
                         const math::Point2<int>& point);

  // Lets go of the screen shown before, then takes the key's hints from the
  // front until one is shown: hints the profile has seen are dropped, and
  // the first unseen one counts as seen. True when a screen was pushed
  // (never while hints are disabled).
  bool show_pending(User& user, const std::string& key, const ShowHint& show);

  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled) { enabled_ = enabled; }

  const std::map<std::string, std::list<std::string>>& queues() const { return queues_; }
  bool holds_screen() const { return screen_ != nullptr; }

  void write(io::OStream& out) const;
  // A version 0 record leaves hints enabled.
  void read(io::IStream& in);

 private:
  bool show_(User& user, const std::string& key, const std::string& hint, const ShowHint& show);

  std::shared_ptr<void> screen_;
  bool enabled_ = true;
  std::map<std::string, std::list<std::string>> queues_;
  std::map<std::string, std::map<std::string, math::Point2<int>>> positions_;
};

}  // namespace orvan::velmora
