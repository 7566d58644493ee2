#pragma once
// One-time hints: objects queue a hint under the key of the screen that
// should show it; that screen shows what waits for its key when it is on
// top. A profile sees each hint at most once.

#include <functional>
#include <list>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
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
  // Whether an unseen hint may show now; one that may not keeps its place
  // in its list while the hints behind it go ahead.
  using MayShow = std::function<bool(const std::string& hint)>;

  // A hint whose screen has closed and what stood when it did: the screens
  // hold the next hint until the player has done what it asked. Not saved.
  struct Asked {
    std::string hint;
    std::string key;
    int beds = 0;
    std::uint64_t clicks = 0;
  };

  // False, and nothing changes, when the key's list holds the hint already.
  bool enqueue(const std::string& key, const std::string& hint);
  void set_hint_position(const std::string& key, const std::string& hint,
                         const math::Point2<int>& point);

  // Lets go of the screen shown before, then takes the key's hints from the
  // front until one is shown: hints the profile has seen are dropped, and
  // the first unseen one that may show counts as seen. True when a screen was pushed
  // (never while hints are disabled).
  bool show_pending(User& user, const std::string& key, const ShowHint& show,
                    const MayShow& may_show = {});
  // Lets go of the screen shown before.
  void release_screen() {
    screen_.reset();
    shown_hint_.clear();
  }
  // The hint of the screen held now ("" when none).
  const std::string& shown_hint() const { return shown_hint_; }
  std::optional<Asked>& asked() { return asked_; }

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
  std::string shown_hint_;
  std::optional<Asked> asked_;
  bool enabled_ = true;
  std::map<std::string, std::list<std::string>> queues_;
  std::map<std::string, std::map<std::string, math::Point2<int>>> positions_;
};

}  // namespace orvan::velmora
