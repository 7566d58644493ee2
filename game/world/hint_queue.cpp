/*
 * Keeps hints waiting in order under a screen's key and, apart from them, the points their
 * balloons aim at. A hint enters through enqueue and leaves through show_pending, which takes
 * candidates from the front and passes them to show_. There the user's seen hints are checked and
 * extended, and the caller's function makes the screen. The held screen is shared state: show_
 * refuses while one is held, so show_pending lets it go first.
 */
#include "game/world/hint_queue.h"

#include <algorithm>

#include "game/world/user.h"
#include "libs/io/container_io.h"
#include "libs/io/istream.h"
#include "libs/io/ostream.h"
#include "libs/io/stream_primitives.h"

namespace orvan::velmora {

bool HintQueue::enqueue(const std::string& key, const std::string& hint) {
  // A new key gets an empty list here, and the push below fills it, so no key is left with an
  // empty list.
  std::list<std::string>& hints = queues_[key];
  if (std::find(hints.begin(), hints.end(), hint) != hints.end()) return false;
  hints.push_back(hint);
  return true;
}

void HintQueue::set_hint_position(const std::string& key, const std::string& hint,
                                  const math::Point2<int>& point) {
  positions_[key].insert_or_assign(hint, point);
}

bool HintQueue::show_pending(User& user, const std::string& key, const ShowHint& show,
                             const MayShow& may_show) {
  // Must come before the loop: with a screen still held, show_ would refuse hints already erased
  // from the list, and they would be lost.
  release_screen();
  auto found = queues_.find(key);
  if (found == queues_.end()) return false;
  bool shown = false;
  std::list<std::string>& hints = found->second;
  for (auto it = hints.begin(); !shown && it != hints.end();) {
    // A copy, because the erase below destroys the string in the list.
    const std::string hint = *it;
    // A seen hint skips the may_show question, so it is erased even when may_show would refuse it.
    if (may_show && !user.has_shown_hint(hint) && !may_show(hint)) {
      ++it;
      continue;
    }
    it = hints.erase(it);
    // While hints are disabled show_ still returns true after marking a hint as seen, which ends
    // the loop: one call uses up one unseen hint.
    shown = show_(user, key, hint, show);
  }
  // Waits until the loop is over, since `hints` refers into the entry erased here.
  if (hints.empty()) queues_.erase(found);
  return shown && enabled_;
}

bool HintQueue::show_(User& user, const std::string& key, const std::string& hint,
                      const ShowHint& show) {
  if (user.has_shown_hint(hint) || screen_) return false;
  user.add_shown_hint(hint);
  if (!enabled_) return true;
  const math::Point2<int>* balloon = nullptr;
  if (!key.empty()) {
    auto by_key = positions_.find(key);
    if (by_key != positions_.end()) {
      auto at = by_key->second.find(hint);
      if (at != by_key->second.end()) balloon = &at->second;
    }
  }
  if (show) screen_ = show(hint, balloon);
  shown_hint_ = screen_ ? hint : std::string();
  return true;
}

void HintQueue::write(io::OStream& out) const {
  // Version 1 means that the enabled flag follows the positions.
  out << std::int32_t{1} << queues_;
  io::write_int32(out, static_cast<std::int32_t>(positions_.size()));
  for (const auto& [key, points] : positions_) {
    out << key;
    io::write_int32(out, static_cast<std::int32_t>(points.size()));
    for (const auto& [hint, point] : points)
      out << hint << static_cast<std::int32_t>(point.x()) << static_cast<std::int32_t>(point.y());
  }
  out << enabled_;
}

void HintQueue::read(io::IStream& in) {
  std::int32_t version = 0;
  in >> version >> queues_;
  io::read_map(in, positions_, io::StreamReadElement{},
               [](io::IStream& s, std::map<std::string, math::Point2<int>>& points) {
                 io::read_map(s, points, io::StreamReadElement{},
                              [](io::IStream& p, math::Point2<int>& point) {
                                std::int32_t x = 0, y = 0;
                                p >> x >> y;
                                point.set(x, y);
                              });
               });
  // Set first, so that a version 0 record, or a flag that fails to read, overrides an earlier
  // disabled state.
  enabled_ = true;
  if (version > 0) {
    bool enabled = true;
    in >> enabled;
    if (!in.fail()) enabled_ = enabled;
  }
}

}  // namespace orvan::velmora
